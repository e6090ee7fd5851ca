/*
 * Checks conversions between calendar fields, 64-bit tick counts and local time, along with time
 * zone data, a settable test clock and the tick counters. St builds the calendar inputs, and
 * results are mostly compared as whole quads, so an error of a single tick shows. Tests that
 * change the zone or pin the clock run on the TimeZone fixture, which alters the process-wide TZ
 * variable and puts both back afterwards. The plain TEST cases depend on neither.
 */
#include <gtest/gtest.h>

#include "platform/kernel/sync.h"
#include "platform/kernel/timeapi.h"
#include "platform/kernel/winerror.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Leaves wDayOfWeek at 0 whatever the date, so a conversion that takes these values has to succeed
// without a correct weekday.
SYSTEMTIME St(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0)
{
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    st.wMilliseconds = ms;
    return st;
}

// Runs a test in a given time zone (POSIX TZ rule, no zone files needed).
class TimeZone : public ::testing::Test {
protected:
    // A test may call this several times: SetUp alone records the old value, so TearDown still
    // restores the right one. tzset makes the C library read the new rule.
    void Use(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }
    void SetUp() override
    {
        // The text is copied into m_oldTz because a later setenv may invalidate the pointer that
        // getenv returned.
        const char* old = std::getenv("TZ");
        // Keeps an unset TZ apart from an empty one, so that TearDown removes the variable instead
        // of leaving it set to nothing.
        m_hadTz = old != nullptr;
        if (old)
            m_oldTz = old;
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        // A clock left pinned would carry over into later tests of the same process.
        ClearTestClock();
    }

private:
    bool m_hadTz = false;
    std::string m_oldTz;
};

// One second in ticks of 100 ns, so a millisecond is 10,000 of them. Its unsigned 64-bit type also
// keeps products such as 59 * 86400 * kSecond from overflowing int.
constexpr ULONGLONG kSecond = 10000000ull;

}  // namespace

TEST(FileTime, RoundTripsThroughSystemTime)
{
    // Weekdays count from Sunday as 0, so 1601-01-01, where the count starts, is a Monday. The
    // rows sit at edges: 1900-03-01 is 31 + 28 = 59 days into a year that is not leap, the last
    // millisecond of 1969 is 10,000 ticks before 1970, and the final row is still below 2^63.
    struct Case {
        SYSTEMTIME st;
        ULONGLONG quad;
        WORD dayOfWeek;
    } cases[] = {
        {St(1601, 1, 1), 0, 1},
        {St(1900, 1, 1), 94354848000000000ull, 1},
        {St(1900, 3, 1), 94354848000000000ull + 59 * 86400 * kSecond, 4},
        {St(1969, 12, 31, 23, 59, 59, 999), 116444736000000000ull - 10000, 3},
        {St(1970, 1, 1), 116444736000000000ull, 4},
        {St(2000, 1, 1), 125911584000000000ull, 6},
        {St(2000, 2, 29, 12, 0, 0), 125911584000000000ull + (59 * 86400ull + 12 * 3600) * kSecond, 2},
        {St(2024, 2, 29, 23, 59, 59, 999), 133537247999990000ull, 4},
        {St(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0ull, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.st.wYear << "-" << c.st.wMonth << "-" << c.st.wDay);
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ(FileTimeToQuad(ft), c.quad);
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
    }
}

TEST(FileTime, EveryDayOfALeapAndACommonYearRoundTrips)
{
    for (WORD year : {1900, 1999, 2000, 2024}) {
        FILETIME ft{};
        SYSTEMTIME first = St(year, 1, 1);
        ASSERT_TRUE(SystemTimeToFileTime(&first, &ft));
        ULONGLONG quad = FileTimeToQuad(ft);
        int days = 0;
        SYSTEMTIME st{};
        // The conversion fills st before the condition reads it, so 31 December is itself
        // converted and counted. A failed ASSERT leaves the test, which also keeps a broken
        // conversion from looping without end.
        do {
            FILETIME f = QuadToFileTime(quad);
            ASSERT_TRUE(FileTimeToSystemTime(&f, &st));
            FILETIME again{};
            ASSERT_TRUE(SystemTimeToFileTime(&st, &again));
            ASSERT_EQ(FileTimeToQuad(again), quad);
            quad += 86400 * kSecond;
            ++days;
        } while (!(st.wMonth == 12 && st.wDay == 31));
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        EXPECT_EQ(days, leap ? 366 : 365) << year;
    }
}

TEST(FileTime, RefusesInvalidValues)
{
    // Each row breaks a single rule, so a refusal can be traced to it. The last two lie just
    // outside the accepted years, 1601 to 30827.
    const SYSTEMTIME invalid[] = {
        St(1900, 2, 29),          St(2023, 2, 29),
        St(2024, 4, 31),          St(2024, 13, 1),
        St(2024, 0, 1),           St(2024, 1, 0),
        St(2024, 1, 1, 24),       St(2024, 1, 1, 0, 60),
        St(2024, 1, 1, 0, 0, 60), St(2024, 1, 1, 0, 0, 0, 1000),
        St(1600, 12, 31),         St(30828, 1, 1),
    };
    for (const SYSTEMTIME& st : invalid) {
        FILETIME ft{};
        // Cleared for each row, so that the error left by the row before cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // 2^63, the first count that no longer fits a signed 64-bit value.
    FILETIME huge = QuadToFileTime(0x8000000000000000ull);
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
}

TEST_F(TimeZone, LocalFileTimeUsesTheOffsetOfThatInstant)
{
    // POSIX offsets count westward, so MSK-3 is three hours ahead of UTC. The CET rows show that
    // the offset follows the date being converted: 12:00 UTC becomes 13:00 in January and 14:00 in
    // July.
    struct Case {
        const char* tz;
        SYSTEMTIME utc;
        SYSTEMTIME local;
    } cases[] = {
        {"MSK-3", St(2024, 3, 15, 21, 30), St(2024, 3, 16, 0, 30)},
        {"MSK-3", St(1950, 1, 1, 0, 0), St(1950, 1, 1, 3, 0)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", St(2024, 1, 15, 12, 0), St(2024, 1, 15, 13, 0)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", St(2024, 7, 1, 12, 0), St(2024, 7, 1, 14, 0)},
        {"EST5EDT,M3.2.0,M11.1.0", St(2024, 2, 29, 3, 0), St(2024, 2, 28, 22, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        Use(c.tz);
        FILETIME utc{}, local{}, expected{}, back{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &utc));
        ASSERT_TRUE(SystemTimeToFileTime(&c.local, &expected));
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(FileTimeToQuad(local), FileTimeToQuad(expected));
        // The way back is unambiguous because no row falls in an hour that a clock change skips or
        // repeats.
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(FileTimeToQuad(back), FileTimeToQuad(utc));
    }
}

TEST_F(TimeZone, TestClockPinsTodayInUtcAndLocalTime)
{
    Use("MSK-3");
    // The pinned value is UTC. Three hours on, 22:20 on the 15th is 01:20 on the 16th.
    SetTestClock(St(2026, 3, 15, 22, 20, 30, 123));
    SYSTEMTIME utc{}, local{};
    GetSystemTime(&utc);
    GetLocalTime(&local);
    EXPECT_EQ(utc.wYear, 2026);
    EXPECT_EQ(utc.wDay, 15);
    EXPECT_EQ(utc.wHour, 22);
    EXPECT_EQ(utc.wMilliseconds, 123);
    EXPECT_EQ(utc.wDayOfWeek, 0);  // a Sunday
    EXPECT_EQ(local.wDay, 16);
    EXPECT_EQ(local.wHour, 1);
    EXPECT_EQ(local.wMinute, 20);
    EXPECT_EQ(local.wDayOfWeek, 1);
    FILETIME now{}, expected{};
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME pinned = St(2026, 3, 15, 22, 20, 30, 123);
    SystemTimeToFileTime(&pinned, &expected);
    EXPECT_EQ(FileTimeToQuad(now), FileTimeToQuad(expected));

    ClearTestClock();
    GetSystemTime(&utc);
    EXPECT_GE(utc.wYear, 2024);
    const time_t real = time(nullptr);
    GetSystemTimeAsFileTime(&now);
    // 11644473600 seconds lie between 1601 and 1970, which turns the quad into Unix time. The two
    // seconds of slack cover the gap between the two clock reads.
    const long long seconds = static_cast<long long>(FileTimeToQuad(now) / kSecond) - 11644473600ll;
    EXPECT_LE(std::llabs(seconds - static_cast<long long>(real)), 2);
}

TEST_F(TimeZone, TimeZoneInformation)
{
    TIME_ZONE_INFORMATION info{};
    Use("MSK-3");
    EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_UNKNOWN);
    // Bias is the number of minutes to add to local time to reach UTC, hence negative east of
    // Greenwich.
    EXPECT_EQ(info.Bias, -180);

    Use("CET-1CEST,M3.5.0,M10.5.0/3");
    SetTestClock(St(2024, 7, 1, 12, 0));
    EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_DAYLIGHT);
    EXPECT_EQ(info.Bias, -60);
    // Bias stays at the standard offset in both seasons. In July the two add up to -120, two hours
    // ahead of UTC.
    EXPECT_EQ(info.DaylightBias, -60);
    SetTestClock(St(2024, 1, 15, 12, 0));
    EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_STANDARD);
    EXPECT_EQ(info.Bias, -60);
    EXPECT_EQ(info.DaylightBias, -60);

    Use("EST5EDT,M3.2.0,M11.1.0");
    // The clock is still pinned to 15 January 2024, so standard time applies here too.
    EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_STANDARD);
    EXPECT_EQ(info.Bias, 300);
}

TEST(TickCount, MonotonicAndConsistent)
{
    ULONGLONG last64 = GetTickCount64();
    LARGE_INTEGER lastCounter{};
    QueryPerformanceCounter(&lastCounter);
    for (int i = 0; i < 10000; ++i) {
        const ULONGLONG now64 = GetTickCount64();
        LARGE_INTEGER counter{};
        ASSERT_TRUE(QueryPerformanceCounter(&counter));
        ASSERT_GE(now64, last64);
        ASSERT_GE(counter.QuadPart, lastCounter.QuadPart);
        last64 = now64;
        lastCounter = counter;
    }
    EXPECT_LE(static_cast<DWORD>(GetTickCount() - static_cast<DWORD>(GetTickCount64())), 1u);
    LARGE_INTEGER frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_GT(frequency.QuadPart, 0);
    const ULONGLONG before = GetTickCount64();
    Sleep(5);
    EXPECT_GE(GetTickCount64() - before, 4u);
}

TEST(FileTime, Compare)
{
    // The low half of b is 0 and its high half 1, so comparing low halves first would wrongly put
    // it below a.
    FILETIME a = QuadToFileTime(5), b = QuadToFileTime(0x100000000ull);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}
