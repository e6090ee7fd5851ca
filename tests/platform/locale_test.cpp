/*
 * Checks the Russian regional settings, the date and time pictures and the calendar names through
 * the narrow-character calls. Info, DateText and TimeText turn a returned count into a string or
 * "<failed>", which lets the tests compare tables of expected text. Overrides and the test clock
 * outlive the calls that set them, so the tests that use them put them back before they end.
 * Letters are single bytes here, so a count is the number of letters plus the closing NUL.
 */
#include <gtest/gtest.h>

#include "platform/kernel/locale.h"
#include "platform/kernel/timeapi.h"
#include "platform/kernel/winerror.h"

#include <string>

namespace {

std::string Info(LCTYPE type, LCID locale = LOCALE_USER_DEFAULT)
{
    // The "#" exposes a call that reports a length but writes nothing: a count of 2 would then
    // give "#".
    char buffer[128] = "#";
    const int n = GetLocaleInfoA(locale, type, buffer, sizeof buffer);
    // The count includes the NUL. An empty value returns 1 and gives "", which keeps it apart from
    // a failure, which returns 0.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n - 1)) : "<failed>";
}

// Leaves wDayOfWeek and the milliseconds at zero, and does no range check, so tests can also build
// impossible dates and times with it.
SYSTEMTIME Date(WORD y, WORD m, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0)
{
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = m;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    return st;
}

std::string DateText(DWORD flags, const SYSTEMTIME* date, const char* picture)
{
    char buffer[128];
    const int n = GetDateFormatA(LOCALE_USER_DEFAULT, flags, date, picture, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n - 1)) : "<failed>";
}

std::string TimeText(DWORD flags, const SYSTEMTIME* time, const char* picture)
{
    char buffer[128];
    const int n = GetTimeFormatA(LOCALE_USER_DEFAULT, flags, time, picture, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n - 1)) : "<failed>";
}

}  // namespace

// Month names stand in the nominative with a capital, "Май", unless the genitive flag asks for the
// form used beside a day, "мая". The thousands separator \xA0 is the no-break space of code page
// 1251.
TEST(Locale, RussianRegionalSettings)
{
    EXPECT_EQ(GetUserDefaultLCID(), 0x0419u);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0419u);
    struct Case {
        LCTYPE type;
        const char* value;
    } cases[] = {
        {LOCALE_IDATE, "1"},
        {LOCALE_ICENTURY, "1"},
        {LOCALE_SDATE, "."},
        {LOCALE_STIME, ":"},
        {LOCALE_SDECIMAL, ","},
        {LOCALE_STHOUSAND, "\xA0"},
        {LOCALE_SSHORTDATE, "dd.MM.yyyy"},
        {LOCALE_SLONGDATE, "d MMMM yyyy 'г.'"},
        {LOCALE_STIMEFORMAT, "H:mm:ss"},
        {LOCALE_S1159, ""},
        {LOCALE_S2359, ""},
        {LOCALE_SMONTHNAME1, "Январь"},
        {LOCALE_SMONTHNAME5, "Май"},
        {LOCALE_SMONTHNAME12, "Декабрь"},
        {LOCALE_SMONTHNAME5 | LOCALE_RETURN_GENITIVE_NAMES, "мая"},
        {LOCALE_SMONTHNAME3 | LOCALE_RETURN_GENITIVE_NAMES, "марта"},
        {LOCALE_SABBREVMONTHNAME1, "янв"},
        {LOCALE_SABBREVMONTHNAME12, "дек"},
        {LOCALE_SDAYNAME1, "понедельник"},
        {LOCALE_SDAYNAME7, "воскресенье"},
        {LOCALE_SABBREVDAYNAME1, "Пн"},
        {LOCALE_SABBREVDAYNAME7, "Вс"},
        {LOCALE_IDEFAULTANSICODEPAGE, "1251"},
        {LOCALE_SLIST, ";"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Info(c.type), c.value) << std::hex << c.type;
        // Without overrides, the system default must give the same values as the user default.
        EXPECT_EQ(Info(c.type, LOCALE_SYSTEM_DEFAULT), c.value) << std::hex << c.type;
    }
}

TEST(Locale, BufferProtocolAndErrors)
{
    char buffer[16];
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME9, nullptr, 0), 9);  // "Сентябрь" + NUL
    SetLastError(0);
    // Eight bytes hold the letters of "Сентябрь" but not the NUL. The call must fail rather than
    // cut the text; nine bytes are just enough.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME9, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME9, buffer, 9), 9);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x7777, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    // An unknown type is a flags error, while a locale that is not supported is a parameter error.
    EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_SDATE, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    DWORD number = 0;
    // With LOCALE_RETURN_NUMBER the buffer receives a binary DWORD instead of text, and the result
    // is its size, 4 bytes.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ICENTURY | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPSTR>(&number), sizeof number),
              4);
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPSTR>(&number), sizeof number),
              4);
    // The language code is read as hexadecimal: 0x0419 is 1049, not 419.
    EXPECT_EQ(number, 0x0419u);
    // The date separator "." has no numeric form, so the request fails.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&number),
                             sizeof number),
              0);
}

TEST(Locale, UserChangesAndNoUserOverride)
{
    ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, " "));
    ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, "yyyy-MM-dd"));
    EXPECT_EQ(Info(LOCALE_STHOUSAND), " ");
    EXPECT_EQ(Info(LOCALE_STHOUSAND | LOCALE_NOUSEROVERRIDE), "\xA0");
    SYSTEMTIME date = Date(2024, 3, 15);
    // An override also changes what the formatting calls produce, not just what GetLocaleInfoA
    // answers. LOCALE_NOUSEROVERRIDE goes back to the built-in picture for that one call.
    EXPECT_EQ(DateText(DATE_SHORTDATE, &date, nullptr), "2024-03-15");
    EXPECT_EQ(DateText(DATE_SHORTDATE | LOCALE_NOUSEROVERRIDE, &date, nullptr), "15.03.2024");
    EXPECT_FALSE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1, "x"));  // names are not settable
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    // Without this reset, later tests in the same process would see the changed separator and
    // short date.
    ResetLocaleInfoOverrides();
    EXPECT_EQ(Info(LOCALE_STHOUSAND), "\xA0");
}

TEST(Locale, DateFormatPictures)
{
    // Both dates are Sundays, which agrees with the zero weekday that Date leaves.
    const SYSTEMTIME may5 = Date(2024, 5, 5, 13, 14, 15);  // a Sunday
    const SYSTEMTIME jan2 = Date(2005, 1, 2);
    struct Case {
        DWORD flags;
        const SYSTEMTIME* date;
        const char* picture;
        const char* expected;
    } cases[] = {
        {DATE_SHORTDATE, &may5, nullptr, "05.05.2024"},
        {0, &may5, nullptr, "05.05.2024"},
        {DATE_LONGDATE, &may5, nullptr, "5 мая 2024 г."},
        {DATE_YEARMONTH, &may5, nullptr, "Май 2024"},
        {0, &may5, "ddMMMM", "05мая"},
        {0, &may5, "MMMM yyyy", "Май 2024"},
        {0, &may5, "MMMM, d", "мая, 5"},
        {0, &may5, "dddd, d MMM yy", "воскресенье, 5 май 24"},
        {0, &may5, "ddd", "Вс"},
        {0, &jan2, "dddd", "воскресенье"},
        {0, &jan2, "y/yy/yyyy M/MM", "5/05/2005 1/01"},
        {0, &may5, "'d''M' d", "d'M 5"},
        {0, &may5, "hh:mm 'x", "hh:mm x"},
    };
    // A day number in the picture puts MMMM into the genitive, whether it comes before or after
    // the month: "ddMMMM" gives "05мая" and "MMMM, d" gives "мая, 5", but "MMMM yyyy" gives "Май
    // 2024". Within quotes a doubled quote stands for one, so "'d''M' d" gives "d'M 5". An
    // unclosed quote runs to the end, and time letters such as hh are copied as they are.
    for (const Case& c : cases)
        EXPECT_EQ(DateText(c.flags, c.date, c.picture), c.expected) << (c.picture ? c.picture : "(flags)");
}

TEST(Locale, DateFormatErrorsAndToday)
{
    char buffer[11];
    const SYSTEMTIME date = Date(2024, 3, 15);
    // "15.03.2024" is 10 characters, so 11 bytes with the NUL; a buffer of 10 is refused below.
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, nullptr, 0), 11);
    SetLastError(0);
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, buffer, 10), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, buffer, 11), 11);
    EXPECT_STREQ(buffer, "15.03.2024");

    // 2023 is not a leap year, so 29 February does not exist.
    const SYSTEMTIME bad = Date(2023, 2, 29);
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &bad, nullptr, buffer, 11), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A picture and a format flag exclude each other, even when the date is valid.
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &date, "dd", buffer, 11), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));

    SYSTEMTIME noon{};
    noon.wYear = 2026;
    noon.wMonth = 3;
    noon.wDay = 15;
    noon.wHour = 12;
    // A null date means today, so the clock is fixed to make the answer known.
    SetTestClock(noon);
    EXPECT_EQ(DateText(DATE_SHORTDATE, nullptr, nullptr), "15.03.2026");
    ClearTestClock();
}

TEST(Locale, TimeFormatPictures)
{
    const SYSTEMTIME morning = Date(2024, 1, 1, 9, 5, 7);
    const SYSTEMTIME evening = Date(2024, 1, 1, 21, 5, 7);
    struct Case {
        DWORD flags;
        const SYSTEMTIME* time;
        const char* picture;
        const char* expected;
    } cases[] = {
        {0, &morning, nullptr, "9:05:07"},
        {TIME_NOSECONDS, &morning, nullptr, "9:05"},
        {TIME_NOMINUTESORSECONDS, &evening, nullptr, "21"},
        {0, &morning, "HH:mm:ss", "09:05:07"},
        {0, &evening, "h:m:s", "9:5:7"},
        {TIME_FORCE24HOURFORMAT, &evening, "hh:mm", "21:05"},
        {0, &evening, "hh 'ч' mm 'мин'", "09 ч 05 мин"},
    };
    // Lower-case h counts to twelve, so 21:05:07 gives "9:5:7", unless TIME_FORCE24HOURFORMAT
    // turns the same hh into 21. Leaving out minutes or seconds drops their separators too.
    for (const Case& c : cases)
        EXPECT_EQ(TimeText(c.flags, c.time, c.picture), c.expected) << (c.picture ? c.picture : "(default)");
    // Hours run from 0 to 23; 24 is refused, not carried into the next day.
    SYSTEMTIME bad = Date(2024, 1, 1, 24, 0, 0);
    EXPECT_EQ(TimeText(0, &bad, nullptr), "<failed>");
}

// The types are consecutive numbers, so first + 6 is the seventh day and first + 11 the twelfth
// month. A name must read the same through both calls.
TEST(Locale, CalendarNamesComeFromTheSameTable)
{
    const struct {
        CALTYPE calendar;
        LCTYPE locale;
    } cases[] = {
        {CAL_SDAYNAME1, LOCALE_SDAYNAME1},
        {CAL_SDAYNAME1 + 6, LOCALE_SDAYNAME1 + 6},
        {CAL_SABBREVDAYNAME1 + 5, LOCALE_SABBREVDAYNAME1 + 5},
        {CAL_SMONTHNAME1, LOCALE_SMONTHNAME1},
        {CAL_SMONTHNAME1 + 11, LOCALE_SMONTHNAME12},
        {CAL_SABBREVMONTHNAME1 + 1, LOCALE_SABBREVMONTHNAME2},
    };
    for (const auto& c : cases) {
        char buffer[64] = {};
        const int n = GetCalendarInfoA(LOCALE_USER_DEFAULT, CAL_GREGORIAN, c.calendar, buffer, sizeof buffer, nullptr);
        // More than 1 means at least one letter besides the NUL. Stopping here also keeps n - 1
        // below from wrapping around when the call fails.
        ASSERT_GT(n, 1) << c.calendar;
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n - 1)), Info(c.locale)) << c.calendar;
        EXPECT_EQ(GetCalendarInfoA(LOCALE_USER_DEFAULT, CAL_GREGORIAN, c.calendar, nullptr, 0, nullptr), n);
    }
    char buffer[8];
    EXPECT_EQ(GetCalendarInfoA(LOCALE_USER_DEFAULT, CAL_GREGORIAN, 0x21, buffer, sizeof buffer, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}
