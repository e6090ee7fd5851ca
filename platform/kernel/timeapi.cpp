/*
 * Turns clock readings into FILETIME counts, calendar fields and local time, and back. Conversions
 * meet in one 64-bit count of 100-nanosecond units since 1601, which is split into days and a
 * remainder and passed through day-number arithmetic based on 1970. NowFileTime is the one source
 * of wall-clock time and reads the shared atomic test clock first, while tick counts and the
 * performance counter read the monotonic clock directly. Zone offsets come from the C library,
 * asked for the instant being converted. Conversions that can fail set the last error and leave
 * their output untouched.
 */
#include "platform/kernel/timeapi.h"

#include "platform/kernel/winerror.h"

#include <atomic>
#include <cstring>
#include <ctime>

namespace {

constexpr ULONGLONG kTicksPerSecond = 10000000ull;
constexpr ULONGLONG kTicksPerDay = kTicksPerSecond * 86400ull;
// Seconds from 1 January 1601 to 1 January 1970.
constexpr LONGLONG kUnixEpochSeconds = 11644473600ll;
// Days from 1 January 1601 (a Monday) to 1 January 1970.
constexpr LONGLONG kUnixEpochDays = 134774;

// The pinned test clock (FILETIME value), or 0 for the real clock.
std::atomic<ULONGLONG> g_testClock{0};

bool IsLeapYear(LONGLONG year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table directly; SystemTimeToFileTime checks it
// before calling.
int DaysInMonth(LONGLONG year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1 January 1970 of a proleptic Gregorian date, and back
// (H. Hinnant's civil calendar algorithms).
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d)
{
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day falls at the very end.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // lands in era -1, not 0.
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5 =
    // 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1 January 1970 the era is 4 and doe is 135080, so
    // 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

void CivilFromDays(LONGLONG z, LONGLONG& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days gathered so far, so that dividing by 365 gives the year of the era.
    // Day 0 has doe 135080, and (135080 - 92 + 3 - 0) / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // Undoes the March-based year: 369 + 4 * 400 is 1969, and January adds one to make 1970.
    y = static_cast<LONGLONG>(yoe) + era * 400 + (m <= 2);
}

ULONGLONG NowFileTime()
{
    // Loaded once, so the value tested is also the value returned even if another thread changes
    // the clock in between.
    ULONGLONG pinned = g_testClock.load();
    if (pinned != 0)
        return pinned;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<ULONGLONG>(now.tv_sec + kUnixEpochSeconds) * kTicksPerSecond +
           static_cast<ULONGLONG>(now.tv_nsec) / 100;
}

// Splits a count into calendar fields. Even the largest 64-bit value gives a year of about 60,000,
// which a WORD still holds.
void QuadToSystemTime(ULONGLONG value, SYSTEMTIME& st)
{
    const LONGLONG days = static_cast<LONGLONG>(value / kTicksPerDay);
    ULONGLONG rest = value % kTicksPerDay;
    LONGLONG year;
    unsigned month, day;
    CivilFromDays(days - kUnixEpochDays, year, month, day);
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    st.wHour = static_cast<WORD>(rest / (kTicksPerSecond * 3600));
    rest %= kTicksPerSecond * 3600;
    st.wMinute = static_cast<WORD>(rest / (kTicksPerSecond * 60));
    rest %= kTicksPerSecond * 60;
    st.wSecond = static_cast<WORD>(rest / kTicksPerSecond);
    // What is left below a millisecond is dropped, so a round trip through SYSTEMTIME can lose up
    // to 9,999 units.
    st.wMilliseconds = static_cast<WORD>(rest % kTicksPerSecond / 10000);
}

// UTC offset in seconds of local time at a UTC instant (seconds since 1970).
long UtcOffsetAt(time_t utcSeconds)
{
    tm local;
    // A time the C library can't break down is treated as having no offset, so the conversion goes
    // on as if local time were UTC.
    if (!localtime_r(&utcSeconds, &local))
        return 0;
    return local.tm_gmtoff;
}

// The cast comes before the subtraction so that instants before 1970 turn negative instead of
// wrapping.
LONGLONG UnixSeconds(ULONGLONG fileTime)
{
    return static_cast<LONGLONG>(fileTime / kTicksPerSecond) - kUnixEpochSeconds;
}

// Moves a count by whole seconds, keeping the part below a second. Returns false when the result
// would fall before 1601 or reach 2^63: one hour (36,000,000,000 units) moved by -7200 seconds is
// refused. The result may be used only after true.
bool AddSeconds(ULONGLONG value, LONGLONG seconds, ULONGLONG& result)
{
    const LONGLONG delta = seconds * static_cast<LONGLONG>(kTicksPerSecond);
    if (delta < 0 && value < static_cast<ULONGLONG>(-delta))
        return false;
    // A negative delta becomes a large unsigned number, and the addition wraps round to the
    // intended difference.
    result = value + static_cast<ULONGLONG>(delta);
    return result < 0x8000000000000000ull;
}

}  // namespace

void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime)
{
    *lpSystemTimeAsFileTime = QuadToFileTime(NowFileTime());
}

void GetSystemTime(SYSTEMTIME* lpSystemTime)
{
    QuadToSystemTime(NowFileTime(), *lpSystemTime);
}

void GetLocalTime(SYSTEMTIME* lpSystemTime)
{
    FILETIME utc = QuadToFileTime(NowFileTime());
    FILETIME local;
    // When the offset can't be applied, the fields show UTC, since this function has no way to
    // report failure.
    if (!FileTimeToLocalFileTime(&utc, &local))
        local = utc;
    QuadToSystemTime(FileTimeToQuad(local), *lpSystemTime);
}

ULONGLONG GetTickCount64()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec) / 1000000u;
}

DWORD GetTickCount()
{
    // Keeps the low 32 bits. Differences taken in DWORD arithmetic stay right across one wrap: 5 -
    // 0xFFFFFFFB is 10.
    return static_cast<DWORD>(GetTickCount64());
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Counts nanoseconds, which must agree with the rate QueryPerformanceFrequency reports.
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1000000000ll + now.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    lpFrequency->QuadPart = 1000000000ll;
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime)
{
    // The top bit of the high half is bit 63 of the count, the same upper bound that AddSeconds
    // keeps.
    if (!lpFileTime || !lpSystemTime || (lpFileTime->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    QuadToSystemTime(FileTimeToQuad(*lpFileTime), *lpSystemTime);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime)
{
    if (!lpSystemTime || !lpFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME& st = *lpSystemTime;
    // The month is tested before DaysInMonth uses it. The year limits keep the day count from
    // going negative and the final count below 2^63. A leap second written as 60 is refused.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Days since 1601: 1 January 1970 gives 0 + 134774, and so a count of 116,444,736,000,000,000.
    const LONGLONG days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kUnixEpochDays;
    const ULONGLONG value = static_cast<ULONGLONG>(days) * kTicksPerDay +
                            ((st.wHour * 60ull + st.wMinute) * 60ull + st.wSecond) * kTicksPerSecond +
                            st.wMilliseconds * 10000ull;
    *lpFileTime = QuadToFileTime(value);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime)
{
    if (!lpFileTime || !lpLocalFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The input is read in full before the output is written, so both pointers may name the same
    // FILETIME.
    const ULONGLONG utc = FileTimeToQuad(*lpFileTime);
    ULONGLONG local;
    if (!AddSeconds(utc, UtcOffsetAt(static_cast<time_t>(UnixSeconds(utc))), local)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpLocalFileTime = QuadToFileTime(local);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, FILETIME* lpFileTime)
{
    if (!lpLocalFileTime || !lpFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ULONGLONG local = FileTimeToQuad(*lpLocalFileTime);
    // The local wall-clock time read as if it were UTC, then placed in the
    // zone by mktime (which also settles whether daylight time applies).
    const time_t asUtc = static_cast<time_t>(UnixSeconds(local));
    tm fields;
    long offset = 0;
    if (gmtime_r(&asUtc, &fields)) {
        // gmtime_r leaves this at 0, which would tell mktime that standard time applies; -1 makes
        // it decide from the zone's rules.
        fields.tm_isdst = -1;
        // In a zone three hours ahead of UTC, noon on 1 January 1970 reads as 43200 and mktime
        // gives 32400, so the offset is 10800. If either call fails, the offset stays 0.
        const time_t utcSeconds = mktime(&fields);
        if (utcSeconds != static_cast<time_t>(-1))
            offset = static_cast<long>(asUtc - utcSeconds);
    }
    ULONGLONG utc;
    if (!AddSeconds(local, -offset, utc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpFileTime = QuadToFileTime(utc);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2)
{
    const ULONGLONG a = FileTimeToQuad(*lpFileTime1);
    const ULONGLONG b = FileTimeToQuad(*lpFileTime2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* lpTimeZoneInformation)
{
    if (!lpTimeZoneInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    TIME_ZONE_INFORMATION& info = *lpTimeZoneInformation;
    std::memset(&info, 0, sizeof info);

    // Follows the pinned test clock too, so a test can choose the season reported.
    const time_t now = static_cast<time_t>(UnixSeconds(NowFileTime()));
    tm local;
    if (!localtime_r(&now, &local))
        return TIME_ZONE_ID_UNKNOWN;
    // The zone's standard and daylight offsets this year, from its offsets
    // in January and July.
    tm probe = local;
    // Noon on the first is a valid time in both months. mktime rewrites the structure it is given,
    // hence a separate copy for each sample.
    probe.tm_mday = 1;
    probe.tm_hour = 12;
    probe.tm_min = probe.tm_sec = 0;
    probe.tm_isdst = -1;
    probe.tm_mon = 0;
    tm january = probe;
    mktime(&january);
    probe.tm_mon = 6;
    tm july = probe;
    mktime(&july);
    long standard = local.tm_gmtoff;
    long daylight = local.tm_gmtoff;
    bool hasDaylight = false;
    // The daylight flag, not the month, sorts the samples, so zones of either hemisphere work.
    for (const tm* sample : {&january, &july}) {
        if (sample->tm_isdst > 0) {
            daylight = sample->tm_gmtoff;
            hasDaylight = true;
        } else {
            standard = sample->tm_gmtoff;
        }
    }
    // The offset in effect now takes precedence over the sampled one.
    if (local.tm_isdst > 0)
        daylight = local.tm_gmtoff;
    else
        standard = local.tm_gmtoff;
    // The sign turns round because Bias is added to local time to get UTC: one hour ahead gives
    // -60, and a daylight offset of two hours gives a DaylightBias of -60 more.
    info.Bias = static_cast<LONG>(-standard / 60);
    // A zone without daylight time reports unknown, yet Bias is already filled in and valid.
    if (!hasDaylight && local.tm_isdst <= 0)
        return TIME_ZONE_ID_UNKNOWN;
    info.DaylightBias = static_cast<LONG>(-(daylight - standard) / 60);
    return local.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

void SetTestClock(const FILETIME& utcNow)
{
    ULONGLONG value = FileTimeToQuad(utcNow);
    // 0 stands for the real clock, so pinning the first instant of 1601 stores 1, which is 100
    // nanoseconds later.
    g_testClock.store(value == 0 ? 1 : value);
}

void SetTestClock(const SYSTEMTIME& utcNow)
{
    FILETIME ft;
    // A date that fails conversion leaves the clock as it was, pinned or real.
    if (SystemTimeToFileTime(&utcNow, &ft))
        SetTestClock(ft);
}

void ClearTestClock()
{
    g_testClock.store(0);
}
