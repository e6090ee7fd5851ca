// CTime64: a calendar time as a signed 64-bit count of seconds since
// 1970-01-01 00:00 UTC, built from local date and time parts; 0 is unset.
#pragma once

#include <cstdint>

struct SYSTEMTIME;
struct FILETIME;

class CTime64 {
public:
    CTime64() = default;
    explicit CTime64(int64_t seconds) : m_time(seconds) {}

    // Local date and time to seconds (mktime); daylight flag 1, 0 or -1
    // (let the run time decide). -1 when the parts cannot be represented.
    int64_t Set(int year, int month, int day, int hour, int minute, int second, int daylight);
    // Years before 1900 give 0.
    int64_t SetFromSystemTime(const SYSTEMTIME& time, int daylight);
    // A file time (UTC) in local time; 0 when a conversion fails or the
    // local year is before 1900.
    int64_t SetFromFileTime(const FILETIME& fileTime, int daylight);

    int64_t GetTime() const { return m_time; }

private:
    int64_t m_time = 0;
};
