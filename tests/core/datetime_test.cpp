/*
 * Checks packed dates, day numbers and times of day in milliseconds, first as pure calculation and
 * then against the clock, time zone and regional settings. Many cases are table rows that run
 * through one loop, with the row's input added to the failure message. Values are often compared
 * as text built by Show, so a mismatch prints date and time together, while heap texts pass
 * through Take, which releases them. Tests that depend on the current time pin the zone and the
 * clock before they read either, and their fixture undoes this after each test.
 */
#include "core/text/alloc.h"
#include "core/text/datetime.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/timeapi.h"
#include "test_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Milliseconds since midnight, so Hms(1, 2, 3) is 3723000. Nothing is range-checked here; the
// largest valid time of day, Hms(23, 59, 59, 999), is 86399999.
constexpr int32_t Hms(int h, int m, int s, int ms = 0)
{
    return ((h * 60 + m) * 60 + s) * 1000 + ms;
}

// Unpacks the date but leaves the time as raw milliseconds: 15 March 2024 at 10:00 reads
// "2024-03-15 36000000". Impossible and partial dates are printed as they stand, which keeps the
// input of a failed row recognisable.
std::string Show(uint32_t date, int32_t time)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %d", DateYear(date), DateMonth(date), DateDay(date), time);
    return text;
}

std::string Show(const CDateTime& v)
{
    return Show(v.date, v.time);
}

// Takes a heap text of the date functions and frees it.
std::string Take(char* text)
{
    // This has to be EXPECT, because a fatal ASSERT can only be used in a function that returns
    // void. The check after it then keeps a null pointer away from std::string.
    EXPECT_NE(text, nullptr);
    if (!text)
        return "<null>";
    std::string s = text;
    // The text is already copied into s; after this call with size 0 the pointer must not be used
    // again.
    MemRealloc(text, 0, false);
    return s;
}

// Ties the day number to one known date: 1 January 2000 is 2451545 and a Saturday, day 6 when
// Monday is 1. The empty date 0 has day number 0, so it needs no special treatment by a caller.
TEST(DateCalendar, JulianOfKnownDay)
{
    EXPECT_EQ(DateToJulian(MakeDate(2000, 1, 1)), 2451545);
    EXPECT_EQ(CDateTime(MakeDate(2000, 1, 1), 0).DayOfWeek(), 6);
    EXPECT_EQ(DateToJulian(0), 0);
    EXPECT_TRUE(CDateTime(0, 0).IsEmpty());
    EXPECT_EQ(JulianToDate(2451545), MakeDate(2000, 1, 1));
    // The ends of the range the packed date can hold.
    EXPECT_EQ(DateToJulian(MakeDate(0, 3, 1)), 1721120);
    EXPECT_EQ(JulianToDate(1721120), MakeDate(0, 3, 1));
    // One day below the first representable date gives the empty date 0, as do a negative number
    // and the day after 31 December 9999 below. Without this an out-of-range number could come
    // back as a plausible date.
    EXPECT_EQ(JulianToDate(1721119), 0u);
    EXPECT_EQ(JulianToDate(-5), 0u);
    EXPECT_EQ(JulianToDate(DateToJulian(MakeDate(9999, 12, 31))), MakeDate(9999, 12, 31));
    EXPECT_EQ(JulianToDate(DateToJulian(MakeDate(9999, 12, 31)) + 1), 0u);
}

// Every day of two centuries against the standard library's civil calendar:
// the Julian number, its inverse, the day of week and the day of year.
TEST(DateCalendar, AgreesWithCivilCalendarEveryDay1900To2100)
{
    using namespace std::chrono;
    int checked = 0;
    for (sys_days d = sys_days(year(1900) / January / 1); d <= sys_days(year(2100) / December / 31); d += days(1)) {
        year_month_day ymd(d);
        int y = int(ymd.year());
        int m = int(unsigned(ymd.month()));
        int day = int(unsigned(ymd.day()));
        uint32_t packed = MakeDate(y, m, day);
        // sys_days counts from 1 January 1970, whose Julian day number is 2440588. For 1 January
        // 2000 the count is 10957, and the sum is the 2451545 of the test above.
        int32_t expectedJulian = static_cast<int32_t>(d.time_since_epoch().count() + 2440588);
        // ASSERT stops at the first wrong day; with EXPECT a single error in the formula could
        // report tens of thousands of failures.
        ASSERT_EQ(DateToJulian(packed), expectedJulian) << y << "-" << m << "-" << day;
        ASSERT_EQ(JulianToDate(expectedJulian), packed) << expectedJulian;
        CDateTime v(packed, 0);
        ASSERT_EQ(v.date, packed);
        // The ISO encoding runs from Monday as 1 to Sunday as 7, which is the numbering DayOfWeek
        // has to follow.
        ASSERT_EQ(v.DayOfWeek(), static_cast<int>(weekday(d).iso_encoding()));
        // The difference is 0 on 1 January, so 1 is added; 31 December becomes 365, or 366 in a
        // leap year.
        ASSERT_EQ(v.DayOfYear(), (d - sys_days(ymd.year() / January / 1)).count() + 1);
        ++checked;
    }
    // 1900 to 2100 inclusive is 201 years. The leap years run from 1904 to 2096, which makes 49,
    // because 1900 and 2100 are not leap years but 2000 is. The total of 73414 shows that the loop
    // covered the whole range.
    EXPECT_EQ(checked, 201 * 365 + 49);
}

TEST(DateCalendar, DateDiffAndComparison)
{
    // The result is the first date minus the second. In 2024 the step from 28 February to 1 March
    // crosses the 29th and counts 2; the same step in 2023 counts 1.
    EXPECT_EQ(DateDiffDays(MakeDate(2024, 3, 1), MakeDate(2024, 2, 28)), 2);
    EXPECT_EQ(DateDiffDays(MakeDate(2023, 3, 1), MakeDate(2023, 2, 28)), 1);
    EXPECT_EQ(DateDiffDays(MakeDate(2000, 1, 1), MakeDate(2000, 1, 2)), -1);

    CDateTime a(MakeDate(2024, 3, 15), Hms(10, 0, 0));
    // The date decides first and the time only breaks a tie, so the next day at midnight is still
    // later than 10:00. The order is strict: a value is not less than itself.
    EXPECT_TRUE(a.IsLess(MakeDate(2024, 3, 15), Hms(10, 0, 1)));
    EXPECT_FALSE(a.IsLess(MakeDate(2024, 3, 15), Hms(10, 0, 0)));
    EXPECT_TRUE(a.IsLess(MakeDate(2024, 3, 16), 0));
    // Packed words of different years compare by the calendar, not as numbers
    // of a partial date.
    EXPECT_TRUE(CDateTime(MakeDate(2023, 12, 31), Hms(23, 0, 0)).IsLess(a));
    EXPECT_TRUE(a.IsEqual(CDateTime(MakeDate(2024, 3, 15), Hms(10, 0, 0))));
    EXPECT_TRUE(a.IsNotEqual(CDateTime(MakeDate(2024, 3, 15), Hms(10, 0, 0, 1))));
}

// An impossible date clears the time as well, while a bad time clears only itself. The first time
// out of range is 24 hours, 86400000 ms. A part that is 0 counts as not given rather than wrong,
// so a year alone, or a day and month without a year, are kept.
TEST(DateCalendar, Validate)
{
    struct Case {
        uint32_t date;
        int32_t time;
        uint32_t wantDate;
        int32_t wantTime;
    } cases[] = {
        {MakeDate(2000, 2, 29), Hms(1, 2, 3), MakeDate(2000, 2, 29), Hms(1, 2, 3)},
        {MakeDate(2024, 2, 29), 0, MakeDate(2024, 2, 29), 0},
        {MakeDate(1900, 2, 29), Hms(1, 0, 0), 0, 0},
        {MakeDate(2023, 2, 29), 0, 0, 0},
        {MakeDate(2023, 2, 30), 0, 0, 0},
        {MakeDate(2024, 4, 31), Hms(5, 0, 0), 0, 0},
        {MakeDate(2024, 6, 31), 0, 0, 0},
        {MakeDate(2024, 9, 31), 0, 0, 0},
        {MakeDate(2024, 11, 31), 0, 0, 0},
        {MakeDate(2024, 12, 31), 0, MakeDate(2024, 12, 31), 0},
        {MakeDate(2024, 13, 1), 0, 0, 0},
        {MakeDate(2024, 1, 32), 0, 0, 0},
        {MakeDate(10000, 1, 1), 0, 0, 0},
        {MakeDate(9999, 12, 31), 0, MakeDate(9999, 12, 31), 0},
        // Partial dates stay.
        {MakeDate(2024, 0, 0), 0, MakeDate(2024, 0, 0), 0},
        {MakeDate(0, 3, 15), 0, MakeDate(0, 3, 15), 0},
        // Bad times drop to 0, the date stays.
        {MakeDate(2024, 3, 15), 25 * 3600000, MakeDate(2024, 3, 15), 0},
        {MakeDate(2024, 3, 15), 24 * 3600000, MakeDate(2024, 3, 15), 0},
        {MakeDate(2024, 3, 15), Hms(23, 59, 59, 999), MakeDate(2024, 3, 15), Hms(23, 59, 59, 999)},
        {MakeDate(2024, 3, 15), -1, MakeDate(2024, 3, 15), 0},
    };
    for (const Case& c : cases) {
        CDateTime v;
        v.SetDateAndTime(c.date, c.time);
        EXPECT_EQ(Show(v), Show(c.wantDate, c.wantTime)) << "from " << Show(c.date, c.time);
    }
}

TEST(DateCalendar, SettersValidate)
{
    CDateTime v(MakeDate(2024, 3, 31), Hms(8, 0, 0));
    // A setter replaces one part, keeps the others and then checks the whole value. Month 2 is
    // valid by itself, but the day is still 31, so the value becomes empty. The order in which
    // parts are set therefore matters.
    v.SetMonth(2);  // 31 February
    EXPECT_TRUE(v.IsEmpty());

    v.SetDateAndTime(MakeDate(2024, 2, 29), Hms(8, 0, 0));
    // The same rule through the year: 29 February exists in 2024 but not in 2023.
    v.SetYear(2023);
    EXPECT_TRUE(v.IsEmpty());

    v.SetDateAndTime(MakeDate(2024, 2, 10), Hms(8, 0, 0));
    v.SetDay(29);
    EXPECT_EQ(Show(v), Show(MakeDate(2024, 2, 29), Hms(8, 0, 0)));
    // A part too large for its field of the packed word must not wrap into a
    // valid one.
    v.SetMonth(268);
    // 268 is 256 + 12, so if it were cut to eight bits it would pass as December.
    EXPECT_TRUE(v.IsEmpty());
    v.SetDateAndTime(MakeDate(2024, 2, 10), 0);
    // Cut to sixteen bits, this would be the valid year 2024.
    v.SetYear(65536 + 2024);
    EXPECT_TRUE(v.IsEmpty());

    CDateTime copy;
    copy.Assign(CDateTime(MakeDate(2024, 3, 15), Hms(1, 2, 3)));
    EXPECT_EQ(Show(copy), Show(MakeDate(2024, 3, 15), Hms(1, 2, 3)));
    EXPECT_EQ(copy.GetMinute(), 2);
    EXPECT_EQ(copy.GetSecond(), 3);
}

// A day that the target month lacks is reduced to that month's last day: 31 January plus one month
// is 28 or 29 February. Months carry into the year in both directions, so January 2024 minus 25
// months is December 2021. A result after year 9999 gives the empty date.
TEST(DateArithmetic, AddMonthsAndYears)
{
    struct Case {
        uint32_t from;
        int months;
        int years;
        uint32_t want;
    } cases[] = {
        {MakeDate(2023, 1, 31), 1, 0, MakeDate(2023, 2, 28)},
        {MakeDate(2024, 1, 31), 1, 0, MakeDate(2024, 2, 29)},
        {MakeDate(2024, 3, 31), 1, 0, MakeDate(2024, 4, 30)},
        {MakeDate(2024, 11, 30), 3, 0, MakeDate(2025, 2, 28)},
        {MakeDate(2024, 1, 15), -1, 0, MakeDate(2023, 12, 15)},
        {MakeDate(2024, 1, 15), -25, 0, MakeDate(2021, 12, 15)},
        {MakeDate(2024, 12, 15), 1, 0, MakeDate(2025, 1, 15)},
        {MakeDate(2024, 5, 31), 24, 0, MakeDate(2026, 5, 31)},
        {MakeDate(9999, 12, 1), 1, 0, 0},
        {MakeDate(2024, 2, 29), 0, 1, MakeDate(2025, 2, 28)},
        {MakeDate(2024, 2, 29), 0, 4, MakeDate(2028, 2, 29)},
        {MakeDate(2024, 2, 29), 0, -124, MakeDate(1900, 2, 28)},
        {MakeDate(2024, 3, 15), 0, -10, MakeDate(2014, 3, 15)},
    };
    for (const Case& c : cases) {
        CDateTime v(c.from, Hms(12, 0, 0));
        // A zero in the row means that the call is left out, so each row exercises only the
        // operation it names.
        if (c.months)
            v.AddMonths(c.months);
        if (c.years)
            v.AddYears(c.years);
        EXPECT_EQ(v.date, c.want) << Show(c.from, 0) << " months " << c.months << " years " << c.years;
        // The time of day must survive the move, but a row that runs off the calendar is checked
        // for its date only.
        if (c.want) {
            EXPECT_EQ(v.time, Hms(12, 0, 0));
        }
    }
    CDateTime empty;
    empty.AddMonths(3);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(DateArithmetic, AddSecondsAndDays)
{
    struct Case {
        uint32_t date;
        int32_t time;
        // Counts seconds only when the value has a time of day. With time 0 the same number is
        // taken as days, so 2 added to 15 March gives 17 March.
        int64_t seconds;
        uint32_t wantDate;
        int32_t wantTime;
    } cases[] = {
        {MakeDate(2024, 3, 15), Hms(23, 30, 0), 3600, MakeDate(2024, 3, 16), Hms(0, 30, 0)},
        {MakeDate(2024, 3, 15), Hms(0, 0, 10), -20, MakeDate(2024, 3, 14), Hms(23, 59, 50)},
        // A value without a time of day moves by days.
        {MakeDate(2024, 3, 15), 0, 2, MakeDate(2024, 3, 17), 0},
        {MakeDate(2024, 3, 1), 0, -1, MakeDate(2024, 2, 29), 0},
        // Milliseconds stay; several days of carry both ways.
        {MakeDate(2024, 12, 31), Hms(12, 0, 0, 250), 3 * 86400 + 61, MakeDate(2025, 1, 3), Hms(12, 1, 1, 250)},
        {MakeDate(2024, 3, 1), Hms(0, 0, 1, 500), -2 * 86400 - 2, MakeDate(2024, 2, 27), Hms(23, 59, 59, 500)},
        {MakeDate(2024, 3, 15), Hms(10, 0, 0), 0, MakeDate(2024, 3, 15), Hms(10, 0, 0)},
        // Off the calendar.
        {MakeDate(9999, 12, 31), Hms(23, 0, 0), 7200, 0, 0},
    };
    for (const Case& c : cases) {
        CDateTime v(c.date, c.time);
        // Each row runs twice: PlusSeconds returns a changed copy, then SubtractSeconds with the
        // negated count changes v itself. Both must reach the same result, so the carry is tested
        // through either entry point.
        CDateTime copy = v.PlusSeconds(c.seconds);
        EXPECT_EQ(Show(copy), Show(c.wantDate, c.wantTime)) << Show(c.date, c.time) << " + " << c.seconds;
        EXPECT_EQ(Show(v), Show(c.date, c.time)) << "PlusSeconds must not change the original";
        v.SubtractSeconds(-c.seconds);
        EXPECT_EQ(Show(v), Show(c.wantDate, c.wantTime));
    }

    CDateTime d(MakeDate(2024, 2, 28), Hms(9, 0, 0));
    // From 28 February 2024, two days lead over the 29th to 1 March and another 365 to 1 March
    // 2025. Unlike a count of seconds, AddDays leaves the 9:00 untouched.
    d.AddDays(367);
    EXPECT_EQ(Show(d), Show(MakeDate(2025, 3, 1), Hms(9, 0, 0)));
    d.AddDays(-367);
    EXPECT_EQ(Show(d), Show(MakeDate(2024, 2, 28), Hms(9, 0, 0)));
    CDateTime empty;
    empty.AddDays(5);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(DateArithmetic, AddDateTime)
{
    // The argument's time of day (whole seconds) carries into the date.
    CDateTime v(MakeDate(2024, 3, 15), Hms(10, 0, 0, 300));
    // 10:00:00 plus 15:30:20 is 25:30:20, which is 1:30:20 on the next day. The 999 ms of the
    // argument are dropped, and the value keeps its own 300.
    v.AddDateTime(0, Hms(15, 30, 20, 999));
    EXPECT_EQ(Show(v), Show(MakeDate(2024, 3, 16), Hms(1, 30, 20, 300)));

    // A date without time still adds the time as time, not as days.
    CDateTime d(MakeDate(2024, 3, 15), 0);
    // Two hours are 7200 seconds. Passed to PlusSeconds on a value with time 0, that number would
    // move the date by 7200 days.
    d.AddDateTime(0, Hms(2, 0, 0));
    EXPECT_EQ(Show(d), Show(MakeDate(2024, 3, 15), Hms(2, 0, 0)));

    // The argument's date counts by its Julian day number.
    CDateTime j(MakeDate(2000, 1, 1), 0);
    uint32_t arg = MakeDate(0, 3, 1);
    j.AddDateTime(arg, 0);
    // The day numbers add up to 2451545 + 1721120 = 4172665, which is still inside the calendar,
    // so the expected value is a real date and not 0.
    EXPECT_EQ(j.date, JulianToDate(2451545 + DateToJulian(arg)));
}

// The split is at 50. With a reference year in the first half of its century, 0 to 49 stay in that
// century and 50 to 99 go to the one before. In the second half, 50 to 99 stay and 0 to 49 go to
// the next, so 30 against 2070 is 2130. Years from 100 up are returned unchanged.
TEST(DateParse, WidenYear)
{
    struct Case {
        int year, reference, want;
    } cases[] = {
        {30, 2026, 2030}, {60, 2026, 1960}, {30, 2070, 2130}, {49, 2026, 2049}, {50, 2026, 1950},   {0, 2026, 2000},
        {99, 2026, 1999}, {50, 2050, 2050}, {49, 2050, 2149}, {100, 2026, 100}, {2024, 2026, 2024},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidenYear(c.year, c.reference), c.want) << c.year << " against " << c.reference;
}

TEST(DateParse, Texts)
{
    // A fixed year keeps the two-digit rows from depending on the day the test runs.
    const int kReference = 2026;
    struct Case {
        // Text without separators is cut at fixed positions, so it needs all its digits: six for
        // orders 0 to 3 and eight for 4 to 7. "150324" is a date under order 0 but nothing under
        // order 4.
        const char* text;
        // 0 to 3 stand for day-month-year, month-day-year, year-day-month and year-month-day; 4 to
        // 7 repeat these with a four-digit year. With separators the width of the year is free, so
        // "15.03.24" also works under 4. Under -1, eight bare digits are read year first.
        int order;
        // The first three numbers passed on fill the date, and a written zero counts as one.
        // "15.0.03.2024" therefore has its day, month and year after 15, 0 and 03, which gives
        // 2003 with month 0.
        uint32_t wantDate;
        int32_t wantTime;
    } cases[] = {
        {"15.03.2024 14:05", 4, MakeDate(2024, 3, 15), Hms(14, 5, 0)},
        {"15032024", 4, MakeDate(2024, 3, 15), 0},
        {"15.03.24", 4, MakeDate(2024, 3, 15), 0},
        {"2024-03-15T10:20:30", -1, MakeDate(2024, 3, 15), Hms(10, 20, 30)},
        {"2024-03-15t10:20:30", 4, MakeDate(2024, 3, 15), Hms(10, 20, 30)},
        {"abc", 4, 0, 0},
        {"", 4, 0, 0},
        {"   ", 4, 0, 0},
        {"  15.03.2024", 4, MakeDate(2024, 3, 15), 0},
        {"-15.03.2024", 4, 0, 0},
        // Order -1 without an ISO text reads day, month, year.
        {"15/03/2024", -1, MakeDate(2024, 3, 15), 0},
        {"20240315", -1, MakeDate(2024, 3, 15), 0},
        // Each order code, with separators and at fixed positions.
        {"15.03.24", 0, MakeDate(2024, 3, 15), 0},
        {"150324", 0, MakeDate(2024, 3, 15), 0},
        {"03/15/24", 1, MakeDate(2024, 3, 15), 0},
        {"031524", 1, MakeDate(2024, 3, 15), 0},
        {"24.15.03", 2, MakeDate(2024, 3, 15), 0},
        {"241503", 2, MakeDate(2024, 3, 15), 0},
        {"24-03-15", 3, MakeDate(2024, 3, 15), 0},
        {"240315", 3, MakeDate(2024, 3, 15), 0},
        {"15.03.2024", 4, MakeDate(2024, 3, 15), 0},
        {"03/15/2024", 5, MakeDate(2024, 3, 15), 0},
        {"03152024", 5, MakeDate(2024, 3, 15), 0},
        {"2024.15.03", 6, MakeDate(2024, 3, 15), 0},
        {"20241503", 6, MakeDate(2024, 3, 15), 0},
        {"2024\\03\\15", 7, MakeDate(2024, 3, 15), 0},
        {"20240315", 7, MakeDate(2024, 3, 15), 0},
        // Widening against the reference year.
        {"15.03.60", 4, MakeDate(1960, 3, 15), 0},
        {"1.2.3", 0, MakeDate(2003, 2, 1), 0},
        // Times: hours, minutes, seconds, milliseconds.
        {"15.03.2024 14:05:30", 4, MakeDate(2024, 3, 15), Hms(14, 5, 30)},
        {"15.03.2024 14:05:30:250", 4, MakeDate(2024, 3, 15), Hms(14, 5, 30, 250)},
        {"15.03.2024 14:05:30.250", 4, MakeDate(2024, 3, 15), Hms(14, 5, 30, 250)},
        {"15.03.2024 00:30", 4, MakeDate(2024, 3, 15), Hms(0, 30, 0)},
        {"15.03.2024 10:00:30", 4, MakeDate(2024, 3, 15), Hms(10, 0, 30)},
        {"15.03.2024 14:05 ", 4, MakeDate(2024, 3, 15), Hms(14, 5, 0)},
        {"15.03.2024\t25:00", 4, MakeDate(2024, 3, 15), 0},
        // Written zeros fill their part; a separator without digits before
        // it passes nothing on; other characters drop the number built.
        {"07.03.00", 0, MakeDate(2000, 3, 7), 0},
        {"07.03.00", -1, MakeDate(2000, 3, 7), 0},
        {"07.03.0", 4, MakeDate(2000, 3, 7), 0},
        {"01.00.2024", 4, MakeDate(2024, 0, 1), 0},
        {"00.03.2024", 4, MakeDate(2024, 3, 0), 0},
        {"15.0.03.2024", 4, MakeDate(2003, 0, 15), 0},
        {"15..03.2024", 4, MakeDate(2024, 3, 15), 0},
        {"15. 03. 2024", 4, MakeDate(2024, 3, 15), 0},
        {"15.03.2024  14:05", 4, MakeDate(2024, 3, 15), Hms(14, 5, 0)},
        {"15.03.2024 00.30", 4, MakeDate(2024, 3, 15), Hms(0, 30, 0)},
        {"15.03.2024 14.00.30", 4, MakeDate(2024, 3, 15), Hms(14, 0, 30)},
        {"15.03.20x24", 4, MakeDate(2024, 3, 15), 0},
        // A date of zeros only stays empty; a time alone has no date.
        {"00.00.00", 0, 0, 0},
        {"00.00.0000", 4, 0, 0},
        {"00.00.00 10:30", 0, 0, Hms(10, 30, 0)},
        {"10:30", 4, 0, Hms(10, 30, 0)},
        // Impossible dates give the empty value.
        {"31.04.2024", 4, 0, 0},
        {"29.02.2023", 4, 0, 0},
        {"29.02.2024", 4, MakeDate(2024, 2, 29), 0},
        {"15.03.99999", 4, 0, 0},
        {"15.300.2024", 4, 0, 0},
        // Digit-only texts shorter than their layout are no date; digits
        // past it are not read; trailing blanks do not count.
        {"1503", 4, 0, 0},
        {"15032", 4, 0, 0},
        {"150324", 4, 0, 0},
        {"1503202", 4, 0, 0},
        {"15032", 0, 0, 0},
        {"7", -1, 0, 0},
        {"2024031", -1, 0, 0},
        {"1503249", 0, MakeDate(2024, 3, 15), 0},
        {"150324  ", 0, MakeDate(2024, 3, 15), 0},
        {"070300", 0, MakeDate(2000, 3, 7), 0},
    };
    for (const Case& c : cases) {
        CDateTime v;
        ParseDateTime(&v, c.text, c.order, kReference);
        EXPECT_EQ(Show(v), Show(c.wantDate, c.wantTime)) << "\"" << c.text << "\" order " << c.order;
    }
    ParseDateTime(nullptr, "15.03.2024", 4, kReference);  // no crash
    CDateTime v(MakeDate(2024, 3, 15), 5);
    // v holds a date beforehand, which shows that a null text clears the target instead of leaving
    // the old value.
    ParseDateTime(&v, nullptr, 4, kReference);
    EXPECT_TRUE(v.IsEmpty());
}

TEST(DateText, DateToText)
{
    // Day and month have one digit each, so the rows also show the padding to two.
    const uint32_t d = MakeDate(2024, 3, 5);
    struct Case {
        uint32_t date;
        int order;
        // With 0 the parts are joined without a separator. Order 9 gives year, month and day as
        // eight digits and ignores this character.
        char sep;
        // A date that lacks a part becomes blanks, one for each digit and none for the separators:
        // eight with a four-digit year, six with a two-digit one.
        const char* want;
    } cases[] = {
        {d, 0, '.', "05.03.24"},
        {d, 1, '/', "03/05/24"},
        {d, 2, '-', "24-05-03"},
        {d, 3, '.', "24.03.05"},
        {d, 4, '.', "05.03.2024"},
        {d, 5, '/', "03/05/2024"},
        {d, 6, '.', "2024.05.03"},
        {d, 7, '-', "2024-03-05"},
        {d, 4, 0, "05032024"},
        {d, 3, 0, "240305"},
        {d, 9, '.', "20240305"},
        {MakeDate(5, 3, 5), 4, '.', "05.03.0005"},
        {0, 4, '.', "        "},
        {0, 0, '.', "      "},
        {MakeDate(2024, 3, 0), 4, '.', "        "},
        {MakeDate(0, 3, 5), 1, '/', "      "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Take(DateToText(c.date, 0, c.order, c.sep)), c.want) << Show(c.date, 0) << " order " << c.order;

    // Eight digits and the terminating zero. Here an empty date is written as zeros, not as the
    // blanks that DateToText gives.
    char buffer[9];
    DateToYYYYMMDD(d, buffer);
    EXPECT_STREQ(buffer, "20240305");
    DateToYYYYMMDD(0, buffer);
    EXPECT_STREQ(buffer, "00000000");
}

TEST(DateText, DateTimeToText)
{
    const uint32_t d = MakeDate(2024, 3, 15);
    // The 800 ms must not show up in the text or round the seconds up to 8.
    const int32_t t = Hms(9, 5, 7, 800);
    struct Case {
        uint32_t date;
        int32_t time;
        // Order 8 writes only the time, with the blank in front that otherwise separates it from
        // the date. Order 9 runs date and time together as fourteen digits.
        int order;
        char sep;
        // 1 January 1900 at time 0 counts as no value and gives an empty text, but with a time it
        // is printed as a normal date. Date 0 gives an empty text even when a time is set, except
        // under order 8.
        const char* want;
    } cases[] = {
        {d, t, 4, '.', "15.03.2024 09:05:07"},
        {d, t, 9, '.', "20240315090507"},
        {d, t, 0, '.', "15.03.24 09:05:07"},
        {d, t, 7, '-', "2024-03-15 09:05:07"},
        {d, t, 8, '.', " 09:05:07"},
        {d, 0, 4, '.', "15.03.2024 00:00:00"},
        {d, 0, 9, 0, "20240315000000"},
        {MakeDate(1900, 1, 1), 0, 4, '.', ""},
        {MakeDate(1900, 1, 1), t, 4, '.', "01.01.1900 09:05:07"},
        {0, 0, 4, '.', ""},
        {0, 0, 8, '.', ""},
        {0, t, 4, '.', ""},
        {0, t, 8, '.', " 09:05:07"},
        // Missing parts are written as zeros.
        {MakeDate(2024, 3, 0), t, 4, '.', "00.03.2024 09:05:07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Take(DateTimeToText(c.date, c.time, c.order, c.sep)), c.want)
            << Show(c.date, c.time) << " order " << c.order;
}

TEST(DateText, FailsOnlyWhenMemoryRunsOut)
{
    // Every allocation that asks the hook now fails, so both functions have to report this with a
    // null pointer.
    SetMemFailHook([](size_t) { return true; });
    char* a = DateToText(MakeDate(2024, 3, 15), 0, 4, '.');
    char* b = DateTimeToText(MakeDate(2024, 3, 15), 1000, 4, '.');
    // The hook is global, so it is removed before the checks and cannot affect later tests.
    SetMemFailHook(nullptr);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

// Runs a test in a time zone of its own with a pinned clock, and puts the
// zone, the clock and the regional settings back afterwards.
class DateClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // An unset TZ and an empty one are different settings, so the flag is kept apart from the
        // text.
        m_hadZone = tz != nullptr;
        // The text is copied because a later setenv may invalidate the pointer that getenv
        // returned.
        if (tz)
            m_zone = tz;
    }
    void TearDown() override
    {
        if (m_hadZone)
            setenv("TZ", m_zone.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps the zone it read last; tzset makes it take up the restored variable.
        tzset();
        ClearTestClock();
        ResetLocaleInfoOverrides();
    }
    // In these POSIX zone texts the sign is what has to be added to local time to get UTC: "MSK-3"
    // is three hours ahead of UTC, "EST5" five hours behind.
    static void Zone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }
    static SYSTEMTIME Utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
    {
        return MakeSystemTime(y, mo, d, h, mi, s, ms);
    }
    static FILETIME FileTime(const SYSTEMTIME& utc)
    {
        FILETIME ft{};
        EXPECT_TRUE(SystemTimeToFileTime(&utc, &ft));
        return ft;
    }

private:
    bool m_hadZone = false;
    std::string m_zone;
};

TEST_F(DateClock, TodayIsTheLocalDate)
{
    // Late evening UTC is already tomorrow in Moscow.
    Zone("MSK-3");
    // 22:30 UTC is 1:30 on the 16th in this zone, so a date taken from UTC would be one day short.
    SetTestClock(Utc(2024, 3, 15, 22, 30, 0));
    EXPECT_EQ(Take(TodayShortDateText()), "16.03.2024");
    // Just after midnight UTC is still yesterday west of Greenwich.
    Zone("EST5");
    SetTestClock(Utc(2024, 3, 16, 1, 0, 0));
    EXPECT_EQ(Take(TodayShortDateText()), "15.03.2024");
    // The user's short date format applies.
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, "yyyy-MM-dd");
    EXPECT_EQ(Take(TodayShortDateText()), "2024-03-15");
}

TEST_F(DateClock, NowIsLocalInWholeSeconds)
{
    Zone("MSK-3");
    SetTestClock(Utc(2024, 3, 15, 22, 30, 15, 456));
    // The argument false keeps the time of day and true leaves only the date. The 456 ms of the
    // clock are dropped.
    EXPECT_EQ(Show(CDateTime(false)), Show(MakeDate(2024, 3, 16), Hms(1, 30, 15)));
    EXPECT_EQ(Show(CDateTime(true)), Show(MakeDate(2024, 3, 16), 0));
    // Starts from another date and a time of 5 ms, so anything SetNow failed to overwrite would
    // show.
    CDateTime v(MakeDate(2000, 1, 1), 5);
    v.SetNow(true);
    EXPECT_EQ(Show(v), Show(MakeDate(2024, 3, 16), 0));
}

TEST_F(DateClock, TwoDigitYearsWidenAgainstTheCurrentYear)
{
    Zone("UTC0");
    // The constructor takes no reference year, so it must come from the clock: 30 means 2130 in
    // 2070 but 2030 in 2026.
    SetTestClock(Utc(2070, 6, 1, 12, 0, 0));
    EXPECT_EQ(CDateTime("15.03.30", 4).date, MakeDate(2130, 3, 15));
    SetTestClock(Utc(2026, 6, 1, 12, 0, 0));
    EXPECT_EQ(CDateTime("15.03.30", 4).date, MakeDate(2030, 3, 15));
    CDateTime v;
    ParseDateTime(&v, "15.03.60", 0);
    EXPECT_EQ(v.date, MakeDate(1960, 3, 15));
}

TEST_F(DateClock, FromFileTimeInLocalTime)
{
    Zone("MSK-3");
    CDateTime v;
    // Unlike the current time, a file time keeps its milliseconds.
    v.SetFromFileTime(FileTime(Utc(2024, 3, 15, 22, 30, 15, 250)));
    EXPECT_EQ(Show(v), Show(MakeDate(2024, 3, 16), Hms(1, 30, 15, 250)));

    // 1900 starts at local midnight; the hours before it are too early.
    v.SetFromFileTime(FileTime(Utc(1899, 12, 31, 21, 0, 0)));
    // 21:00 UTC is exactly local midnight of 1 January 1900 and is accepted; one second earlier
    // gives the empty value. The limit is thus tested after the conversion to local time.
    EXPECT_EQ(Show(v), Show(MakeDate(1900, 1, 1), 0));
    v.SetFromFileTime(FileTime(Utc(1899, 12, 31, 20, 59, 59)));
    EXPECT_TRUE(v.IsEmpty());
    // Fills v again, as it is already empty and the next check would otherwise pass even if the
    // call did nothing.
    v.SetDateAndTime(MakeDate(2024, 1, 1), 1);
    v.SetFromFileTime(FileTime(Utc(1601, 1, 2, 0, 0, 0)));
    EXPECT_TRUE(v.IsEmpty());

    // A time the platform cannot convert.
    v.SetDateAndTime(MakeDate(2024, 1, 1), 1);
    // The members are the low and the high half. The top bit of the high half is set, and Windows
    // refuses to convert file times that large.
    v.SetFromFileTime(FILETIME{0, 0x80000000u});
    EXPECT_TRUE(v.IsEmpty());
}

TEST_F(DateClock, ToSystemTimeCountsMondayAsOne)
{
    struct Case {
        uint32_t date;
        // Sunday is 7 here, whereas Windows itself stores Sunday as 0 in this field; the other
        // days have the same number in both.
        int wantDayOfWeek;
    } cases[] = {
        {MakeDate(2024, 3, 18), 1},
        {MakeDate(2024, 3, 23), 6},
        {MakeDate(2024, 3, 17), 7},
        {MakeDate(2000, 1, 1), 6},
    };
    for (const Case& c : cases) {
        SYSTEMTIME st{};
        CDateTime(c.date, Hms(13, 14, 15, 160)).ToSystemTime(&st);
        EXPECT_EQ(st.wDayOfWeek, c.wantDayOfWeek) << Show(c.date, 0);
        EXPECT_EQ(st.wYear, DateYear(c.date));
        EXPECT_EQ(st.wMonth, DateMonth(c.date));
        EXPECT_EQ(st.wDay, DateDay(c.date));
        EXPECT_EQ(st.wHour, 13);
        EXPECT_EQ(st.wMinute, 14);
        EXPECT_EQ(st.wSecond, 15);
        EXPECT_EQ(st.wMilliseconds, 160);
    }
}

TEST_F(DateClock, LocaleDateOrder)
{
    char sep = 0;
    EXPECT_EQ(GetLocaleDateOrder(&sep), 4);
    EXPECT_EQ(sep, '.');
    // The separator is optional, so a caller that needs only the order may pass null.
    EXPECT_EQ(GetLocaleDateOrder(nullptr), 4);

    struct Case {
        // The century flag chooses two or four year digits and the order setting the sequence:
        // month first, day first or year first. "1" with "2" gives 7, year-month-day with four
        // digits. An unknown value of either falls back to 0.
        const char* century;
        const char* order;
        int want;
    } cases[] = {
        {"0", "0", 1}, {"0", "1", 0}, {"0", "2", 3}, {"1", "0", 5},
        {"1", "1", 4}, {"1", "2", 7}, {"1", "3", 0}, {"2", "1", 0},
    };
    for (const Case& c : cases) {
        // Overrides stay in force until they are replaced or reset, so both are set in each round
        // and no row depends on the one before.
        SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ICENTURY, c.century);
        SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDATE, c.order);
        EXPECT_EQ(GetLocaleDateOrder(nullptr), c.want) << "century " << c.century << " order " << c.order;
    }
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, "/");
    // Only the separator matters here; the order still comes from the last row of the table.
    GetLocaleDateOrder(&sep);
    EXPECT_EQ(sep, '/');
}

}  // namespace
