// Reading rows of the directory tables.
#include "script/directory_query.h"

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/value/evalvalue.h"

bool QueryFirstRow(CDatabase* database, const CString& sql, CTable& rows)
{
    if (!database || !database->IsOpen())
        return false;
    // A query that succeeds without rows also returns false, so GoTop has a row to stand on.
    if (!rows.CreateFromQuery(sql, database, nullptr, true) || !rows.IsTableOpen() || rows.GetOffsets().GetCount() == 0)
        return false;
    rows.GoTop();
    return true;
}

CString RowText(CTable& rows, int column)
{
    CEvalValue value;
    rows.GetFieldAsValue(column, &value);
    // Null text becomes "", so callers cannot tell a missing value from an empty one.
    const char* text = value.GetText();
    return CString(text ? text : "");
}
