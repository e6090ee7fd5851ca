// The compiled-in string table: string resources 1 to 0xFFFF of the program.
// Subsystems add their rows at static-initialisation time, e.g.
//
//   static const StringResource kRows[] = {{0xE001, "Готово"}, ...};
//   static const bool kRegistered = RegisterStringResources(kRows, 2);
#pragma once

#include "platform/kernel/windef.h"

struct StringResource {
    UINT id;
    const char* text;  // code page 1251; the table keeps a copy
};

// Adds rows to the table; a later row with the same id replaces an earlier
// one. Rows with ids outside 1..0xFFFF or a null text are ignored. The texts
// are copied and the copies kept for the life of the process, so a text
// found stays valid after its row is replaced or the library that
// registered it is unloaded. Returns true.
bool RegisterStringResources(const StringResource* rows, int count);

// Copies the text of resource id into buf (at most size - 1 characters and a
// NUL). Returns the number of characters copied; 0 when there is no such
// resource (buf then holds an empty text). The module handle is not used.
int LoadStringA(HINSTANCE instance, UINT id, char* buf, int size);

// The text of a resource, or null.
const char* FindStringResource(UINT id);
