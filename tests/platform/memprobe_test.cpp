// The memory probe reads through the kernel: readable blocks pass, a null
// pointer and unmapped or unreadable pages fail without a fault, and the
// probe never writes what it looks at.
#include "platform/kernel/memprobe.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

TEST(MemProbeTest, ReadableBlocksPassAndFaultsGiveFalse)
{
    EXPECT_FALSE(ProbeMemory(nullptr, 4, false));
    char buffer[7] = "abcdef";
    EXPECT_TRUE(ProbeMemory(buffer, 0, false));
    EXPECT_TRUE(ProbeMemory(buffer, 7, true));

    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    char* pages =
        static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
    EXPECT_TRUE(ProbeMemory(pages, page, false));
    EXPECT_FALSE(ProbeMemory(pages + page - 3, 4, false));  // the last 1..3 bytes cross into the hole
    EXPECT_FALSE(ProbeMemory(pages + page, 1, true));
    // A read-only page passes, also when write-back is asked: nothing is written.
    ASSERT_EQ(mprotect(pages, page, PROT_READ), 0);
    EXPECT_TRUE(ProbeMemory(pages, page, true));
    munmap(pages, 2 * page);
}

TEST(MemProbeTest, ABlockAnotherThreadChangesIsLeftAsThatThreadWroteIt)
{
    std::atomic<int> value{0};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 1; !stop; ++i)
            value.store(i);
    });
    int last = 0;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(ProbeMemory(&value, sizeof value, true));
        int now = value.load();
        EXPECT_GE(now, last);  // never set back by a write-back
        last = now;
    }
    stop = true;
    writer.join();
}
