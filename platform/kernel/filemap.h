// File mappings: a file's bytes seen as memory. A view is shared with the
// file: what is written into it reaches the file, and the file's bytes past
// what was ever written read as zero.
#pragma once

#include <cstddef>

#include "platform/kernel/fileapi.h"
#include "platform/kernel/windef.h"

using SIZE_T = size_t;

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04

#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

// A mapping of the file of hFile, of maximumSize bytes (0: the file's size).
// With PAGE_READWRITE a larger size first extends the file with zeros. Only
// unnamed mappings of real files are built: a name, or INVALID_HANDLE_VALUE
// for a mapping without a file, fail with ERROR_NOT_SUPPORTED; an empty
// file with size 0 with ERROR_FILE_INVALID.
HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCSTR lpName);

// A view of bytes [offset, offset + bytes) of the mapping (bytes 0: up to its
// end). The offset is a multiple of the allocation granularity (64 KiB), or
// the call fails with ERROR_MAPPED_ALIGNMENT. The view outlives the mapping
// handle; UnmapViewOfFile ends it.
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap);

// Asks the kernel to map a view with 2 MB pages where the file system and
// the view's placement allow it, so that random reads over a large view
// seldom miss the TLB. Only a hint: where it is refused, nothing changes.
void PreferBigPagesForView(LPVOID view, SIZE_T bytes);

// Ends a view; ERROR_INVALID_ADDRESS for an address that starts none.
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);

// Writes the changed pages of a view (or of its first bytes) to the file.
BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush);

inline constexpr DWORD kAllocationGranularity = 65536;
