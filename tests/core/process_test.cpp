/*
 * Checks process-wide services: unique names built from the time and a counter, a recursive global
 * lock, stored startup values, the registered application, an object created on first use, and the
 * letter case maps. Much of this state outlives a single test. The name tests therefore compare
 * counters with each other instead of expecting a fixed start, and the application test
 * unregisters its object at the end. A pinned clock holds the time part of a name still, leaving
 * the counter as the only difference between names with the same prefix.
 */
#include "core/base/process.h"
#include "core/text/charclass.h"
#include "platform/kernel/timeapi.h"
#include "test_clock.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

int HexValue(char c)
{
    // Accepts digits and upper-case A to F: 'C' gives 12, while 'c' would come out 32 too high.
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// The counter of a unique name: its last two bytes, each written low nibble
// first.
int CounterOf(const std::string& name)
{
    // Digits "1234" are read as bytes 0x21 and 0x43, giving 0x2143. The name must have at least
    // four characters.
    const char* p = name.c_str() + name.size() - 4;
    int hi = HexValue(p[0]) | HexValue(p[1]) << 4;
    int lo = HexValue(p[2]) | HexValue(p[3]) << 4;
    return hi << 8 | lo;
}

TEST(UniqueName, LayoutFromUtcTimeDateAndCounter)
{
    // A null prefix becomes "_", an empty one stays empty, and a long one is cut to ten
    // characters. The time is rounded because floats of this size are 4 apart: 37,230,123 moves to
    // 37,230,124.
    struct Case {
        int y, mo, d, h, mi, s, ms;
        const char* prefix;
        const char* wantFixed;  // all but the last four digits (the counter)
    } cases[] = {
        // 10:20:30.123 gives 37,230,124 ms in single precision.
        {2024, 3, 15, 10, 20, 30, 123, "TMP", "TMP000022CB61C2"},
        // The date word of 2099 is negative and fills the top bytes.
        {2099, 12, 31, 23, 59, 59, 999, nullptr, "_FFFFF8F3C500"},
        {2024, 3, 15, 10, 20, 30, 123, "ABCDEFGHIJKL", "ABCDEFGHIJ000022CB61C2"},
        {2024, 3, 15, 10, 20, 30, 123, "", "000022CB61C2"},
    };
    for (const Case& c : cases) {
        PinnedClock clock(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
        std::string name = MakeUniqueName(c.prefix).GetText();
        EXPECT_EQ(name.size(), std::string(c.wantFixed).size() + 4) << name;
        EXPECT_EQ(name.substr(0, name.size() - 4), c.wantFixed);
    }
}

TEST(UniqueName, SameMillisecondDiffersByCounterWhichWraps)
{
    PinnedClock clock(2024, 3, 15, 10, 20, 30, 123);
    CString first = MakeUniqueName("tmp");
    CString second = MakeUniqueName("tmp");
    // Values, not a shared buffer: the first name survives the second call.
    std::string a = first.GetText();
    std::string b = second.GetText();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, a.size() - 4), b.substr(0, b.size() - 4));
    // The mask covers a first name that happens to hold 0xFFFF, whose successor is 0.
    EXPECT_EQ(CounterOf(b), (CounterOf(a) + 1) & 0xFFFF);

    // The counter has 16 bits.
    for (int i = 0; i < 65535; ++i)
        MakeUniqueName("tmp");
    // With b at n + 1, the 65535 calls above end at n + 65536, which is n again in 16 bits. This
    // call therefore gives n + 1 and repeats b in full, as the time is pinned.
    EXPECT_EQ(std::string(MakeUniqueName("tmp").GetText()), b);
}

TEST(UniqueName, ConcurrentCallersGetDistinctNames)
{
    PinnedClock clock(2024, 3, 15, 10, 20, 30, 123);
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    // Sized before any thread starts, so the outer vector never reallocates and each thread
    // appends to its own list without a lock.
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&names, i] {
            for (int n = 0; n < kEach; ++n)
                names[i].push_back(MakeUniqueName(nullptr).GetText());
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::set<std::string> all;
    for (const auto& list : names)
        all.insert(list.begin(), list.end());
    // 4 * 2000 = 8000 names stay below the 65536 counter values, so no wrap can cause a duplicate;
    // the set would shrink only if two callers got the same counter.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

TEST(GlobalLock, RecursiveAndExclusiveWithoutInit)
{
    // Usable without InitGlobalLock (programs without an application object)
    // and after DeleteGlobalLock (threads logging at exit).
    EnterGlobalLock();
    // The same thread enters twice; a lock that is not recursive would block here. Each entry
    // needs its own leave.
    EnterGlobalLock();
    LeaveGlobalLock();
    LeaveGlobalLock();

    InitGlobalLock();
    long shared = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&shared] {
            for (int n = 0; n < 20000; ++n) {
                // The guard must span both the read and the write. Otherwise two threads could
                // read the same value and one increment would be lost, leaving less than 80000.
                CGlobalLockGuard guard;
                long v = shared;
                shared = v + 1;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared, 4 * 20000);
    DeleteGlobalLock();
    EnterGlobalLock();
    LeaveGlobalLock();
}

TEST(StartupValues, KeptAsSet)
{
    int token = 0;
    SetStartupValues(&token, nullptr, "-debug file.rep", 5);
    EXPECT_EQ(GetInstanceHandle(), &token);
    EXPECT_EQ(GetPrevInstanceHandle(), nullptr);
    EXPECT_STREQ(GetCommandLineText(), "-debug file.rep");
    EXPECT_EQ(GetShowCommand(), 5);
    // A null command line reads back as an empty string. The call also drops the pointer to the
    // local token before it goes out of scope.
    SetStartupValues(nullptr, nullptr, nullptr, 0);
    EXPECT_STREQ(GetCommandLineText(), "");
}

TEST(Application, NullUntilRegistered)
{
    // Holds only while no application is registered, so a test that registers one has to clear it
    // again.
    EXPECT_EQ(GetApp(), nullptr);
    EXPECT_EQ(GetAppTitle(), nullptr);
    EXPECT_EQ(GetAppExeName(), nullptr);

    // Stands in for the framework's application class.
    struct FakeApp {
        const char* title = "Тавро";
        const char* exe = "designer";
    } fake;
    // The pointer is only an opaque handle here: the callbacks cast it back to FakeApp before
    // reading, and nothing in the test uses it as a real CGWinApp.
    auto* app = reinterpret_cast<CGWinApp*>(&fake);
    SetApp(
        app, [](const CGWinApp* a) { return reinterpret_cast<const FakeApp*>(a)->title; },
        [](const CGWinApp* a) { return reinterpret_cast<const FakeApp*>(a)->exe; });
    EXPECT_EQ(GetApp(), app);
    EXPECT_STREQ(GetAppTitle(), "Тавро");
    fake.title = "Другое";  // read through the application, not copied
    EXPECT_STREQ(GetAppTitle(), "Другое");
    EXPECT_STREQ(GetAppExeName(), "designer");

    // Must run before fake goes out of scope, or the registered pointer would dangle.
    SetApp(nullptr, nullptr, nullptr);
    EXPECT_EQ(GetApp(), nullptr);
    EXPECT_EQ(GetAppTitle(), nullptr);
}

// Counts its live objects so that a test can see when the holder creates and deletes one. The
// value tells the constructors apart: 7 by default, otherwise the number passed in.
struct Counted {
    static int live;
    int value = 7;
    Counted() { ++live; }
    explicit Counted(int v) : value(v) { ++live; }
    ~Counted() { --live; }
};
int Counted::live = 0;

TEST(ProcessLocal, CreatedOnceOnFirstUseAndDeletedWithHolder)
{
    {
        CGProcessLocal<Counted> holder;
        // Passing false only looks: it returns null and creates nothing, which the live count
        // confirms.
        EXPECT_EQ(holder.GetData(false), nullptr);
        EXPECT_EQ(Counted::live, 0);
        Counted* a = holder.GetData();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->value, 7);
        EXPECT_EQ(holder.GetData(), a);
        EXPECT_EQ(holder.GetData(false), a);
        EXPECT_EQ(Counted::live, 1);
    }
    EXPECT_EQ(Counted::live, 0);

    // A holder given a factory uses it in place of the default constructor, hence 42 and not 7.
    CGProcessLocal<Counted> made([] { return new Counted(42); });
    EXPECT_EQ(made.GetData()->value, 42);
}

TEST(ProcessStart, FillsCaseMaps)
{
    // Spoils one entry in each map first, so the checks below can pass only if InitProcessGlobals
    // writes them again.
    g_upperCaseMap['a'] = 'a';
    g_lowerCaseMap[0xC0] = 0xC0;
    InitProcessGlobals();
    EXPECT_EQ(g_upperCaseMap['a'], 'A');
    // In Windows-1251 these bytes are the small and capital Ё, which lie 0x10 apart, unlike the
    // 0x20 between 0xC0 and 0xE0.
    EXPECT_EQ(g_upperCaseMap[0xB8], 0xA8);
    EXPECT_EQ(g_lowerCaseMap[0xC0], 0xE0);
    EXPECT_EQ(g_upperCaseMap[0], 0);
    EXPECT_EQ(g_lowerCaseMap[0], 0);
}

}  // namespace
