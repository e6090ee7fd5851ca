#include "platform/kernel/bigblock.h"

#include <sys/mman.h>
#include <unistd.h>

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
