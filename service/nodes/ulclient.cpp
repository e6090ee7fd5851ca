#include "service/nodes/ulclient.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "core/formats/json.h"
#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/tables/record.h"
#include "core/tables/table.h"
#include "core/workers/faultpoint.h"
#include "service/nodes/catalogue.h"
#include "service/nodes/datareader.h"
#include "service/nodes/nodefiles.h"
#include "service/nodes/nodepacket.h"
#include "service/nodes/nodesql.h"

namespace {

const char* const kLogTitle = "Tavro. Служба обмена данными с РМК.";
// Each row is loaded in a transaction of its own with the triggers held off.
const char* const kRowBegin =
    "BEGIN TRANSACTION; DELETE FROM stoptriggers; INSERT INTO stoptriggers ( download_ ) VALUES ( 1 );";
const char* const kRowCommit = "DELETE FROM stoptriggers; IF @@TRANCOUNT > 0 COMMIT;";
// The rows of one group: at most so many, or so many bytes of values.
constexpr size_t kGroupRows = 1000;
constexpr int kGroupBytes = 1 << 20;

bool IsColumn(const char* name, const char* column)
{
    return CString(name).CompareNoCase(column) == 0;
}

CString ValueText(const JsonVariableStore& row, const char* name)
{
    const CEvalValue* value = row.FindVariable(name);
    return value ? CString(value->GetText()) : CString();
}

// A number from the file, re-formatted; false when the text is none.
bool ParseNumber(const char* text, bool integer, CString& out)
{
    CString trimmed(text);
    trimmed.TrimLeft();
    trimmed.TrimRight();
    if (trimmed.IsEmpty() || trimmed.CompareNoCase("null") == 0) {
        out = "NULL";
        return true;
    }
    errno = 0;
    char* end = nullptr;
    const double x = std::strtod(trimmed.GetText(), &end);
    if (end == trimmed.GetText() || *end != '\0' || errno == ERANGE || !std::isfinite(x))
        return false;
    char buffer[64];
    if (integer)
        std::snprintf(buffer, sizeof buffer, "%.0f", std::round(x));
    else
        std::snprintf(buffer, sizeof buffer, "%.15g", x);
    out = buffer;
    return true;
}

// The catalogue table of a row member that holds child rows (a raw JSON
// array), or null.
const CRMKCatalogueEntry* ChildTableOf(const CEvalValue& member)
{
    const CRMKCatalogueEntry* child = FindCatalogueEntry(GetValueName(member));
    if (!child || !GetTableLayout(child->name))
        return nullptr;
    return member.GetText()[0] == '[' ? child : nullptr;
}

// Whether a member holds at least one child row (an empty array holds none).
bool HasChildRows(const JsonVariableStore& row)
{
    for (int i = 0; i < row.GetCount(); ++i) {
        const CEvalValue& member = *row.GetAt(i);
        if (!ChildTableOf(member))
            continue;
        const char* p = member.GetText() + 1;
        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;
        if (*p != ']')
            return true;
    }
    return false;
}

bool IsHexBinary(const char* text)
{
    if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    for (const char* p = text + 2; *p; ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

}  // namespace

void CRMKIdentityMap::Register(const char* table)
{
    const int i = Find(table);
    if (i >= 0) {
        m_levels[i].rid.Empty();
        m_levels[i].identity = 0;
        return;
    }
    if (m_count >= kLevels)
        return;
    m_levels[m_count].table = table;
    m_levels[m_count].rid.Empty();
    m_levels[m_count].identity = 0;
    ++m_count;
}

int CRMKIdentityMap::Find(const char* table) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_levels[i].table.CompareNoCase(table) == 0)
            return i;
    return -1;
}

void CRMKIdentityMap::SetRid(const char* table, const char* rid)
{
    const int i = Find(table);
    if (i >= 0)
        m_levels[i].rid = rid;
}

void CRMKIdentityMap::SetIdentity(const char* table, int32_t identity)
{
    const int i = Find(table);
    if (i >= 0)
        m_levels[i].identity = identity;
}

CTRMKULClient::CTRMKULClient(const CRMKLoadRecord& record)
    : m_database(record.database),
      m_path(record.path),
      m_ownCode(record.ownCode),
      m_logFileName(record.logFileName)
{
    CTRMKPacket header;
    if (!m_database || !header.LoadHeader(m_path)) {
        m_errorText = "<node file header unreadable>";
        return;
    }
    m_sender = header.GetNodeCode();
    m_first = header.GetFirstDate();
    m_second = header.GetSecondDate();
    // The sender's code reaches statements and file names: only
    // [0-9A-Za-z_-] is taken.
    if (!IsValidNodeCode(m_sender)) {
        m_errorText = CString("<invalid sender node code \"") + m_sender + "\">";
        return;
    }
    m_error = false;
}

// The loader's lines carry the date with its four-digit year.
void CTRMKULClient::LogError(const char* text)
{
    WriteErrorLog(nullptr, m_logFileName, "", kLogTitle,
                  NodeDateText(CDateTime(false)) + " " + kLogTitle + " Ошибка: " + text, "E204");
}

void CTRMKULClient::LogMessage(const char* text)
{
    WriteErrorLog(nullptr, m_logFileName, "", kLogTitle,
                  NodeDateText(CDateTime(false)) + " " + kLogTitle + " Сообщение: " + text, "W204");
}

bool CTRMKULClient::Fail(const CString& text)
{
    m_errorText = text;
    m_error = true;
    return false;
}

bool CTRMKULClient::Load()
{
    if (m_error)
        return false;
    const CString route = CString("Загрзука данных ") + m_ownCode + " <= " + m_sender;
    LogMessage((route + ". Файл " + m_path).GetText());
    UseDayMonthDates(m_database);
    bool goods = false;
    CRMKDataReader reader;
    bool readerFailed = false;
    if (!reader.Open(m_path)) {
        readerFailed = true;
    } else {
        reader.Advance();
        while (!m_error) {
            const int state = reader.GetState();
            if (state == CRMKDataReader::kListEnd)
                break;
            if (state != CRMKDataReader::kRow && state != CRMKDataReader::kTableEnd) {
                readerFailed = true;
                break;
            }
            const CString table = reader.GetTableName();
            // Only catalogue tables: a name from the file reaches DELETE FROM.
            const CRMKCatalogueEntry* entry = FindCatalogueEntry(table);
            if (!entry || entry->kind != 0) {
                Fail(CString("<table \"") + table + "\" is not an exchanged table>");
                break;
            }
            if (reader.GetWare() && reader.GetRecCount() > 0)
                goods = true;
            LogMessage((route + ". Загрузка объекта " + table).GetText());
            bool ok;
            if (table.CompareNoCase("delspr") == 0)
                ok = ApplyDeletions(reader);
            else
                ok = (!reader.GetAll() || ClearTable(entry->name)) && LoadTableRows(reader);
            if (!ok)
                break;
            if (reader.GetState() != CRMKDataReader::kTableEnd) {
                readerFailed = true;
                break;
            }
            reader.Advance();
        }
    }
    if (readerFailed && !m_error) {
        Fail(reader.HasError() ? reader.GetErrorText() : CString("<node data text unreadable>"));
        LogError((route + ". Ошибка " + m_errorText).GetText());
    }
    reader.Close();
    if (m_error)
        return false;
    if (!SetExchangeDateIn(m_second) || (goods && !SetExchangeDateIn(m_second, "exchangeware_in")))
        return false;
    return true;
}

bool CTRMKULClient::ExecuteLoadStatement(const char* table, const CString& sql, const char* commitAfter)
{
    // What went ahead and this statement: what an error shows.
    const CString shown = m_pending.IsEmpty() ? sql : CString(m_pending) + " " + sql;
    CString text = m_pendingBegin ? CString(kRowBegin) + " " + shown : shown;
    m_pending.Empty();
    m_pendingBegin = false;
    if (commitAfter)
        text += CString(" ") + commitAfter;
    bool ok;
    if (!table || !*table) {
        ok = m_database->ExecuteSQL(text);
        if (!ok)
            m_errorText = m_database->GetErrorText() + " " + shown;
    } else {
        CTable result;
        ok = result.CreateFromQuery(text, m_database, nullptr, true);
        if (!ok) {
            m_errorText = result.GetErrorText() + " " + shown;
        } else if (result.IsTableOpen() && result.GetRecCount() > 0 && result.GetFieldIndex("ident") >= 0) {
            result.GoTop();
            m_identities.SetIdentity(table, std::atoi(result.GetFieldText(result.GetFieldIndex("ident")).GetText()));
        } else if (sql.Find(" INSERT INTO ") == 0) {
            // No identity: children would be linked to 0.
            ok = false;
            m_errorText = CString("<no identity returned for a row of ") + table + "> " + shown;
        }
    }
    if (!ok) {
        m_database->ExecuteSQL("IF @@TRANCOUNT>0 ROLLBACK TRANSACTION");
        m_error = true;
    }
    return ok;
}

bool CTRMKULClient::ClearTable(const char* table)
{
    // The table's rows go in the same transaction as the rows that replace
    // them (LoadTableRows commits it): other sessions see the old rows or
    // the new ones, never an emptied table, and a load that fails or stops
    // part way leaves the old rows.
    if (!ExecuteLoadStatement(nullptr, CString(kRowBegin) + " DELETE FROM " + table + ";"))
        return false;
    m_tableTransaction = true;
    return true;
}

bool CTRMKULClient::LoadTableRows(CRMKDataReader& reader)
{
    if (!rmk_cln_checkTables(m_database, m_errorText)) {
        m_error = true;
        return false;
    }
    const CString table = reader.GetTableName();
    const CRMKCatalogueEntry* entry = FindCatalogueEntry(table);
    // PostgreSQL runs a batch of statements in one round trip and reports
    // the first failure; the row's statements then travel together, and the
    // childless rows of a table sent whole go as groups (FlushRowGroup).
    m_batch = m_database->GetDialect() == tsql::Dialect::PostgreSQL;
    const bool grouped = m_batch && reader.GetAll();
    m_identities.Reset();
    JsonVariableStore row;
    bool ok = true;
    while (ok && !m_error && reader.GetState() == CRMKDataReader::kRow) {
        const bool parsed = JsonParseObject(&row, reader.GetRowText().c_str());
        const bool deleteFirst = !reader.GetAll();
        const bool children = parsed && HasChildRows(row);
        if (grouped && parsed && !children) {
            ok = GroupRow(entry->name, row);
            if (ok)
                reader.Advance();
            continue;
        }
        ok = FlushRowGroup();
        if (m_tableTransaction) {
            // Inside the table's transaction a row has none of its own.
            ok = ok && (!parsed || LoadRow(entry->name, row, deleteFirst));
            if (ok)
                reader.Advance();
            continue;
        }
        m_committed = false;
        m_commitWithInsert = m_batch && parsed && !deleteFirst && !children ? kRowCommit : nullptr;
        if (m_batch)
            m_pendingBegin = true;
        else
            ok = ok && ExecuteLoadStatement(nullptr, kRowBegin);
        ok = ok && (!parsed || LoadRow(entry->name, row, deleteFirst));
        // A row that did not parse, or whose table has no layout, still
        // opens and commits its (empty) transaction.
        ok = ok && (m_committed || ExecuteLoadStatement(nullptr, kRowCommit));
        if (ok)
            reader.Advance();
    }
    ok = ok && !m_error && FlushRowGroup();
    m_commitWithInsert = nullptr;
    if (ok && !m_error && m_tableTransaction) {
        FaultPoint("node-load-before-commit");
        ok = ExecuteLoadStatement(nullptr, kRowCommit);
    }
    m_tableTransaction = false;
    if (!ok || m_error) {
        // A value that could not be written, or a stop between a row's
        // statements, must not leave its transaction open.
        m_database->ExecuteSQL("IF @@TRANCOUNT>0 ROLLBACK TRANSACTION");
        m_pending.Empty();
        m_pendingBegin = false;
        m_group.clear();
        m_error = true;
        return false;
    }
    m_identities.Reset();
    return true;
}

bool CTRMKULClient::GroupRow(const char* table, const JsonVariableStore& row)
{
    m_identities.Register(table);
    // A parent is looked up among the rows already written: the rows
    // waiting before this one go first.
    const CEvalValue* parent = row.FindVariable("parent");
    if (parent && !CString(parent->GetText()).IsBlank() && !FlushRowGroup())
        return false;
    CString columns;
    CString values;
    CString rid;
    if (!BuildRowParts(table, row, columns, values, rid)) {
        if (!m_error)
            return true;  // no layout: the row is skipped
        // A value that cannot be written: the rows before it stay, unless
        // one of them fails first and reports its own error.
        FlushRowGroup();
        return false;
    }
    if (!m_group.empty() &&
        (columns != m_groupColumns || m_group.size() >= kGroupRows || m_groupValues.GetLength() >= kGroupBytes)) {
        if (!FlushRowGroup())
            return false;
    }
    if (m_group.empty()) {
        m_groupTable = table;
        m_groupColumns = columns;
        m_groupValues.Empty();
    } else {
        m_groupValues += ", ";
    }
    const CString one = "( " + values + " )";
    m_groupValues += one;
    m_group.push_back(InsertStatement(table, columns, one));
    return true;
}

bool CTRMKULClient::FlushRowGroup()
{
    if (m_group.empty())
        return true;
    std::vector<CString> rows;
    rows.swap(m_group);
    if (rows.size() > 1) {
        // One INSERT of many rows, each row given back its identity: in a
        // transaction of its own, whose end goes in a second round trip once
        // every row is there, or inside the table's transaction.
        const CString insert = InsertStatement(m_groupTable, m_groupColumns, m_groupValues);
        const CString sql = m_tableTransaction ? insert : CString(kRowBegin) + " " + insert;
        CTable result;
        const bool ran = result.CreateFromQuery(sql, m_database, nullptr, true);
        if (ran && result.IsTableOpen() && result.GetRecCount() == static_cast<int>(rows.size()) &&
            (m_tableTransaction || m_database->ExecuteSQL(kRowCommit)))
            return true;
        if (m_tableTransaction && ran) {
            // Rows written without an identity each: none of them can be
            // written again alone, so the whole table goes back.
            m_database->ExecuteSQL("IF @@TRANCOUNT>0 ROLLBACK TRANSACTION");
            return Fail(CString("<no identity returned for a row of ") + m_groupTable + ">");
        }
        // A failed statement inside the table's transaction is undone alone
        // by the driver: the rows before the group stay until a row that
        // fails below undoes the whole table.
        if (!m_tableTransaction)
            m_database->ExecuteSQL("IF @@TRANCOUNT>0 ROLLBACK TRANSACTION");
    }
    // One row, or a group that failed: row by row (each in a transaction of
    // its own outside the table's), so that the failing row reports its own
    // error and, row by row, the rows before it stay.
    for (const CString& insert : rows) {
        m_pendingBegin = !m_tableTransaction;
        if (!ExecuteLoadStatement(m_groupTable, insert, m_tableTransaction ? nullptr : kRowCommit))
            return false;
    }
    return true;
}

bool CTRMKULClient::ApplyDeletions(CRMKDataReader& reader)
{
    JsonVariableStore row;
    while (!m_error && reader.GetState() == CRMKDataReader::kRow) {
        if (JsonParseObject(&row, reader.GetRowText().c_str())) {
            CString table = ValueText(row, "tname");
            table.TrimRight();
            const CString rid = ValueText(row, "rid");
            if (!table.IsBlank() && !rid.IsBlank()) {
                const CRMKCatalogueEntry* entry = FindCatalogueEntry(table);
                if (!entry)
                    return Fail(CString("<table \"") + table + "\" of a deletion is not an exchanged table>");
                if (!ExecuteLoadStatement(nullptr, CString("DELETE FROM ") + entry->name + " WHERE rid = '" +
                                                       SqlEscapeText(rid) + "'"))
                    return false;
            }
        }
        reader.Advance();
    }
    return !m_error;
}

bool CTRMKULClient::LoadRow(const char* table, const JsonVariableStore& row, bool deleteFirst)
{
    m_identities.Register(table);
    CString insert;
    CString remove;
    if (!BuildRowStatements(table, row, insert, remove)) {
        if (m_error)
            return false;
    } else {
        if (deleteFirst) {
            if (m_batch)
                m_pending += remove;
            else if (!ExecuteLoadStatement(table, remove))
                return false;
        }
        const char* commit = std::exchange(m_commitWithInsert, nullptr);
        if (!ExecuteLoadStatement(table, insert, commit))
            return false;
        m_committed = commit != nullptr;
    }
    // Members that are child tables hold their rows as raw JSON arrays.
    for (int i = 0; i < row.GetCount() && !m_error; ++i) {
        const CEvalValue* member = row.GetAt(i);
        const CRMKCatalogueEntry* child = ChildTableOf(*member);
        if (!child)
            continue;
        const CString text = member->GetText();
        CTable lines;
        if (!JsonToTable(text, &lines, "data") || !lines.IsTableOpen())
            continue;
        const int count = lines.GetRecCount();
        JsonVariableStore element;
        for (int k = lines.GoTop(); k < count && !m_error; k = lines.Skip(1)) {
            if (JsonParseObject(&element, lines.GetFieldText(0)) && !LoadRow(child->name, element, false))
                break;
        }
    }
    return !m_error;
}

bool CTRMKULClient::BuildRowParts(const char* table, const JsonVariableStore& row, CString& columns, CString& values,
                                  CString& rid)
{
    int count = 0;
    std::unique_ptr<TableFieldDescriptor[]> fields(GetTableFields(table, count));
    if (!fields)
        return false;
    columns.Empty();
    values.Empty();
    rid.Empty();
    bool first = true;
    for (int i = 0; i < count; ++i) {
        const CEvalValue* member = row.FindVariable(fields[i].name);
        if (!member)
            continue;
        CString sql;
        if (!ConvertValue(table, fields[i], member->GetText(), sql))
            return false;
        if (!first) {
            columns += ", ";
            values += ", ";
        }
        first = false;
        columns += fields[i].name;
        values += sql;
        if (IsColumn(fields[i].name, "rid")) {
            rid += sql;
            m_identities.SetRid(table, member->GetText());
        }
    }
    return true;
}

CString CTRMKULClient::InsertStatement(const char* table, const CString& columns, const CString& values) const
{
    CString insert = CString(" INSERT INTO ") + table + " ( " + columns + " ) VALUES " + values;
    // This server's triggers return no result: the INSERT names the new
    // identity itself.
    if (m_database->GetDialect() == tsql::Dialect::PostgreSQL)
        insert += " RETURNING identity_column AS ident";
    return insert + ";";
}

bool CTRMKULClient::BuildRowStatements(const char* table, const JsonVariableStore& row, CString& insert,
                                       CString& remove)
{
    CString columns;
    CString values;
    CString rid;
    if (!BuildRowParts(table, row, columns, values, rid))
        return false;
    remove = CString(" DELETE FROM ") + table + " WHERE rid= " + rid + ";";
    insert = InsertStatement(table, columns, "( " + values + " )");
    return true;
}

bool CTRMKULClient::ConvertValue(const char* table, const TableFieldDescriptor& field, const char* value, CString& sql)
{
    const char* name = field.name;
    if (IsColumn(name, "ic") && CString(table).CompareNoCase("spectree_acc") == 0) {
        if (std::atoi(value) == 0)
            sql = "0";
        else
            sql = IntToString(m_identities.GetCount() > 1 ? m_identities.GetIdentity(2) : 0);
        return true;
    }
    if (IsColumn(name, "ic") && m_identities.GetCount() > 0 && m_identities.GetIdentity(1) != 0) {
        sql = IntToString(m_identities.GetIdentity(1));
        return true;
    }
    if (IsColumn(name, "spec_ic") && m_identities.GetCount() >= 2 && m_identities.GetIdentity(2) != 0) {
        sql = IntToString(m_identities.GetIdentity(2));
        return true;
    }
    if (IsColumn(name, "f_siflag")) {
        sql = "1";
        return true;
    }
    const bool parent = IsColumn(name, "parent");
    if (parent || IsColumn(name, "folder_ic")) {
        if (CString(value).IsBlank()) {
            sql = "0";
            return true;
        }
        const bool tree = !parent || CString(table).CompareNoCase("spectree") == 0;
        const CString lookup = CString("SELECT identity_column FROM ") + (parent ? table : "spectree") + " WHERE " +
                               (tree ? "uniqueid" : "rid") + " = '" + SqlEscapeText(value) + "'";
        CTable found;
        sql.Empty();
        if (found.CreateFromQuery(lookup, m_database, nullptr, true) && found.IsTableOpen() &&
            found.GetRecCount() > 0) {
            found.GoTop();
            sql = found.GetFieldText(0);
            sql.TrimLeft();
            sql.TrimRight();
        }
        return true;
    }
    switch (field.type) {
    case FIELD_DATETIME:
    case FIELD_DATETIME2: {
        CDateTime date;
        ParseDateTime(&date, value, -1);
        // Four-digit years: a birth date before 1950 stays in its century.
        sql = date.IsEmpty() ? CString("NULL") : CString("'") + NodeDateText(date) + "'";
        return true;
    }
    case FIELD_LOGICAL: sql = IsNodeTextTrue(value) ? "1" : "0"; return true;
    case FIELD_BINARY:
        if (CString(value).IsBlank() || IsHexBinary(value)) {
            sql = CString(value).IsBlank() ? CString("NULL") : CString(value);
            return true;
        }
        return Fail(CString("<not a binary value in ") + table + "." + name + ">");
    case FIELD_INT:
    case FIELD_FLOAT:
    case 8:
    case 9:
    case FIELD_DOUBLE:
        // Numbers are parsed and written again: text never reaches the
        // statement unquoted.
        if (!ParseNumber(value, field.type == FIELD_INT || field.type == 9, sql))
            return Fail(CString("<not a number in ") + table + "." + name + ": \"" + SqlEscapeText(value, 40) + "\">");
        return true;
    default: sql = CString("'") + SqlEscapeText(value) + "'"; return true;
    }
}

bool CTRMKULClient::SetExchangeDateIn(const CDateTime& date, const char* column)
{
    const CString text = NodeDateText(date);
    const CString sql = CString("IF NOT EXISTS( SELECT * FROM exchangenodesinfo WHERE node= '") + m_sender +
                        "' )\tINSERT INTO exchangenodesinfo ( node, " + column + " )\t\tVALUES( '" + m_sender + "', '" +
                        text + "' )\t\tELSE \t\tUPDATE exchangenodesinfo SET \t\t" + column + "= '" + text +
                        "'  \t\tWHERE node= '" + m_sender + "'";
    if (!m_database->ExecuteSQL(sql))
        return Fail(m_database->GetErrorText() + " " + sql);
    return true;
}
