// 64-bit calendar times from date parts, system times and file times.
#include "core/text/time64.h"

#include <ctime>

#include "platform/kernel/timeapi.h"
#include "platform/kernel/windef.h"

// The value is stored even when mktime fails, leaving -1 in m_time. Parts outside their ranges are
// normalized: month 13 of 2023 comes out as January 2024.
int64_t CTime64::Set(int year, int month, int day, int hour, int minute, int second, int daylight)
{
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so March 2024 goes in as 124 and 2.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = daylight;
    m_time = static_cast<int64_t>(std::mktime(&parts));
    return m_time;
}

int64_t CTime64::SetFromSystemTime(const SYSTEMTIME& time, int daylight)
{
    if (time.wYear < 1900) {
        m_time = 0;
        return m_time;
    }
    return Set(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, daylight);
}

int64_t CTime64::SetFromFileTime(const FILETIME& fileTime, int daylight)
{
    FILETIME local;
    SYSTEMTIME parts;
    // The shift to local time comes first because Set hands the parts to mktime, which reads them
    // as local.
    if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &parts)) {
        m_time = 0;
        return m_time;
    }
    return SetFromSystemTime(parts, daylight);
}
