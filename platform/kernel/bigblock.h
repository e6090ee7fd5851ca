// Large zero-filled byte blocks for buffers that grow to many megabytes
// (an HTTP answer, a received file). The kernel supplies a block's pages in
// one go and grows it without copying; a heap block would instead take a
// page fault for every 4 KB it is first written to, which on a busy machine
// costs far more than the data itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

// Sizes below this are better served by the heap.
inline constexpr size_t kBigBlockThreshold = size_t{1} << 20;

// A block of newSize bytes holding the first oldSize bytes of block (null:
// a new block), the rest zero; the old block is gone. Null on failure, the
// old block then unchanged.
void* BigBlockResize(void* block, size_t oldSize, size_t newSize);
void BigBlockFree(void* block, size_t size);

// Blocks for arrays of millions of entries (sort keys and orders): from the
// big-block threshold up they are mapped on 2 MB pages where the kernel
// allows them, so that first writes do not fault in every 4 KB page;
// smaller ones come from the heap. Null when memory fails; the contents
// start undefined. BigPagesFree takes the size that was asked for.
void* BigPagesAllocate(size_t size);
void BigPagesFree(void* block, size_t size);

template <class T>
struct BigPageAllocator {
    using value_type = T;
    BigPageAllocator() = default;
    template <class U>
    BigPageAllocator(const BigPageAllocator<U>&)
    {}
    T* allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        void* block = BigPagesAllocate(n * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t n) { BigPagesFree(block, n * sizeof(T)); }
    template <class U>
    bool operator==(const BigPageAllocator<U>&) const
    {
        return true;
    }
};

template <class T>
using BigPageVector = std::vector<T, BigPageAllocator<T>>;

// An array of count entries from BigPagesAllocate that frees itself; its
// contents start undefined (for scratch room written before it is read).
template <class T>
struct BigPagesDelete {
    size_t count = 0;
    void operator()(T* block) const { BigPagesFree(block, count * sizeof(T)); }
};

template <class T>
using BigPagesArray = std::unique_ptr<T[], BigPagesDelete<T>>;

template <class T>
BigPagesArray<T> MakeBigPagesArray(size_t count)
{
    if (count > SIZE_MAX / sizeof(T))
        throw std::bad_alloc();
    void* block = BigPagesAllocate(count * sizeof(T));
    if (!block)
        throw std::bad_alloc();
    return BigPagesArray<T>(static_cast<T*>(block), BigPagesDelete<T>{count});
}
