// The due rules of scheduled jobs: start types, days lists, intervals and
// times of day.
#include "service/host/tshedule.h"

namespace {

// Weekday names by (Julian day + 1) % 7: 0 Sunday, 1 Monday ... 6 Saturday.
const char* const kWeekdays[] = {"Воскресенье", "Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота"};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsTimeBlank(unsigned char c)
{
    return (c >= 9 && c <= 13) || c == ' ' || c == 0xA0;
}

// Seconds on one continuous scale, so differences hold across midnight: 23:59:50 to 00:00:10 of
// the next day is 20.
int64_t SecondsOf(const CDateTime& t)
{
    return static_cast<int64_t>(DateToJulian(t.date)) * 86400 + t.GetHour() * 3600 + t.GetMinute() * 60 + t.GetSecond();
}

}  // namespace

bool ScheduleDayIsListed(int32_t startType, const char* days, const CDateTime& now)
{
    CString wanted;
    if (startType == 2) {
        // 1 January 2000 is Julian day 2451545: 2451546 % 7 = 6, Saturday.
        wanted = kWeekdays[(DateToJulian(now.date) + 1) % 7];
    } else if (startType == 3) {
        const int day = now.GetDay();
        // Two digits in every case: the 5th becomes "05", so an entry "5" does not match it.
        const char text[3] = {static_cast<char>('0' + day / 10), static_cast<char>('0' + day % 10), '\0'};
        wanted = text;
    } else {
        return true;
    }
    // Whole entries between commas are compared, so "15" is not found inside "115". A null list is
    // one empty entry and matches nothing.
    const char* p = days ? days : "";
    while (true) {
        const char* comma = p;
        while (*comma && *comma != ',')
            ++comma;
        const CString entry(p, static_cast<int>(comma - p));
        const bool match = startType == 2 ? entry.CompareNoCase(wanted) == 0 : entry == wanted;
        if (match)
            return true;
        if (!*comma)
            return false;
        p = comma + 1;
    }
}

int ScheduleTimeIsDue(const CSheduleJob& job, const CDateTime& now)
{
    if (job.interval > 0) {
        CDateTime lastEnd = job.GetLastEnd();
        if (!lastEnd.IsEmpty() && !(lastEnd < now))
            lastEnd.SetEmpty();  // an end in the future counts as none
        // Counted from the end of the last run, not its start: with interval 600 and an end at
        // 10:00:00, 10:09:59 gives 0 and 10:10:00 gives 1. Without an end the count runs from day
        // zero, so the job is due at once.
        const int64_t seconds = SecondsOf(now) - (lastEnd.IsEmpty() ? 0 : SecondsOf(lastEnd));
        return seconds >= job.interval ? 1 : 0;
    }
    const char* p = job.times.GetText();
    if (!p || !*p)
        return -1;
    while (*p) {
        while (*p && !IsDigit(*p) && *p != ':')
            ++p;
        if (!*p)
            break;
        // Missing parts stay 0: "14" is 14:00 and ":30" is 00:30. Adding up at most six digits
        // keeps the int from overflowing.
        int hours = 0, minutes = 0;
        int digits = 0;
        while (IsDigit(*p) && digits < 6) {
            hours = hours * 10 + (*p++ - '0');
            ++digits;
        }
        while (IsDigit(*p))
            ++p;  // more digits than any hour: never matches
        while (*p && IsTimeBlank(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == ':') {
            ++p;
            digits = 0;
            while (IsDigit(*p) && digits < 6) {
                minutes = minutes * 10 + (*p++ - '0');
                ++digits;
            }
            while (IsDigit(*p))
                ++p;
        }
        if (hours == now.GetHour() && minutes == now.GetMinute()) {
            const CDateTime& last = job.lastStart;
            // Several ticks can fall within one minute; a start already made in this minute must
            // not be repeated.
            const bool ranThisMinute =
                last.date == now.date && last.GetHour() == now.GetHour() && last.GetMinute() == now.GetMinute();
            if (!ranThisMinute)
                return 1;
        }
    }
    return 0;
}
