// Path texts of the file classes: name and title parts, volume roots, full
// paths and temporary file names. Paths are code page 1251.
#pragma once

#include "core/text/cstring.h"

// The part after the last '/', ':' or '\'. Without an output buffer returns
// that part's length + 1; with one, copies it (cut to size - 1 characters)
// and returns 0.
int GetFileNameFromPath(const char* path, char* out, int size);

// The title of a path (GetFileTitleA, else the name part); returns as
// GetFileNameFromPath.
int GetFileTitleText(const char* path, char* out, int size);

// The root of a path into out (which needs at most strlen(path) + 1 bytes):
// "\\server\share\" of a path with two consecutive slashes, else the text up
// to and including the first slash ("C:\", "/"); a path without slashes is
// its own root.
void GetVolumeRoot(const char* path, char* out);

// The full path of name into out (MAX_PATH bytes), in the case the volume
// keeps. When the full path cannot be made, out holds name itself and the
// result is false; false too when the volume cannot be asked (out then
// holds the full path).
bool GetFullPathCaseCorrect(char* out, const char* name);

// A new unique name in the temporary folder (nothing is created).
CString MakeTempFileName();
