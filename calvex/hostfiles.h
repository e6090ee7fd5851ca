// Whole files for the host's data entry points, through the platform's
// file layer (so that '\' separates folders as the host writes them).
#pragma once

#include <string>

#include "platform/kernel/windef.h"

// Reads the whole existing file into out; false when it cannot be opened
// or read. share is the platform's FILE_SHARE_* bits.
bool ReadHostFile(const char* name, DWORD share, std::string& out);
// Creates (or truncates) the file, not shared, and writes the bytes; false
// when it cannot be created or a write fails.
bool WriteHostFile(const char* name, const void* bytes, size_t length);
