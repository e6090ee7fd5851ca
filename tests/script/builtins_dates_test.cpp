// Date and time built-ins run through scripts: the clock (pinned), parts of
// dates, shifting, the date formats of DTOC/TTOC/CTOD, DATEDIFF and the
// constants date.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/test_clock.h"
#include "interp_helpers.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/timeapi.h"
#include "script/builtins/dateformats.h"

namespace {

SYSTEMTIME Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    return MakeSystemTime(year, month, day, hour, minute, second, ms);
}

std::string DateText(const CDateTime& d)
{
    // The text takes 23 characters. The zero padding is what turns the empty date into the form of
    // kEmpty.
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.GetYear(), d.GetMonth(), d.GetDay(),
                  d.GetHour(), d.GetMinute(), d.GetSecond(), d.GetMillisecond());
    return text;
}

// A date result as "yyyy-mm-dd hh:mm:ss.mmm" (the empty date is all zeros);
// other results as Eval shows them.
std::string EvalDate(CEvaluate& ev, const char* text)
{
    CEvalValue value;
    // Neither "fail" nor the type-prefixed form of Shown can be mistaken for a date text, so a
    // result of the wrong kind fails the comparison.
    if (!ev.Evaluate(text, &value))
        return "fail";
    if (!value.IsDate())
        return Shown(value);
    return DateText(value.m_value.date);
}

constexpr const char* kEmpty = "0000-00-00 00:00:00.000";

// Pins the clock (mid-June 2026, noon UTC) and puts the regional settings
// back after each test.
class BuiltinsDatesTest : public ::testing::Test {
protected:
    // CTOD widens two-digit years by the current year, so its results depend on this pin. In
    // mid-June the year is the same in any time zone.
    void SetUp() override { SetTestClock(Utc(2026, 6, 15, 12, 0, 0)); }
    void TearDown() override
    {
        // Both settings outlive the fixture object. The regional test, for one, ends with '/' as
        // the separator, which a later DTOC without a separator would pick up.
        ClearTestClock();
        ResetLocaleInfoOverrides();
    }
    CEvaluate ev;
};

TEST_F(BuiltinsDatesTest, DateAndDateTimeTextsByFormatCode)
{
    // Codes 0 to 3 give the orders day-month-year, month-day-year, year-day-month and
    // year-month-day with two-digit years; 4 to 7 repeat them with four digits. Code 8 leaves just
    // the time after a blank, and 9 is the 14-digit form, both for TTOC alone. Other codes give an
    // empty text. In 07.03.2024 the day, month and year differ, so a swapped order shows.
    const struct {
        int code;
        const char* date;
        const char* dateTime;
    } cases[] = {
        {0, "07.03.24", "07.03.24 13:05:09"},
        {1, "03.07.24", "03.07.24 13:05:09"},
        {2, "24.07.03", "24.07.03 13:05:09"},
        {3, "24.03.07", "24.03.07 13:05:09"},
        {4, "07.03.2024", "07.03.2024 13:05:09"},
        {5, "03.07.2024", "03.07.2024 13:05:09"},
        {6, "2024.07.03", "2024.07.03 13:05:09"},
        {7, "2024.03.07", "2024.03.07 13:05:09"},
        {8, "", " 13:05:09"},
        {9, "", "20240307130509"},
        {10, "", ""},
        {-1, "", ""},
    };
    for (const auto& c : cases) {
        const std::string arg = "({07.03.2024 13:05:09}, " + std::to_string(c.code) + ", '.')";
        EXPECT_EQ(Eval(ev, ("DTOC" + arg).c_str()), std::string("30:") + c.date) << c.code;
        EXPECT_EQ(Eval(ev, ("TTOC" + arg).c_str()), std::string("30:") + c.dateTime) << c.code;
    }
}

TEST_F(BuiltinsDatesTest, DateTextEdgeCases)
{
    // The blanks for the empty date match the digits without separators: six for two-digit years,
    // eight for four-digit ones, none for codes that print no date. TTOC treats midnight of
    // 01.01.1900 as blank too, yet one second later it prints the full text. Code 9 ignores the
    // separator.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"DTOC({07.03.2024}, 4, '/')", "07/03/2024"},
        {"DTOC({07.03.2024}, 7, '')", "20240307"},
        {"DTOC({07.03.2024}, 0, '')", "070324"},
        {"DTOC({07.03.2024}, 4, '-x')", "07-03-2024"},  // the first character only
        // The empty date: blanks of the width, no separators.
        {"DTOC(CTOD(''), 0)", "      "},
        {"DTOC(CTOD(''), 3, '/')", "      "},
        {"DTOC(CTOD(''), 4)", "        "},
        {"DTOC(CTOD(''), 7)", "        "},
        {"DTOC(CTOD(''), 9)", ""},
        {"DTOC(CTOD(''), 12)", ""},
        // TTOC: midnight of a real date shows its time.
        {"TTOC({07.03.2024}, 0)", "07.03.24 00:00:00"},
        {"TTOC({07.03.2024}, 8)", " 00:00:00"},
        {"TTOC({01.01.1900}, 4)", ""},
        {"TTOC({01.01.1900}, 8)", ""},
        {"TTOC({01.01.1900 00:00:01}, 4)", "01.01.1900 00:00:01"},
        {"TTOC({07.03.2024 09:05:00}, 8)", " 09:05:00"},
        {"TTOC(CTOD(''), 4)", ""},
        // A time without a date prints only as time only.
        {"TTOC(CTOD('13:05:09'), 0)", ""},
        {"TTOC(CTOD('13:05:09'), 8)", " 13:05:09"},
        {"TTOC(CTOD('13:05:09'), 9)", ""},
        // No separator: the fields run together, the time still follows.
        {"TTOC({07.03.2024 13:05:09}, 4, '')", "07032024 13:05:09"},
        {"TTOC({07.03.2024 13:05:09}, 9, '/')", "20240307130509"},
        // Milliseconds are not shown.
        {"TTOC(CTOD('07.03.2024 13:05:09:999'), 4)", "07.03.2024 13:05:09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(ev, c.text), std::string("30:") + c.expected) << c.text;
}

TEST_F(BuiltinsDatesTest, DefaultFormatAndSeparatorComeFromTheRegionalSettings)
{
    // A system user in Russia: four-digit years, day first, '.'.
    EXPECT_EQ(Eval(ev, "DTOC({07.03.2024})"), "30:07.03.2024");
    EXPECT_EQ(Eval(ev, "TTOC({07.03.2024 13:05:09})"), "30:07.03.2024 13:05:09");
    EXPECT_EQ(Eval(ev, "DTOC({07.03.2024}, 7)"), "30:2024.03.07");

    const struct {
        // "1" asks for four-digit years, "0" for two.
        const char* century;
        // 0 is month first, 1 day first, 2 year first. Any other order falls back to format 0,
        // which has two-digit years even when century is "1": the last row expects 07.03.24.
        const char* order;
        const char* separator;
        const char* expected;
    } cases[] = {
        {"0", "0", "/", "03/07/24"},   {"0", "1", "-", "07-03-24"},   {"0", "2", ".", "24.03.07"},
        {"0", "7", ".", "07.03.24"},   {"1", "0", "/", "03/07/2024"}, {"1", "1", ".", "07.03.2024"},
        {"1", "2", "-", "2024-03-07"}, {"1", "5", ".", "07.03.24"},
    };
    for (const auto& c : cases) {
        // ASSERT, because the comparisons below mean nothing if a setting was not taken. The same
        // evaluator serves the whole loop, so the settings must be read at each call and not
        // remembered.
        ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ICENTURY, c.century));
        ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDATE, c.order));
        ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, c.separator));
        EXPECT_EQ(Eval(ev, "DTOC({07.03.2024})"), std::string("30:") + c.expected) << c.century << " " << c.order;
        EXPECT_EQ(Eval(ev, "TTOC({07.03.2024 13:05:09})"), std::string("30:") + c.expected + " 13:05:09");
    }
    // A format given without a separator still takes the regional one.
    ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, "/"));
    // The settings left by the last case would give 07/03/24, so the explicit code 4 overrides the
    // order and the year width but not the separator.
    EXPECT_EQ(Eval(ev, "DTOC({07.03.2024}, 4)"), "30:07/03/2024");
    // Order 5 is still set from the last case, hence format 0. Null is accepted as the argument.
    EXPECT_EQ(DefaultDateFormat(nullptr), 0);
}

TEST_F(BuiltinsDatesTest, CtodReadsTypedInDates)
{
    // Read in 2026: two-digit years 0-49 are 20xx, 50-99 are 19xx.
    const struct {
        // The optional second argument is a format code as in DTOC and tells the order of the
        // numbers. Digits alone must have the exact length of the format: '070324' is read under
        // code 0, but fails under code 4, which needs eight digits. A number is cut to a whole
        // Julian day, so 2460377.9 is the same day as 2460377, 07.03.2024.
        const char* text;
        // An impossible date yields the empty date as a whole, while an impossible time is
        // replaced by midnight and the date is kept.
        const char* expected;
    } cases[] = {
        {"CTOD('07.03.2024')", "2024-03-07 00:00:00.000"},
        {"CTOD('  07.03.24')", "2024-03-07 00:00:00.000"},
        {"CTOD('7/3/2024')", "2024-03-07 00:00:00.000"},
        {"CTOD('2024-03-07T13:05:09')", "2024-03-07 13:05:09.000"},
        {"CTOD('2024-03-07t13:05:09', 1)", "2024-03-07 13:05:09.000"},  // ISO wins over any format
        {"CTOD('07.03.2024 13:05:09:250')", "2024-03-07 13:05:09.250"},
        {"CTOD('13:05')", "0000-00-00 13:05:00.000"},
        {"CTOD('03/07/24', 1)", "2024-03-07 00:00:00.000"},
        {"CTOD('24.07.03', 2)", "2024-03-07 00:00:00.000"},
        {"CTOD('24/03/07', 3)", "2024-03-07 00:00:00.000"},
        {"CTOD('03-07-2024', 5)", "2024-03-07 00:00:00.000"},
        {"CTOD('2024.07.03', 6)", "2024-03-07 00:00:00.000"},
        {"CTOD('07.03.60')", "1960-03-07 00:00:00.000"},
        {"CTOD('07.03.00')", "2000-03-07 00:00:00.000"},
        {"CTOD('07.03.2024 13:05:09.250')", "2024-03-07 13:05:09.250"},
        {"CTOD('07 . 03 . 2024')", "2024-03-07 00:00:00.000"},
        {"CTOD('070324 ', 0)", kEmpty},  // not digits alone: one number, day 70324
        {"CTOD('07.03.49')", "2049-03-07 00:00:00.000"},
        {"CTOD('29.02.2000')", "2000-02-29 00:00:00.000"},
        // Digits alone at fixed positions.
        {"CTOD('20240307')", "2024-03-07 00:00:00.000"},
        {"CTOD('070324', 0)", "2024-03-07 00:00:00.000"},
        {"CTOD('030724', 1)", "2024-03-07 00:00:00.000"},
        {"CTOD('240703', 2)", "2024-03-07 00:00:00.000"},
        {"CTOD('240307', 3)", "2024-03-07 00:00:00.000"},
        {"CTOD('07032024', 4)", "2024-03-07 00:00:00.000"},
        {"CTOD('03072024', 5)", "2024-03-07 00:00:00.000"},
        {"CTOD('20240703', 6)", "2024-03-07 00:00:00.000"},
        {"CTOD('20240307', 7)", "2024-03-07 00:00:00.000"},
        {"CTOD('070324', 9)", "2024-03-07 00:00:00.000"},  // above 7 reads like 0
        {"CTOD('20240307', 9)", kEmpty},                   // day 20 of month 24
        {"CTOD('070324')", kEmpty},                        // four leading digits: year first, too short
        {"CTOD('0703', 0)", kEmpty},
        {"CTOD('070324', 4)", kEmpty},
        // Separated numbers fill no date above 7; the time stays.
        {"CTOD('07.03.2024 13:05:09', 8)", "0000-00-00 13:05:09.000"},
        // Unreadable or impossible texts: the empty date, no failure.
        {"CTOD('31.02.2024')", kEmpty},
        {"CTOD('29.02.2023')", kEmpty},
        {"CTOD('31.04.2024')", kEmpty},
        {"CTOD('07.13.2024')", kEmpty},
        {"CTOD('07.03.12345')", kEmpty},
        {"CTOD('99999999999999999999.1.2024')", kEmpty},
        {"CTOD('07.300.2024')", kEmpty},
        {"CTOD('abc')", kEmpty},
        {"CTOD('')", kEmpty},
        {"CTOD('   ')", kEmpty},
        {"CTOD('07.03.2024 25:00')", "2024-03-07 00:00:00.000"},  // an impossible time becomes 0
        // A number is a Julian day number.
        {"CTOD(2451545)", "2000-01-01 00:00:00.000"},
        {"CTOD(2460377.9)", "2024-03-07 00:00:00.000"},
        {"CTOD(0)", kEmpty},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EvalDate(ev, c.text), c.expected) << c.text;
        // Unreadable text is an ordinary result, not an error, so nothing may reach the log. The
        // evaluator is shared, so after a first entry the later rows would fail here as well.
        EXPECT_EQ(LogCount(ev), 0) << c.text;
    }
}

TEST_F(BuiltinsDatesTest, TwoDigitYearsWidenAroundTheCurrentYear)
{
    // The result depends on which half of its century the current year is in. From 2026, 00-49
    // stay in the 2000s and 50-99 go back to the 1900s. From 2070, 50-99 are the 2000s and 00-49
    // go on to the 2100s, so 49 becomes 2149. The rows for 2049 and 2050 stand on both sides of
    // the switch. A year typed with four digits is taken as it is: 0100 is the year 100.
    const struct {
        int year;
        const char* text;
        int expected;
    } cases[] = {
        {2026, "01.01.00", 2000}, {2026, "01.01.49", 2049},  {2026, "01.01.50", 1950}, {2026, "01.01.99", 1999},
        {2070, "01.01.49", 2149}, {2070, "01.01.50", 2050},  {2070, "01.01.99", 2099}, {2049, "01.01.99", 1999},
        {2050, "01.01.00", 2100}, {2026, "01.01.0100", 100},
    };
    for (const auto& c : cases) {
        // Replaces the pin of SetUp, since CTOD takes the current year from the clock.
        SetTestClock(Utc(c.year, 6, 15, 12));
        CDateTime date;
        ASSERT_TRUE(ev.EvaluateDate((std::string("CTOD('") + c.text + "')").c_str(), &date));
        EXPECT_EQ(date.GetYear(), c.expected) << c.year << " " << c.text;
        // The same text parsed directly, with the year handed in instead of read from the clock;
        // both ways have to agree.
        EXPECT_EQ(ParseDateText(c.text, 0, c.year).GetYear(), c.expected);
    }
}

TEST_F(BuiltinsDatesTest, ShiftsClipToTheEndOfTheMonth)
{
    // Without a second argument the shift is +1, and a fraction is cut off: 1.9 days move by 1.
    // The time of day is kept. A day that the target month lacks becomes its last day: 31.03.2024
    // less 13 months lands in February 2023, so on the 28th. 29.02.2024 less 24 years stays the
    // 29th because 2000 is a leap year; less 124 years it becomes the 28th because 1900 is not.
    // 2024 + 7975 = 9999 is the last year that still fits.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"GODAY({28.02.2024})", "2024-02-29 00:00:00.000"},
        {"GODAY({01.03.2024}, -1)", "2024-02-29 00:00:00.000"},
        {"GODAY({31.12.2023 23:00:00}, 1)", "2024-01-01 23:00:00.000"},
        {"GODAY({07.03.2024}, 1.9)", "2024-03-08 00:00:00.000"},
        {"GODAY({07.03.2024}, 366)", "2025-03-08 00:00:00.000"},
        {"GOMONTH({31.01.2024})", "2024-02-29 00:00:00.000"},
        {"GOMONTH({31.01.2023}, 1)", "2023-02-28 00:00:00.000"},
        {"GOMONTH({31.03.2024}, -13)", "2023-02-28 00:00:00.000"},
        {"GOMONTH({15.11.2024 08:30:00}, 3)", "2025-02-15 08:30:00.000"},
        {"GOMONTH({15.01.2024}, -1)", "2023-12-15 00:00:00.000"},
        {"GOMONTH({15.01.2024}, 0)", "2024-01-15 00:00:00.000"},
        {"GOYEAR({29.02.2024}, -24)", "2000-02-29 00:00:00.000"},
        {"GOYEAR({29.02.2024})", "2025-02-28 00:00:00.000"},
        {"GOYEAR({29.02.2024}, -124)", "1900-02-28 00:00:00.000"},
        {"GOYEAR({07.03.2024 13:05:09}, 2)", "2026-03-07 13:05:09.000"},
        {"TTOD({07.03.2024 13:05:09})", "2024-03-07 00:00:00.000"},
        // Beyond the calendar (years 0 to 9999): the empty date.
        {"GODAY({07.03.2024}, 10000000)", kEmpty},
        {"GOMONTH({07.03.2024}, -30000)", kEmpty},
        {"GOYEAR({07.03.2024}, 8000)", kEmpty},
        {"GOYEAR({07.03.2024}, 7975)", "9999-03-07 00:00:00.000"},
        // The empty date stays empty.
        {"GODAY(CTOD(''), 5)", kEmpty},
        {"GOMONTH(CTOD(''), 5)", kEmpty},
        {"GOYEAR(CTOD(''), 5)", kEmpty},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvalDate(ev, c.text), c.expected) << c.text;

    // The call works on its temporary: the variable keeps its date.
    EXPECT_EQ(EvalDate(ev, "d = {07.03.2024 13:05:09}; GODAY(d, 5); GOMONTH(d); GOYEAR(d); TTOD(d); d"),
              "2024-03-07 13:05:09.000");
}

TEST_F(BuiltinsDatesTest, FirstAndLastDayOfTheMonth)
{
    // Both built-ins drop the time of day. An argument that is not a date gives the empty date
    // instead of E003. 31.12.9999 has to work although the month after it is beyond the calendar.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"MONTHLASTDATE({15.02.2024})", "2024-02-29 00:00:00.000"},
        {"MONTHLASTDATE({15.02.2023 10:00:00})", "2023-02-28 00:00:00.000"},
        {"MONTHLASTDATE({10.12.2023 13:05:09})", "2023-12-31 00:00:00.000"},
        {"MONTHLASTDATE({30.04.2024})", "2024-04-30 00:00:00.000"},
        {"MONTHLASTDATE({31.12.9999})", "9999-12-31 00:00:00.000"},
        {"MONTHFIRSTDATE({15.02.2024 10:11:12})", "2024-02-01 00:00:00.000"},
        {"MONTHFIRSTDATE({01.01.2024})", "2024-01-01 00:00:00.000"},
        {"MONTHFIRSTDATE('x')", kEmpty},
        {"MONTHLASTDATE(5)", kEmpty},
        {"MONTHFIRSTDATE(CTOD(''))", kEmpty},
        {"MONTHLASTDATE(CTOD(''))", kEmpty},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvalDate(ev, c.text), c.expected) << c.text;
}

TEST_F(BuiltinsDatesTest, PartsOfDatesAndTimes)
{
    // An argument of the wrong type gives 0 here, whereas DAY, DOW and CDOW report E003 for it.
    // For the empty date QUARTER gives 1 but WEEK gives 0.
    const struct {
        // Seconds are split as 3725 = 1 * 3600 + 2 * 60 + 5. Hours don't wrap at 24, so 90000
        // gives 25. Negative numbers are cut towards zero and each part carries the sign: -1, -2,
        // -5.
        const char* text;
        // WEEK is 1 plus the Saturdays passed when the year starts on a Monday. 2024 has 52
        // Saturdays, from 06.01 to 28.12, so its last day is in week 53. 2023 starts on a Sunday
        // and is already in week 2 on its first day.
        const char* expected;
    } cases[] = {
        {"DAY({07.03.2024})", "3:7"},
        {"MONTH({07.03.2024})", "3:3"},
        {"MONTH(5)", "3:0"},
        {"YEAR({07.03.2024})", "3:2024"},
        {"YEAR('2024')", "3:0"},
        {"QUARTER({01.10.2024})", "3:4"},
        {"QUARTER({31.03.2024})", "3:1"},
        {"QUARTER({01.04.2024})", "3:2"},
        {"QUARTER(CTOD(''))", "3:1"},
        {"QUARTER(7)", "3:0"},
        // Monday 1 ... Sunday 7.
        {"DOW({07.03.2024})", "3:4"},
        {"DOW({10.03.2024})", "3:7"},
        {"DOW({11.03.2024})", "3:1"},
        {"DOW({01.01.2000})", "3:6"},
        {"CDOW({07.03.2024})", "30:четверг"},
        {"CDOW({10.03.2024})", "30:воскресенье"},
        {"CDOW({11.03.2024})", "30:понедельник"},
        // The week goes up on Saturdays; 2024 starts on a Monday, 2023 on a Sunday.
        {"WEEK({05.01.2024})", "3:1"},
        {"WEEK({06.01.2024})", "3:2"},
        {"WEEK({31.12.2024})", "3:53"},
        {"WEEK({01.01.2023})", "3:2"},
        {"WEEK({06.01.2023})", "3:2"},
        {"WEEK({07.01.2023})", "3:3"},
        {"WEEK('x')", "3:0"},
        {"WEEK(CTOD(''))", "3:0"},
        // HOUR, MINUTE, SECOND of a time of day or of a number of seconds.
        {"HOUR({07.03.2024 13:05:09})", "3:13"},
        {"MINUTE({07.03.2024 13:05:09})", "3:5"},
        {"SECOND({07.03.2024 13:05:09})", "3:9"},
        {"HOUR({07.03.2024})", "3:0"},
        {"HOUR(90000)", "3:25"},
        {"MINUTE(3725)", "3:2"},
        {"SECOND(3725)", "3:5"},
        {"SECOND(3725.9)", "3:5"},
        {"HOUR(-3725)", "3:-1"},
        {"MINUTE(-3725)", "3:-2"},
        {"SECOND(-3725)", "3:-5"},
        {"HOUR('x')", "3:0"},
        {"MINUTE('3725')", "3:0"},
        {"SECOND(TRUE)", "3:0"},
        // MONTHNAME: nominative, or genitive with a nonzero flag.
        {"MONTHNAME(9, 1)", "30:Сентября"},
        {"MONTHNAME(9)", "30:Сентябрь"},
        {"MONTHNAME(5, 0)", "30:Май"},
        {"MONTHNAME({07.05.2024}, 1)", "30:Мая"},
        {"MONTHNAME({07.03.2024})", "30:Март"},
        {"MONTHNAME(1.7)", "30:Январь"},
        {"MONTHNAME(12, '1')", "30:Декабря"},
        {"MONTHNAME(13)", "30:"},
        {"MONTHNAME(0, 1)", "30:"},
        {"MONTHNAME(-1)", "30:"},
        {"MONTHNAME(CTOD(''))", "30:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(ev, c.text), c.expected) << c.text;
}

TEST_F(BuiltinsDatesTest, MonthNamesInBothCases)
{
    const char* nominative[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    const char* genitive[] = {"Января", "Февраля", "Марта",    "Апреля",  "Мая",    "Июня",
                              "Июля",   "Августа", "Сентября", "Октября", "Ноября", "Декабря"};
    // Months count from 1 and the arrays from 0, hence m - 1. The second call sets the flag that
    // selects the genitive.
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(Eval(ev, ("MONTHNAME(" + std::to_string(m) + ")").c_str()), std::string("30:") + nominative[m - 1]);
        EXPECT_EQ(Eval(ev, ("MONTHNAME(" + std::to_string(m) + ", 1)").c_str()), std::string("30:") + genitive[m - 1]);
    }
}

TEST_F(BuiltinsDatesTest, DatediffCountsCalendarBoundaries)
{
    // The two moments are one second apart but lie in different years, so each unit that is
    // understood counts exactly one boundary.
    const char* pair = "DATEDIFF({31.12.2023 23:59:59}, {01.01.2024 00:00:00}, ";
    const struct {
        const char* unit;
        // An empty text marks a unit that yields no value. Upper and lower case are equal, but the
        // spelling matters: 'mon' and 'min' are known, 'month' and 'minute' are not.
        const char* expected;
    } units[] = {
        {"'year'", "3:1"}, {"'mon'", "3:1"}, {"'day'", "3:1"},     {"'hour'", "3:1"}, {"'min'", "3:1"},
        {"'sec'", "3:1"},  {"'s'", "3:1"},   {"'Seconds'", "3:1"}, {"'MON'", "3:1"},  {"'Year'", "3:1"},
        {"'minute'", ""},  {"'month'", ""},  {"'days'", ""},       {"''", ""},        {"'x'", ""},
    };
    // Any other unit yields no value, as a call of TABLEDOWNLOAD does...
    CEvaluate reference;
    // Taken from a live call, so the test does not fix how Eval shows a missing value.
    const std::string noValue = Eval(reference, "TABLEDOWNLOAD()");
    for (const auto& u : units) {
        // A new evaluator keeps the log count to this one call.
        CEvaluate fresh;
        const std::string text = std::string(pair) + u.unit + ")";
        // The first character of an empty expected text is the terminating zero, which selects
        // noValue.
        EXPECT_EQ(Eval(fresh, text.c_str()), *u.expected ? std::string(u.expected) : noValue) << u.unit;
        EXPECT_EQ(LogCount(fresh), 0) << u.unit;
    }
    // ... which an assignment takes like any other value.
    EXPECT_EQ(Eval(ev, "n = DATEDIFF({01.01.2024}, {02.01.2024}, 'minute'); EMPTY(n)"), "11:Истина");

    // The sign follows the order of the arguments: a second date before the first gives a negative
    // count. Whole units need not pass: 10:00 to 09:00 the next day is 23 hours and yet 1 day, and
    // 01.01 to 31.12 of one year is 0 years. Text is read as a date, so '2024-01-01' to
    // '2024-03-01' is 31 + 29 = 60 days. For the seconds of a century, 36524 * 86400 = 3155673600,
    // and less 2^32 that is -1139293696.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"DATEDIFF({01.01.2024}, {31.12.2023 23:59:59}, 'sec')", "3:-1"},
        {"DATEDIFF({01.01.2024}, {31.12.2024 23:59:59}, 'year')", "3:0"},
        {"DATEDIFF({31.01.2024}, {01.03.2024}, 'mon')", "3:2"},
        {"DATEDIFF({07.03.2024 10:00:00}, {08.03.2024 09:00:00}, 'hour')", "3:23"},
        {"DATEDIFF({07.03.2024 10:00:00}, {08.03.2024 09:00:00}, 'day')", "3:1"},
        {"DATEDIFF({07.03.2024 10:00:59}, {07.03.2024 10:01:00}, 'min')", "3:1"},
        {"DATEDIFF('2024-01-01', '2024-03-01', 'day')", "3:60"},
        {"DATEDIFF('01.01.2024 10:00', {01.01.2024 12:30:00}, 'min')", "3:150"},
        {"DATEDIFF({01.01.2024}, 'abc', 'day')", "3:-2460311"},  // the empty date is day 0
        // Seconds wrap in 32 bits.
        {"DATEDIFF({01.01.1900}, {01.01.2000}, 'sec')", "3:-1139293696"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(ev, c.text), c.expected) << c.text;
}

TEST_F(BuiltinsDatesTest, ClockIsTheLocalTimeOfThePlatform)
{
    SetTestClock(Utc(2024, 3, 7, 10, 20, 30, 456));
    // The expected values come from the platform's local time under the same pinned clock, so the
    // test holds in any time zone.
    SYSTEMTIME local{};
    GetLocalTime(&local);
    const CDateTime today(MakeDate(local.wYear, local.wMonth, local.wDay), 0);
    // Milliseconds since midnight, the form in which CDateTime takes its time. The largest value,
    // 86399999, fits in 32 bits.
    const int32_t ms = ((local.wHour * 60 + local.wMinute) * 60 + local.wSecond) * 1000 + local.wMilliseconds;

    EXPECT_EQ(EvalDate(ev, "DATE()"), DateText(today));
    EXPECT_EQ(EvalDate(ev, "DATETIME()"), DateText(CDateTime(today.date, ms)));
    // TIME has no date part: its day number is 0, which prints as zeros.
    EXPECT_EQ(EvalDate(ev, "TIME()"), DateText(CDateTime(0u, ms)));
    // With an argument DATETIME gives Unix seconds in UTC: 10:20:30 is 37230 seconds after
    // 1709769600, the midnight before. The 456 milliseconds are dropped. The argument's value does
    // not matter, as 0 and 2.5 give the same number.
    EXPECT_EQ(Eval(ev, "DATETIME(0)"), "3:1709806830");
    EXPECT_EQ(Eval(ev, "DATETIME(2.5)"), "3:1709806830");
    CEvalValue tick;
    ASSERT_TRUE(ev.Evaluate("TICKCOUNT()", &tick));
    // The count itself can't be predicted, so the type is all that is checked.
    EXPECT_EQ(tick.GetType(), kEvalLong);
}

TEST_F(BuiltinsDatesTest, UnixTimePast2038IsA64BitInteger)
{
    // 2147483647 is the largest 32-bit integer; one second later the type changes from 3 to 20
    // instead of the value wrapping. Before 1970 the count is negative: 3653 days back to 1960
    // make -315619200.
    const struct {
        SYSTEMTIME now;
        const char* expected;
    } cases[] = {
        {Utc(1970, 1, 1), "3:0"},
        {Utc(2038, 1, 19, 3, 14, 7), "3:2147483647"},
        {Utc(2038, 1, 19, 3, 14, 8), "20:2147483648"},
        {Utc(2040, 1, 1), "20:2208988800"},
        {Utc(1960, 1, 1), "3:-315619200"},
    };
    for (const auto& c : cases) {
        SetTestClock(c.now);
        EXPECT_EQ(Eval(ev, "DATETIME(1)"), c.expected) << c.now.wYear;
    }
}

TEST_F(BuiltinsDatesTest, ConstantsDateIsKeptByTheEvaluator)
{
    EXPECT_EQ(EvalDate(ev, "CONSTANTSDATE()"), kEmpty);
    // Setting returns the argument; the evaluator keeps its date.
    EXPECT_EQ(EvalDate(ev, "CONSTANTSDATE({07.03.2024 13:05:09})"), "2024-03-07 13:05:09.000");
    // The date given above had a time. The call returned it whole, but the evaluator kept the day
    // alone.
    EXPECT_EQ(EvalDate(ev, "CONSTANTSDATE()"), "2024-03-07 00:00:00.000");
    EXPECT_EQ(DateText(ev.m_constantsDate), "2024-03-07 00:00:00.000");
    // The inner call reads the stored 07.03, GODAY adds its default one day, and the outer call
    // stores 08.03. The Russian name works on the same stored date as the English one.
    EXPECT_EQ(EvalDate(ev, "ДАТАКОНСТАНТ(GODAY(ДАТАКОНСТАНТ()))"), "2024-03-08 00:00:00.000");
    CEvaluate other;
    // The date belongs to one evaluator, so a second one still starts with the empty date.
    EXPECT_EQ(EvalDate(other, "CONSTANTSDATE()"), kEmpty);
}

TEST_F(BuiltinsDatesTest, WrongCountsAndTypesReportE003)
{
    // MONTH, YEAR, QUARTER, WEEK, HOUR, MINUTE, SECOND, MONTHFIRSTDATE and MONTHLASTDATE appear
    // with wrong counts alone, because for a wrong type they return 0 or the empty date. DATEDIFF
    // accepts text for its dates, but neither a number nor a truth value.
    const struct {
        const char* text;
        // The name that the message must show is the one used in the call, so a Russian call is
        // reported under its Russian name.
        const char* name;
    } cases[] = {
        {"MONTHNAME('x')", "MONTHNAME"},
        {"MONTHNAME()", "MONTHNAME"},
        {"MONTHNAME(1, 1, 1)", "MONTHNAME"},
        {"DTOC(5)", "DTOC"},
        {"DTOC('07.03.2024')", "DTOC"},
        {"DTOC({07.03.2024}, 'x')", "DTOC"},
        {"DTOC({07.03.2024}, 4, 5)", "DTOC"},
        {"DTOC({07.03.2024}, 4, '.', 1)", "DTOC"},
        {"DTOC()", "DTOC"},
        {"TTOC(1)", "TTOC"},
        {"СТРОКАИЗДАТЫ(5)", "СТРОКАИЗДАТЫ"},
        {"DAY(5)", "DAY"},
        {"DAY()", "DAY"},
        {"DOW('x')", "DOW"},
        {"CDOW(1)", "CDOW"},
        {"TTOD(1)", "TTOD"},
        {"GODAY('x')", "GODAY"},
        {"GODAY({07.03.2024}, 'x')", "GODAY"},
        {"GOMONTH({07.03.2024}, 1, 2)", "GOMONTH"},
        {"GOYEAR()", "GOYEAR"},
        {"CTOD(TRUE)", "CTOD"},
        {"CTOD({07.03.2024})", "CTOD"},
        {"CTOD('07.03.2024', 'x')", "CTOD"},
        {"CTOD()", "CTOD"},
        {"DATEDIFF({07.03.2024}, {08.03.2024})", "DATEDIFF"},
        {"DATEDIFF({07.03.2024}, {08.03.2024}, 5)", "DATEDIFF"},
        {"DATEDIFF(5, {08.03.2024}, 'day')", "DATEDIFF"},
        {"DATEDIFF({07.03.2024}, TRUE, 'day')", "DATEDIFF"},
        {"CONSTANTSDATE(5)", "CONSTANTSDATE"},
        {"CONSTANTSDATE({07.03.2024}, 1)", "CONSTANTSDATE"},
        {"DATE(1)", "DATE"},
        {"TIME(1)", "TIME"},
        {"TICKCOUNT(1)", "TICKCOUNT"},
        {"DATETIME('x')", "DATETIME"},
        {"DATETIME(1, 2)", "DATETIME"},
        {"HOUR()", "HOUR"},
        {"MINUTE(1, 2)", "MINUTE"},
        {"SECOND()", "SECOND"},
        {"MONTH()", "MONTH"},
        {"YEAR(1, 2)", "YEAR"},
        {"QUARTER()", "QUARTER"},
        {"WEEK()", "WEEK"},
        {"MONTHFIRSTDATE()", "MONTHFIRSTDATE"},
        {"MONTHLASTDATE(1, 2)", "MONTHLASTDATE"},
    };
    for (const auto& c : cases) {
        // A new evaluator for each case: LastCode and LastText would otherwise find the error of
        // an earlier row.
        CEvaluate fresh;
        EXPECT_EQ(Eval(fresh, c.text), "fail") << c.text;
        EXPECT_EQ(LastCode(fresh), "E003") << c.text;
        // The message puts the name between doubled single quotes. Searching with them keeps DATE
        // from being found inside a longer name such as DATEDIFF.
        EXPECT_NE(LastText(fresh).find(std::string("''") + c.name + "''"), std::string::npos)
            << c.text << ": " << LastText(fresh);
    }
    // The lower-case call shows its name upper-cased.
    CEvaluate fresh;
    EXPECT_EQ(Eval(fresh, "dtoc(1)"), "fail");
    EXPECT_NE(LastText(fresh).find("''DTOC''"), std::string::npos);
}

TEST_F(BuiltinsDatesTest, RussianNamesCallTheSameBuiltins)
{
    const struct {
        const char* english;
        const char* russian;
    } cases[] = {
        {"DATE()", "ДАТА()"},
        {"DATETIME()", "ДАТАВРЕМЯ()"},
        {"DATETIME(1)", "ДАТАВРЕМЯ(1)"},
        {"TIME()", "ВРЕМЯ()"},
        {"DAY({07.03.2024})", "ДЕНЬ({07.03.2024})"},
        {"MONTH({07.03.2024})", "МЕСЯЦ({07.03.2024})"},
        {"YEAR({07.03.2024})", "ГОД({07.03.2024})"},
        {"HOUR(7200)", "ЧАС(7200)"},
        {"MINUTE(3725)", "МИНУТА(3725)"},
        {"SECOND(3725)", "СЕКУНДА(3725)"},
        {"DOW({07.03.2024})", "ДЕНЬНЕДЕЛИ({07.03.2024})"},
        {"CDOW({07.03.2024})", "ИМЯДНЯНЕДЕЛИ({07.03.2024})"},
        {"WEEK({06.01.2024})", "НЕДЕЛЯ({06.01.2024})"},
        {"QUARTER({01.10.2024})", "КВАРТАЛ({01.10.2024})"},
        {"MONTHNAME(9, 1)", "ИМЯМЕСЯЦА(9, 1)"},
        {"MONTHFIRSTDATE({15.02.2024})", "НАЧАЛОМЕСЯЦА({15.02.2024})"},
        {"MONTHLASTDATE({15.02.2024})", "КОНЕЦМЕСЯЦА({15.02.2024})"},
        {"GODAY({28.02.2024})", "ДОБАВИТЬДНИ({28.02.2024})"},
        {"GOMONTH({31.01.2024})", "ДОБАВИТЬМЕСЯЦЫ({31.01.2024})"},
        {"GOYEAR({29.02.2024})", "ДОБАВИТЬГОДЫ({29.02.2024})"},
        {"TTOD({07.03.2024 13:05:09})", "ДАТАИЗВРЕМЕНИ({07.03.2024 13:05:09})"},
        {"CTOD('07.03.2024')", "ДАТАИЗСТРОКИ('07.03.2024')"},
        {"DTOC({07.03.2024}, 4, '/')", "СТРОКАИЗДАТЫ({07.03.2024}, 4, '/')"},
        {"TTOC({07.03.2024}, 9)", "СТРОКАИЗВРЕМЕНИ({07.03.2024}, 9)"},
        {"DATEDIFF({07.03.2024}, {08.03.2024}, 'hour')", "РАЗНИЦАДАТ({07.03.2024}, {08.03.2024}, 'hour')"},
        {"CONSTANTSDATE({07.03.2024})", "ДАТАКОНСТАНТ({07.03.2024})"},
    };
    for (const auto& c : cases) {
        // The English result serves as the expected value, which works for DATE, TIME and DATETIME
        // because the pinned clock stands still between the two calls.
        const std::string english = EvalDate(ev, c.english);
        // Without this check and the next, two calls that fail alike or return no value would
        // count as equal.
        EXPECT_NE(english, "fail") << c.english;
        EXPECT_NE(english.substr(0, 2), "0:") << c.english;  // a value came back
        EXPECT_EQ(EvalDate(ev, c.russian), english) << c.russian;
    }
    // The tick count may move on between two calls, so this pair is left out of the table and the
    // type is compared instead.
    CEvalValue tick;
    ASSERT_TRUE(ev.Evaluate("СИСТЕМНОЕВРЕМЯ()", &tick));
    EXPECT_EQ(tick.GetType(), kEvalLong);
}

}  // namespace
