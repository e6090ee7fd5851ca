// Built-ins of the dates package: the clock, the parts of a date, shifting
// dates, date texts and the constants date.
#include "core/text/charclass.h"
#include "core/text/datetime.h"
#include "core/value/evalvalue.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/timeapi.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/dateformats.h"
#include "script/evaluate.h"

namespace {

// ---- helpers ----

// The local date, and with withTime the time of day with milliseconds.
CDateTime LocalNow(bool withTime)
{
    SYSTEMTIME st{};
    GetLocalTime(&st);
    const int32_t ms =
        withTime ? ((st.wHour * 60 + st.wMinute) * 60 + st.wSecond) * kMsPerSecond + st.wMilliseconds : 0;
    return CDateTime(MakeDate(st.wYear, st.wMonth, st.wDay), ms);
}

// Seconds since 1 January 1970 UTC.
int64_t UnixSecondsNow()
{
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    constexpr int64_t kTicksPerSecond = 10000000;
    constexpr int64_t kEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01
    return static_cast<int64_t>(FileTimeToQuad(ft) / kTicksPerSecond) - kEpochSeconds;
}

// Pops exactly `count` arguments after the count check and the slot check.
bool TakeArgs(CEvaluate& ev, int32_t argCount, CEvalValue** slot, std::initializer_list<int32_t> accepted,
              CBuiltinArgs& args)
{
    return ArgCountIn(argCount, accepted) && slot && args.Pop(ev, argCount);
}

// A result made in the fresh temporary of a call without arguments.
bool NoArgs(int32_t argCount, CEvalValue** slot)
{
    return argCount == 0 && slot && *slot;
}

// A one-argument call whose result replaces its argument.
template <typename Compute>
bool OneArg(CEvaluate& ev, int32_t argCount, CEvalValue** slot, Compute compute)
{
    CBuiltinArgs args;
    if (!TakeArgs(ev, argCount, slot, {1}, args))
        return false;
    CEvalValue* value = args[0];
    if (!compute(*value))
        return false;
    *slot = value;
    return true;
}

int32_t DateMonthOf(const CEvalValue& v)
{
    return v.IsDate() ? v.m_value.date.GetMonth() : 0;
}

// ---- the clock ----

bool funcDATE(CEvaluate&, int32_t argCount, CEvalValue** slot)
{
    if (!NoArgs(argCount, slot))
        return false;
    (*slot)->SetDate(LocalNow(false));
    return true;
}

// Without an argument the local date-time; with a number (its value is not
// used) the Unix time, as a 64-bit integer once it no longer fits 32 bits.
bool funcDATETIME(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    if (argCount == 0) {
        if (!NoArgs(argCount, slot))
            return false;
        (*slot)->SetDate(LocalNow(true));
        return true;
    }
    return OneArg(ev, argCount, slot, [](CEvalValue& v) {
        if (!v.IsNumeric())
            return false;
        const int64_t seconds = UnixSecondsNow();
        if (seconds >= INT32_MIN && seconds <= INT32_MAX)
            v.SetInt(static_cast<int32_t>(seconds));
        else
            v.SetInt64(seconds);
        return true;
    });
}

bool funcTIME(CEvaluate&, int32_t argCount, CEvalValue** slot)
{
    if (!NoArgs(argCount, slot))
        return false;
    (*slot)->SetDate(CDateTime(0u, LocalNow(true).time));
    return true;
}

bool funcTICKCOUNT(CEvaluate&, int32_t argCount, CEvalValue** slot)
{
    if (!NoArgs(argCount, slot))
        return false;
    (*slot)->SetInt(static_cast<int32_t>(GetTickCount()));
    return true;
}

// ---- parts of a date ----

// The direct form of a one-operand built-in whose value replaces its
// operand (Compute changes the value in place, or fails leaving it as it
// was).
template <bool (*Compute)(CEvalValue&)>
bool DirectInPlace(const CEvalValue* const* args, int32_t, CEvalValue* out)
{
    if (out == args[0])
        return Compute(*out);
    CEvalValue copy;
    copy.Assign(*args[0]);
    if (!Compute(copy))
        return false;
    out->Assign(copy);
    return true;
}

// A part of a date value; other values fail.
template <int (CDateTime::*Part)() const>
bool PartOfDate(CEvalValue& v)
{
    if (!v.IsDate())
        return false;
    v.SetInt((v.m_value.date.*Part)());
    return true;
}

bool MonthOf(CEvalValue& v)
{
    v.SetInt(DateMonthOf(v));
    return true;
}

bool YearOf(CEvalValue& v)
{
    v.SetInt(v.IsDate() ? v.m_value.date.GetYear() : 0);
    return true;
}

bool funcDAY(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(ev, argCount, slot, 72);
}

bool funcMONTH(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(ev, argCount, slot, 136);
}

bool funcYEAR(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(ev, argCount, slot, 233);
}

// The empty date is in the first quarter.
bool funcQUARTER(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return OneArg(ev, argCount, slot, [](CEvalValue& v) {
        v.SetInt(v.IsDate() ? (DateMonthOf(v) - 1) / 3 + 1 : 0);
        return true;
    });
}

// HOUR, MINUTE and SECOND of a date-time's time of day, or of a number of
// whole seconds (hours not reduced to a day); 0 for anything else.
enum class TimePart { kHour, kMinute, kSecond };

bool TimePartOf(CEvaluate& ev, int32_t argCount, CEvalValue** slot, TimePart part)
{
    return OneArg(ev, argCount, slot, [part](CEvalValue& v) {
        int32_t result = 0;
        if (v.IsDate()) {
            const int32_t t = v.m_value.date.time;
            result = part == TimePart::kHour     ? t / kMsPerHour
                     : part == TimePart::kMinute ? t % kMsPerHour / kMsPerMinute
                                                 : t % kMsPerMinute / kMsPerSecond;
        } else if (v.IsNumeric()) {
            const int32_t n = v.GetInt();
            result = part == TimePart::kHour ? n / 3600 : part == TimePart::kMinute ? n % 3600 / 60 : n % 60;
        }
        v.SetInt(result);
        return true;
    });
}

bool funcHOUR(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return TimePartOf(ev, argCount, slot, TimePart::kHour);
}

bool funcMINUTE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return TimePartOf(ev, argCount, slot, TimePart::kMinute);
}

bool funcSECOND(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return TimePartOf(ev, argCount, slot, TimePart::kSecond);
}

bool funcDOW(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(ev, argCount, slot, 77);
}

// The regional full name of the weekday.
bool funcCDOW(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return OneArg(ev, argCount, slot, [](CEvalValue& v) {
        if (!v.IsDate())
            return false;
        char name[64] = {};
        const LCTYPE item = LOCALE_SDAYNAME1 + static_cast<LCTYPE>(v.m_value.date.DayOfWeek() - 1);
        if (GetLocaleInfoA(LOCALE_USER_DEFAULT, item, name, sizeof name) <= 0)
            name[0] = '\0';
        v.SetString(name);
        return true;
    });
}

// (w + d) / 7 + 1: w the weekday of 1 January, d the day of the year, so
// the week number goes up on Saturdays. A date without a year has none.
bool funcWEEK(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return OneArg(ev, argCount, slot, [](CEvalValue& v) {
        int32_t week = 0;
        if (v.IsDate() && v.m_value.date.GetYear() > 0) {
            const CDateTime newYear(MakeDate(v.m_value.date.GetYear(), 1, 1), 0);
            week = (newYear.DayOfWeek() + v.m_value.date.DayOfYear()) / 7 + 1;
        }
        v.SetInt(week);
        return true;
    });
}

constexpr const char* kMonthNames[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                         "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
constexpr const char* kMonthNamesGenitive[12] = {"Января", "Февраля", "Марта",    "Апреля",  "Мая",    "Июня",
                                                 "Июля",   "Августа", "Сентября", "Октября", "Ноября", "Декабря"};

// MONTHNAME(date or month number[, genitive]); "" outside 1 to 12.
bool funcMONTHNAME(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!TakeArgs(ev, argCount, slot, {1, 2}, args))
        return false;
    CEvalValue* value = args[0];
    int32_t month = 0;
    if (value->IsDate())
        month = value->m_value.date.GetMonth();
    else if (value->IsNumeric())
        month = value->GetInt();
    else
        return false;
    const bool genitive = argCount == 2 && args[1]->GetInt() != 0;
    const char* name = "";
    if (month >= 1 && month <= 12)
        name = (genitive ? kMonthNamesGenitive : kMonthNames)[month - 1];
    value->SetString(name);
    *slot = value;
    return true;
}

// ---- first and last day of the month ----

// A date with a year and a month; the empty date and any other value have
// no month to bound.
bool HasMonth(const CEvalValue& v)
{
    return v.IsDate() && v.m_value.date.GetYear() > 0 && v.m_value.date.GetMonth() > 0;
}

bool funcMONTHFIRSTDATE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return OneArg(ev, argCount, slot, [](CEvalValue& v) {
        CDateTime first;
        if (HasMonth(v))
            first = CDateTime(MakeDate(v.m_value.date.GetYear(), v.m_value.date.GetMonth(), 1), 0);
        v.SetDate(first);
        return true;
    });
}

// Day 1 of the next month, one step back: a value without a time of day
// steps by whole days.
bool funcMONTHLASTDATE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return OneArg(ev, argCount, slot, [](CEvalValue& v) {
        CDateTime last;
        if (HasMonth(v)) {
            const int year = v.m_value.date.GetYear();
            const int month = v.m_value.date.GetMonth();
            last = CDateTime(MakeDate(year, month, 1), 0);
            last.AddMonths(1);
            last.AddSeconds(-1);
            if (last.date == 0)  // December of the last year: no next month to step back from
                last = CDateTime(MakeDate(year, month, DaysInMonth(year, month)), 0);
        }
        v.SetDate(last);
        return true;
    });
}

// ---- shifting dates ----

// GODAY, GOMONTH, GOYEAR(date[, n = 1]): the date moved, its time of day
// kept.
template <void (*Shift)(CDateTime&, int32_t)>
bool DirectShift(const CEvalValue* const* args, int32_t argCount, CEvalValue* out)
{
    int32_t n = 1;
    if (argCount == 2) {
        if (!args[1]->IsNumeric())
            return false;
        n = args[1]->GetInt();
    }
    if (!args[0]->IsDate())
        return false;
    if (out != args[0])
        out->Assign(*args[0]);
    Shift(out->m_value.date, n);
    return true;
}

void AddDays(CDateTime& d, int32_t n)
{
    d.AddDays(n);
}

void AddMonths(CDateTime& d, int32_t n)
{
    d.AddMonths(n);
}

void AddYears(CDateTime& d, int32_t n)
{
    d.AddYears(n);
}

bool funcGODAY(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(ev, argCount, slot, 110);
}

bool funcGOMONTH(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(ev, argCount, slot, 111);
}

bool funcGOYEAR(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(ev, argCount, slot, 113);
}

bool funcTTOD(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return OneArg(ev, argCount, slot, [](CEvalValue& v) {
        if (!v.IsDate())
            return false;
        v.m_value.date.time = 0;
        return true;
    });
}

// ---- texts ----

// CTOD(text or day number[, format = -1]).
bool funcCTOD(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!TakeArgs(ev, argCount, slot, {1, 2}, args))
        return false;
    int32_t format = kDateFormatDetect;
    if (argCount == 2) {
        if (!args[1]->IsNumeric())
            return false;
        format = args[1]->GetInt();
    }
    CEvalValue* value = args[0];
    CDateTime date;
    if (value->IsString())
        date = ParseDateText(value->GetText(), format);
    else if (value->IsNumeric())
        date = CDateTime(JulianToDate(value->GetInt()), 0);
    else
        return false;
    value->SetDate(date);
    *slot = value;
    return true;
}

// DTOC and TTOC(date[, format[, separator]]): format and separator default
// to the regional settings; the separator is a string's first character.
template <typename Format>
bool DateText(CEvaluate& ev, int32_t argCount, CEvalValue** slot, Format format)
{
    CBuiltinArgs args;
    if (!TakeArgs(ev, argCount, slot, {1, 2, 3}, args))
        return false;
    char separator = 0;
    const int32_t regional = DefaultDateFormat(&separator);
    if (argCount == 3) {
        if (!args[2]->IsString())
            return false;
        separator = args[2]->GetText()[0];
    }
    int32_t code = regional;
    if (argCount >= 2) {
        if (!args[1]->IsNumeric())
            return false;
        code = args[1]->GetInt();
    }
    CEvalValue* value = args[0];
    if (!value->IsDate())
        return false;
    const CDateTime date = value->m_value.date;
    value->SetCString(format(date, code, separator));
    *slot = value;
    return true;
}

bool funcDTOC(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return DateText(ev, argCount, slot, FormatDateText);
}

bool funcTTOC(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return DateText(ev, argCount, slot, FormatDateTimeText);
}

// ---- differences ----

// A date-time argument of DATEDIFF: a date, or a text read as CTOD does.
bool DateArgument(const CEvalValue& v, CDateTime* out)
{
    if (v.IsDate())
        *out = v.m_value.date;
    else if (v.IsString())
        *out = ParseDateText(v.GetText(), kDateFormatDetect);
    else
        return false;
    return true;
}

bool UnitIs(const char* unit, const char* word)
{
    for (; *unit && *word; ++unit, ++word)
        if (ToUpperChar(static_cast<unsigned char>(*unit)) != ToUpperChar(static_cast<unsigned char>(*word)))
            return false;
    return *unit == '\0' && *word == '\0';
}

// DATEDIFF(d1, d2, unit): calendar boundaries crossed from d1 to d2. Any
// text starting with "s" counts seconds; "min", "hour", "day", "mon" and
// "year" are whole words; any other unit yields no value.
bool funcDATEDIFF(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!TakeArgs(ev, argCount, slot, {3}, args))
        return false;
    if (!args[2]->IsString())
        return false;
    CDateTime d1;
    CDateTime d2;
    if (!DateArgument(*args[1], &d2) || !DateArgument(*args[0], &d1))
        return false;
    const char* unit = args[2]->GetText();
    const int64_t days = static_cast<int64_t>(DateToJulian(d2.date)) - DateToJulian(d1.date);
    const int64_t hours = days * 24 + d2.GetHour() - d1.GetHour();
    const int64_t minutes = hours * 60 + d2.GetMinute() - d1.GetMinute();
    int64_t result = 0;
    if (unit[0] == 's' || unit[0] == 'S')
        result = minutes * 60 + d2.GetSecond() - d1.GetSecond();
    else if (UnitIs(unit, "min"))
        result = minutes;
    else if (UnitIs(unit, "hour"))
        result = hours;
    else if (UnitIs(unit, "day"))
        result = days;
    else if (UnitIs(unit, "mon"))
        result = (static_cast<int64_t>(d2.GetYear()) - d1.GetYear()) * 12 + d2.GetMonth() - d1.GetMonth();
    else if (UnitIs(unit, "year"))
        result = static_cast<int64_t>(d2.GetYear()) - d1.GetYear();
    else {
        args[0]->Clear();
        *slot = args[0];
        return true;
    }
    args[0]->SetInt(static_cast<int32_t>(result));  // wraps as a 32-bit count
    *slot = args[0];
    return true;
}

// ---- the constants date ----

// CONSTANTSDATE([date]): reads or sets the date on which periodic constants
// are evaluated. Cached constants that depend on it are to be reloaded
// once the concept directory keeps any.
bool funcCONSTANTSDATE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    if (argCount == 0) {
        if (!NoArgs(argCount, slot))
            return false;
        (*slot)->SetDate(ev.m_constantsDate);
        return true;
    }
    return OneArg(ev, argCount, slot, [&ev](CEvalValue& v) {
        if (!v.IsDate())
            return false;
        ev.m_constantsDate = CDateTime(v.m_value.date.date, 0);
        // Periodic constants are read at the new date on their next use.
        ev.MarkConstantsForReload();
        return true;
    });
}

// ---- the rows ----

// Ids of the built-in name table.
constexpr BuiltinRow kDateRows[] = {
    {45, funcCDOW},           {54, funcCONSTANTSDATE}, {68, funcCTOD},     {69, funcDATE},
    {70, funcDATEDIFF},       {71, funcDATETIME},      {72, funcDAY},      {77, funcDOW},
    {79, funcDTOC},           {110, funcGODAY},        {111, funcGOMONTH}, {113, funcGOYEAR},
    {122, funcHOUR},          {135, funcMINUTE},       {136, funcMONTH},   {137, funcMONTHFIRSTDATE},
    {138, funcMONTHLASTDATE}, {139, funcMONTHNAME},    {150, funcQUARTER}, {163, funcSECOND},
    {215, funcTICKCOUNT},     {216, funcTIME},         {220, funcTTOC},    {221, funcTTOD},
    {230, funcWEEK},          {233, funcYEAR},
};

constexpr DirectBuiltinRow kDateDirectRows[] = {
    {72, funcDAY, DirectInPlace<PartOfDate<&CDateTime::GetDay>>, 1, 1},
    {136, funcMONTH, DirectInPlace<MonthOf>, 1, 1},
    {233, funcYEAR, DirectInPlace<YearOf>, 1, 1},
    {77, funcDOW, DirectInPlace<PartOfDate<&CDateTime::DayOfWeek>>, 1, 1},
    {110, funcGODAY, DirectShift<AddDays>, 1, 2},
    {111, funcGOMONTH, DirectShift<AddMonths>, 1, 2},
    {113, funcGOYEAR, DirectShift<AddYears>, 1, 2},
};

}  // namespace

std::span<const BuiltinRow> DateBuiltinRows()
{
    return kDateRows;
}

std::span<const DirectBuiltinRow> DateDirectRows()
{
    return kDateDirectRows;
}
