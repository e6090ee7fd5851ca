/*
 * Prints a date-time value as fixed-width text through a stack buffer; the remainders cap the
 * digits of each field, and milliseconds are dropped.
 */
#include "core/text/isodate.h"

#include <cstdio>

CString IsoDateTimeText(const CDateTime& date)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", date.GetYear() % 10000, date.GetMonth() % 100,
                  date.GetDay() % 100, date.GetHour() % 100, date.GetMinute() % 100, date.GetSecond() % 100);
    return buffer;
}

// An empty value prints as '00000000 00:00:00', not as an empty text.
CString SqlDateTimeLiteral(const CDateTime& date)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "'%04d%02d%02d %02d:%02d:%02d'", date.GetYear() % 10000, date.GetMonth() % 100,
                  date.GetDay() % 100, date.GetHour() % 100, date.GetMinute() % 100, date.GetSecond() % 100);
    return buffer;
}
