// Statements on the bound database, files in binary columns, analytics
// codes and delimited text files loaded into temporary tables.
#include "platform/kernel/odbc.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "calvex/exports.h"
#include "calvex/hostfiles.h"
#include "calvex/hostsql.h"
#include "calvex/state.h"
#include "core/base/process.h"
#include "core/odbc/database.h"
#include "core/odbc/installed_drivers.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "platform/kernel/fileapi.h"
#include "platform/window/winmsg.h"
#include "platform/window/winuser.h"
#include "script/evaluate.h"

namespace {

// Most columns of an import table.
constexpr size_t kMaxImportColumns = 250;

// The host's connection handle when the library is ready and bound.
SQLHDBC HostHandle()
{
    CCalvexState& s = Calvex();
    return s.ready ? static_cast<SQLHDBC>(s.hostConnection) : nullptr;
}

// The statement as the host's server reads it.
std::string HostStatement(const char* sql)
{
    // Without a bound database the text goes out unchanged. Callers check sql for null before
    // calling.
    CCalvexState& s = Calvex();
    return s.database ? std::string(s.database->RenderSQL(sql).GetText()) : std::string(sql);
}

// Frees a statement handle when it goes out of scope.
struct HostStatementHandle {
    SQLHSTMT handle = nullptr;
    // Not copyable, because two owners would free the same handle.
    HostStatementHandle(const HostStatementHandle&) = delete;
    HostStatementHandle& operator=(const HostStatementHandle&) = delete;
    explicit HostStatementHandle(SQLHDBC dbc)
    {
        // A failed allocation leaves handle null; callers test that before using it, and the
        // destructor then does nothing.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle)))
            handle = nullptr;
    }
    ~HostStatementHandle()
    {
        if (handle) {
            SQLCancel(handle);
            SQLFreeHandle(SQL_HANDLE_STMT, handle);
        }
    }
};

// Splits a text file into its lines (CR LF, LF or CR ends a line).
std::vector<std::string_view> SplitLines(const std::string& text)
{
    // The views point into text, so the caller must keep that string alive and unchanged while it
    // uses them.
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.data() + start, i - start);
        // Steps over the LF of a CR LF pair, which would otherwise add an empty line. "a\r\n\nb"
        // gives "a", "" and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Keeps a last line that has no line end; a line end at the very end of the text adds no extra
    // empty line.
    if (start < text.size())
        lines.emplace_back(text.data() + start, text.size() - start);
    return lines;
}

bool IsBlankLine(std::string_view line)
{
    // An empty line counts as blank too, since all_of is true for an empty range.
    return std::all_of(line.begin(), line.end(), [](char c) { return IsBlankChar(static_cast<unsigned char>(c)); });
}

CString FieldList(size_t count)
{
    // These names must match the columns kz_createtablefromcsv creates. A count of 3 gives
    // "field1, field2, field3".
    CString list = "field1";
    for (size_t j = 2; j <= count; ++j)
        list += CString(", field") + IntToString(static_cast<int>(j));
    return list;
}

bool ImportFailed(const CString& statement)
{
    // Leaves the error text and the statement as the host's result, and returns false so that
    // callers can fail in one step.
    kz_copy_result(Calvex().lastSqlError + " " + statement);
    return false;
}

}  // namespace

bool CalvexRunStatement(const char* sql, bool rollback)
{
    CCalvexState& s = Calvex();
    if (!s.ready || !s.database)
        return false;
    CRecordset rs(s.database);
    // Cleared before the run and set again after it, so the text left behind belongs to this
    // statement. The early return above leaves the previous text in place.
    s.lastSqlError = "";
    const bool ok = sql && rs.ExecuteNoResult(sql, nullptr, rollback);
    s.lastSqlError = sql ? rs.GetErrorText() : CString("Нет текста запроса.");
    return ok;
}

bool kz_dosql(const char* sql, const char*, bool rollback, bool)
{
    return CalvexRunStatement(sql, rollback);
}

bool kz_decodeanalit(const char* code)
{
    CCalvexState& s = Calvex();
    CEvaluate* e = CalvexEvaluator();
    if (!e || !s.database || !code)
        return false;
    CTable row;
    if (!row.CreateFromQuery("SELECT code, t_concept, t_concept_k FROM spranalit WHERE code= '" + SqlLiteralText(code) +
                                 "'",
                             s.database, nullptr, true) ||
        !row.IsTableOpen())
        return false;
    CString found, rawConcept, rawConceptK;
    // When no row matches, all three strings stay empty, and the function returns true with an
    // empty result.
    if (row.GetOffsets().GetCount() > 0) {
        row.GoTop();
        CEvalValue v;
        row.GetFieldAsValue(row.GetFieldIndex("code"), &v);
        found = v.GetText() ? v.GetText() : "";
        row.GetFieldAsValue(row.GetFieldIndex("t_concept"), &v);
        rawConcept = v.GetText() ? v.GetText() : "";
        row.GetFieldAsValue(row.GetFieldIndex("t_concept_k"), &v);
        rawConceptK = v.GetText() ? v.GetText() : "";
    }
    bool result = true;
    CString text = found;
    // Only a three-character code gets a value appended; a code of another length is returned as
    // it was found in the table.
    if (found.GetLength() == 3) {
        CEvalValue value;
        // The second expression is evaluated only if the first fails. If both fail, the bare code
        // is still copied to the result but the function returns false.
        if (e->Evaluate(rawConcept, &value) || e->Evaluate(rawConceptK, &value)) {
            CString formatted;
            value.Format(formatted, 8);
            text += formatted;
        } else {
            result = false;
        }
    }
    kz_copy_result(text);
    return result;
}

bool kz_putfile(const char* sql, const char* fileName)
{
    SQLHDBC dbc = HostHandle();
    if (!dbc || !sql)
        return false;
    std::string bytes;
    // The file is read before any statement is allocated, so an unreadable file never reaches the
    // database.
    if (!ReadHostFile(fileName, FILE_SHARE_READ, bytes))
        return false;
    HostStatementHandle st(dbc);
    if (!st.handle)
        return false;
    std::string text = HostStatement(sql);
    if (!SQL_SUCCEEDED(SQLPrepare(st.handle, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)))
        return false;
    // ODBC reads bound buffers only at SQLExecute, so length and bytes must stay alive and unmoved
    // until then. The variable serves as both the buffer length and the indicator.
    SQLLEN length = static_cast<SQLLEN>(bytes.size());
    // An empty file binds a zero-length value (never a null).
    static char empty = 0;
    void* data = bytes.empty() ? &empty : bytes.data();
    // Parameter 1 is the statement's first "?" marker. The column size is declared as at least 1
    // even for an empty file, while length still passes 0.
    if (!SQL_SUCCEEDED(SQLBindParameter(st.handle, 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                        std::max<SQLULEN>(bytes.size(), 1), 0, data, length, &length)))
        return false;
    return SQL_SUCCEEDED(SQLExecute(st.handle));
}

bool kz_getfile(const char* sql, const char* fileName)
{
    SQLHDBC dbc = HostHandle();
    if (!dbc || !sql || !fileName)
        return false;
    HostStatementHandle st(dbc);
    if (!st.handle)
        return false;
    std::string text = HostStatement(sql);
    // Only the first row is used. If there is none, the function returns before touching the file.
    if (!SQL_SUCCEEDED(SQLExecDirect(st.handle, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)) ||
        !SQL_SUCCEEDED(SQLFetch(st.handle)))
        return false;
    // The value in pieces: a driver may not know the whole length at once.
    std::string bytes;
    char probe = 0;
    SQLLEN indicator = 0;
    // A zero-size read fetches nothing but reports whether data is waiting and, if the driver
    // knows it, how long it is. An empty or null value does not come back as truncated, so the
    // loop below is skipped.
    SQLRETURN rc = SQLGetData(st.handle, 1, SQL_C_BINARY, &probe, 0, &indicator);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        return false;
    if (rc == SQL_SUCCESS_WITH_INFO && indicator != SQL_NULL_DATA) {
        // A negative indicator here means the total is unknown, so reading goes in pieces of 65536
        // bytes.
        size_t chunk = indicator > 0 ? static_cast<size_t>(indicator) : 65536;
        for (;;) {
            const size_t at = bytes.size();
            bytes.resize(at + chunk);
            rc = SQLGetData(st.handle, 1, SQL_C_BINARY, bytes.data() + at, static_cast<SQLLEN>(chunk), &indicator);
            if (rc == SQL_NO_DATA || indicator == SQL_NULL_DATA) {
                // Drops the space added for a read that delivered nothing.
                bytes.resize(at);
                break;
            }
            if (!SQL_SUCCEEDED(rc))
                return false;
            if (rc == SQL_SUCCESS) {
                // On the final piece the indicator is the number of bytes just delivered. After
                // one full piece of 65536, a last one of 10 leaves 65546 bytes.
                bytes.resize(at + static_cast<size_t>(indicator));
                break;
            }
            // Truncated: the whole buffer was filled, more follows.
            chunk = indicator > 0 ? static_cast<size_t>(indicator) - chunk : 65536;
            // A piece size of zero would make the next read ask for nothing and the loop would not
            // advance.
            if (chunk == 0)
                chunk = 65536;
        }
    }
    const bool written = WriteHostFile(fileName, bytes.data(), bytes.size());
    // An empty or null value is still passed to WriteHostFile, yet the function returns false for
    // it.
    return written && !bytes.empty();
}

bool kz_createtablefromcsv(const char* fileName, char separator)
{
    CCalvexState& s = Calvex();
    if (!s.ready)
        return false;
    // The result text carries the outcome: the table's name on success, otherwise a message.
    kz_copy_result("");
    std::string text;
    if (!ReadHostFile(fileName, 0, text)) {
        kz_copy_result("Ошибка открытия файла.");
        return false;
    }
    const std::vector<std::string_view> lines = SplitLines(text);
    const auto first = std::find_if(lines.begin(), lines.end(), [](std::string_view l) { return !IsBlankLine(l); });
    if (first == lines.end()) {
        kz_copy_result("Файл не содержит информации для загрузки.");
        return false;
    }
    // The widest line sets the column count, up to the limit: with ';' as separator, "a;b;c" gives
    // 3. Quotes have no special meaning, so a separator inside them splits too.
    size_t columns = 1;
    for (auto line = first; line != lines.end(); ++line)
        columns = std::max(columns, static_cast<size_t>(std::count(line->begin(), line->end(), separator)) + 1);
    columns = std::min(columns, kMaxImportColumns);

    // The "#" makes it a temporary table on SQL Server, visible only to the session that created
    // it, so the loading and later queries must share that connection.
    const CString name = "#" + MakeUniqueName(nullptr);
    CString create = "CREATE TABLE " + name + " (field1 varchar(250)";
    for (size_t j = 2; j <= columns; ++j)
        create += CString(", field") + IntToString(static_cast<int>(j)) + " varchar(250)";
    create += ")";
    if (!CalvexRunStatement(create, false))
        return ImportFailed(create);

    CHostInsertBatch batch(name, FieldList(columns));
    // Reused for each line; the loop below sets every element, so nothing is carried over from the
    // line before.
    std::vector<CString> values(columns);
    for (auto line = first; line != lines.end(); ++line) {
        if (IsBlankLine(*line))
            continue;
        size_t j = 0, start = 0;
        for (; j < columns; ++j) {
            const size_t end = std::min(line->find(separator, start), line->size());
            // Tested before substr, which throws when start is past the end. With three columns,
            // "a;b" gives "a", then "b" with start moving to 4, past the size of 3, so the third
            // value is empty. Fields beyond the last column are dropped.
            if (start > line->size()) {
                values[j] = "";
                continue;
            }
            // The limit of 250 matches the varchar(250) columns.
            values[j] = SqlEscapeText(std::string(line->substr(start, end - start)).c_str(), 250);
            start = end + 1;
        }
        if (!batch.Add(values))
            return ImportFailed(batch.FailedStatement());
    }
    if (!batch.Finish())
        return ImportFailed(batch.FailedStatement());
    kz_copy_result(name);
    return true;
}

bool kz_sql_serverlist(const char* prefix)
{
    if (!Calvex().ready)
        return false;
    // No network enumeration here: the servers are those of the configured
    // data sources whose driver speaks to SQL Server, in their order.
    const CString wanted = prefix ? prefix : "";
    CString list;
    for (const COdbcDataSource& source : GetOdbcDataSources()) {
        const CString library = GetOdbcDriverLibrary(source.driver);
        if (!StrStrNoCase(source.driver, "SQL Server") && !StrStrNoCase(source.driver, "FreeTDS") &&
            !StrStrNoCase(library, "libtdsodbc"))
            continue;
        const CString server = GetOdbcDataSourceValue(source.name, "Server");
        // The prefix is compared without regard to case, so "sr" matches "SRV1"; an empty or null
        // prefix accepts any named server.
        if (server.IsEmpty() ||
            (!wanted.IsEmpty() && server.Left(wanted.GetLength()).CompareNoCase(wanted.GetText()) != 0))
            continue;
        list += server;
        const CString instance = GetOdbcDataSourceValue(source.name, "Instance");
        if (!instance.IsEmpty())
            list += "\\" + instance;
        // Each entry ends with a semicolon, the last included, as in "SRV1\SQL2;SRV2;". Two data
        // sources naming the same server give two entries.
        list += ";";
        // Esc pressed meanwhile ends the list (the key stays queued).
        MSG msg{};
        // msg.wParam is examined only when a message was found. The check follows the append, so
        // the server just found stays in the list.
        if (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) && msg.wParam == VK_ESCAPE)
            break;
    }
    return kz_copy_result(list) != 0;
}
