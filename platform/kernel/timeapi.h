// System time, local time, tick counts and FILETIME/SYSTEMTIME conversions.
//
// Local time follows the process's time zone (TZ). Conversions between UTC
// and local FILETIME values use the offset in effect at the instant
// converted (daylight saving time included), not today's offset.
#pragma once

#include "platform/kernel/windef.h"

// SYSTEMTIME values in UTC and in local time; wDayOfWeek 0 = Sunday.
void GetSystemTime(SYSTEMTIME* lpSystemTime);
void GetLocalTime(SYSTEMTIME* lpSystemTime);
void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime);

// Milliseconds of a monotonic clock; the 32-bit form wraps after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

// FALSE with ERROR_INVALID_PARAMETER for a FILETIME at or above 2^63 or a
// SYSTEMTIME outside 1601..30827 or with a part out of range (wDayOfWeek is
// ignored on input and computed on output).
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, FILETIME* lpFileTime);
// -1, 0 or 1 as the first time is earlier than, equal to or later than the second.
LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

#define TIME_ZONE_ID_UNKNOWN 0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u
#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu

// Biases in minutes: UTC = local time + Bias (+ DaylightBias while daylight
// saving time is in effect). The names and the change-over dates are left
// empty; the result tells whether daylight saving time is in effect now.
struct TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* lpTimeZoneInformation);

// For tests: pins "now" of GetSystemTime, GetLocalTime and
// GetSystemTimeAsFileTime to a UTC instant (the clock stands still there)
// until ClearTestClock. Tick counts are not affected.
void SetTestClock(const FILETIME& utcNow);
void SetTestClock(const SYSTEMTIME& utcNow);
void ClearTestClock();

// FILETIME as one 64-bit count of 100-nanosecond intervals, and back.
inline ULONGLONG FileTimeToQuad(const FILETIME& ft)
{
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline FILETIME QuadToFileTime(ULONGLONG value)
{
    return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}
