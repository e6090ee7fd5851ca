// Writing the live records of a table into a database table as INSERT
// batches.
#include "core/odbc/database.h"
#include "core/tables/table.h"

bool CTable::ExportToDatabase(const char* tableName, CDatabase* database, int batchLength, const char* includeList,
                              const char* excludeList)
{
    if (!m_open)
        return false;
    if (!database)
        database = m_database;
    if (!database)
        return false;
    m_record.SetIncludeFields(includeList);
    m_record.SetExcludeFields(excludeList);
    CString head =
        CString("INSERT INTO ") + (tableName ? tableName : "") + "(" + m_record.GetFieldNameList() + ") VALUES (";
    CString batch;
    auto execute = [&] {
        if (database->ExecuteSQL(batch)) {
            batch.Empty();
            return true;
        }
        m_errorText = database->GetErrorText();
        m_sqlText = database->GetLastSQL();
        return false;
    };
    // A driver that takes one statement per call gets each INSERT alone.
    if (!database->RunsBatches())
        batchLength = 1;
    BeginScan();
    while (ScanNext()) {
        batch += head;
        batch += m_record.GetValueList(false);
        batch += ");";
        if (batch.GetLength() >= batchLength && !execute())
            return false;
    }
    if (!batch.IsBlank() && !execute())
        return false;
    return true;
}
