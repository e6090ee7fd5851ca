/*
 * Answers locale, date and time formatting calls for ru-RU from a constant table, overlaid by a
 * per-process map of user changes. GetLocaleInfoA checks the arguments, LookUp finds the value and
 * Deliver copies it out or reports the size. The date and time calls pick a picture, expand it in
 * FormatPicture, which fetches names through LookUp, and end in Deliver too. SetLocaleInfoA writes
 * only to the map, so clearing the map brings the table's values back. A mutex guards the map; the
 * thread locale is kept per thread and is not consulted by the formatting calls.
 */
#include "platform/kernel/locale.h"

#include "platform/kernel/timeapi.h"
#include "platform/kernel/winerror.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// One row of the table: the bare item number, without flag bits, and its text. Numbers are held as
// text too and are parsed only when LOCALE_RETURN_NUMBER asks for it.
struct LocaleItem {
    LCTYPE type;
    const char* value;
};

// ru-RU as Windows gives it to a system user in Russia.
const LocaleItem kRussian[] = {
    {LOCALE_ILANGUAGE, "0419"},
    {LOCALE_SLANGUAGE, "Русский"},
    {LOCALE_SABBREVLANGNAME, "RUS"},
    {LOCALE_SNATIVELANGNAME, "русский"},
    {LOCALE_ICOUNTRY, "7"},
    {LOCALE_SCOUNTRY, "Россия"},
    {LOCALE_SABBREVCTRYNAME, "RUS"},
    {LOCALE_SNATIVECTRYNAME, "Россия"},
    {LOCALE_IDEFAULTLANGUAGE, "0419"},
    {LOCALE_IDEFAULTCOUNTRY, "7"},
    {LOCALE_IDEFAULTCODEPAGE, "866"},
    {LOCALE_IDEFAULTANSICODEPAGE, "1251"},
    {LOCALE_SLIST, ";"},
    {LOCALE_IMEASURE, "0"},
    {LOCALE_SDECIMAL, ","},
    {LOCALE_STHOUSAND, "\xA0"},  // no-break space
    {LOCALE_SGROUPING, "3;0"},
    {LOCALE_IDIGITS, "2"},
    {LOCALE_ILZERO, "1"},
    {LOCALE_INEGNUMBER, "1"},
    {LOCALE_SNATIVEDIGITS, "0123456789"},
    {LOCALE_SCURRENCY, "р."},
    {LOCALE_SINTLSYMBOL, "RUB"},
    {LOCALE_SMONDECIMALSEP, ","},
    {LOCALE_SMONTHOUSANDSEP, "\xA0"},
    {LOCALE_SMONGROUPING, "3;0"},
    {LOCALE_ICURRDIGITS, "2"},
    {LOCALE_IINTLCURRDIGITS, "2"},
    {LOCALE_ICURRENCY, "1"},
    {LOCALE_INEGCURR, "5"},
    {LOCALE_SDATE, "."},
    {LOCALE_STIME, ":"},
    {LOCALE_SSHORTDATE, "dd.MM.yyyy"},
    {LOCALE_SLONGDATE, "d MMMM yyyy 'г.'"},
    {LOCALE_SYEARMONTH, "MMMM yyyy"},
    {LOCALE_STIMEFORMAT, "H:mm:ss"},
    {LOCALE_IDATE, "1"},
    {LOCALE_ILDATE, "1"},
    {LOCALE_ITIME, "1"},
    {LOCALE_ITIMEMARKPOSN, "0"},
    {LOCALE_ICENTURY, "1"},
    {LOCALE_ITLZERO, "0"},
    {LOCALE_IDAYLZERO, "1"},
    {LOCALE_IMONLZERO, "1"},
    {LOCALE_S1159, ""},
    {LOCALE_S2359, ""},
    {LOCALE_ICALENDARTYPE, "1"},
    {LOCALE_IFIRSTDAYOFWEEK, "0"},
    {LOCALE_IFIRSTWEEKOFYEAR, "0"},
    {LOCALE_SDAYNAME1, "понедельник"},
    {LOCALE_SDAYNAME2, "вторник"},
    {LOCALE_SDAYNAME3, "среда"},
    {LOCALE_SDAYNAME4, "четверг"},
    {LOCALE_SDAYNAME5, "пятница"},
    {LOCALE_SDAYNAME6, "суббота"},
    {LOCALE_SDAYNAME7, "воскресенье"},
    {LOCALE_SABBREVDAYNAME1, "Пн"},
    {LOCALE_SABBREVDAYNAME2, "Вт"},
    {LOCALE_SABBREVDAYNAME3, "Ср"},
    {LOCALE_SABBREVDAYNAME4, "Чт"},
    {LOCALE_SABBREVDAYNAME5, "Пт"},
    {LOCALE_SABBREVDAYNAME6, "Сб"},
    {LOCALE_SABBREVDAYNAME7, "Вс"},
    {LOCALE_SMONTHNAME1, "Январь"},
    {LOCALE_SMONTHNAME2, "Февраль"},
    {LOCALE_SMONTHNAME3, "Март"},
    {LOCALE_SMONTHNAME4, "Апрель"},
    {LOCALE_SMONTHNAME5, "Май"},
    {LOCALE_SMONTHNAME6, "Июнь"},
    {LOCALE_SMONTHNAME7, "Июль"},
    {LOCALE_SMONTHNAME8, "Август"},
    {LOCALE_SMONTHNAME9, "Сентябрь"},
    {LOCALE_SMONTHNAME10, "Октябрь"},
    {LOCALE_SMONTHNAME11, "Ноябрь"},
    {LOCALE_SMONTHNAME12, "Декабрь"},
    {LOCALE_SMONTHNAME13, ""},
    {LOCALE_SABBREVMONTHNAME1, "янв"},
    {LOCALE_SABBREVMONTHNAME2, "фев"},
    {LOCALE_SABBREVMONTHNAME3, "мар"},
    {LOCALE_SABBREVMONTHNAME4, "апр"},
    {LOCALE_SABBREVMONTHNAME5, "май"},
    {LOCALE_SABBREVMONTHNAME6, "июн"},
    {LOCALE_SABBREVMONTHNAME7, "июл"},
    {LOCALE_SABBREVMONTHNAME8, "авг"},
    {LOCALE_SABBREVMONTHNAME9, "сен"},
    {LOCALE_SABBREVMONTHNAME10, "окт"},
    {LOCALE_SABBREVMONTHNAME11, "ноя"},
    {LOCALE_SABBREVMONTHNAME12, "дек"},
    {LOCALE_SABBREVMONTHNAME13, ""},
    {LOCALE_SPOSITIVESIGN, ""},
    {LOCALE_SNEGATIVESIGN, "-"},
    {LOCALE_SISO639LANGNAME, "ru"},
    {LOCALE_SISO3166CTRYNAME, "RU"},
    {LOCALE_SNAME, "ru-RU"},
    {LOCALE_SENGLANGUAGE, "Russian"},
    {LOCALE_SENGCOUNTRY, "Russia"},
};

// Month names in the form that follows a day number.
const char* const kGenitiveMonths[13] = {"января",  "февраля",  "марта",   "апреля", "мая",     "июня", "июля",
                                         "августа", "сентября", "октября", "ноября", "декабря", ""};

// Items a user may change in the control panel.
const LCTYPE kUserSettable[] = {
    LOCALE_SLIST,         LOCALE_IMEASURE,        LOCALE_SDECIMAL,
    LOCALE_STHOUSAND,     LOCALE_SGROUPING,       LOCALE_IDIGITS,
    LOCALE_ILZERO,        LOCALE_INEGNUMBER,      LOCALE_SNATIVEDIGITS,
    LOCALE_SCURRENCY,     LOCALE_SMONDECIMALSEP,  LOCALE_SMONTHOUSANDSEP,
    LOCALE_SMONGROUPING,  LOCALE_ICURRDIGITS,     LOCALE_ICURRENCY,
    LOCALE_INEGCURR,      LOCALE_SDATE,           LOCALE_STIME,
    LOCALE_SSHORTDATE,    LOCALE_SLONGDATE,       LOCALE_SYEARMONTH,
    LOCALE_STIMEFORMAT,   LOCALE_IDATE,           LOCALE_ITIME,
    LOCALE_ICENTURY,      LOCALE_S1159,           LOCALE_S2359,
    LOCALE_ICALENDARTYPE, LOCALE_IFIRSTDAYOFWEEK, LOCALE_IFIRSTWEEKOFYEAR,
    LOCALE_SPOSITIVESIGN, LOCALE_SNEGATIVESIGN,
};

// Changes keyed by bare item number; an item absent here keeps its table value. The lock covers
// reads as well as writes, since one thread may change a setting while another formats.
struct Overrides {
    std::mutex lock;
    std::map<LCTYPE, std::string> values;
};

Overrides& UserOverrides()
{
    // Allocated once and never deleted, so it can still be used while static objects are destroyed
    // at exit.
    static Overrides* overrides = new Overrides;
    return *overrides;
}

bool IsRussian(LCID locale)
{
    // 0x0400, 0x0800 and 0x0419 all mean the same locale here; another value, such as 0x0409,
    // makes the calls that test it fail with ERROR_INVALID_PARAMETER.
    return locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == LOCALE_RU_RU;
}

const char* TableValue(LCTYPE type)
{
    // A linear scan that stops at the first match, so a second row with the same type would never
    // be reached.
    for (const LocaleItem& item : kRussian) {
        if (item.type == type)
            return item.value;
    }
    return nullptr;
}

// The value of an item with the user's changes; false for unknown items.
bool LookUp(LCTYPE typeAndFlags, std::string& value)
{
    // Drops the four flag bits at the top: 0x1000003C, the genitive flag with LOCALE_SMONTHNAME5,
    // becomes 0x3C.
    const LCTYPE type = typeAndFlags & 0x0FFFFFFFu;
    // Genitive names bypass both the table and the overrides; month names are not user-settable,
    // so no change is lost. The items are numbered consecutively, so 0x3C - 0x38 = 4 picks "мая".
    if ((typeAndFlags & LOCALE_RETURN_GENITIVE_NAMES) && type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12) {
        value = kGenitiveMonths[type - LOCALE_SMONTHNAME1];
        return true;
    }
    // Needs a test of its own because 0x100E lies outside the run 0x38 to 0x43 and cannot serve as
    // an index.
    if (type == LOCALE_SMONTHNAME13 && (typeAndFlags & LOCALE_RETURN_GENITIVE_NAMES)) {
        value.clear();
        return true;
    }
    const char* fixed = TableValue(type);
    if (!fixed)
        return false;
    value = fixed;
    // The table has already been searched here, so an unknown item fails before the map is read,
    // and an override can only replace a value that exists.
    if (!(typeAndFlags & LOCALE_NOUSEROVERRIDE)) {
        Overrides& overrides = UserOverrides();
        std::lock_guard<std::mutex> guard(overrides.lock);
        auto found = overrides.values.find(type);
        if (found != overrides.values.end())
            value = found->second;
    }
    return true;
}

std::string Item(LCTYPE type, bool noUserOverride)
{
    std::string value;
    // A failed lookup is not reported: the value stays empty and adds nothing to the output. The
    // type may already carry the genitive flag, which the OR keeps.
    LookUp(type | (noUserOverride ? LOCALE_NOUSEROVERRIDE : 0), value);
    return value;
}

// Copies a result into the caller's buffer the Win32 way.
int Deliver(const std::string& text, LPSTR buffer, int size)
{
    // The count includes the NUL, so a ten-character date such as "09.05.2005" needs 11.
    const int needed = static_cast<int>(text.size()) + 1;
    // Tested before the buffer, so that a caller can pass null with size 0 to learn the size.
    if (size == 0)
        return needed;
    if (size < 0 || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // There is no partial copy: a buffer that is too short is left untouched.
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
    return needed;
}

// Pads with zeros on the left but does not cut: Number(7, 2) gives "07" and Number(12, 1) gives
// "12".
std::string Number(unsigned value, int minDigits)
{
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < minDigits)
        text.insert(0, static_cast<size_t>(minDigits) - text.size(), '0');
    return text;
}

// Whether a date picture holds a day number (d or dd outside quotes): the
// month name then takes its genitive form.
bool HasDayNumber(const char* picture)
{
    // A doubled quote inside quoted text flips this flag twice and leaves it as it was, so the
    // scan agrees with FormatPicture without a special case.
    bool quoted = false;
    for (const char* p = picture; *p;) {
        if (*p == '\'') {
            quoted = !quoted;
            ++p;
            continue;
        }
        if (quoted || *p != 'd') {
            ++p;
            continue;
        }
        int run = 0;
        while (*p == 'd') {
            ++run;
            ++p;
        }
        // A longer run is a weekday name and does not count, so the scan goes on: "dddd, MMMM"
        // keeps the nominative month.
        if (run <= 2)
            return true;
    }
    return false;
}

enum class PictureKind { Date, Time };

// The TIME_ flags in decoded form. With the defaults nothing is dropped, which is what date
// pictures rely on.
struct TimeOptions {
    bool noMinutesOrSeconds = false;
    bool noSeconds = false;
    bool noMarker = false;
    bool force24 = false;
};

// Walks the picture once, taking quoted text, a plain character or a run of one element letter at
// each turn; the run length chooses the form. With TIME_NOSECONDS, "H:mm:ss" at 9:05:30 grows to
// "9:05:", and ss then cuts it back to the 4 characters of "9:05".
std::string FormatPicture(const char* picture, const SYSTEMTIME& st, PictureKind kind, bool noUserOverride,
                          const TimeOptions& time = TimeOptions())
{
    std::string out;
    const bool genitive = kind == PictureKind::Date && HasDayNumber(picture);
    // Where the output stood after the last element written: a dropped time
    // element also drops the separators written since then.
    size_t afterLastElement = 0;
    for (const char* p = picture; *p;) {
        const char c = *p;
        // Quoted text is copied literally up to the closing quote, or to the end of the picture if
        // there is none; two quotes in a row inside it give one. It does not move
        // afterLastElement, so a time element dropped next takes this text with it.
        if (c == '\'') {
            ++p;
            while (*p) {
                if (*p == '\'') {
                    if (p[1] == '\'') {
                        out += '\'';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                out += *p++;
            }
            continue;
        }
        const bool dateLetter = c == 'd' || c == 'M' || c == 'y' || c == 'g';
        const bool timeLetter = c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't';
        // Letters of the other kind are plain text: H in a date picture and d in a time picture
        // are copied as they stand.
        if ((kind == PictureKind::Date && !dateLetter) || (kind == PictureKind::Time && !timeLetter)) {
            out += c;
            ++p;
            continue;
        }
        int run = 0;
        while (*p == c) {
            ++run;
            ++p;
        }
        switch (c) {
        case 'd':
            // The weekday shift turns Sunday, 0, into 6 and so LOCALE_SDAYNAME7, and Monday, 1,
            // into 0 and so LOCALE_SDAYNAME1.
            if (run <= 2)
                out += Number(st.wDay, run);
            else  // Windows numbers the days from Monday, SYSTEMTIME from Sunday
                out += Item((run == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + (st.wDayOfWeek + 6u) % 7u,
                            noUserOverride);
            break;
        case 'M':
            // Months count from 1, hence the subtraction. Only the full name has a genitive form:
            // for May, "d MMMM" gives "мая" and "MMMM yyyy" gives "Май".
            if (run <= 2)
                out += Number(st.wMonth, run);
            else if (run == 3)
                out += Item(LOCALE_SABBREVMONTHNAME1 + st.wMonth - 1u, noUserOverride);
            else
                out += Item((LOCALE_SMONTHNAME1 + st.wMonth - 1u) | (genitive ? LOCALE_RETURN_GENITIVE_NAMES : 0),
                            noUserOverride);
            break;
        case 'y':
            // For 2005, y gives "5", yy gives "05", and three or more letters give "2005".
            if (run <= 2)
                out += Number(st.wYear % 100u, run);
            else
                out += Number(st.wYear, 4);
            break;
        case 'g': out += "н.э."; break;
        case 'h':
        case 'H': {
            unsigned hour = st.wHour;
            // On the 12-hour clock 0 becomes 12 and 13 becomes 1. H skips this step, and force24
            // makes h behave like H.
            if (c == 'h' && !time.force24) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += Number(hour, run >= 2 ? 2 : 1);
            break;
        }
        case 'm':
            // The continue below goes to the next turn of the for loop, past the update of
            // afterLastElement. With this flag "H:mm:ss" is cut from "9:" to "9" at mm and again
            // at ss.
            if (time.noMinutesOrSeconds) {
                out.resize(afterLastElement);
                continue;
            }
            out += Number(st.wMinute, run >= 2 ? 2 : 1);
            break;
        case 's':
            if (time.noMinutesOrSeconds || time.noSeconds) {
                out.resize(afterLastElement);
                continue;
            }
            out += Number(st.wSecond, run >= 2 ? 2 : 1);
            break;
        case 't': {
            if (time.noMarker) {
                out.resize(afterLastElement);
                continue;
            }
            // Hours 0 to 11 take the first designator and later hours the second. The test uses
            // wHour itself, so forcing the 24-hour clock does not change the choice. A single t
            // keeps just the first byte.
            std::string marker = Item(st.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359, noUserOverride);
            if (run == 1 && marker.size() > 1)
                marker.resize(1);
            out += marker;
            break;
        }
        }
        // Reached only after an element was handled without being dropped; separators added from
        // here on stay removable.
        afterLastElement = out.size();
    }
    return out;
}

}  // namespace

LCID GetUserDefaultLCID()
{
    return LOCALE_RU_RU;
}

LCID GetSystemDefaultLCID()
{
    return LOCALE_RU_RU;
}

namespace {
// Each thread starts at ru-RU and has its own copy.
thread_local LCID t_threadLocale = LOCALE_RU_RU;
}  // namespace

LCID GetThreadLocale()
{
    return t_threadLocale;
}

BOOL SetThreadLocale(LCID locale)
{
    // Stored without a check: 1033 is accepted here, although IsRussian refuses it as an argument
    // of the other calls.
    t_threadLocale = locale;
    return TRUE;
}

LANGID GetUserDefaultLangID()
{
    // 0x0419 fits in 16 bits, so the cast to LANGID loses nothing.
    return static_cast<LANGID>(LOCALE_RU_RU);
}

LANGID GetSystemDefaultLangID()
{
    return static_cast<LANGID>(LOCALE_RU_RU);
}

int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData)
{
    // A null buffer passes only together with size 0, the request for the needed size.
    if (!IsRussian(Locale) || cchData < 0 || (cchData > 0 && !lpLCData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string value;
    if (!LookUp(LCType, value)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (LCType & LOCALE_RETURN_NUMBER) {
        const LCTYPE type = LCType & 0x0FFFFFFFu;
        // Numeric items: the "I" items and the code pages.
        char* end = nullptr;
        // Language identifiers are stored as hexadecimal text, so "0419" becomes 1049; other items
        // are read as decimal, so "1251" stays 1251.
        const unsigned long number =
            std::strtoul(value.c_str(), &end, (type == LOCALE_ILANGUAGE || type == LOCALE_IDEFAULTLANGUAGE) ? 16 : 10);
        // strtoul stops at the first character it cannot use. Anything left over, like ";0" in
        // "3;0", shows that the item is not a number.
        if (value.empty() || *end != '\0') {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        const int needed = static_cast<int>(sizeof(DWORD));
        if (cchData == 0)
            return needed;
        // The size counts bytes here: 4 are enough, as no NUL is written.
        if (cchData < needed) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        const DWORD result = static_cast<DWORD>(number);
        // Copied bytewise because a char buffer need not be aligned for a DWORD.
        std::memcpy(lpLCData, &result, sizeof result);
        return needed;
    }
    return Deliver(value, lpLCData, cchData);
}

BOOL SetLocaleInfoA(LCID Locale, LCTYPE LCType, LPCSTR lpLCData)
{
    if (!IsRussian(Locale) || !lpLCData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool settable = false;
    // Compares the whole LCType, so an item with a flag bit set matches nothing and is refused.
    // That keeps the map's keys bare, as the masked search in LookUp needs.
    for (LCTYPE type : kUserSettable)
        settable = settable || type == LCType;
    if (!settable) {
        SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    Overrides& overrides = UserOverrides();
    std::lock_guard<std::mutex> guard(overrides.lock);
    // The map holds its own copy of the text, so the caller may reuse its buffer. A second change
    // of the same item replaces the first.
    overrides.values[LCType] = lpLCData;
    return TRUE;
}

void ResetLocaleInfoOverrides()
{
    Overrides& overrides = UserOverrides();
    std::lock_guard<std::mutex> guard(overrides.lock);
    overrides.values.clear();
}

int GetDateFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCSTR lpFormat, LPSTR lpDateStr, int cchDate)
{
    if (!IsRussian(Locale)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD formats = dwFlags & (DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH);
    // formats & (formats - 1) clears the lowest set bit, so it is nonzero when two formats are
    // requested: short with long is 3, and 3 & 2 = 2. No flag at all gives 0 and passes.
    if ((lpFormat && formats) || (formats & (formats - 1))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    SYSTEMTIME date;
    if (lpDate) {
        // Checks the date and finds its day of the week; the time is ignored.
        SYSTEMTIME midnight = *lpDate;
        // Without this, an out-of-range hour left in the caller's structure could make a valid
        // date fail the conversion.
        midnight.wHour = midnight.wMinute = midnight.wSecond = midnight.wMilliseconds = 0;
        FILETIME ft;
        if (!SystemTimeToFileTime(&midnight, &ft) || !FileTimeToSystemTime(&ft, &date)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    } else {
        GetLocalTime(&date);
    }
    const bool noUserOverride = (dwFlags & LOCALE_NOUSEROVERRIDE) != 0;
    // The caller's picture comes first, then the format its flag names, and the short date when no
    // flag is set. At most one format bit is left here, so plain equality tests are enough.
    std::string picture;
    if (lpFormat)
        picture = lpFormat;
    else if (formats == DATE_LONGDATE)
        picture = Item(LOCALE_SLONGDATE, noUserOverride);
    else if (formats == DATE_YEARMONTH)
        picture = Item(LOCALE_SYEARMONTH, noUserOverride);
    else
        picture = Item(LOCALE_SSHORTDATE, noUserOverride);
    return Deliver(FormatPicture(picture.c_str(), date, PictureKind::Date, noUserOverride), lpDateStr, cchDate);
}

int GetTimeFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCSTR lpFormat, LPSTR lpTimeStr, int cchTime)
{
    if (!IsRussian(Locale)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lpFormat && (dwFlags & LOCALE_NOUSEROVERRIDE)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    SYSTEMTIME time;
    if (lpTime) {
        time = *lpTime;
        // Only the time fields are checked, because a time picture reads nothing else; the date
        // fields do not affect the result.
        if (time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    } else {
        GetLocalTime(&time);
    }
    const bool noUserOverride = (dwFlags & LOCALE_NOUSEROVERRIDE) != 0;
    // These options act on a caller's picture just as on the locale's own format.
    TimeOptions options;
    options.noMinutesOrSeconds = (dwFlags & TIME_NOMINUTESORSECONDS) != 0;
    options.noSeconds = (dwFlags & TIME_NOSECONDS) != 0;
    options.noMarker = (dwFlags & TIME_NOTIMEMARKER) != 0;
    options.force24 = (dwFlags & TIME_FORCE24HOURFORMAT) != 0;
    const std::string picture = lpFormat ? std::string(lpFormat) : Item(LOCALE_STIMEFORMAT, noUserOverride);
    return Deliver(FormatPicture(picture.c_str(), time, PictureKind::Time, noUserOverride, options), lpTimeStr,
                   cchTime);
}

int GetCalendarInfoA(LCID Locale, CALID, CALTYPE CalType, LPSTR lpCalData, int cchData, LPDWORD)
{
    // Maps a run of calendar items, both ends included, to a run of locale items of the same
    // length. It relies on both being numbered consecutively and in the same order.
    struct Range {
        CALTYPE first, last;
        LCTYPE locale;
    };
    static const Range kRanges[] = {
        {CAL_SDAYNAME1, CAL_SDAYNAME1 + 6, LOCALE_SDAYNAME1},
        {CAL_SABBREVDAYNAME1, CAL_SABBREVDAYNAME1 + 6, LOCALE_SABBREVDAYNAME1},
        {CAL_SMONTHNAME1, CAL_SMONTHNAME1 + 11, LOCALE_SMONTHNAME1},
        {CAL_SABBREVMONTHNAME1, CAL_SABBREVMONTHNAME1 + 11, LOCALE_SABBREVMONTHNAME1},
    };
    // CAL_SMONTHNAME1 + 4 is 0x19, so its offset from 0x15 is 4 and it becomes 0x38 + 4 = 0x3C,
    // LOCALE_SMONTHNAME5. GetLocaleInfoA then checks the locale and the buffer; for an item
    // outside the ranges neither is looked at.
    for (const Range& r : kRanges)
        if (CalType >= r.first && CalType <= r.last)
            return GetLocaleInfoA(Locale, r.locale + (CalType - r.first), lpCalData, cchData);
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
}
