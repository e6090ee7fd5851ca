// CDateTime from and to the clock and the platform's time structures.
#include "core/text/datetime.h"
#include "platform/kernel/timeapi.h"

namespace {

// Reads the clock once, so that a date and a time taken from the result belong to the same moment.
SYSTEMTIME LocalNow()
{
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return st;
}

int32_t TimeOfDay(const SYSTEMTIME& st)
{
    // Milliseconds are left out, so SetNow yields whole seconds and SetFromFileTime adds them
    // itself. 13:05:09 is 47109 seconds, or 47109000.
    return ((st.wHour * 60 + st.wMinute) * 60 + st.wSecond) * kMsPerSecond;
}

}  // namespace

void CDateTime::SetNow(bool dateOnly)
{
    SYSTEMTIME st = LocalNow();
    date = MakeDate(st.wYear, st.wMonth, st.wDay);
    time = dateOnly ? 0 : TimeOfDay(st);
    Validate();
}

void ParseDateTime(CDateTime* out, const char* text, int order)
{
    // Two-digit years are widened around the current local year.
    ParseDateTime(out, text, order, LocalNow().wYear);
}

void CDateTime::ToSystemTime(SYSTEMTIME* out) const
{
    if (!out)
        return;
    out->wYear = static_cast<WORD>(GetYear());
    out->wMonth = static_cast<WORD>(GetMonth());
    out->wDay = static_cast<WORD>(GetDay());
    out->wDayOfWeek = static_cast<WORD>(DayOfWeek());
    out->wHour = static_cast<WORD>(GetHour());
    out->wMinute = static_cast<WORD>(GetMinute());
    out->wSecond = static_cast<WORD>(GetSecond());
    out->wMilliseconds = static_cast<WORD>(GetMillisecond());
}

void CDateTime::SetFromFileTime(const FILETIME& fileTime)
{
    FILETIME local{};
    SYSTEMTIME st{};
    // The order matters: st holds a year to test only after both conversions have succeeded. A
    // failure or a year before 1900 leaves the value empty.
    if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &st) || st.wYear < 1900) {
        SetEmpty();
        return;
    }
    SetDateAndTime(MakeDate(st.wYear, st.wMonth, st.wDay), TimeOfDay(st) + st.wMilliseconds);
}
