// 64-bit calendar times from date parts, system times and file times.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/text/time64.h"
#include "platform/kernel/timeapi.h"
#include "platform/kernel/windef.h"

namespace {

TEST(Time64, FromPartsSystemTimesAndFileTimes)
{
    CTime64 t;
    std::tm parts{};
    parts.tm_year = 120;
    parts.tm_mon = 4;
    parts.tm_mday = 6;
    parts.tm_hour = 7;
    parts.tm_min = 8;
    parts.tm_sec = 9;
    parts.tm_isdst = -1;
    const int64_t expected = static_cast<int64_t>(std::mktime(&parts));
    EXPECT_EQ(t.Set(2020, 5, 6, 7, 8, 9, -1), expected);
    EXPECT_EQ(t.GetTime(), expected);

    SYSTEMTIME st{};
    st.wYear = 2020;
    st.wMonth = 5;
    st.wDay = 6;
    st.wHour = 7;
    st.wMinute = 8;
    st.wSecond = 9;
    EXPECT_EQ(t.SetFromSystemTime(st, -1), expected);
    st.wYear = 1899;
    EXPECT_EQ(t.SetFromSystemTime(st, -1), 0);

    // The file time of that instant, through the local conversion and back.
    FILETIME ft;
    st.wYear = 2020;
    SYSTEMTIME utc;
    FILETIME localFt;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &localFt));
    ASSERT_TRUE(LocalFileTimeToFileTime(&localFt, &ft));
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &utc));
    EXPECT_EQ(t.SetFromFileTime(ft, -1), expected);

    FILETIME early{0, 0};  // 1601: before 1900
    EXPECT_EQ(t.SetFromFileTime(early, -1), 0);
    FILETIME bad{0, 0x80000000u};  // beyond what the conversion takes
    EXPECT_EQ(t.SetFromFileTime(bad, -1), 0);
}

}  // namespace
