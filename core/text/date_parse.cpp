// Parsing of typed-in date and date-time texts.
#include "core/text/charclass.h"
#include "core/text/datetime.h"

#include <cstring>

namespace {

enum DatePart { kYear, kMonth, kDay };

// Order in which the date parts of a text come for each order code, and the
// digits of the year in a text without separators.
struct DateLayout {
    DatePart parts[3];
    int yearDigits;
};

DateLayout LayoutOf(int order)
{
    static const DatePart kOrders[4][3] = {
        {kDay, kMonth, kYear},
        {kMonth, kDay, kYear},
        {kYear, kDay, kMonth},
        {kYear, kMonth, kDay},
    };
    if (order == 9)  // compact yyyymmdd
        order = 7;
    if (order < 0 || order > 7)
        order = 0;
    DateLayout layout;
    for (int i = 0; i < 3; ++i)
        layout.parts[i] = kOrders[order % 4][i];
    layout.yearDigits = order >= 4 ? 4 : 2;
    return layout;
}

// 't' ends a number as 'T' does: both mark an ISO date-time.
bool IsNumberEnd(char c)
{
    return c == '\t' || c == ' ' || c == '-' || c == '.' || c == '/' || c == 'T' || c == 't' || c == '\\';
}

struct ParsedParts {
    int date[3] = {0, 0, 0};  // indexed by DatePart
    bool dateGiven[3] = {false, false, false};
    int timeParts[4] = {0, 0, 0, 0};  // hours, minutes, seconds, milliseconds
};

// Digits only: the parts sit at fixed positions. A text shorter than its
// layout is no date (false); digits past the layout are not read.
bool ParseFixedPositions(const char* text, int length, const DateLayout& layout, ParsedParts* p)
{
    if (length < 4 + layout.yearDigits)
        return false;
    int pos = 0;
    for (DatePart part : layout.parts) {
        int width = part == kYear ? layout.yearDigits : 2;
        int value = 0;
        for (int taken = 0; taken < width; ++taken, ++pos)
            value = value * 10 + (text[pos] - '0');
        p->date[part] = value;
        p->dateGiven[part] = true;
    }
    return true;
}

// Separated numbers. A number is the digits read since the last separator;
// a separator with no digits before it (two in a row, a leading one) passes
// nothing on, while written zeros ("00" of 07.03.00) fill their part.
void ParseScanned(const char* text, int length, const DateLayout& layout, ParsedParts* p)
{
    int nextDate = 0;
    int nextTime = 0;
    bool colonSeen = false;
    int64_t number = 0;
    bool haveDigits = false;

    auto toDate = [&](int64_t value) {
        if (nextDate >= 3)
            return;
        DatePart part = layout.parts[nextDate++];
        p->date[part] = value > 99999 ? 99999 : static_cast<int>(value);
        p->dateGiven[part] = true;
    };
    auto toTime = [&](int64_t value) {
        if (nextTime < 4)
            p->timeParts[nextTime++] = value > 99999 ? 99999 : static_cast<int>(value);
    };

    for (int i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            if (number < 100000000)
                number = number * 10 + (c - '0');
            haveDigits = true;
            continue;
        }
        if (IsNumberEnd(c)) {
            // With every date part taken, a number ended this way goes on to
            // the time (the seconds of 14:05:30.250, say).
            if (haveDigits) {
                if (nextDate >= 3)
                    toTime(number);
                else
                    toDate(number);
            }
        } else if (c == ':') {
            colonSeen = true;
            toTime(number);
        }
        // Any other character drops the number being built.
        number = 0;
        haveDigits = false;
    }
    if (haveDigits) {
        if (!colonSeen && nextDate < 3)
            toDate(number);
        else
            toTime(number);
    }
}

}  // namespace

void ParseDateTime(CDateTime* out, const char* text, int order, int referenceYear)
{
    if (!out)
        return;
    out->SetEmpty();
    if (!text)
        return;
    while (IsBlankChar(static_cast<unsigned char>(*text)))
        ++text;
    if (!IsDigitChar(static_cast<unsigned char>(*text)))
        return;

    int length = static_cast<int>(std::strlen(text));
    bool fourDigits = length >= 4 && IsDigitChar(static_cast<unsigned char>(text[1])) &&
                      IsDigitChar(static_cast<unsigned char>(text[2])) &&
                      IsDigitChar(static_cast<unsigned char>(text[3]));
    if (fourDigits && (order == -1 || (length > 10 && (text[10] == 'T' || text[10] == 't'))))
        order = 7;
    else if (order == -1)
        order = 0;
    DateLayout layout = LayoutOf(order);

    // Trailing blanks (padded fields) do not count as text.
    int used = length;
    while (used > 0 && IsBlankChar(static_cast<unsigned char>(text[used - 1])))
        --used;
    bool digitsOnly = true;
    for (int i = 0; i < used && digitsOnly; ++i)
        digitsOnly = IsDigitChar(static_cast<unsigned char>(text[i]));

    ParsedParts p;
    if (digitsOnly) {
        if (!ParseFixedPositions(text, used, layout, &p))
            return;
    } else {
        ParseScanned(text, used, layout, &p);
    }

    // A written two-digit year is widened; a date of zeros only (00.00.00)
    // stays the empty date rather than becoming a year 2000 without day or
    // month.
    int year = p.date[kYear];
    bool allZero = year == 0 && p.date[kMonth] == 0 && p.date[kDay] == 0;
    if (p.dateGiven[kYear] && year < 100 && !allZero)
        year = WidenYear(year, referenceYear);
    if (year > 9999 || p.date[kMonth] > 255 || p.date[kDay] > 255)
        return;  // cannot be packed: as invalid as 31 April
    int64_t ms =
        p.timeParts[3] + ((static_cast<int64_t>(p.timeParts[0]) * 60 + p.timeParts[1]) * 60 + p.timeParts[2]) * 1000;
    int32_t time = ms > INT32_MAX ? -1 : static_cast<int32_t>(ms);
    out->SetDateAndTime(MakeDate(year, p.date[kMonth], p.date[kDay]), time);
}
