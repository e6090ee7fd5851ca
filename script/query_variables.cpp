// Variables loaded from the first row of a query.
#include "core/tables/table.h"
#include "core/value/evalvalue.h"
#include "script/evaluate.h"

// Turns each column of the first row into a variable named after the column. A null database means
// the evaluator's own. A failed query reports E004 with its SQL text; an empty result succeeds and
// sets nothing.
bool CEvaluate::SetVariablesFromQuery(const char* sql, CDatabase* database)
{
    if (!database)
        database = m_database;
    if (!database || !sql)
        return false;
    CTable row;
    if (!row.CreateFromQuery(sql, database, nullptr, true)) {
        ReportError("E004", true, -1, row.GetErrorText() + " " + sql, nullptr, nullptr);
        return false;
    }
    if (row.GetRecCount() <= 0)
        return true;
    row.GoTop();
    for (int i = 0; i < row.GetFieldCount(); ++i) {
        CEvalValue value;
        row.GetFieldAsValue(i, &value);
        SetVariable(row.GetFieldName(i), &value);
    }
    return true;
}
