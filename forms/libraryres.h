// The library's own resources: its picture strips 131 (the buttons'
// default pictures), 135, 149 (the editor's completion list) and 200, rows
// of 17 x 17 cells drawn as files in forms/res/ and registered as bitmap
// resources under the library's module handle, so that a program's own
// strips of the same ids (the designer's 135 and 149) stay its own.
#pragma once

#include <cstddef>
#include <cstdint>

// The module handle of the library: the base of the loaded object that
// holds this code (the extension library, or the program it is linked
// into). Its strips are registered on the first call.
void* LibraryModuleHandle();

// Cell counts of the library's strips by id; 0 for another id.
int32_t LibraryStripCells(int32_t id);
constexpr int32_t kLibraryStripCell = 17;

// The bytes of a file of forms/res/ (generated from the files).
bool LibraryResourceFile(const char* name, const unsigned char** bytes, size_t* size);
