/*
 * Wraps malloc, realloc and free in one grow-only routine, with GrowArray on top to turn an
 * element index into a block size. No size is stored beside a block: the allocator's usable size
 * serves as its length. The fail hook is shared by all callers and is asked only when new memory
 * is needed.
 */
#include "core/text/alloc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {
std::atomic<MemFailHook> g_failHook{nullptr};

void* Allocate(size_t n)
{
    MemFailHook hook = g_failHook.load(std::memory_order_relaxed);
    if (hook && hook(n))
        return nullptr;
    return std::malloc(n);
}
}  // namespace

void SetMemFailHook(MemFailHook hook)
{
    g_failHook.store(hook);
}

size_t MemSize(const void* block)
{
    return block ? malloc_usable_size(const_cast<void*>(block)) : 0;
}

void* MemRealloc(void* block, size_t n, bool zeroFill)
{
    if (!block) {
        if (n == 0)
            return nullptr;
        void* p = Allocate(n);
        if (p && zeroFill)
            std::memset(p, 0, MemSize(p));
        return p;
    }
    if (n == 0) {
        std::free(block);
        return nullptr;
    }
    size_t have = MemSize(block);
    if (n <= have) {
        // Clears from n to the usable end, so zeroFill on a smaller request wipes the old contents
        // beyond n.
        if (zeroFill)
            std::memset(static_cast<char*>(block) + n, 0, have - n);
        return block;
    }
    // realloc grows in place where it can (large blocks are remapped, not
    // copied) and leaves the old block allocated when it fails.
    MemFailHook hook = g_failHook.load(std::memory_order_relaxed);
    if (hook && hook(n))
        return nullptr;
    void* p = std::realloc(block, n);
    if (!p)
        return nullptr;
    // Only bytes past the old usable size are cleared; earlier slack is zero only if it was
    // zero-filled before.
    if (zeroFill)
        std::memset(static_cast<char*>(p) + have, 0, MemSize(p) - have);
    return p;
}

bool GrowArray(void** array, int index, int* capacity, int elementSize, int step, bool zeroFill)
{
    if (index < *capacity)
        return true;
    if (index < 0 || step <= 0 || elementSize <= 0)
        return false;
    // Rounds up to the next multiple of step above index: index 40 with step 16 gives 16 * (2 + 1)
    // = 48.
    long long cap = static_cast<long long>(step) * (index / step + 1);
    long long bytes = cap * elementSize;
    if (cap > 0x7fffffff || bytes <= 0)
        return false;
    void* p = MemRealloc(*array, static_cast<size_t>(bytes), zeroFill);
    if (!p)
        return false;
    *array = p;
    *capacity = static_cast<int>(cap);
    return true;
}
