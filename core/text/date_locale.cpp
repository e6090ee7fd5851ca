// Dates in the user's regional settings.
#include "core/text/alloc.h"
#include "core/text/datetime.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/timeapi.h"

// Turns the user's regional settings into an order code with its separator, and into a text of
// today's date. The code combines the century and date-order settings: 4 and above stand for
// four-digit years. Both functions fall back to a plain result when a lookup fails.
int GetLocaleDateOrder(char* separator)
{
    char century[8] = {};
    char order[8] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ICENTURY, century, sizeof century);
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDATE, order, sizeof order);
    int code = 0;
    if (century[0] == '0') {
        // Setting '1', day before month, falls through to code 0, as does a failed lookup.
        code = order[0] == '0' ? 1 : order[0] == '2' ? 3 : 0;
    } else if (century[0] == '1') {
        code = order[0] == '0' ? 5 : order[0] == '1' ? 4 : order[0] == '2' ? 7 : 0;
    }
    if (separator) {
        char sep[8] = {};
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, sep, sizeof sep);
        *separator = sep[0];
    }
    return code;
}

char* TodayShortDateText()
{
    // Today is the user's local date: near midnight the UTC date is another day.
    SYSTEMTIME today{};
    GetLocalTime(&today);
    today.wHour = today.wMinute = today.wSecond = today.wMilliseconds = 0;
    // The first call only measures, counting the NUL; on failure one byte remains for an empty
    // text.
    int size = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &today, nullptr, nullptr, 0);
    if (size <= 0)
        size = 1;
    // The caller owns this block and gets null when memory runs out.
    char* text = static_cast<char*>(MemRealloc(nullptr, static_cast<size_t>(size), true));
    if (text && GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &today, nullptr, text, size) <= 0)
        text[0] = '\0';
    return text;
}
