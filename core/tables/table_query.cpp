// Tables filled from SQL queries: a table whose fields follow the result's
// columns, further results appended to an open table (also from several
// threads at once, one of which creates the table), and the rows of one
// table copied into another.
#include <cstring>
#include <memory>
#include <vector>

#include "core/files/filepath.h"
#include "core/odbc/database.h"
#include "core/odbc/querybinding.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/value/evalvalue.h"
#include "platform/kernel/odbc.h"

namespace {

// The field-list word of a result column.
const char* FieldWordForColumn(int sqlType, int32_t columnSize)
{
    switch (sqlType) {
    case SQL_BIT: return "logical";
    case SQL_TINYINT:
    case SQL_INTEGER:
    case SQL_SMALLINT: return "int";
    case SQL_BIGINT:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL: return "float";
    case SQL_DOUBLE: return "double";
    case 9:   // SQL_DATE (ODBC 2)
    case 10:  // SQL_TIME (ODBC 2)
    case 11:  // SQL_TIMESTAMP (ODBC 2)
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP: return "datetime";
    case SQL_VARCHAR: return columnSize != 0 ? "char" : "text";
    case SQL_LONGVARCHAR: return "text";
    case SQL_LONGVARBINARY:
    case SQL_VARBINARY:
    case SQL_BINARY: return "binary";
    default: return "char";
    }
}

// Whether a column passes the include and exclude lists (blank-separated
// names, compared without regard to case).
bool PassesLists(const CString& name, const char* includeList, const char* excludeList)
{
    bool hasInclude = includeList != nullptr && !CString(includeList).IsBlank();
    bool hasExclude = excludeList != nullptr && !CString(excludeList).IsBlank();
    if (hasExclude && name.FindInList(' ', excludeList, true) >= 0)
        return false;
    if (hasInclude && name.FindInList(' ', includeList, true) < 0)
        return false;
    return true;
}

CString ColumnName(const CColumnInfo* info)
{
    CString name = info != nullptr ? info->name : CString();
    if (name.IsBlank())
        name = "Expr";
    return name;
}

// Empties every value of the record (without touching bound variables).
void ClearRecordValues(CRecord& record)
{
    for (int i = 0; i < record.GetFieldCount(); ++i) {
        int type = record.GetFieldType(i);
        int fixed = CRecord::FixedValueSize(type);
        if (fixed > 0) {
            if (uint8_t* v = record.GetValueBuffer(i, fixed))
                std::memset(v, 0, static_cast<size_t>(fixed));
        } else if (TableFieldKind(type) == FieldKind::kBinary) {
            record.SetBinary(i, CBinary());
        } else {
            record.SetText(i, "");
        }
    }
    record.ClearDeleted();
}

// Binds every field of the table to the result column of the same name and
// appends each row of the result. The caller holds the table's lock. False
// when a row cannot be written or the fetch fails; the table's error text
// tells why.
bool FillFromRecordset(CTable& table, CRecordset& rs, const char* sql)
{
    CRecord& record = table.GetRecord();
    std::vector<QueryFieldBinding> bindings;
    bindings.reserve(static_cast<size_t>(table.GetFieldCount()));
    for (int f = 0; f < table.GetFieldCount(); ++f) {
        int column = rs.FindColumn(table.GetFieldName(f));
        if (column < 0)
            continue;  // left empty in every appended record
        QueryFieldBinding& b = bindings.emplace_back();
        b.field = f;
        b.column = column;
        b.type = record.GetFieldType(f);
    }
    for (QueryFieldBinding& b : bindings) {
        switch (b.type) {
        case FIELD_INT: rs.BindColumnLong(b.column, &b.integer); break;
        case FIELD_FLOAT:
        case FIELD_DOUBLE: rs.BindColumnDouble(b.column, &b.number); break;
        case FIELD_LOGICAL: rs.BindColumnBool(b.column, &b.flag); break;
        case FIELD_DATETIME: rs.BindColumnTimestamp(b.column, &b.timestamp); break;
        case FIELD_BINARY: rs.BindColumnBinary(b.column, &b.bytes); break;
        default: rs.BindColumnText(b.column, &b.text); break;
        }
    }

    bool autoCopy = table.GetAutoCopy();
    table.SetAutoCopy(false);
    ClearRecordValues(record);
    bool ok = true;
    for (rs.Move(); !rs.IsEOF(); rs.Move()) {
        for (QueryFieldBinding& b : bindings) {
            switch (b.type) {
            case FIELD_INT: record.SetInt(b.field, b.integer); break;
            case FIELD_FLOAT:
            case FIELD_DOUBLE: record.SetDouble(b.field, b.number); break;
            case FIELD_LOGICAL: record.SetInt(b.field, b.flag != 0); break;
            case FIELD_DATETIME: record.SetTimestamp(b.field, b.timestamp); break;
            case FIELD_BINARY: record.SetBinary(b.field, b.bytes); break;
            default: record.SetText(b.field, b.text); break;
            }
        }
        if (table.Append(false) < 0) {
            ok = false;
            break;
        }
        for (const QueryFieldBinding& b : bindings)
            if (rs.IsColumnNull(b.column))
                table.MarkFieldNull(table.GetRecNo(), b.field);
    }
    SQLRETURN last = rs.GetLastReturn();
    if (ok && last != SQL_NO_DATA && !SQL_SUCCEEDED(last)) {
        // The result broke off: the rows so far stay, the call fails.
        table.SetErrorText(rs.GetErrorText());
        table.SetSqlText(sql);
        ok = false;
    }
    table.SetAutoCopy(autoCopy);
    return ok;
}

}  // namespace

bool CTable::CreateFromQuery(const char* sql, CDatabase* database, const char* fileName, bool inMemory,
                             const char* includeList, const char* excludeList)
{
    CDatabase* db = database != nullptr ? database : m_database;
    if (sql == nullptr || *sql == '\0' || db == nullptr)
        return false;
    m_database = db;
    Lock();
    if (m_open)
        Close();
    delete m_recordset;
    m_recordset = nullptr;
    ClearError();
    SetSqlText("");

    // Threads waiting for this table to open learn of a failure and give up.
    auto fail = [&](bool setSql) {
        if (setSql)
            SetSqlText(sql);
        delete m_recordset;
        m_recordset = nullptr;
        if (m_open)
            Close();
        PublishOpenFailure(m_errorText);
        Unlock();
        return false;
    };

    m_recordset = new CRecordset(db);
    if (!m_recordset->Open(sql, kOpenForwardOnly, kRsReadRows)) {
        SetErrorText(m_recordset->GetErrorText());
        return fail(true);
    }

    CString fields;
    for (int i = 0; i < m_recordset->GetColumnCount(); ++i) {
        const CColumnInfo* info = m_recordset->GetColumnInfo(i);
        CString name = ColumnName(info);
        if (!PassesLists(name, includeList, excludeList))
            continue;
        fields += ",";
        fields += name;
        fields += " ";
        fields += FieldWordForColumn(info->sqlType, info->columnSize);
    }
    if (fields.IsEmpty()) {
        // Every column filtered out: no table, and nothing to report.
        delete m_recordset;
        m_recordset = nullptr;
        PublishOpenFailure("");
        Unlock();
        return true;
    }

    bool temporary = fileName == nullptr || CString(fileName).IsBlank();
    CString name = temporary ? MakeTempFileName() : CString(fileName);
    CString text = name + " (" + fields.Mid(1) + ")";
    if (Create(text, inMemory) < 0)
        return fail(true);
    SetDeleteOnClose(temporary);

    bool ok = FillFromRecordset(*this, *m_recordset, sql);
    delete m_recordset;
    m_recordset = nullptr;
    SetMemoryGrowth(kMemoryMinShift);
    GoTop();
    Unlock();
    return ok;
}

bool CTable::AppendFromQuery(const char* sql, CDatabase* database, const char* includeList, const char* excludeList)
{
    if (TryLock()) {
        if (!m_open) {
            // The first thread to find the table closed creates it.
            bool created = CreateFromQuery(sql, database, nullptr, true, includeList, excludeList);
            Unlock();
            return created;
        }
        Unlock();
    }
    CDatabase* db = database != nullptr ? database : m_database;
    if (sql == nullptr || *sql == '\0' || db == nullptr)
        return false;
    std::unique_ptr<CRecordset> rs(new CRecordset(db));
    if (!rs->Open(sql, kOpenForwardOnly, kRsReadRows)) {
        Lock();
        AppendErrorText(rs->GetErrorText());
        AppendSqlText(sql);
        Unlock();
        return false;
    }
    if (rs->GetColumnCount() == 0)
        return true;

    // The fields exist only once the table is open: bind after the wait.
    CString failText;
    if (!WaitUntilOpen(&failText)) {
        Lock();
        SetErrorText(failText);
        Unlock();
        return false;
    }
    Lock();
    if (!m_open) {
        // Closed again meanwhile.
        SetError(kTableNotOpen);
        Unlock();
        return false;
    }
    SetMemoryGrowth(kMemoryMaxShift);
    bool ok = FillFromRecordset(*this, *rs, sql);
    SetMemoryGrowth(kMemoryMinShift);
    Unlock();
    return ok;
}

bool CTable::AppendFromTable(CTable& source)
{
    if (!m_open)
        return false;
    std::vector<std::pair<int, int>> matched;  // source field, this table's field
    for (int i = 0; i < source.GetFieldCount(); ++i) {
        int j = GetFieldIndex(source.GetFieldName(i));
        if (j >= 0)
            matched.emplace_back(i, j);
    }
    source.BeginScan();
    while (source.ScanNext()) {
        m_record.ClearValues();
        for (const auto& [i, j] : matched) {
            CEvalValue value;
            source.GetFieldAsValue(i, &value);
            m_record.SetFromValue(j, value);
        }
        if (Append(false) < 0)
            return false;
        for (const auto& [i, j] : matched)
            if (source.IsFieldNull(i))
                MarkFieldNull(GetRecNo(), j);
    }
    return true;
}
