// Date parts in the user locale's words, and dates through a format item.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/formats/dataformat.h"
#include "core/formats/dataformat_detail.h"
#include "core/text/alloc.h"
#include "core/text/charclass.h"

using namespace dataformat_detail;

namespace {

// A range check only: 31 February passes. It keeps month and day name lookups within their tables
// and spares the system call dates with a zero part.
bool ValidDate(const CDateTime& v)
{
    return v.GetMonth() >= 1 && v.GetMonth() <= 12 && v.GetDay() >= 1 && v.GetDay() <= 31;
}

SYSTEMTIME ToSystemTime(const CDateTime& v)
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(v.GetYear());
    st.wMonth = static_cast<WORD>(v.GetMonth());
    st.wDay = static_cast<WORD>(v.GetDay());
    // Days are numbered 1 to 7 with Sunday last, so 7 % 7 gives 0 and the other days keep their
    // number.
    st.wDayOfWeek = static_cast<WORD>(v.DayOfWeek() % 7);  // 0 Sunday
    st.wHour = static_cast<WORD>(v.GetHour());
    st.wMinute = static_cast<WORD>(v.GetMinute());
    st.wSecond = static_cast<WORD>(v.GetSecond());
    return st;
}

std::string DateByPicture(const CDateTime& v, DWORD flags, const char* picture)
{
    if (!ValidDate(v))
        return std::string();
    SYSTEMTIME st = ToSystemTime(v);
    char buffer[128] = {};
    // Dates that pass ValidDate but that Windows refuses, such as 31 February, make the call
    // return 0 and end as an empty text.
    if (GetDateFormatA(LOCALE_USER_DEFAULT, flags, &st, picture, buffer, sizeof buffer) <= 0)
        return std::string();
    return buffer;
}

std::string Number(int n, bool twoDigits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, twoDigits ? "%02d" : "%d", n);
    return buffer;
}

// Parts joined by the locale's time separator.
std::string TimeText(std::initializer_list<int> parts, bool twoDigits)
{
    std::string separator = LocaleText(LOCALE_STIME);
    std::string out;
    for (int p : parts) {
        // Number returns at least one character, so out is empty only before the first part. With
        // ':' as the separator, 9, 5 and 7 give "9:5:7", or "09:05:07" with two digits.
        if (!out.empty())
            out += separator;
        out += Number(p, twoDigits);
    }
    return out;
}

std::string Designator(int hour)
{
    return LocaleText(hour > 12 ? LOCALE_S2359 : LOCALE_S1159);
}

std::string DatePart(int code, const CDateTime& v)
{
    int month = v.GetMonth();
    bool monthKnown = month >= 1 && month <= 12;
    switch (code) {
    // An unset day (0) disappears here, whereas the two-digit form in the next case writes "00".
    case 1: return v.GetDay() ? Number(v.GetDay(), false) : std::string();
    case 2: return Number(v.GetDay(), true);
    case 3:
        // The locale constants for day names run consecutively from Monday, so day 1 adds 0 and
        // Sunday, day 7, adds 6. Month names below work the same way from January.
        return ValidDate(v) ? LocaleText(LOCALE_SABBREVDAYNAME1 + static_cast<LCTYPE>(v.DayOfWeek() - 1))
                            : std::string();
    case 4: return ValidDate(v) ? LocaleText(LOCALE_SDAYNAME1 + static_cast<LCTYPE>(v.DayOfWeek() - 1)) : std::string();
    case 5: return Number(month, false);
    case 6: return Number(month, true);
    case 7: return monthKnown ? LocaleText(LOCALE_SABBREVMONTHNAME1 + static_cast<LCTYPE>(month - 1)) : std::string();
    case 8: {
        // The month in the form that follows a day number: "ddMMMM" less
        // its two day digits.
        std::string text = DateByPicture(v, 0, "ddMMMM");
        // The length test is needed because DateByPicture returns an empty text for a bad date,
        // and substr(2) on that would throw.
        return text.size() > 2 ? text.substr(2) : std::string();
    }
    case 9: return monthKnown ? LocaleText(LOCALE_SMONTHNAME1 + static_cast<LCTYPE>(month - 1)) : std::string();
    // The padding matters here: 2005 % 100 is 5 and has to appear as "05".
    case 10: return Number(v.GetYear() % 100, true);
    case 11: return v.GetYear() ? Number(v.GetYear(), false) : std::string();
    case 12: return TimeText({v.GetHour(), v.GetMinute(), v.GetSecond()}, false);
    case 13: return TimeText({v.GetHour(), v.GetMinute(), v.GetSecond()}, true);
    case 14: return TimeText({v.GetMinute(), v.GetSecond()}, false);
    case 15: return TimeText({v.GetMinute(), v.GetSecond()}, true);
    case 16: return Number(v.GetSecond(), false);
    case 17: return Number(v.GetSecond(), true);
    case 18: {
        int h = v.GetHour();
        return TimeText({h > 12 ? h - 12 : h, v.GetMinute(), v.GetSecond()}, false) + Designator(h);
    }
    case 19: return TimeText({v.GetHour(), v.GetMinute(), v.GetSecond()}, true) + Designator(v.GetHour());
    // The picture must be null with this flag: the system call accepts either a format flag or a
    // picture, not both.
    case 20: return DateByPicture(v, DATE_LONGDATE, nullptr);
    case 21: return DateByPicture(v, DATE_SHORTDATE, nullptr);
    default: return std::string();
    }
}

}  // namespace

CString FormatDateTimeLocale(int code, const CDateTime& value)
{
    std::string text = DatePart(code, value);
    return CString(text.c_str(), static_cast<int>(text.size()));
}

char* FormatDateValue(uint32_t date, int32_t time, const DataFormatList* list, int32_t* fore, int32_t* back)
{
    const DataFormatItem* item = ChooseKindFormat(list, kFormatDate);
    if (!item) {
        // Without a date item the locale decides the order of the parts, and the colours stay as
        // the caller set them.
        char separator = '.';
        int order = GetLocaleDateOrder(&separator);
        return DateTimeToText(date, time, order, separator);
    }
    ReportColors(item, fore, back);
    CDateTime value;
    value.date = date;
    value.time = time;

    std::string text;
    auto part = [&](int i) {
        if (item->dateParts[i])
            text += DatePart(item->dateParts[i], value);
    };
    auto separator = [&](int i) {
        if (item->dateSeparators[i])
            text += item->dateSeparators[i];
    };
    // For 5 March 2024, parts 2, 6 and 11 with '.' twice give "05.03.2024". The first two
    // separators depend only on being set themselves; the third is written only when there is a
    // fourth part.
    part(0);
    separator(0);
    part(1);
    separator(1);
    part(2);
    if (item->dateParts[3]) {
        separator(2);
        part(3);
    }
    const char* picture = item->special ? item->special : "";
    // For dates the special text selects letter case. The search is case-sensitive, and U wins
    // over L, and L over F, when several are present.
    if (std::strchr(picture, 'U')) {
        for (char& c : text)
            c = ToUpperChar(static_cast<unsigned char>(c));
    } else if (std::strchr(picture, 'L')) {
        for (char& c : text)
            c = ToLowerChar(static_cast<unsigned char>(c));
    } else if (std::strchr(picture, 'F')) {
        bool inWord = false;
        for (char& c : text) {
            auto u = static_cast<unsigned char>(c);
            // Digits do not count as part of a word, so a letter straight after a number starts
            // one: "5march" becomes "5March". Letters after the first keep their case.
            bool letter = IsNameChar(u) && !IsDigitChar(u);
            if (letter && !inWord)
                c = ToUpperChar(u);
            inWord = letter;
        }
    }
    // The surrounding texts are added after the case change, so they appear exactly as stored.
    std::string out;
    if (item->textBefore)
        out += item->textBefore;
    out += text;
    if (item->textAfter)
        out += item->textAfter;
    return ToHeapText(out);
}
