// Date-time value of the system and the calendar routines around it.
//
// A date is packed into 32 bits as year << 16 | month << 8 | day (0 is the
// empty date); the time of day is milliseconds since midnight, where 0 also
// means "no time of day". Date order codes select the layout of typed-in and
// written dates:
//   0 day.month.yy   1 month.day.yy   2 yy.day.month   3 yy.month.day
//   4 day.month.yyyy 5 month.day.yyyy 6 yyyy.day.month 7 yyyy.month.day
//   8 time only (date-time text)      9 yyyymmdd without separators
#pragma once

#include <cstdint>

struct SYSTEMTIME;
struct FILETIME;
struct tagTIMESTAMP_STRUCT;  // ODBC TIMESTAMP_STRUCT

constexpr int kMsPerSecond = 1000;
constexpr int kMsPerMinute = 60 * 1000;
constexpr int kMsPerHour = 60 * 60 * 1000;
constexpr int kSecondsPerDay = 24 * 60 * 60;

// Packing of a date word.
constexpr uint32_t MakeDate(int year, int month, int day)
{
    return (static_cast<uint32_t>(year) << 16) | (static_cast<uint32_t>(month & 0xFF) << 8) |
           static_cast<uint32_t>(day & 0xFF);
}
constexpr int DateYear(uint32_t date)
{
    return static_cast<int>(date >> 16);
}
constexpr int DateMonth(uint32_t date)
{
    return static_cast<int>((date >> 8) & 0xFF);
}
constexpr int DateDay(uint32_t date)
{
    return static_cast<int>(date & 0xFF);
}

// Gregorian leap year: divisible by 4, except centuries not divisible by 400.
constexpr bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days of a month (28 or 29 for February by the leap-year rule); 31 for a
// month outside 1..12.
int DaysInMonth(int year, int month);

// Julian day number of a packed Gregorian date; 0 for the empty date.
int32_t DateToJulian(uint32_t date);
// Packed date of a Julian day number; the empty date for numbers before
// 1 March of year 0 or after the year 9999 range.
uint32_t JulianToDate(int32_t julian);
// Days from b to a.
int32_t DateDiffDays(uint32_t a, uint32_t b);

// Widens a two-digit year against a reference year: the 100 years centred on
// the reference year's half-century. Values outside 0..99 come back unchanged.
int WidenYear(int year, int reference);

class CDateTime {
public:
    uint32_t date = 0;  // year << 16 | month << 8 | day
    int32_t time = 0;   // milliseconds since midnight; 0 = no time of day

    // The empty value.
    CDateTime() = default;
    // The current local date, and unless dateOnly the time in whole seconds.
    explicit CDateTime(bool dateOnly);
    // Both words, validated. The int form keeps CDateTime(0, 0) from being
    // read as a null text.
    CDateTime(uint32_t dateWord, int32_t timeWord);
    CDateTime(int dateWord, int32_t timeWord) : CDateTime(static_cast<uint32_t>(dateWord), timeWord) {}
    // Parses a typed-in text with a date order code (-1: detect).
    CDateTime(const char* text, int order);

    void SetDateAndTime(uint32_t dateWord, int32_t timeWord);
    void Assign(const CDateTime& other);
    void SetDay(int day);
    void SetMonth(int month);
    void SetYear(int year);
    void SetNow(bool dateOnly);
    void SetEmpty()
    {
        date = 0;
        time = 0;
    }

    void FromTimestamp(const tagTIMESTAMP_STRUCT& timestamp);
    // Day of week in wDayOfWeek is 1 Monday ... 7 Sunday.
    void ToSystemTime(SYSTEMTIME* out) const;
    // From a file time (UTC) shown in local time; a failed conversion or a
    // year before 1900 gives the empty value.
    void SetFromFileTime(const FILETIME& fileTime);

    // Collapses an impossible date to the empty value and an impossible time
    // of day to 0 (or drops bad seconds).
    void Validate();

    bool IsEmpty() const { return date == 0 && time == 0; }
    int GetYear() const { return DateYear(date); }
    int GetMonth() const { return DateMonth(date); }
    int GetDay() const { return DateDay(date); }
    int GetHour() const { return time / kMsPerHour; }
    int GetMinute() const { return time % kMsPerHour / kMsPerMinute; }
    int GetSecond() const { return time % kMsPerMinute / kMsPerSecond; }
    int GetMillisecond() const { return time % kMsPerSecond; }

    // 1 Monday ... 7 Sunday.
    int DayOfWeek() const;
    // 1 for 1 January.
    int DayOfYear() const;

    // Earlier Julian day, or the same day and a smaller time.
    bool IsLess(uint32_t otherDate, int32_t otherTime) const;
    bool IsLess(const CDateTime& other) const { return IsLess(other.date, other.time); }
    bool IsEqual(const CDateTime& other) const { return date == other.date && time == other.time; }
    bool IsNotEqual(const CDateTime& other) const { return !IsEqual(other); }

    void AddDays(int64_t n);
    // Moves the month with carries into the year; the day is cut to the
    // length of the new month.
    void AddMonths(int n);
    // 29 February becomes 28 February in a year that is not a leap year.
    void AddYears(int n);
    // A value whose time of day is 0 counts n as days; otherwise the value
    // moves by n seconds with carries into the date, milliseconds kept.
    void AddSeconds(int64_t n);
    void SubtractSeconds(int64_t n) { AddSeconds(-n); }
    // Adds the argument's time of day (whole seconds) and its Julian day
    // number as days.
    void AddDateTime(uint32_t dateWord, int32_t timeWord);
    CDateTime PlusSeconds(int64_t n) const;
};

// Stored in table records and binary images as two 32-bit words.
static_assert(sizeof(CDateTime) == 8);

inline bool operator==(const CDateTime& a, const CDateTime& b)
{
    return a.IsEqual(b);
}
inline bool operator<(const CDateTime& a, const CDateTime& b)
{
    return a.IsLess(b);
}

// Parses a typed-in date or date-time text (see the order codes above; -1
// detects an ISO text and otherwise takes order 0; 9 reads as 7, other codes
// as 0). Digits alone sit at fixed positions (a text shorter than its
// layout is no date); otherwise numbers are separated by blanks, '-', '.',
// '/', '\\' or 'T' (date) and ':' (time): written zeros fill their part,
// separators without digits between them fill nothing. Anything unreadable
// or impossible gives the empty value, and so does a date of zeros only.
// Two-digit years are widened against the current local year, or against
// referenceYear.
void ParseDateTime(CDateTime* out, const char* text, int order);
void ParseDateTime(CDateTime* out, const char* text, int order, int referenceYear);

// Heap texts (MemRealloc, zero-filled, at most 31 characters; the caller
// frees them with MemRealloc(text, 0, false)); null only when memory runs out.
// DateToText writes the date in the layout of the order code, joined by the
// separator (0: no separator); a date without day, month or year gives
// spaces of the same width. Code 9 gives yyyymmdd, code 8 an empty text.
char* DateToText(uint32_t date, int32_t time, int order, char separator);
// Date and " HH:MM:SS"; code 8 the time only, code 9 YYYYMMDDHHMMSS. Empty
// for a date without a time of day that is empty or 1 January 1900.
char* DateTimeToText(uint32_t date, int32_t time, int order, char separator);
// Eight digits YYYYMMDD and a NUL into buffer (9 bytes).
void DateToYYYYMMDD(uint32_t date, char* buffer);
// The current local date in the user locale's short date format.
char* TodayShortDateText();

// Date order code of the user locale (0, 1, 3, 4, 5 or 7); separator, when
// not null, receives the locale's date separator.
int GetLocaleDateOrder(char* separator);
