/*
 * Builds the SQL conditions and the query that look up table param by name, and compares names in
 * memory; only text is made here, nothing is run.
 */
#include "core/odbc/paramtable.h"

#include "core/text/textutil.h"

CString ParamNameCondition(const char* name)
{
    return "UPPER(param) = UPPER('" + SqlEscapeText(name) + "')";
}

CString ParamPrefixCondition(const char* prefix)
{
    const CString text(prefix ? prefix : "");
    // n is counted on the prefix as given, before SqlLiteralText prepares it: AB gives LEFT(param,
    // 2).
    return "UPPER(LEFT(param, " + IntToString(text.GetLength()) + ")) = UPPER('" + SqlLiteralText(text) + "')";
}

CString ParamValueSql(const char* name)
{
    return "SELECT value FROM param WHERE " + ParamNameCondition(name);
}

bool IsParamName(const char* stored, const char* name)
{
    CString a(stored ? stored : "");
    CString b(name ? name : "");
    a.TrimLeft();
    a.TrimRight();
    b.TrimLeft();
    b.TrimRight();
    return SameTextNoCase(a.GetText(), b.GetText());
}
