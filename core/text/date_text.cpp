// Fixed date and date-time text layouts of the order codes.
#include "core/text/alloc.h"
#include "core/text/datetime.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kTextBlock = 32;  // room for the longest layout and its NUL

// Copies at most kTextBlock - 1 characters into a zeroed block, so the last byte stays NUL. The
// caller owns the block; null means memory ran out.
char* NewText(const char* text)
{
    char* block = static_cast<char*>(MemRealloc(nullptr, kTextBlock, true));
    if (block)
        std::memcpy(block, text, strnlen(text, kTextBlock - 1));
    return block;
}

// Appends n digits of value (its last n digits) at *out.
void PutDigits(char** out, int value, int n)
{
    // Fills from the right, so higher digits fall away: 2024 in two digits gives "24".
    for (int i = n - 1; i >= 0; --i) {
        (*out)[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    *out += n;
}

// Writes the date in the layout of the order code; returns the end.
// Missing parts are written as zeros here; callers decide about blanks.
char* WriteDate(char* out, uint32_t date, int order, char separator)
{
    int year = DateYear(date);
    int month = DateMonth(date);
    int day = DateDay(date);
    if (order == 9) {
        PutDigits(&out, year, 4);
        PutDigits(&out, month, 2);
        PutDigits(&out, day, 2);
        return out;
    }
    if (order < 0 || order > 7)
        order = 0;
    int yearDigits = order >= 4 ? 4 : 2;
    int parts[3];
    // The remainder picks the order of the parts, while codes from 4 up only widen the year. Code
    // 5 is thus month, day and four-digit year.
    switch (order % 4) {
    case 0:
        parts[0] = day;
        parts[1] = month;
        parts[2] = year;
        break;
    case 1:
        parts[0] = month;
        parts[1] = day;
        parts[2] = year;
        break;
    case 2:
        parts[0] = year;
        parts[1] = day;
        parts[2] = month;
        break;
    default:
        parts[0] = year;
        parts[1] = month;
        parts[2] = day;
        break;
    }
    bool yearFirst = order % 4 >= 2;
    for (int i = 0; i < 3; ++i) {
        // A zero separator writes the parts without a gap.
        if (i > 0 && separator)
            *out++ = separator;
        bool isYear = yearFirst ? i == 0 : i == 2;
        PutDigits(&out, parts[i], isYear ? yearDigits : 2);
    }
    return out;
}

}  // namespace

char* DateToText(uint32_t date, int32_t /*time*/, int order, char separator)
{
    char text[kTextBlock] = {};
    if (order == 8)
        return NewText(text);
    // A date with a missing part becomes blanks, as many as the layout has digits; separators are
    // not counted.
    if (DateYear(date) == 0 || DateMonth(date) == 0 || DateDay(date) == 0) {
        int width = (order >= 4 && order <= 7) || order == 9 ? 8 : 6;
        std::memset(text, ' ', width);
        return NewText(text);
    }
    WriteDate(text, date, order, order == 9 ? 0 : separator);
    return NewText(text);
}

char* DateTimeToText(uint32_t date, int32_t time, int order, char separator)
{
    char text[kTextBlock] = {};
    // 1 January 1900 at midnight counts as empty, just like date zero.
    bool empty = date == 0 || date == MakeDate(1900, 1, 1);
    // A time without a date gives an empty text too, except for order 8, which writes the time
    // alone.
    if ((time == 0 && empty) || (time != 0 && date == 0 && order != 8))
        return NewText(text);
    if (time < 0)
        time = 0;
    // Each remainder strips the larger unit first: 47109000 gives 13, 5 and 9. Milliseconds are
    // dropped.
    int hour = time / kMsPerHour;
    int minute = time % kMsPerHour / kMsPerMinute;
    int second = time % kMsPerMinute / kMsPerSecond;
    char* out = text;
    if (order != 8)
        out = WriteDate(out, date, order, separator);
    if (order == 9) {
        PutDigits(&out, hour, 2);
        PutDigits(&out, minute, 2);
        PutDigits(&out, second, 2);
    } else {
        // The blank that parts date and time is written for order 8 as well, so its text starts
        // with one.
        std::snprintf(out, static_cast<size_t>(text + kTextBlock - out), " %02d:%02d:%02d", hour, minute, second);
    }
    return NewText(text);
}

// The buffer needs nine bytes, eight digits and the NUL. Missing parts come out as zeros, not as
// the blanks of DateToText.
void DateToYYYYMMDD(uint32_t date, char* buffer)
{
    if (!buffer)
        return;
    char* out = WriteDate(buffer, date, 9, 0);
    *out = '\0';
}
