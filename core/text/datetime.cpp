// Calendar arithmetic and validation of CDateTime.
#include "core/text/datetime.h"

namespace {

// Floor division and its remainder, for carries in both directions.
int64_t FloorDiv(int64_t a, int64_t b)
{
    // C++ division rounds toward zero, so a negative inexact quotient is lowered by one: -1 by 12
    // gives -1 here, and FloorMod gives 11.
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t FloorMod(int64_t a, int64_t b)
{
    return a - FloorDiv(a, b) * b;
}

// First Julian day that the inverse conversion handles (1 March of year 0)
// and the last one of the year 9999.
constexpr int32_t kFirstJulian = 1721120;
constexpr int32_t kLastJulian = 5373484;

}  // namespace

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 2: return IsLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    default: return 31;
    }
}

// Counts years from March, which puts the leap day at the end of the year. January and February
// therefore belong to the year before. The empty date maps to 0.
int32_t DateToJulian(uint32_t date)
{
    if (date == 0)
        return 0;
    int y = DateYear(date);
    int m = DateMonth(date);
    if (m < 3) {
        y -= 1;
        m += 9;
    } else {
        m -= 3;
    }
    // The terms count the days of whole centuries, of the remaining years and of the months since
    // March. For 1 March 2000 that is 730485 + 0 + 0 + 1 + 1721119 = 2451605.
    return 146097 * (y / 100) / 4 + 1461 * (y % 100) / 4 + (153 * m + 2) / 5 + DateDay(date) + 1721119;
}

// Undoes DateToJulian by peeling off centuries, years, months and days in turn. A day outside the
// supported range gives the empty date 0.
uint32_t JulianToDate(int32_t julian)
{
    if (julian < kFirstJulian || julian > kLastJulian)
        return 0;
    int64_t j = julian - 1721119;
    int64_t y = (4 * j - 1) / 146097;
    j = 4 * j - 1 - 146097 * y;
    int64_t d = j / 4;
    j = (4 * d + 3) / 1461;
    d = 4 * d + 3 - 1461 * j;
    d = (d + 4) / 4;
    int64_t m = (5 * d - 3) / 153;
    d = 5 * d - 3 - 153 * m;
    d = (d + 5) / 5;
    y = 100 * y + j;
    // Months still count from March here: 0 to 9 are March to December, while 10 and 11 are
    // January and February of the next calendar year.
    if (m < 10) {
        m += 3;
    } else {
        m -= 9;
        y += 1;
    }
    return MakeDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
}

// An empty date counts as day 0, so a difference against one is the other date's whole Julian
// number.
int32_t DateDiffDays(uint32_t a, uint32_t b)
{
    return DateToJulian(a) - DateToJulian(b);
}

// Picks the century by halves of 50 years. With reference 2024, 30 becomes 2030 and 75 becomes
// 1975; with 2060, 75 becomes 2075 and 30 becomes 2130.
int WidenYear(int year, int reference)
{
    if (year < 0 || year >= 100)
        return year;
    int century = reference / 100 * 100;
    if (reference % 100 < 50)
        return year < 50 ? century + year : century - 100 + year;
    return year >= 50 ? century + year : century + 100 + year;
}

CDateTime::CDateTime(uint32_t dateWord, int32_t timeWord) : date(dateWord), time(timeWord)
{
    Validate();
}

CDateTime::CDateTime(bool dateOnly)
{
    SetNow(dateOnly);
}

CDateTime::CDateTime(const char* text, int order)
{
    ParseDateTime(this, text, order);
}

// An impossible date empties the whole value, while a bad time only falls back to midnight and
// keeps the date.
void CDateTime::Validate()
{
    int year = GetYear();
    int month = GetMonth();
    int day = GetDay();
    bool bad = year > 9999 || month > 12 || day > 31;
    // Month 0 is let through, so partly filled dates survive; the day is then checked against 31
    // only.
    if (!bad && month != 0)
        bad = day > DaysInMonth(year, month);
    if (bad) {
        SetEmpty();
        return;
    }
    if (time < 0 || time / kMsPerHour > 23) {
        time = 0;
        return;
    }
    int seconds = GetSecond();
    if (seconds < 0 || seconds > 60)
        time = GetHour() * kMsPerHour + GetMinute() * kMsPerMinute;
}

void CDateTime::SetDateAndTime(uint32_t dateWord, int32_t timeWord)
{
    date = dateWord;
    time = timeWord;
    Validate();
}

void CDateTime::Assign(const CDateTime& other)
{
    SetDateAndTime(other.date, other.time);
}

// A part that does not fit its field of the packed word is as invalid as
// one the calendar refuses.
void CDateTime::SetDay(int day)
{
    if (day < 0 || day > 255)
        SetEmpty();
    else
        SetDateAndTime(MakeDate(GetYear(), GetMonth(), day), time);
}

// The day is not adjusted: moving 31 January to month 4 makes 31 April, which Validate empties.
// AddMonths shortens the day instead.
void CDateTime::SetMonth(int month)
{
    if (month < 0 || month > 255)
        SetEmpty();
    else
        SetDateAndTime(MakeDate(GetYear(), month, GetDay()), time);
}

void CDateTime::SetYear(int year)
{
    if (year < 0 || year > 9999)
        SetEmpty();
    else
        SetDateAndTime(MakeDate(year, GetMonth(), GetDay()), time);
}

int CDateTime::DayOfWeek() const
{
    // Monday is 1 and Sunday 7. For 1 March 2000, 2451606 leaves remainder 3, a Wednesday.
    int d = static_cast<int>((static_cast<int64_t>(DateToJulian(date)) + 1) % 7);
    return d == 0 ? 7 : d;
}

int CDateTime::DayOfYear() const
{
    return DateToJulian(date) - DateToJulian(MakeDate(GetYear(), 1, 1)) + 1;
}

bool CDateTime::IsLess(uint32_t otherDate, int32_t otherTime) const
{
    // An empty date is day 0 and so sorts before the dates that have a Julian number above it.
    int32_t a = DateToJulian(date);
    int32_t b = DateToJulian(otherDate);
    return a < b || (a == b && time < otherTime);
}

void CDateTime::AddDays(int64_t n)
{
    if (date == 0 || n == 0)
        return;
    int64_t j = DateToJulian(date) + n;
    // Leaving the supported range empties the time along with the date.
    if (j < kFirstJulian || j > kLastJulian) {
        SetEmpty();
        return;
    }
    date = JulianToDate(static_cast<int32_t>(j));
    Validate();
}

void CDateTime::AddMonths(int n)
{
    if (date == 0)
        return;
    // Counting months from zero lets the year carry both ways: January 2024 less one month is
    // 24287, which splits into year 2023 and month 12.
    int64_t months = static_cast<int64_t>(GetYear()) * 12 + (GetMonth() - 1) + n;
    int64_t year = FloorDiv(months, 12);
    int month = static_cast<int>(FloorMod(months, 12)) + 1;
    if (year < 0 || year > 9999) {
        SetEmpty();
        return;
    }
    int day = GetDay();
    // Without this cut, 31 January plus one month would be refused by Validate and emptied.
    int last = DaysInMonth(static_cast<int>(year), month);
    if (day > last)
        day = last;
    date = MakeDate(static_cast<int>(year), month, day);
    Validate();
}

void CDateTime::AddYears(int n)
{
    if (date == 0)
        return;
    int64_t year = static_cast<int64_t>(GetYear()) + n;
    if (year < 0 || year > 9999) {
        SetEmpty();
        return;
    }
    int day = GetDay();
    // 29 February moves to the 28th when the target year has no leap day.
    if (GetMonth() == 2 && day == 29 && !IsLeapYear(static_cast<int>(year)))
        day = 28;
    date = MakeDate(static_cast<int>(year), GetMonth(), day);
    Validate();
}

void CDateTime::AddSeconds(int64_t n)
{
    // A value without a time of day moves by days: callers pass day counts
    // to dates and second counts to date-times through the same call.
    if (time == 0) {
        AddDays(n);
        return;
    }
    // Works in whole seconds and puts the milliseconds back afterwards. 23:59:50 plus 20 seconds
    // is 86410, which gives 00:00:10 and a carry of one day.
    int64_t seconds = time / kMsPerSecond + n;
    int ms = time % kMsPerSecond;
    // The time is set before AddDays, which may empty the value; set afterwards, it would put a
    // time on an empty date.
    time = static_cast<int32_t>(FloorMod(seconds, kSecondsPerDay) * kMsPerSecond + ms);
    AddDays(FloorDiv(seconds, kSecondsPerDay));
    Validate();
}

void CDateTime::AddDateTime(uint32_t dateWord, int32_t timeWord)
{
    // Only whole seconds of the added time count, so 01:30:15 adds 5415; the value keeps its own
    // milliseconds.
    int64_t add = static_cast<int64_t>(timeWord / kMsPerHour) * 3600 + (timeWord % kMsPerHour / kMsPerMinute) * 60 +
                  timeWord % kMsPerMinute / kMsPerSecond;
    int64_t seconds = time / kMsPerSecond + add;
    int ms = time % kMsPerSecond;
    time = static_cast<int32_t>(FloorMod(seconds, kSecondsPerDay) * kMsPerSecond + ms);
    AddDays(FloorDiv(seconds, kSecondsPerDay) + DateToJulian(dateWord));
    Validate();
}

// Leaves this value untouched. The copy follows the rule of AddSeconds, so with a time of zero n
// counts days.
CDateTime CDateTime::PlusSeconds(int64_t n) const
{
    CDateTime copy = *this;
    copy.AddSeconds(n);
    return copy;
}
