/*
 * Keeps the running state of report totals and converts values to and from texts of the report
 * language.
 */
#include "report/calc_table.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

// Clears only the result and the counters; the name, expression, operation and grouping stay, so
// accumulation can start again.
void CalcRow::Reset()
{
    value.Empty();
    nupdate = 0;
    summa = 0;
    kolp = 0;
    kept.Clear();
    summaPending = false;
}

void CalcRow::WriteSumma()
{
    if (!summaPending)
        return;
    value.Format("%.8f", summa);
    summaPending = false;
}

// At most 9 digits may precede the point, so a whole number fits an int. "12" gives an int and
// "3.50" a double, while "12.", ".5" and "1234567890" are refused; null counts as empty and is
// refused too.
bool ReadPlainNumber(const char* text, CEvalValue* out)
{
    const char* p = text ? text : "";
    if (*p == '-')
        ++p;
    const char* digits = p;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    if (p == digits || p - digits > 9)
        return false;
    if (*p == '\0') {
        out->SetInt(std::atoi(text));
        return true;
    }
    if (*p != '.')
        return false;
    const char* fraction = ++p;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    if (p == fraction || *p != '\0')
        return false;
    out->SetDouble(std::strtod(text, nullptr));
    return true;
}

// The pointer goes into the vector and is lost when rows are added.
CalcRow* CalcTable::Find(const char* name)
{
    for (CalcRow& row : rows)
        if (row.name == name)
            return &row;
    return nullptr;
}

// With the default quote, it's becomes 'it''s'.
CString ScriptStringLiteral(const char* text, char quote)
{
    CString out;
    out += quote;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == quote)
            out += quote;
        out += *p;
    }
    out += quote;
    return out;
}

CString ScriptDateLiteral(const CDateTime& date)
{
    if (date.IsEmpty())
        return CString("{}");
    char text[48];
    if (date.time)
        std::snprintf(text, sizeof text, "{%02d.%02d.%04d %02d:%02d:%02d}", date.GetDay(), date.GetMonth(),
                      date.GetYear(), date.GetHour(), date.GetMinute(), date.GetSecond());
    else
        std::snprintf(text, sizeof text, "{%02d.%02d.%04d}", date.GetDay(), date.GetMonth(), date.GetYear());
    return CString(text);
}
