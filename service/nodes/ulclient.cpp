#include "service/nodes/ulclient.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/formats/json.h"
#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/tables/record.h"
#include "core/tables/table.h"
#include "core/workers/basethread.h"
#include "service/nodes/catalogue.h"
#include "service/nodes/datareader.h"
#include "service/nodes/nodefiles.h"
#include "service/nodes/nodepacket.h"
#include "service/nodes/nodesql.h"

namespace {

const char* const kLogTitle = "Tavro. Служба обмена данными с РМК.";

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

void CTRMKULClient::LogError(const char* text)
{
    WriteErrorLog(nullptr, m_logFileName, "", kLogTitle, LogTimeStamp() + " " + kLogTitle + " Ошибка: " + text, "E204");
}

void CTRMKULClient::LogMessage(const char* text)
{
    WriteErrorLog(nullptr, m_logFileName, "", kLogTitle, LogTimeStamp() + " " + kLogTitle + " Сообщение: " + text,
                  "W204");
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

bool CTRMKULClient::ExecuteLoadStatement(const char* table, const CString& sql)
{
    bool ok;
    if (!table || !*table) {
        ok = m_database->ExecuteSQL(sql);
        if (!ok)
            m_errorText = m_database->GetErrorText() + " " + sql;
    } else {
        CTable result;
        ok = result.CreateFromQuery(sql, m_database, nullptr, true);
        if (!ok) {
            m_errorText = result.GetErrorText() + " " + result.GetSqlText();
        } else if (result.IsTableOpen() && result.GetRecCount() > 0 && result.GetFieldIndex("ident") >= 0) {
            result.GoTop();
            m_identities.SetIdentity(table, std::atoi(result.GetFieldText(result.GetFieldIndex("ident")).GetText()));
        } else if (sql.Find(" INSERT INTO ") == 0) {
            // No identity: children would be linked to 0.
            ok = false;
            m_errorText = CString("<no identity returned for a row of ") + table + "> " + sql;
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
    return ExecuteLoadStatement(nullptr, CString("BEGIN TRANSACTION;\t\tDELETE FROM stoptriggers;\t\tINSERT INTO "
                                                 "stoptriggers ( download_ ) VALUES ( 1 );DELETE FROM ") +
                                             table + ";\t\tDELETE FROM stoptriggers;\t\tIF @@TRANCOUNT > 0 COMMIT;");
}

bool CTRMKULClient::LoadTableRows(CRMKDataReader& reader)
{
    if (!rmk_cln_checkTables(m_database, m_errorText)) {
        m_error = true;
        return false;
    }
    const CString table = reader.GetTableName();
    const CRMKCatalogueEntry* entry = FindCatalogueEntry(table);
    m_identities.Reset();
    JsonVariableStore row;
    while (!m_error && reader.GetState() == CRMKDataReader::kRow) {
        if (!ExecuteLoadStatement(nullptr, "BEGIN TRANSACTION; DELETE FROM stoptriggers; INSERT INTO stoptriggers ( "
                                           "download_ ) VALUES ( 1 );"))
            return false;
        if (JsonParseObject(&row, reader.GetRowText().c_str()) && !LoadRow(entry->name, row, !reader.GetAll()))
            return false;
        if (!ExecuteLoadStatement(nullptr, "DELETE FROM stoptriggers; IF @@TRANCOUNT > 0 COMMIT;"))
            return false;
        reader.Advance();
    }
    m_identities.Reset();
    return !m_error;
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
        if (deleteFirst && !ExecuteLoadStatement(table, remove))
            return false;
        if (!ExecuteLoadStatement(table, insert))
            return false;
    }
    // Members that are child tables hold their rows as raw JSON arrays.
    for (int i = 0; i < row.GetCount() && !m_error; ++i) {
        const CEvalValue* member = row.GetAt(i);
        const CString name = GetValueName(*member);
        const CRMKCatalogueEntry* child = FindCatalogueEntry(name);
        if (!child || !GetTableLayout(child->name))
            continue;
        const CString text = member->GetText();
        if (text.IsBlank() || text[0] != '[')
            continue;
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

bool CTRMKULClient::BuildRowStatements(const char* table, const JsonVariableStore& row, CString& insert,
                                       CString& remove)
{
    int count = 0;
    std::unique_ptr<TableFieldDescriptor[]> fields(GetTableFields(table, count));
    if (!fields)
        return false;
    remove = CString(" DELETE FROM ") + table + " WHERE rid= ";
    insert = CString(" INSERT INTO ") + table + " ( ";
    CString values = " ) VALUES ( ";
    bool first = true;
    for (int i = 0; i < count; ++i) {
        const CEvalValue* member = row.FindVariable(fields[i].name);
        if (!member)
            continue;
        CString sql;
        if (!ConvertValue(table, fields[i], member->GetText(), sql))
            return false;
        if (!first) {
            insert += ", ";
            values += ", ";
        }
        first = false;
        insert += fields[i].name;
        values += sql;
        if (IsColumn(fields[i].name, "rid")) {
            remove += sql;
            m_identities.SetRid(table, member->GetText());
        }
    }
    remove += ";";
    insert += values + " )";
    // This server's triggers return no result: the INSERT names the new
    // identity itself.
    if (m_database->GetDialect() == tsql::Dialect::PostgreSQL)
        insert += " RETURNING identity_column AS ident";
    insert += ";";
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
