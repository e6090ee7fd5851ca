// Large zero-filled byte blocks for buffers that grow to many megabytes
// (an HTTP answer, a received file). The kernel supplies a block's pages in
// one go and grows it without copying; a heap block would instead take a
// page fault for every 4 KB it is first written to, which on a busy machine
// costs far more than the data itself.
#pragma once

#include <cstddef>

// Sizes below this are better served by the heap.
inline constexpr size_t kBigBlockThreshold = size_t{1} << 20;

// A block of newSize bytes holding the first oldSize bytes of block (null:
// a new block), the rest zero; the old block is gone. Null on failure, the
// old block then unchanged.
void* BigBlockResize(void* block, size_t oldSize, size_t newSize);
void BigBlockFree(void* block, size_t size);
