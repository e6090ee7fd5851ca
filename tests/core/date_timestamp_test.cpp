// Kept apart from the other date tests: the ODBC headers bring their own
// Windows types.
#include <gtest/gtest.h>

#include "core/text/datetime.h"

#include <sqltypes.h>

namespace {

TEST(DateTimestamp, FromOdbcTimestamp)
{
    struct Case {
        TIMESTAMP_STRUCT ts;
        uint32_t wantDate;
        int32_t wantTime;
    } cases[] = {
        // The fraction is in nanoseconds.
        {{2024, 3, 15, 10, 20, 30, 123456789}, MakeDate(2024, 3, 15), ((10 * 60 + 20) * 60 + 30) * 1000 + 123},
        {{2024, 3, 15, 0, 0, 0, 0}, MakeDate(2024, 3, 15), 0},
        {{2023, 2, 29, 10, 0, 0, 0}, 0, 0},
        {{2024, 3, 15, 24, 0, 0, 0}, MakeDate(2024, 3, 15), 0},
        {{-1, 3, 15, 10, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        CDateTime v(MakeDate(2000, 1, 1), 5);
        v.FromTimestamp(c.ts);
        EXPECT_EQ(v.date, c.wantDate) << c.ts.year << "-" << c.ts.month << "-" << c.ts.day;
        EXPECT_EQ(v.time, c.wantTime) << c.ts.hour << ":" << c.ts.minute;
    }
}

}  // namespace
