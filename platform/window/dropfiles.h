// Dropped file lists: the CF_HDROP clipboard format, a DROPFILES block of
// code page 1251 paths, read with DragQueryFileA; and the file URI lists
// (text/uri-list) other programs of the display exchange them as.
#pragma once

#include <string>
#include <vector>

#include "platform/window/winuser.h"

#define CF_HDROP 15

using HDROP = HANDLE;

struct DROPFILES {
    DWORD pFiles;  // offset of the first path from the block's start
    POINT pt;
    BOOL fNC;
    BOOL fWide;  // paths in UTF-16 instead of the code page
};

// The number of files (index 0xFFFFFFFF), or the length of a file's path
// (without its terminator) with a null buffer, or copies it into the
// buffer cut to size - 1 and answers the characters copied. A block that
// is malformed holds the files up to the fault; 0 for none.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size);

// A movable DROPFILES block of the paths (code page 1251); null when no
// memory.
HGLOBAL MakeDropFilesBlock(const std::vector<std::string>& paths);
// The paths of a DROPFILES block (code page or UTF-16 paths, read within
// the block only).
std::vector<std::string> DropFilesPaths(HGLOBAL block);
// file:// URIs of the paths, one a line ended by CR LF (UTF-8,
// percent-encoded); and the local paths of a URI list (lines starting
// with '#' and URIs of other schemes or hosts are skipped).
std::string UriListOfPaths(const std::vector<std::string>& paths);
std::vector<std::string> PathsOfUriList(const std::string& list);
