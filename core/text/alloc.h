// The heap routines every raw block of the system goes through.
#pragma once

#include <cstddef>

// Allocates, grows or frees a block (see alloc.cpp). Blocks never shrink.
// Returns null on failure and leaves the old block allocated.
void* MemRealloc(void* block, size_t n, bool zeroFill);

// Usable size of a block from MemRealloc (0 for null).
size_t MemSize(const void* block);

// Makes an array hold element `index`: the capacity becomes a multiple of
// `step` above index. False when memory runs out (capacity unchanged).
bool GrowArray(void** array, int index, int* capacity, int elementSize, int step, bool zeroFill);

// Typed convenience over GrowArray.
template <class T>
bool GrowArray(T** array, int index, int* capacity, int step, bool zeroFill)
{
    void* p = *array;
    bool ok = GrowArray(&p, index, capacity, static_cast<int>(sizeof(T)), step, zeroFill);
    *array = static_cast<T*>(p);
    return ok;
}

// Test hook: when set, every allocation of MemRealloc asks it first and
// fails when it answers true. Null restores normal allocation.
using MemFailHook = bool (*)(size_t n);
void SetMemFailHook(MemFailHook hook);
