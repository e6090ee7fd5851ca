// A recording ODBC driver for the tests: it keeps the text of every statement
// it is given, in order, and answers each with the reply the test scripted
// for the statement's beginning (columns and rows, or an error), or with an
// empty success. The driver manager loads it like any driver; the test loads
// the same module to script replies and read the record (recording_odbc.h).
//
// Only what the system's connection and record-set classes call is
// answered; it reports itself as "Microsoft SQL Server", so statements pass
// unrendered.
#include "platform/kernel/odbc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One column of a scripted result; the type is what SQLDescribeCol reports, while the values
// themselves are kept as text.
struct Column {
    std::string name;
    SQLSMALLINT type = SQL_VARCHAR;
};

// rows points into texts, which holds just the non-null values, row by row. A plain copy would
// still point at the source's strings, so the pointers must be set again after copying, as Run
// does.
struct Reply {
    std::string prefix;
    bool fails = false;
    std::string error;
    std::vector<Column> columns;
    std::vector<std::vector<const char*>> rows;  // null for NULL
    std::vector<std::string> texts;              // storage of the values
};

// Guards g_statements and g_replies, which all connections and the controlling test share. The
// fields of a Stmt are outside this lock.
std::mutex g_lock;
std::vector<std::string> g_statements;
std::vector<Reply> g_replies;

struct Env {
    int magic = 1;
};
struct Dbc {
    int magic = 2;
};
// State of one statement handle. row is -1 before the first fetch, then the index of the current
// row, and equals the number of rows once the end is reached. readColumn and readOffset remember
// how far SQLGetData has read into a text, so a long value can be fetched in pieces.
struct Stmt {
    int magic = 3;
    Reply reply;  // the reply of the statement now executed
    bool executed = false;
    std::string prepared;
    long row = -1;
    size_t readColumn = 0;
    size_t readOffset = 0;
    std::string error;
};

// Keeps empty pieces and returns at least one: "a,,b" gives "a", "" and "b".
std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(sep, from);
        out.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return out;
        from = at + 1;
    }
}

SQLSMALLINT TypeOf(const std::string& code)
{
    if (code == "D")
        return SQL_DOUBLE;
    if (code == "I")
        return SQL_INTEGER;
    return SQL_VARCHAR;
}

// Common path of SQLExecDirect and SQLExecute. The statement is recorded before a reply is looked
// up, so statements scripted to fail appear in the record too.
SQLRETURN Run(Stmt* s, const std::string& sql)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_statements.push_back(sql);
    // Everything left from the previous execution is dropped here; a statement matching no prefix
    // then succeeds with no columns and no rows.
    s->reply = Reply{};
    s->executed = true;
    s->row = -1;
    s->error.clear();
    // Replies are tried in the order they were scripted, so a specific prefix has to be added
    // before a more general one. The comparison is exact, including case and spaces, and a
    // statement shorter than the prefix does not match.
    for (const Reply& r : g_replies) {
        if (sql.compare(0, r.prefix.size(), r.prefix) != 0)
            continue;
        // The statement takes its own copy, so a later recodbc_reset does not disturb a result
        // still being read.
        s->reply = r;
        // Point the copied rows at the copied texts.
        size_t t = 0;
        // t advances on non-null values alone, in the order recodbc_reply stored them. For the
        // rows (1, null) and (2, x), texts is 1, 2, x and t takes the values 0, 1 and 2.
        for (auto& row : s->reply.rows)
            for (const char*& v : row)
                if (v)
                    v = s->reply.texts[t++].c_str();
        break;
    }
    // With executed false, SQLNumResultCols reports 0 columns and SQLFetch refuses, while the
    // error text stays for SQLGetDiagRec.
    if (s->reply.fails) {
        s->error = s->reply.error;
        s->executed = false;
        return SQL_ERROR;
    }
    return SQL_SUCCESS;
}

// size counts the terminator, and length receives the full text length even when less is copied.
// "hello" into a buffer of 4 writes "hel" plus the terminator, sets length to 5 and returns
// SQL_SUCCESS_WITH_INFO. Without a buffer only the length is given.
SQLRETURN CopyText(const std::string& text, SQLPOINTER out, SQLLEN size, SQLLEN* length)
{
    if (length)
        *length = static_cast<SQLLEN>(text.size());
    if (!out || size <= 0)
        return SQL_SUCCESS_WITH_INFO;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    static_cast<char*>(out)[n] = '\0';
    return n < text.size() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // namespace

// ---- the control side, called by the tests ----

extern "C" __attribute__((visibility("default"))) void recodbc_reset()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_statements.clear();
    g_replies.clear();
}

// columns: "name:T,name:T" with T one of C (text), D (double), I (integer);
// values: rows × columns texts, null for NULL.
extern "C" __attribute__((visibility("default"))) void recodbc_reply(const char* prefix, const char* columns,
                                                                     const char* const* values, int rows)
{
    // The reply is put together before the lock is taken, so the lock covers only the append.
    Reply r;
    r.prefix = prefix;
    if (columns && *columns)
        for (const std::string& c : Split(columns, ',')) {
            // A column without a colon is text: "id:I,name" gives id as SQL_INTEGER and name as
            // SQL_VARCHAR. With no colon found, substr(0, npos) yields the whole name.
            const size_t colon = c.find(':');
            r.columns.push_back(
                Column{c.substr(0, colon), TypeOf(colon == std::string::npos ? "C" : c.substr(colon + 1))});
        }
    const size_t n = r.columns.size();
    for (int i = 0; i < rows; ++i) {
        std::vector<const char*> row;
        for (size_t j = 0; j < n; ++j) {
            // Values are in row order: with 3 columns, row 1 and column 2 (both from 0) are at
            // index 5.
            const char* v = values[static_cast<size_t>(i) * n + j];
            if (v)
                r.texts.emplace_back(v);
            // The "" only marks the value as not NULL. Pointers into texts taken now could dangle
            // when the vector grows or the reply is copied, so Run fills in the real ones.
            row.push_back(v ? "" : nullptr);
        }
        r.rows.push_back(row);
    }
    std::lock_guard<std::mutex> guard(g_lock);
    g_replies.push_back(std::move(r));
}

extern "C" __attribute__((visibility("default"))) void recodbc_fail(const char* prefix, const char* message)
{
    // A failure stands in the same list as the replies, so whichever was scripted first for a
    // matching prefix wins.
    Reply r;
    r.prefix = prefix;
    r.fails = true;
    r.error = message;
    std::lock_guard<std::mutex> guard(g_lock);
    g_replies.push_back(std::move(r));
}

extern "C" __attribute__((visibility("default"))) int recodbc_count()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<int>(g_statements.size());
}

// The i-th statement's text; valid until the next reset.
extern "C" __attribute__((visibility("default"))) const char* recodbc_statement(int i)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // An index out of range gives null instead of a text.
    return i >= 0 && static_cast<size_t>(i) < g_statements.size() ? g_statements[static_cast<size_t>(i)].c_str()
                                                                  : nullptr;
}

// ---- the driver side, called by the driver manager ----

#define DRIVER_API extern "C" __attribute__((visibility("default")))

// Handles are plain heap objects, and SQLFreeHandle chooses the destructor from the type it is
// given, so a handle must be freed under the type it was allocated with.
DRIVER_API SQLRETURN SQLAllocHandle(SQLSMALLINT type, SQLHANDLE, SQLHANDLE* out)
{
    switch (type) {
    case SQL_HANDLE_ENV: *out = new Env; return SQL_SUCCESS;
    case SQL_HANDLE_DBC: *out = new Dbc; return SQL_SUCCESS;
    case SQL_HANDLE_STMT: *out = new Stmt; return SQL_SUCCESS;
    default: return SQL_ERROR;
    }
}

DRIVER_API SQLRETURN SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    switch (type) {
    case SQL_HANDLE_ENV: delete static_cast<Env*>(handle); return SQL_SUCCESS;
    case SQL_HANDLE_DBC: delete static_cast<Dbc*>(handle); return SQL_SUCCESS;
    case SQL_HANDLE_STMT: delete static_cast<Stmt*>(handle); return SQL_SUCCESS;
    default: return SQL_ERROR;
    }
}

// After SQL_DROP the handle is gone. SQL_CLOSE ends only the result: the prepared text stays and
// can be executed again. Other options have nothing to undo, as no bindings are kept.
DRIVER_API SQLRETURN SQLFreeStmt(SQLHSTMT statement, SQLUSMALLINT option)
{
    if (option == SQL_DROP)
        return SQLFreeHandle(SQL_HANDLE_STMT, statement);
    if (option == SQL_CLOSE)
        static_cast<Stmt*>(statement)->executed = false;
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLCloseCursor(SQLHSTMT statement)
{
    static_cast<Stmt*>(statement)->executed = false;
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}

// Answers ODBC 3 whichever attribute is asked for.
DRIVER_API SQLRETURN SQLGetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER value, SQLINTEGER, SQLINTEGER*)
{
    if (value)
        *static_cast<SQLINTEGER*>(value) = SQL_OV_ODBC3;
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}

// Every attribute reads as a 32-bit zero.
DRIVER_API SQLRETURN SQLGetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER value, SQLINTEGER, SQLINTEGER*)
{
    if (value)
        *static_cast<SQLUINTEGER*>(value) = 0;
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLSetStmtAttr(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLGetStmtAttr(SQLHSTMT statement, SQLINTEGER, SQLPOINTER value, SQLINTEGER, SQLINTEGER*)
{
    // Descriptors are not offered; the statement itself stands for them.
    if (value)
        *static_cast<SQLPOINTER*>(value) = statement;
    return SQL_SUCCESS;
}

// Accepts any connect string and returns it unchanged as the completed one. outLength carries the
// full length even if the caller's buffer took only part of it.
DRIVER_API SQLRETURN SQLDriverConnect(SQLHDBC, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                      SQLSMALLINT outSize, SQLSMALLINT* outLength, SQLUSMALLINT)
{
    const std::string text = inLength == SQL_NTS
                                 ? std::string(reinterpret_cast<const char*>(in))
                                 : std::string(reinterpret_cast<const char*>(in), static_cast<size_t>(inLength));
    SQLLEN length = 0;
    CopyText(text, out, outSize, &length);
    if (outLength)
        *outLength = static_cast<SQLSMALLINT>(length);
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLConnect(SQLHDBC, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
{
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLDisconnect(SQLHDBC)
{
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLGetInfo(SQLHDBC, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length)
{
    const char* text = nullptr;
    switch (type) {
    case SQL_DBMS_NAME: text = "Microsoft SQL Server"; break;
    case SQL_DBMS_VER: text = "16.00.0000"; break;
    case SQL_DRIVER_ODBC_VER: text = "03.00"; break;
    case SQL_DRIVER_NAME: text = "recording_odbc.so"; break;
    case SQL_DRIVER_VER: text = "01.00.0000"; break;
    case SQL_IDENTIFIER_QUOTE_CHAR: text = "\""; break;
    case SQL_MULT_RESULT_SETS: text = "Y"; break;
    case SQL_DATA_SOURCE_READ_ONLY: text = "N"; break;
    default: break;
    }
    // Text answers return here; the other information types fall through to a zero.
    if (text) {
        SQLLEN n = 0;
        CopyText(text, value, size, &n);
        if (length)
            *length = static_cast<SQLSMALLINT>(n);
        return SQL_SUCCESS;
    }
    // The width of the zero follows the caller's buffer: 32 bits from 4 bytes up, 16 bits for 2 or
    // 3, and nothing is written below that.
    if (value && size >= 4)
        *static_cast<SQLUINTEGER*>(value) = 0;
    else if (value && size >= 2)
        *static_cast<SQLUSMALLINT*>(value) = 0;
    if (length)
        *length = 4;
    return SQL_SUCCESS;
}

// SQL_NTS marks a terminated string; any other length is taken as a byte count, so the text then
// needs no terminator.
DRIVER_API SQLRETURN SQLExecDirect(SQLHSTMT statement, SQLCHAR* sql, SQLINTEGER length)
{
    const char* text = reinterpret_cast<const char*>(sql);
    return Run(static_cast<Stmt*>(statement),
               length == SQL_NTS ? std::string(text) : std::string(text, static_cast<size_t>(length)));
}

// Only stores the text. Recording and the search for a reply wait until SQLExecute, so preparing
// once and executing three times leaves three entries in the record.
DRIVER_API SQLRETURN SQLPrepare(SQLHSTMT statement, SQLCHAR* sql, SQLINTEGER length)
{
    const char* text = reinterpret_cast<const char*>(sql);
    static_cast<Stmt*>(statement)->prepared =
        length == SQL_NTS ? std::string(text) : std::string(text, static_cast<size_t>(length));
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLExecute(SQLHSTMT statement)
{
    Stmt* s = static_cast<Stmt*>(statement);
    return Run(s, s->prepared);
}

DRIVER_API SQLRETURN SQLNumResultCols(SQLHSTMT statement, SQLSMALLINT* count)
{
    // Zero columns is how a caller learns that there is no result set; this holds after a failure
    // or a closed cursor too.
    const Stmt* s = static_cast<Stmt*>(statement);
    *count = s->executed ? static_cast<SQLSMALLINT>(s->reply.columns.size()) : 0;
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLNumParams(SQLHSTMT, SQLSMALLINT* count)
{
    *count = 0;
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLDescribeCol(SQLHSTMT statement, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT size,
                                    SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* columnSize,
                                    SQLSMALLINT* digits, SQLSMALLINT* nullable)
{
    const Stmt* s = static_cast<Stmt*>(statement);
    // ODBC numbers columns from 1, so 0 is refused and the index below is column - 1.
    if (column < 1 || column > s->reply.columns.size())
        return SQL_ERROR;
    const Column& c = s->reply.columns[column - 1];
    SQLLEN n = 0;
    CopyText(c.name, name, size, &n);
    if (nameLength)
        *nameLength = static_cast<SQLSMALLINT>(n);
    if (type)
        *type = c.type;
    // Nominal sizes by type. They limit nothing: SQLGetData still delivers a text longer than 255.
    if (columnSize)
        *columnSize = c.type == SQL_VARCHAR ? 255 : c.type == SQL_DOUBLE ? 15 : 10;
    if (digits)
        *digits = 0;
    if (nullable)
        *nullable = SQL_NULLABLE;
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLColAttribute(SQLHSTMT, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*,
                                     SQLLEN* numeric)
{
    if (numeric)
        *numeric = 0;
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLBindCol(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)
{
    return SQL_ERROR;  // the tests' record sets read with SQLGetData
}

DRIVER_API SQLRETURN SQLFetch(SQLHSTMT statement)
{
    Stmt* s = static_cast<Stmt*>(statement);
    // A reply without columns has no cursor to move, so fetching from it is an error and not an
    // empty result.
    if (!s->executed || s->reply.columns.empty()) {
        s->error = "24000 Invalid cursor state";
        return SQL_ERROR;
    }
    // At the end row is parked on the row count, which makes SQLGetData refuse and further fetches
    // answer no data again. With 2 rows it goes -1, 0, 1, 2 and stays at 2.
    if (static_cast<size_t>(s->row + 1) >= s->reply.rows.size()) {
        s->row = static_cast<long>(s->reply.rows.size());
        return SQL_NO_DATA;
    }
    ++s->row;
    // Without this, reading the same column in the next row would go on from the old row's offset.
    s->readColumn = 0;
    s->readOffset = 0;
    return SQL_SUCCESS;
}

// The cursor is forward-only; any other orientation is an error.
DRIVER_API SQLRETURN SQLFetchScroll(SQLHSTMT statement, SQLSMALLINT orientation, SQLLEN)
{
    return orientation == SQL_FETCH_NEXT ? SQLFetch(statement) : SQL_ERROR;
}

DRIVER_API SQLRETURN SQLGetData(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                                SQLLEN size, SQLLEN* indicator)
{
    Stmt* s = static_cast<Stmt*>(statement);
    // Refuses a read before the first fetch, after the last row or outside the columns; the
    // indexing below relies on it.
    if (s->row < 0 || static_cast<size_t>(s->row) >= s->reply.rows.size() || column < 1 ||
        column > s->reply.columns.size())
        return SQL_ERROR;
    const char* text = s->reply.rows[static_cast<size_t>(s->row)][column - 1];
    // Moving to another column starts at its beginning, and so does coming back to an earlier one.
    if (s->readColumn != column) {
        s->readColumn = column;
        s->readOffset = 0;
    }
    // A NULL is told through the indicator alone; the value buffer stays untouched.
    if (!text) {
        if (indicator)
            *indicator = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }
    // The numeric and bit types convert the text in one go and leave readOffset alone, so they can
    // be read repeatedly. Text that does not parse as a number gives 0. Every type not listed is
    // delivered as text.
    switch (cType) {
    case SQL_C_DOUBLE:
    case SQL_C_FLOAT:
        *static_cast<double*>(value) = std::strtod(text, nullptr);
        if (indicator)
            *indicator = 8;
        return SQL_SUCCESS;
    case SQL_C_SLONG:
    case SQL_C_LONG:
        *static_cast<SQLINTEGER*>(value) = static_cast<SQLINTEGER>(std::strtol(text, nullptr, 10));
        if (indicator)
            *indicator = 4;
        return SQL_SUCCESS;
    case SQL_C_BIT:
        *static_cast<unsigned char*>(value) = text[0] == '1' ? 1 : 0;
        if (indicator)
            *indicator = 1;
        return SQL_SUCCESS;
    default: break;
    }
    // The min keeps substr from throwing: after an empty text was read, the offset is 1 while the
    // length is 0.
    const std::string rest = std::string(text).substr(std::min(s->readOffset, std::strlen(text)));
    if (s->readOffset > 0 && rest.empty())
        return SQL_NO_DATA;
    SQLLEN length = 0;
    // Long texts come in pieces, with the indicator giving what was left before each call.
    // "abcdefg" with a size of 4 yields "abc" (7), "def" (4) and "g" (1), then SQL_NO_DATA. The
    // first two return SQL_SUCCESS_WITH_INFO.
    const SQLRETURN rc = CopyText(rest, value, size, &length);
    if (indicator)
        *indicator = length;
    // One byte of size went to the terminator. A call with size 0 does not advance, so a caller
    // can ask for the length of a non-empty text and then read it.
    s->readOffset += size > 0 ? std::min(rest.size(), static_cast<size_t>(size - 1)) : 0;
    if (rest.empty())
        s->readOffset = 1;  // an empty text read once answers no data the next time
    return rc;
}

// Each statement has a single result, so there is never another to move to.
DRIVER_API SQLRETURN SQLMoreResults(SQLHSTMT)
{
    return SQL_NO_DATA;
}

// Reports 0 for every statement, whatever reply was scripted.
DRIVER_API SQLRETURN SQLRowCount(SQLHSTMT, SQLLEN* count)
{
    *count = 0;
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLCancel(SQLHSTMT)
{
    return SQL_SUCCESS;
}

// Commit and rollback both succeed without effect; a rollback removes nothing from the record.
DRIVER_API SQLRETURN SQLEndTran(SQLSMALLINT, SQLHANDLE, SQLSMALLINT)
{
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                                   SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length)
{
    // Errors are kept on statements only, one at a time, so other handle types and later record
    // numbers have nothing. Reading does not clear the error; the next execution does.
    if (type != SQL_HANDLE_STMT || record != 1)
        return SQL_NO_DATA;
    Stmt* s = static_cast<Stmt*>(handle);
    if (s->error.empty())
        return SQL_NO_DATA;
    // Six bytes: the five characters of the state and the terminator.
    if (state)
        std::memcpy(state, "42000", 6);
    if (native)
        *native = 0;
    SQLLEN n = 0;
    CopyText(s->error, message, size, &n);
    if (length)
        *length = static_cast<SQLSMALLINT>(n);
    return SQL_SUCCESS;
}

DRIVER_API SQLRETURN SQLGetDiagField(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                                     SQLSMALLINT*)
{
    return SQL_NO_DATA;
}
