// Global memory blocks. A handle is the address of a small record that
// holds the block; live records are kept in a set so that a stale or forged
// handle fails with ERROR_INVALID_HANDLE instead of being used.
#include "platform/kernel/globalmem.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/kernel/trynew.h"
#include "platform/kernel/winerror.h"

namespace {

// The record behind a handle. Its address stays the same for the life of the block, while data may
// move in GlobalReAlloc.
struct GlobalBlock {
    void* data = nullptr;
    // The size asked for, which can be 0 although one byte is allocated then.
    SIZE_T size = 0;
    UINT flags = 0;
    UINT locks = 0;
};

// Guards the set and the fields of the records in it. It is not recursive, so Find relies on its
// caller holding it.
std::mutex g_lock;
std::unordered_set<GlobalBlock*>& Blocks()
{
    // Never destroyed, so calls made from static destructors at exit still find a valid set.
    static auto* blocks = new std::unordered_set<GlobalBlock*>;
    return *blocks;
}

// The record of a handle; null with ERROR_INVALID_HANDLE. g_lock held.
GlobalBlock* Find(HGLOBAL handle)
{
    auto* block = static_cast<GlobalBlock*>(handle);
    // Membership is tested on the pointer value alone, before anything reads through the handle.
    if (!block || !Blocks().count(block)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return block;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T n)
{
    // At least one byte, so that a block of size 0 still has an address.
    void* data = (flags & GMEM_ZEROINIT) ? std::calloc(n ? n : 1, 1) : std::malloc(n ? n : 1);
    auto* block = data ? TryNew<GlobalBlock>() : nullptr;
    if (!block) {
        std::free(data);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block->data = data;
    block->size = n;
    block->flags = flags;
    std::lock_guard<std::mutex> guard(g_lock);
    Blocks().insert(block);
    return block;
}

// The handle stays valid on success and failure alike, but the data may move, so a pointer from an
// earlier GlobalLock must be fetched again.
HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T n, UINT flags)
{
    std::lock_guard<std::mutex> guard(g_lock);
    GlobalBlock* block = Find(handle);
    if (!block)
        return nullptr;
    // Changes only the GMEM_MOVEABLE bit; n is ignored and the data stays put.
    if (flags & GMEM_MODIFY) {
        block->flags = (block->flags & ~GMEM_MOVEABLE) | (flags & GMEM_MOVEABLE);
        return handle;
    }
    void* data = std::realloc(block->data, n ? n : 1);
    // A failed realloc leaves the old memory intact, and the record still points to it.
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Clears only the added bytes, using the old size, so it must come before the size is updated.
    // Growing from 10 to 16 clears bytes 10 to 15.
    if ((flags & GMEM_ZEROINIT) && n > block->size)
        std::memset(static_cast<char*>(data) + block->size, 0, n - block->size);
    block->data = data;
    block->size = n;
    return handle;
}

LPVOID GlobalLock(HGLOBAL handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    GlobalBlock* block = Find(handle);
    if (!block)
        return nullptr;
    // The count stops at 255, the most that fits the low byte GlobalFlags reports. The address is
    // returned all the same.
    if (block->locks < 0xFF)
        ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    GlobalBlock* block = Find(handle);
    if (!block)
        return FALSE;
    if (block->locks > 0)
        --block->locks;
    // Reaching zero returns FALSE, as a bad handle does. NO_ERROR here lets the caller tell the
    // two apart.
    if (block->locks == 0)
        SetLastError(NO_ERROR);
    return block->locks > 0 ? TRUE : FALSE;
}

// Null means success; a bad handle is returned unchanged. The lock count is not consulted.
HGLOBAL GlobalFree(HGLOBAL handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    GlobalBlock* block = Find(handle);
    if (!block)
        return handle;
    Blocks().erase(block);
    std::free(block->data);
    delete block;
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    GlobalBlock* block = Find(handle);
    // 0 can also be the true size of a block; only a bad handle sets ERROR_INVALID_HANDLE.
    return block ? block->size : 0;
}

UINT GlobalFlags(HGLOBAL handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    GlobalBlock* block = Find(handle);
    // The lock count replaces the low byte of the flags: flags 0x142 with 2 locks give 0x102.
    return block ? (block->locks & 0xFF) | (block->flags & ~0xFFu) : GMEM_INVALID_HANDLE;
}

// Searches all live blocks and matches only the start of the data, so an address inside a block
// fails.
HGLOBAL GlobalHandle(LPCVOID address)
{
    std::lock_guard<std::mutex> guard(g_lock);
    for (GlobalBlock* block : Blocks())
        if (block->data == address)
            return block;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

size_t GlobalBlockCount()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return Blocks().size();
}
