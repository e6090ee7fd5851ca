#include <gtest/gtest.h>

#include <string>

#include "core/text/cstring.h"
#include "core/text/datetime.h"

namespace {

TEST(CStringDates, ValidatedThenWritten)
{
    const int32_t time = ((9 * 60 + 5) * 60 + 7) * 1000;
    struct Case {
        CString got;
        const char* expected;
    } cases[] = {
        {DateToString(MakeDate(2024, 3, 15), 0, 4, '.'), "15.03.2024"},
        {DateToString(MakeDate(2024, 3, 15), 0, 7, '-'), "2024-03-15"},
        {DateTimeToString(MakeDate(2024, 3, 15), time, 4, '.'), "15.03.2024 09:05:07"},
        {DateTimeToString(MakeDate(2024, 3, 15), time, 9, 0), "20240315090507"},
        // An impossible date collapses to the empty value, which writes nothing.
        {DateTimeToString(MakeDate(2023, 4, 31), time, 4, '.'), ""},
        // An impossible time of day becomes 0.
        {DateTimeToString(MakeDate(2024, 3, 15), 25 * 3600 * 1000, 4, '.'), "15.03.2024 00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.got.GetText()), c.expected);
}

}  // namespace
