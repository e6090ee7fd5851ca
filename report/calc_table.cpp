#include "report/calc_table.h"

#include <cstdio>

void CalcRow::Reset()
{
    value.Empty();
    nupdate = 0;
    summa = 0;
    kolp = 0;
    kept.Clear();
}

CalcRow* CalcTable::Find(const char* name)
{
    for (CalcRow& row : rows)
        if (row.name == name)
            return &row;
    return nullptr;
}

CString ScriptStringLiteral(const char* text)
{
    CString out("'");
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\'')
            out += '\'';
        out += *p;
    }
    out += '\'';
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
