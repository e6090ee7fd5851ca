/*
 * Copies the caller's bytes into a movable global block and gives it to the clipboard, which owns
 * the block from then on unless it refuses it.
 */
#include "platform/window/clipboardbytes.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/globalmem.h"

bool SetClipboardBytes(UINT format, const void* data, size_t size, size_t blockSize)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, std::max(size, blockSize));
    if (!block)
        return false;
    void* p = GlobalLock(block);
    std::memcpy(p, data, size);
    GlobalUnlock(block);
    if (!SetClipboardData(format, block)) {
        GlobalFree(block);
        return false;
    }
    return true;
}
