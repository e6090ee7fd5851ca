// Node folder operations: moves and deletes that wait out a file another
// worker holds, searches by mask, and the checks that keep names and node
// codes from a peer inside the node folder.
#pragma once

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

// Moves the file, replacing an existing target (across file systems by
// copying). While the move fails because the file is held (access, sharing
// or lock errors), waits 50 ms and tries again, at most 200 times.
bool MoveFileWithRetry(const char* path, const char* newPath);
// Pattern mode: deletes every file matching the pattern (one attempt each)
// and returns 0. Otherwise deletes the one file with the retry rule of
// MoveFileWithRetry and returns the last error code (0 when deleted).
DWORD DeleteFileWithRetry(const char* path, bool patternMode);
// The first call (search null) starts a search for the pattern, later calls
// go on with it. The found path is the pattern's folder followed by the name.
// When nothing more matches, the search is closed, the handle cleared, the
// path emptied and the result is false.
bool FindNextFileName(HANDLE& search, const char* pattern, CString& found);
bool FileExistsByMask(const char* pattern);

// A node folder as the server uses it: trimmed, '\' as '/', ending in '/'
// (an empty folder becomes "/").
CString NormalizeNodeFolder(const char* folder);
// A file name from a peer: 1 to 255 bytes, no separator, "..", NUL, ':' or
// wildcard.
bool IsSafeNodeFileName(const char* name, int length);
// The text without blanks at either end.
CString TrimmedNodeText(const CString& text);
// A node code: 1 to 19 characters of [0-9A-Za-z_-].
bool IsValidNodeCode(const char* code);
