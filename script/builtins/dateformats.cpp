// Date texts and typed-in dates of the expression language. The texts use
// the core's date layouts; the reading of typed-in dates is the language's
// own (a zero is a number, a text too short for its layout is no date).
#include "script/builtins/dateformats.h"

#include <cstring>

#include "core/text/charclass.h"
#include "platform/kernel/timeapi.h"

int32_t DefaultDateFormat(char* separator)
{
    return GetLocaleDateOrder(separator);
}

CString FormatDateText(const CDateTime& value, int32_t code, char separator)
{
    if (code < 0 || code > 7)
        return CString();
    return DateToString(value.date, value.time, static_cast<int>(code), separator);
}

CString FormatDateTimeText(const CDateTime& value, int32_t code, char separator)
{
    if (code < 0 || code > 9)
        return CString();
    return DateTimeToString(value.date, value.time, static_cast<int>(code), separator);
}

CDateTime ParseDateText(const char* text, int32_t code)
{
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return ParseDateText(text, code, now.wYear);
}

namespace {

enum DateField { kDay, kMonth, kYear };

// The order in which the date fields come for a format code; null for the
// codes that fill no date from separated numbers.
const DateField* FieldOrder(int32_t code)
{
    static const DateField kOrders[4][3] = {
        {kDay, kMonth, kYear},
        {kMonth, kDay, kYear},
        {kYear, kDay, kMonth},
        {kYear, kMonth, kDay},
    };
    if (code < 0)
        code = 0;
    return code > 7 ? nullptr : kOrders[code % 4];
}

struct ReadFields {
    int32_t date[3] = {0, 0, 0};  // by DateField
    bool yearGiven = false;
    int32_t time[4] = {0, 0, 0, 0};  // hours, minutes, seconds, milliseconds
};

// Large numbers are kept large enough to fail validation.
constexpr int32_t kNumberCap = 99999;

// Digits alone at fixed positions: two for day and month, two or four for
// the year. False for a text too short for the layout.
bool ReadFixedPositions(const char* text, size_t length, int32_t code, ReadFields* f)
{
    if (code < 0 || code > 7)
        code = 0;
    const int yearDigits = code >= 4 ? 4 : 2;
    if (length < static_cast<size_t>(yearDigits + 4))
        return false;
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        const DateField field = FieldOrder(code)[i];
        const int width = field == kYear ? yearDigits : 2;
        int32_t value = 0;
        for (int n = 0; n < width; ++n)
            value = value * 10 + (text[pos++] - '0');
        f->date[field] = value;
    }
    f->yearGiven = true;
    return true;
}

bool IsNumberSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '-' || c == '.' || c == '/' || c == '\\' || c == 'T' || c == 't';
}

// Numbers between separators: the first three fill the date in the code's
// order, a number before ':' the next time field; a last number fills the
// date while it is open and no ':' was seen, else the time. Numbers that
// end with a separator after a complete date go on to the time (the
// milliseconds of 13:05:09.250). Any other character drops the number
// being read.
void ReadSeparated(const char* text, size_t length, int32_t code, ReadFields* f)
{
    const DateField* order = FieldOrder(code);
    int nextDate = 0;
    int nextTime = 0;
    bool colonSeen = false;
    int32_t number = 0;
    bool haveNumber = false;

    auto toDate = [&] {
        if (order) {
            f->date[order[nextDate]] = number;
            if (order[nextDate] == kYear)
                f->yearGiven = true;
        }
        ++nextDate;
    };
    auto toTime = [&] {
        if (nextTime < 4)
            f->time[nextTime++] = number;
    };

    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (IsDigitChar(static_cast<unsigned char>(c))) {
            number = number >= kNumberCap ? kNumberCap : number * 10 + (c - '0');
            haveNumber = true;
            continue;
        }
        if (haveNumber) {
            if (c == ':') {
                colonSeen = true;
                toTime();
            } else if (IsNumberSeparator(c)) {
                if (nextDate < 3)
                    toDate();
                else
                    toTime();
            }
        } else if (c == ':') {
            colonSeen = true;
        }
        number = 0;
        haveNumber = false;
    }
    if (haveNumber) {
        if (nextDate < 3 && !colonSeen)
            toDate();
        else
            toTime();
    }
}

}  // namespace

CDateTime ParseDateText(const char* text, int32_t code, int referenceYear)
{
    CDateTime result;
    if (!text)
        return result;
    while (IsBlankChar(static_cast<unsigned char>(*text)))
        ++text;
    if (!IsDigitChar(static_cast<unsigned char>(*text)))
        return result;

    const size_t length = std::strlen(text);
    bool fourDigits = length >= 4;
    for (size_t i = 0; i < 4 && fourDigits; ++i)
        fourDigits = IsDigitChar(static_cast<unsigned char>(text[i]));
    if (fourDigits && (code == kDateFormatDetect || (length > 10 && (text[10] == 'T' || text[10] == 't'))))
        code = 7;
    else if (code == kDateFormatDetect)
        code = 0;

    bool digitsOnly = true;
    for (size_t i = 0; i < length && digitsOnly; ++i)
        digitsOnly = IsDigitChar(static_cast<unsigned char>(text[i]));

    ReadFields f;
    if (digitsOnly) {
        if (!ReadFixedPositions(text, length, code, &f))
            return result;
    } else {
        ReadSeparated(text, length, code, &f);
    }

    int32_t year = f.date[kYear];
    if (f.yearGiven && year < 100)
        year = WidenYear(year, referenceYear);
    if (year > 9999 || f.date[kMonth] > 255 || f.date[kDay] > 255)
        return result;  // cannot be packed: as impossible as 31 April
    const int64_t ms = f.time[3] + ((static_cast<int64_t>(f.time[0]) * 60 + f.time[1]) * 60 + f.time[2]) * kMsPerSecond;
    result.SetDateAndTime(MakeDate(year, f.date[kMonth], f.date[kDay]), ms > INT32_MAX ? -1 : static_cast<int32_t>(ms));
    return result;
}
