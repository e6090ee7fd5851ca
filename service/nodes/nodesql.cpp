/*
 * Writes dates as SQL text, sets the session to read them day first, and fetches single dates
 * back. The texts from NodeDateText depend on that session order: read month first, 02.03 would
 * become February 3.
 */
#include "service/nodes/nodesql.h"

#include "core/odbc/database.h"
#include "core/tables/table.h"

CString NodeDateText(const CDateTime& value)
{
    // An empty date is the day SQL Server reads from an empty text, which
    // other servers refuse.
    if (value.date == 0)
        return "01.01.1900 00:00:00";
    return DateTimeToString(value.date, value.time, 4, '.');
}

bool UseDayMonthDates(CDatabase* database)
{
    return database && database->ExecuteSQL("SET DATEFORMAT dmy");
}

bool QueryNodeDate(CDatabase* database, const char* sql, int column, CDateTime& out, bool* found, CString& error)
{
    out.SetEmpty();
    if (found)
        *found = false;
    CTable table;
    if (!table.CreateFromQuery(sql, database, nullptr, true)) {
        error = table.GetErrorText() + " " + table.GetSqlText();
        return false;
    }
    // No row is still success: out stays empty and *found stays false.
    if (!table.IsTableOpen() || table.GetRecCount() == 0)
        return true;
    table.GoTop();
    if (found)
        *found = true;
    // A missing column or a blank text leaves the date empty although *found is already true.
    if (column < table.GetFieldCount() && !table.GetFieldText(column).IsBlank()) {
        CDateTime value;
        table.GetFieldInto(column, &value);
        out = value;
    }
    return true;
}
