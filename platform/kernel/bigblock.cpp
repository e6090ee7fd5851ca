#include "platform/kernel/bigblock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

size_t PageRounded(size_t n)
{
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

// Asks for the pages now, in one call; a kernel without the request just
// faults them in later.
void Populate(void* from, size_t n)
{
    if (n > 0)
        madvise(from, n, MADV_POPULATE_WRITE);
}

}  // namespace

void* BigBlockResize(void* block, size_t oldSize, size_t newSize)
{
    const size_t oldPages = block ? PageRounded(oldSize) : 0;
    const size_t newPages = PageRounded(newSize);
    if (newPages == 0)
        return nullptr;
    void* p = nullptr;
    if (!block) {
        p = mmap(nullptr, newPages, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else if (newPages == oldPages) {
        return block;
    } else {
        p = mremap(block, oldPages, newPages, MREMAP_MAYMOVE);
    }
    if (p == MAP_FAILED)
        return nullptr;
    if (newPages > oldPages)
        Populate(static_cast<char*>(p) + oldPages, newPages - oldPages);
    return p;
}

void BigBlockFree(void* block, size_t size)
{
    if (block)
        munmap(block, PageRounded(size));
}

void* BigPagesAllocate(size_t size)
{
    if (size < kBigBlockThreshold)
        return std::malloc(size > 0 ? size : 1);
    // A huge page more than asked, then the ends cut off, so that the block
    // starts on a huge-page boundary.
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t pages = PageRounded(size);
    if (pages > SIZE_MAX - kHugePage)
        return nullptr;
    const size_t mapped = pages + kHugePage;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start)
        munmap(p, aligned - start);
    const size_t tail = mapped - (aligned - start) - pages;
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + pages), tail);
    // Refused by a kernel without transparent huge pages: small pages then.
    madvise(reinterpret_cast<void*>(aligned), pages, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void BigPagesFree(void* block, size_t size)
{
    if (!block)
        return;
    if (size < kBigBlockThreshold)
        std::free(block);
    else
        munmap(block, PageRounded(size));
}
