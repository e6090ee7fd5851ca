// Date literals in braces, read as typed-in dates: two-digit years widened
// against the current year, written zero fields kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/test_clock.h"
#include "interp_helpers.h"

namespace {

std::string LiteralDate(CEvaluate& ev, const char* text)
{
    CEvalValue value;
    if (!ev.Evaluate(text, &value))
        return "fail";
    if (!value.IsDate())
        return Shown(value);
    const CDateTime& d = value.m_value.date;
    char out[40];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", d.GetYear(), d.GetMonth(), d.GetDay(), d.GetHour(),
                  d.GetMinute(), d.GetSecond());
    return out;
}

TEST(DateLiterals, TwoDigitYearsAndZeroFields)
{
    PinnedClock clock(2026, 6, 15, 12, 0, 0, 0);
    CEvaluate ev;
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{07.03.00}", "2000-03-07 00:00:00"},
        {"{07.03.24}", "2024-03-07 00:00:00"},
        {"{07.03.49}", "2049-03-07 00:00:00"},
        {"{07.03.50}", "1950-03-07 00:00:00"},
        {"{07.03.2000}", "2000-03-07 00:00:00"},
        {"{01.01.00 10:20:30}", "2000-01-01 10:20:30"},
        {"{2000-03-07T00:00:00}", "2000-03-07 00:00:00"},
        // A zero month is written, not skipped: the year stays a year.
        {"{01.00.2024}", "2024-00-01 00:00:00"},
        // Only zeros: the empty date.
        {"{00.00.00}", "0000-00-00 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LiteralDate(ev, c.text), c.expected) << c.text;
}

}  // namespace
