// The due rules of scheduled jobs at moments set on the platform's test
// clock: intervals from the last end, times of day once a minute, weekday
// names and two-digit days.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/text/datetime.h"
#include "platform/kernel/timeapi.h"
#include "service/host/tshedule.h"

namespace {

// Local time is UTC here, so the test clock shows what the cases say.
class ScheduleDue : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        // The C library takes over a changed TZ for certain only after tzset.
        tzset();
    }
    // The test clock outlives the fixture object, so without this a later test in the same program
    // would still see the fixed time.
    void TearDown() override { ClearTestClock(); }

    static void SetClock(const char* text)
    {
        CDateTime t;
        ParseDateTime(&t, text, -1);
        ASSERT_FALSE(t.IsEmpty()) << text;
        // Weekday and milliseconds stay 0, so a case names only its date and time; the weekday has
        // to follow from the date.
        SYSTEMTIME st{};
        st.wYear = static_cast<WORD>(t.GetYear());
        st.wMonth = static_cast<WORD>(t.GetMonth());
        st.wDay = static_cast<WORD>(t.GetDay());
        st.wHour = static_cast<WORD>(t.GetHour());
        st.wMinute = static_cast<WORD>(t.GetMinute());
        st.wSecond = static_cast<WORD>(t.GetSecond());
        SetTestClock(st);
    }
    // Empty or null text gives a default CDateTime, which the cases use for "never ended" and
    // "never started".
    static CDateTime At(const char* text)
    {
        CDateTime t;
        if (text && *text)
            ParseDateTime(&t, text, -1);
        return t;
    }
};

struct DueCase {
    const char* name;
    int32_t startType;
    int32_t interval;  // seconds
    // Names of weekdays for start type 2, days of the month for type 3, separated by commas. Days
    // are compared as two digits: on the 5th "05" matches and "5" does not.
    const char* days;
    // An hour alone means its first minute, so "7" is due at 07:00:59. The case "25:99" runs at
    // 01:39, where wrapping both parts would land (25 - 24 and 99 - 60), and "x" runs at midnight,
    // where letters read as zero would match.
    const char* times;
    // Intervals count from here: with 300 seconds, an end at 09:55:01 is not due at 10:00:00, but
    // one at 09:55:00 is.
    const char* lastEnd;
    // Keeps a time of day from starting twice in its minute: a start at 18:30:05 blocks 18:30:40
    // of the same day, but not of the next.
    const char* lastStart;
    const char* now;  // ISO, local time
    bool due;
};

// 2024-05-06 is a Monday, 2024-05-10 a Friday.
const DueCase kCases[] = {
    {"interval, never ended", 1, 300, "", "", "", "", "2024-05-06T10:00:00", true},
    {"interval not yet over", 1, 300, "", "", "2024-05-06T09:55:01", "", "2024-05-06T10:00:00", false},
    {"interval over to the second", 1, 300, "", "", "2024-05-06T09:55:00", "", "2024-05-06T10:00:00", true},
    {"interval counted across midnight", 1, 300, "", "", "2024-05-05T23:58:00", "", "2024-05-06T00:03:00", true},
    {"last end in the future counts as none", 1, 300, "", "", "2024-05-07T00:00:00", "", "2024-05-06T10:00:00", true},
    {"time of day", 1, 0, "", "9:00,18:30", "", "2024-05-05T09:00:00", "2024-05-06T18:30:20", true},
    {"time of day, hour only", 1, 0, "", "7", "", "", "2024-05-06T07:00:59", true},
    {"time of day, other minute", 1, 0, "", "9:00,18:30", "", "", "2024-05-06T18:31:00", false},
    {"time of day, already started this minute", 1, 0, "", "18:30", "", "2024-05-06T18:30:05", "2024-05-06T18:30:40",
     false},
    {"time of day, started yesterday", 1, 0, "", "18:30", "", "2024-05-05T18:30:05", "2024-05-06T18:30:40", true},
    {"impossible time never matches", 1, 0, "", "25:99", "", "", "2024-05-06T01:39:00", false},
    {"letters are no time", 1, 0, "", "x", "", "", "2024-05-06T00:00:00", false},
    {"blank before the colon", 1, 0, "", "10 :15", "", "", "2024-05-06T10:15:00", true},
    {"weekday listed, any case", 2, 0, "понедельник,ПЯТНИЦА", "10:00", "", "", "2024-05-10T10:00:00", true},
    {"weekday listed, Monday", 2, 0, "Понедельник", "10:00", "", "", "2024-05-06T10:00:00", true},
    {"weekday not listed", 2, 0, "понедельник,пятница", "10:00", "", "", "2024-05-07T10:00:00", false},
    {"Sunday", 2, 0, "Воскресенье", "10:00", "", "", "2024-05-12T10:00:00", true},
    {"day of month, two digits", 3, 0, "01,15", "10:00", "", "", "2024-05-15T10:00:00", true},
    {"day of month, first", 3, 0, "01,15", "10:00", "", "", "2024-06-01T10:00:00", true},
    {"day of month written with one digit", 3, 0, "5", "10:00", "", "", "2024-05-05T10:00:00", false},
    {"day of month, zero-padded", 3, 0, "05", "10:00", "", "", "2024-05-05T10:00:00", true},
};

TEST_F(ScheduleDue, RulesFromTheTestClock)
{
    CTShedule scheduler;
    // The jobs are put straight into the scheduler's list, so the rules run without Start or a
    // database.
    auto& jobs = scheduler.Jobs();
    for (const DueCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Leaves the current case as the only job, which is why index 0 is asked below.
        jobs.clear();
        jobs.push_back(std::make_unique<CSheduleJob>());
        CSheduleJob& job = *jobs.back();
        job.name = c.name;
        job.startType = c.startType;
        job.interval = c.interval;
        job.days = c.days;
        job.times = c.times;
        job.SetLastEnd(At(c.lastEnd));
        job.lastStart = At(c.lastStart);
        // Must come before now is built: the day rule gets that value, while IsTimeDue takes only
        // an index and finds the time itself.
        SetClock(c.now);
        const CDateTime now(false);
        // Both rules must agree. On Tuesday 2024-05-07 the time 10:00 matches, but the day is not
        // in the list, so the job is not due.
        const bool due = ScheduleDayIsListed(c.startType, job.days, now) && scheduler.IsTimeDue(0);
        EXPECT_EQ(due, c.due);
    }
    // The list still holds the last case's job, so these indexes lie beyond its end and before its
    // start.
    EXPECT_FALSE(scheduler.IsTimeDue(5));  // no such job
    EXPECT_FALSE(scheduler.IsTimeDue(-1));
}

TEST_F(ScheduleDue, NeitherIntervalNorTimesIsAnErrorOfTheJob)
{
    CSheduleJob job;
    job.startType = 1;
    SetClock("2024-05-06T10:00:00");
    // A third answer besides due and not due. As a plain condition -1 would count as true, so a
    // caller has to compare the value.
    EXPECT_EQ(ScheduleTimeIsDue(job, CDateTime(false)), -1);
}

}  // namespace
