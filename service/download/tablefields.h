// Field reads of a local table by column name, as the download's builders
// and steps use them: text without blanks at either end, integer, number.
#pragma once

#include <cstdint>

#include "core/tables/table.h"
#include "core/value/evalvalue.h"
#include "service/host/scriptrun.h"

inline CString FieldText(CTable& table, const char* name)
{
    return TrimmedText(table.GetFieldText(table.GetFieldIndex(name)));
}

inline CEvalValue FieldValue(CTable& table, const char* name)
{
    CEvalValue value;
    table.GetFieldAsValue(table.GetFieldIndex(name), &value);
    return value;
}

inline int32_t FieldInt(CTable& table, const char* name)
{
    return FieldValue(table, name).GetInt();
}

inline double FieldDouble(CTable& table, const char* name)
{
    return FieldValue(table, name).GetDouble();
}
