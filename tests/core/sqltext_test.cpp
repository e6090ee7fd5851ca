// Names and date literals spliced into T-SQL.
#include <gtest/gtest.h>

#include "core/text/datetime.h"
#include "core/text/sqltext.h"

namespace {

TEST(SqlText, NamesThatWorkStayAsWrittenOthersAreQuoted)
{
    // Entries up to the empty name come back byte for byte; the later ones are quoted. Quoting
    // works on one dotted part at a time, so "db.my table" keeps db bare. Inside the added quotes
    // the characters ", [ and ] are each doubled: a]b becomes "a]]b".
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"base2", "base2"},
        {"dbo.sprgoods", "dbo.sprgoods"},
        {" base2 ", " base2 "},
        {"base2 . dbo", "base2 . dbo"},
        {"srv.base2..t", "srv.base2..t"},
        {"Товары_2", "Товары_2"},
        {"#bssal", "#bssal"},
        {"[my base]", "[my base]"},
        {"\"my base\"", "\"my base\""},
        {"[a.b].c", "[a.b].c"},
        {"", ""},
        {"my base", "\"my base\""},
        {"db.my table", "db.\"my table\""},
        {"1abc", "\"1abc\""},
        {"x; DROP TABLE t --", "\"x; DROP TABLE t --\""},
        {"a]b", "\"a]]b\""},
        {"x\" OR 1=1 --", "\"x\"\" OR 1=1 --\""},
        {"[a\"b]", "\"[[a\"\"b]]\""},  // a '"' inside brackets would end the name once brackets turn into quotes
        {"\"a[b\"", "\"\"\"a[[b\"\"\""},
        {"[abc", "\"[[abc\""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(SqlNameText(c.name).GetText(), c.expected) << c.name;
    // A null pointer reads as the empty name, and the result is still a string that can be
    // compared.
    EXPECT_STREQ(SqlNameText(nullptr).GetText(), "");
}

TEST(SqlText, DateLiteralsHaveFourDigitYears)
{
    // The second argument counts milliseconds from midnight. In the next check 9500 ms prints as
    // 09 seconds: the half second is cut, not rounded.
    EXPECT_STREQ(SqlDateTimeText(MakeDate(1945, 5, 9), 0).GetText(), "19450509 00:00:00");
    EXPECT_STREQ(SqlDateTimeText(MakeDate(2024, 3, 1), 13 * kMsPerHour + 5 * kMsPerMinute + 9500).GetText(),
                 "20240301 13:05:09");
    EXPECT_STREQ(SqlDateTimeText(MakeDate(2049, 12, 31), 0).GetText(), "20491231 00:00:00");
}

}  // namespace
