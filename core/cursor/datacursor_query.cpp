// Data cursors filled from SQL queries and local tables, and written back to
// database tables as INSERT batches. Several threads may append to one
// cursor at once (one per branch): the first to find it closed creates it,
// the others wait for the open event and the creator's result, then append
// one after another under the cursor's lock.
#include <vector>

#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "core/odbc/querybinding.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/value/evalvalue.h"
#include "platform/kernel/odbc.h"

namespace {

constexpr int32_t kMaxShortWidth = 1024;

CString SizedWord(const char* word, int32_t size)
{
    return CString(word) + "(" + IntToString(size) + ")";
}

// Whether a column takes part: not in the exclude list and, when an include
// list is set, in it (space-separated names, without regard to case).
bool PassesLists(const CString& name, const char* includeList, const char* excludeList)
{
    if (excludeList && !CString(excludeList).IsBlank() && name.FindInList(' ', excludeList, true) >= 0)
        return false;
    if (includeList && !CString(includeList).IsBlank() && name.FindInList(' ', includeList, true) < 0)
        return false;
    return true;
}

// The column a field of this name is filled from; a column without a name
// fills the field Expr.
int FindColumnFor(const CRecordset& rs, const char* name)
{
    for (int i = 0; i < rs.GetColumnCount(); ++i) {
        const CColumnInfo* info = rs.GetColumnInfo(i);
        CString column = info ? info->name : CString();
        if (column.IsBlank())
            column = "Expr";
        if (column.CompareNoCase(name) == 0)
            return i;
    }
    return -1;
}

int TextLengthOf(const CString& s)
{
    return s.GetLength() - s.GetStartOffset();
}

}  // namespace

CString CursorFieldWordForColumn(int sqlType, int32_t columnSize)
{
    switch (sqlType) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
    case SQL_BIGINT: return CString("double");
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT: return CString("int");
    case 9:   // SQL_DATE (ODBC 2)
    case 10:  // SQL_TIME (ODBC 2)
    case 11:  // SQL_TIMESTAMP (ODBC 2)
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP: return CString("datetime");
    case SQL_BIT: return CString("logical");
    case SQL_LONGVARBINARY: return CString("longbinary");
    case SQL_VARBINARY:
    case SQL_BINARY:
        return columnSize >= 1 && columnSize <= kMaxShortWidth ? SizedWord("binary", columnSize)
                                                               : CString("longbinary");
    case SQL_LONGVARCHAR: return CString("text");
    default: return columnSize >= 1 && columnSize <= kMaxShortWidth ? SizedWord("char", columnSize) : CString("text");
    }
}

void CDataCursor::AppendErrorLine(CString& target, const char* text)
{
    if (!target.IsEmpty())
        target += "\r\n";
    target += text;
}

bool CDataCursor::FillFromRecordset(CRecordset& rs, const char* sql)
{
    std::vector<QueryFieldBinding> bindings;
    bindings.reserve(static_cast<size_t>(m_fieldCount));  // addresses stay put
    for (int f = 0; f < m_fieldCount; ++f) {
        int column = FindColumnFor(rs, m_fields[f].name);
        if (column < 0)
            continue;  // stays blank in every appended row
        QueryFieldBinding& b = bindings.emplace_back();
        b.field = f;
        b.column = column;
        b.type = m_fields[f].type;
        switch (FieldKindOf(b.type)) {
        case FieldKind::kInt: rs.BindColumnLong(column, &b.integer); break;
        case FieldKind::kDouble: rs.BindColumnDouble(column, &b.number); break;
        case FieldKind::kLogical: rs.BindColumnBool(column, &b.flag); break;
        case FieldKind::kDateTime: rs.BindColumnTimestamp(column, &b.timestamp); break;
        case FieldKind::kBinary: rs.BindColumnBinary(column, &b.bytes); break;
        default: rs.BindColumnText(column, &b.text); break;
        }
    }

    m_loaderFlag = 0;
    bool ok = true;
    for (rs.Move(); !rs.IsEOF(); rs.Move()) {
        if (!AppendBlank()) {
            ok = false;
            break;
        }
        for (QueryFieldBinding& b : bindings) {
            switch (FieldKindOf(b.type)) {
            case FieldKind::kInt: WriteFieldFrom(b.field, &b.integer); break;
            case FieldKind::kDouble: WriteFieldFrom(b.field, &b.number); break;
            case FieldKind::kLogical: WriteFieldFrom(b.field, &b.flag); break;
            case FieldKind::kDateTime: {
                CDateTime t;
                t.FromTimestamp(b.timestamp);
                SetDateTime(b.field, t);
                break;
            }
            case FieldKind::kBinary: SetBinary(b.field, b.bytes); break;
            default: SetText(b.field, b.text); break;
            }
        }
    }
    m_loaderFlag = 1;
    SQLRETURN last = rs.GetLastReturn();
    if (ok && last != SQL_NO_DATA && !SQL_SUCCEEDED(last)) {
        // The result broke off: the rows so far stay, the call fails.
        AppendErrorLine(m_errorText, rs.GetErrorText());
        AppendErrorLine(m_lastSQL, sql);
        ok = false;
    }
    return ok;
}

bool CDataCursor::CreateFromQuery(const char* sql, CDatabase* db, const char* includeList, const char* excludeList)
{
    Lock();
    if (m_open)
        Close();
    m_errorText.Empty();
    m_errorCode = 0;
    m_lastSQL.Empty();

    // Every way out releases the threads waiting for this cursor to open.
    auto fail = [&] {
        if (m_open)
            Close();
        PublishOpenFailure(m_errorText);
        Unlock();
        return false;
    };
    if (!sql || !db)
        return fail();

    CRecordset rs(db);
    if (!rs.Open(sql, kOpenForwardOnly, kRsReadRows)) {
        m_errorText = rs.GetErrorText();
        m_lastSQL = sql;
        return fail();
    }

    CString fields;
    for (int i = 0; i < rs.GetColumnCount(); ++i) {
        const CColumnInfo* info = rs.GetColumnInfo(i);
        CString name = info ? info->name : CString();
        if (name.IsBlank())
            name = "Expr";
        if (!PassesLists(name, includeList, excludeList))
            continue;
        if (!fields.IsEmpty())
            fields += ",";
        fields += name + " " + CursorFieldWordForColumn(info ? info->sqlType : 0, info ? info->columnSize : 0);
    }
    if (fields.IsEmpty()) {
        // No columns, or none that takes part: nothing to create.
        PublishOpenFailure("");
        Unlock();
        return true;
    }
    if (Create("(" + fields + ")") != 0) {
        m_lastSQL = sql;
        return fail();
    }

    bool ok = FillFromRecordset(rs, sql);
    m_rows.SetGrowthShift(CursorRowStore::kMinGrowthShift);
    m_rows.ShrinkToFit();
    Go(0, true);
    Unlock();
    return ok;
}

bool CDataCursor::AppendFromQuery(const char* sql, CDatabase* db, const char* includeList, const char* excludeList)
{
    if (TryLock()) {
        if (!m_open) {
            bool created = CreateFromQuery(sql, db, includeList, excludeList);
            Unlock();
            return created;
        }
        Unlock();
    }
    if (!sql || !db)
        return false;
    CRecordset rs(db);
    if (!rs.Open(sql, kOpenForwardOnly, kRsReadRows)) {
        Lock();
        AppendErrorLine(m_errorText, rs.GetErrorText());
        AppendErrorLine(m_lastSQL, sql);
        Unlock();
        return false;
    }
    if (rs.GetColumnCount() == 0)
        return true;

    // The fields exist only once the cursor is open: bind after the wait.
    // A creator that failed has left its text in the cursor's error text.
    if (!WaitUntilOpen())
        return false;
    Lock();
    if (!m_open) {
        Unlock();  // closed again meanwhile
        return false;
    }
    bool ok = FillFromRecordset(rs, sql);
    Unlock();
    return ok;
}

bool CDataCursor::CreateFromTable(CTable& table)
{
    Lock();
    Close();
    int n = table.IsTableOpen() ? table.GetFieldCount() : 0;
    if (n <= 0) {
        PublishOpenFailure("");
        Unlock();
        return false;
    }
    // The longest value of every char, text and binary field.
    std::vector<int> longest(static_cast<size_t>(n), 0);
    table.BeginScan();
    while (table.ScanNext()) {
        for (int i = 0; i < n; ++i) {
            const FieldKind kind = TableFieldKind(table.GetRecord().GetFieldType(i));
            if (kind != FieldKind::kText && kind != FieldKind::kBinary)
                continue;
            CEvalValue v;
            table.GetFieldAsValue(i, &v);
            int length = v.IsBinary() ? v.m_value.bin->GetLength() : v.IsString() ? TextLengthOf(*v.m_value.str) : 0;
            if (length > longest[static_cast<size_t>(i)])
                longest[static_cast<size_t>(i)] = length;
        }
    }
    CString fields;
    for (int i = 0; i < n; ++i) {
        int type = table.GetRecord().GetFieldType(i);
        int size = longest[static_cast<size_t>(i)] > 0 ? longest[static_cast<size_t>(i)] : 1;
        CString word;
        switch (TableFieldKind(type)) {
        case FieldKind::kText: word = size <= kMaxShortWidth ? SizedWord("char", size) : CString("text"); break;
        case FieldKind::kDouble: word = "double"; break;
        case FieldKind::kDateTime: word = "datetime"; break;
        case FieldKind::kLogical: word = "logical"; break;
        case FieldKind::kBinary:
            word = size <= kMaxShortWidth ? SizedWord("binary", size) : CString("longbinary");
            break;
        default:
            if (type > FIELD_DOUBLE)
                continue;  // no cursor kind for it
            word = "int";
            break;
        }
        if (!fields.IsEmpty())
            fields += ",";
        fields += table.GetFieldName(i) + " " + word;
    }
    if (fields.IsEmpty() || Create("(" + fields + ")") != 0) {
        PublishOpenFailure(m_errorText);
        Unlock();
        return false;
    }
    bool ok = AppendFromTable(table);
    Go(0, true);
    Unlock();
    return ok;
}

bool CDataCursor::AppendFromTable(CTable& table)
{
    Lock();
    if (!m_open || !table.IsTableOpen() || table.GetFieldCount() <= 0) {
        Unlock();
        return false;
    }
    std::vector<std::pair<int, int>> matched;  // table field, cursor field
    for (int i = 0; i < table.GetFieldCount(); ++i) {
        int j = FindField(table.GetFieldName(i));
        if (j >= 0)
            matched.emplace_back(i, j);
    }
    bool ok = true;
    table.BeginScan();
    while (table.ScanNext()) {
        if (!AppendBlank()) {
            ok = false;
            break;
        }
        for (const auto& [i, j] : matched) {
            CEvalValue v;
            table.GetFieldAsValue(i, &v);
            SetValue(j, v);
        }
    }
    Unlock();
    return ok;
}

bool CDataCursor::ExportToDatabase(const char* tableName, CDatabase* db, int batchLength, const char* includeList,
                                   const char* excludeList)
{
    if (!m_open || !db)
        return false;
    SetIncludeList(includeList);
    SetExcludeList(excludeList);
    CString prefix = CString("INSERT INTO ") + (tableName ? tableName : "") + "(" + GetFieldNamesText() + ") VALUES (";
    CString batch;
    auto run = [&] {
        if (db->ExecuteSQL(batch)) {
            batch.Empty();
            return true;
        }
        m_errorText = db->GetErrorText();
        m_lastSQL = db->GetLastSQL();
        return false;
    };
    Go(0, true);
    m_scanStarted = 1;
    while (ScanNext()) {
        batch += prefix;
        batch += GetValuesText(false);
        batch += ");";
        if (batch.GetLength() >= batchLength && !run())
            return false;
    }
    if (!batch.IsEmpty() && !run())
        return false;
    return true;
}
