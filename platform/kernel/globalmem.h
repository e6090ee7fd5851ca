// Global memory blocks (HGLOBAL): movable heap blocks reached through a
// handle, locked to get their address, as the clipboard, OLE data transfer
// and memory streams hand them around.
#pragma once

#include <cstddef>

#include "platform/kernel/windef.h"

using SIZE_T = size_t;

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE GMEM_SHARE
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// A new block of n bytes (zero-filled with GMEM_ZEROINIT); null with
// ERROR_NOT_ENOUGH_MEMORY when memory runs out.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T n);
// Resizes the block (the added bytes zero-filled with GMEM_ZEROINIT); its
// address may change. With GMEM_MODIFY only the flags change. Null on
// failure, the block then unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T n, UINT flags);
// The block's address; the lock count goes up. Null for an invalid handle.
LPVOID GlobalLock(HGLOBAL handle);
// Lowers the lock count; TRUE while the block stays locked.
BOOL GlobalUnlock(HGLOBAL handle);
// Frees the block: null on success, the handle itself on failure.
HGLOBAL GlobalFree(HGLOBAL handle);
// The block's size in bytes; 0 for an invalid handle.
SIZE_T GlobalSize(HGLOBAL handle);
// The block's lock count (low byte) and flags; GMEM_INVALID_HANDLE for an
// invalid handle.
#define GMEM_INVALID_HANDLE 0x8000u
UINT GlobalFlags(HGLOBAL handle);
// The handle of a block from the address GlobalLock gave; null when none.
HGLOBAL GlobalHandle(LPCVOID address);

// Number of blocks allocated and not freed (for tests that check leaks).
size_t GlobalBlockCount();
