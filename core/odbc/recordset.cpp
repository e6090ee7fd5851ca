/*
 * Runs a query on a CDatabase connection and hands out its rows column by column, converted to the
 * field types asked for. Open sends the text and describes the columns; callers may then bind
 * columns, and the first Move fixes how values are kept: in holders read after each fetch, or in
 * buffers bound to the statement. The getters take a value from its holder or binding, or else
 * from the statement itself, and Convert changes its class. m_boundCount tells the modes apart: -1
 * for holders, otherwise the number of bound columns. Check turns ODBC codes into success or an
 * error text.
 */
#include "core/odbc/recordset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/odbc/database.h"
#include "core/odbc/odbcdiag.h"
#include "core/odbc/rowblock.h"
#include "core/odbc/sqlerror.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "core/value/fieldtype.h"

// BIGINT is grouped with the reals because integer values are carried in 32 bits here; it is read
// as a double instead.
bool IsSqlRealType(int t)
{
    return t == SQL_BIGINT || t == SQL_NUMERIC || t == SQL_DECIMAL || t == SQL_FLOAT || t == SQL_REAL ||
           t == SQL_DOUBLE;
}
bool IsSqlIntegerType(int t)
{
    return t == SQL_INTEGER || t == SQL_SMALLINT || t == SQL_TINYINT;
}
// Drivers may report either the ODBC 2 codes (9 to 11) or the ODBC 3 codes (91 to 93), so both
// ranges are taken.
bool IsSqlDateTimeType(int t)
{
    return (t >= 9 && t <= 11) || (t >= 91 && t <= 93);
}

CG_IMPLEMENT_DYNCREATE(CRecordset, CObject)
CG_IMPLEMENT_DYNCREATE(CRecordsetEx, CRecordset)

namespace {

const char kOpenErrorTitle[] = "Ошибка открытия набора данных";

// The range -8 to -11 covers the wide-character types and SQL_GUID, which are therefore read as
// plain text.
bool IsTextType(int t)
{
    return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR || (t <= -8 && t >= -11);
}
bool IsBinaryType(int t)
{
    return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY;
}

// Column classes of a value read for GetFieldValue.
enum ValueClass { kLogical, kInteger, kReal, kBinary, kDateTime, kText };

// A type that no test claims falls to text, the form a driver can give nearly any value in.
ValueClass ClassOf(int sqlType)
{
    if (sqlType == SQL_BIT)
        return kLogical;
    if (IsSqlIntegerType(sqlType))
        return kInteger;
    if (IsSqlRealType(sqlType))
        return kReal;
    if (IsBinaryType(sqlType))
        return kBinary;
    if (IsSqlDateTimeType(sqlType))
        return kDateTime;
    return kText;
}

// Blanks "--" comments outside literals up to the end of their line (CR or LF;
// the line end itself stays).
void BlankComments(char* s)
{
    // A doubled apostrophe inside a literal flips the flag twice and so leaves it as it was: in
    // 'it''s -- x' the dashes stay. Blanks replace the comment one for one, so the text keeps its
    // length and can be changed in place.
    bool literal = false;
    for (char* p = s; *p;) {
        if (*p == '\'') {
            literal = !literal;
        } else if (!literal && p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\r' && *p != '\n')
                *p++ = ' ';
            // p already stands on the line end or on the closing NUL; falling through to the step
            // below would run past the NUL.
            continue;
        }
        ++p;
    }
}

}  // namespace

// One column value of the current row, by its class.
struct CRecordset::Value {
    ValueClass cls = kText;
    bool null = false;
    uint8_t logical = 0;
    int32_t integer = 0;
    double real = 0;
    CBinary binary;
    CDateTime dateTime;
    CString text;

    // Back to the empty value of a class, keeping the buffers.
    void Reset(ValueClass c, bool isNull)
    {
        // Every member is emptied whatever the class, so a NULL that is converted later yields the
        // zero or empty value of its class and nothing left from an earlier read.
        cls = c;
        null = isNull;
        logical = 0;
        integer = 0;
        real = 0;
        binary.ReleaseBuffer(0);
        dateTime.SetEmpty();
        text.Clear();
    }
};

CRecordset::CRecordset(CDatabase* db) : m_db(db)
{
    // The connection lists its record sets from here on; m_linked remembers this so that Close
    // takes the object off the list only when it is on it.
    if (m_db) {
        m_db->AddRecordset(this);
        m_linked = true;
    }
}

CRecordset::~CRecordset()
{
    // Close has to run while m_db is still set: it removes this object from the connection's list
    // and clears the current statement there.
    Close(true);
    m_db = nullptr;
}

CRecordsetEx::CRecordsetEx(CDatabase* db) : CRecordset(db) {}
CRecordsetEx::~CRecordsetEx() = default;

// ---- statement ----------------------------------------------------------

bool CRecordset::AllocStatement()
{
    if (m_hstmt)
        return true;
    if (!m_db || !m_db->GetHandle()) {
        m_error = "No connection\n";
        return false;
    }
    SQLHSTMT s = nullptr;
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_db->GetHandle(), &s);
    if (!SQL_SUCCEEDED(rc) || !s) {
        // There is no statement yet, so Check finds m_hstmt null and reads the diagnostics of the
        // connection.
        Check(rc);
        return false;
    }
    m_hstmt = s;
    // Close(true) took the object off the connection's list; a new statement puts it back there.
    m_db->AddRecordset(this);
    m_linked = true;
    return true;
}

void CRecordset::FreeStatement()
{
    if (!m_hstmt)
        return;
    if (m_db)
        m_db->ClearCurrentStatement(m_hstmt);
    SQLFreeHandle(SQL_HANDLE_STMT, m_hstmt);
    m_block.reset();  // its arrays were bound to the statement
    m_hstmt = nullptr;
}

// Sets the options a new statement needs before its text is executed. A forward-only set is
// finished early; the scrolling types first ask the driver for SQLExtendedFetch and for the cursor
// type, and a missing cursor type fails the open instead of falling back on another one.
bool CRecordset::PrepareStatement()
{
    m_db->BindParameters(m_hstmt);
    m_db->OnSetOptions(m_hstmt);
    m_extendedFetchAvailable = (m_options & kRsExtendedFetch) != 0;
    if (m_openType == kOpenForwardOnly)
        return true;

    SQLUSMALLINT exists = 0;
    if (!Check(SQLGetFunctions(m_db->GetHandle(), SQL_API_SQLEXTENDEDFETCH, &exists)))
        return false;
    m_extendedFetchAvailable = exists != 0;
    // Without SQLExtendedFetch the set can still be read forwards, but updating through it is
    // switched off.
    if (!exists)
        m_updateAllowed = false;
    char version[16] = {};
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetInfo(m_db->GetHandle(), SQL_ODBC_VER, version, sizeof version, &length)) &&
        version[0] == '0' && version[1] >= '0' && version[1] < '2') {
        m_error = "ODBC driver version 2 or later is needed\n";
        return false;
    }
    SQLUINTEGER scroll = 0;
    if (!Check(SQLGetInfo(m_db->GetHandle(), SQL_SCROLL_OPTIONS, &scroll, sizeof scroll, nullptr)))
        return false;
    SQLULEN cursor = SQL_CURSOR_FORWARD_ONLY;
    SQLUINTEGER needed = 0;
    if (m_openType == kOpenDynaset) {
        needed = SQL_SO_KEYSET_DRIVEN;
        cursor = SQL_CURSOR_KEYSET_DRIVEN;
    } else if (m_openType == kOpenSnapshot) {
        needed = SQL_SO_STATIC;
        cursor = SQL_CURSOR_STATIC;
    } else {
        needed = SQL_SO_DYNAMIC;
        cursor = SQL_CURSOR_DYNAMIC;
    }
    // The answer is a bit mask of all cursor types the driver has; only the bit of the wanted type
    // matters.
    if ((scroll & needed) == 0) {
        m_error = "The driver does not support the cursor type\n";
        return false;
    }
    // The cursor type has to be set before the statement is executed; ODBC does not let it change
    // on an open cursor.
    return Check(SQLSetStmtAttr(m_hstmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursor), 0));
}

bool CRecordset::Execute(const CString& text)
{
    const CString rendered = m_db->RenderSQL(text);
    SQLCHAR* sql = reinterpret_cast<SQLCHAR*>(const_cast<char*>(rendered.GetText()));
    // From here Cancel can reach the statement from another thread; FreeStatement withdraws it
    // before the handle goes.
    m_db->SetCurrentStatement(m_hstmt);
    SQLRETURN rc;
    if (m_options & kRsExecuteDirect) {
        do
            rc = SQLExecDirect(m_hstmt, sql, SQL_NTS);
        while (rc == SQL_STILL_EXECUTING);
    } else {
        do
            rc = SQLPrepare(m_hstmt, sql, SQL_NTS);
        while (rc == SQL_STILL_EXECUTING);
        // A failed prepare skips the execution and leaves its code in rc, so the Check at the end
        // returns the failure.
        if (Check(rc)) {
            do
                rc = SQLExecute(m_hstmt);
            while (rc == SQL_STILL_EXECUTING);
        }
    }
    // This Check also stores the code in m_lastReturn, where DescribeColumns looks for
    // SQL_NO_DATA; no other checked call may come between the two.
    return Check(rc);
}

void CRecordset::Rollback()
{
    if (!m_db || !m_db->GetHandle())
        return;
    // The rollback gets a statement of its own, since the callers have freed theirs by now. When
    // it succeeds, m_error keeps the text of the failure that led here.
    SQLHSTMT s = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_db->GetHandle(), &s)))
        return;
    const SQLRETURN rc =
        SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>("ROLLBACK TRANSACTION")), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) {
        SQLHSTMT own = m_hstmt;
        m_hstmt = s;  // the rollback's diagnostics become the error text
        Check(rc);
        m_hstmt = own;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, s);
}

// ---- opening and closing ------------------------------------------------

bool CRecordset::Open(const char* sql, int32_t openType, DWORD options, bool rollbackOnError)
{
    if (!m_db)
        return false;
    // The pointer is kept locally so that each exit unlocks the same object that was locked.
    CDatabase* db = m_db;
    db->Lock();
    const CString stored = m_sql;  // a null text runs the stored one again
    if (m_executed)
        Close(false);
    // Close(false) emptied m_sql, so the stored text is put back for the rerun.
    if (!sql)
        m_sql = stored;

    m_openType = openType;
    // A forward-only set cannot be updated, so it is made read-only even when the caller did not
    // ask; a request for several rows per fetch then also needs the extended fetch.
    if (openType == kOpenForwardOnly && !(options & kRsReadOnly)) {
        options |= kRsReadOnly;
        if (options & kRsMultiRowFetch)
            options |= kRsExtendedFetch;
    }
    m_options = options;
    m_autoBind = (options & kRsAutoBind) != 0;
    m_appendAllowed = (options & kRsReadOnly) == 0;
    m_updateAllowed = (options & (kRsReadOnly | kRsAppendOnly)) == 0;

    if (!AllocStatement() || !PrepareStatement()) {
        FreeStatement();
        db->Unlock();
        return false;
    }

    if (sql)
        m_sql = sql;
    // The text is cleaned in a copy: m_sql keeps the caller's wording, both for the error report
    // and for running it again with a null text.
    std::string text(m_sql.GetText(), static_cast<size_t>(m_sql.GetLength()));
    // Comments go first, so that an apostrophe inside one is not taken for the start of a literal
    // when the brackets are replaced.
    BlankComments(text.data());
    db->ReplaceBrackets(text.data());
    const CString cleaned(text.c_str());

    if (!Execute(cleaned)) {
        FreeStatement();
        // The rollback comes before the report, so if it fails as well, its own diagnostics are
        // what the report gets.
        if (rollbackOnError)
            Rollback();
        // The lock is given back before the report is made, so that the report does not hold up
        // other threads' statements.
        db->Unlock();
        CSQLErrorForm report(kOpenErrorTitle, m_error, m_sql, true);
        return false;
    }
    m_executed = true;

    // After a failure here the statement stays allocated and m_executed stays true, so the next
    // Open closes it first.
    if (!DescribeColumns()) {
        db->Unlock();
        return false;
    }
    // Close sets the rowset size to 0, which counts as one row here. Without kRsMultiRowFetch
    // there is one row and one status entry.
    if (m_options & kRsMultiRowFetch) {
        SetRowsetSize(m_rowsetSize > 0 ? m_rowsetSize : 1);
    } else {
        m_rowsetSize = 1;
        m_rowStatus.assign(1, 0);
        m_statusSize = 1;
    }
    db->Unlock();
    // Neither flag is set although no row has been fetched: whether there are rows is known only
    // after the first Move.
    m_bof = m_eof = false;
    return true;
}

bool CRecordset::DescribeColumns()
{
    SQLSMALLINT columns = 0;
    SQLRETURN rc;
    // SQL_NO_DATA from the execute: an UPDATE or DELETE that touched no row.
    // Its result has nothing to describe (drivers report its RETURNING
    // columns but fail to describe them); a later result of a batch may.
    bool noResult = m_lastReturn == SQL_NO_DATA;
    // Skips results without columns. For a batch of an UPDATE followed by SELECT a, b the first
    // result has 0 columns, SQLMoreResults steps to the second, and the loop ends with columns =
    // 2. A batch without rows ends with 0 columns and still succeeds.
    for (;;) {
        if (!noResult) {
            do
                rc = SQLNumResultCols(m_hstmt, &columns);
            while (rc == SQL_STILL_EXECUTING);
            if (!Check(rc))
                return false;
            if (columns > 0)
                break;
        }
        // Counts of earlier statements of a batch must not hide the rows.
        do
            rc = SQLMoreResults(m_hstmt);
        while (rc == SQL_STILL_EXECUTING);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        noResult = false;
    }
    // The descriptions are filled once per opening; Close has to clear them before the next.
    if (!m_columns.empty())
        return false;
    m_columnCount = columns;
    m_columns.resize(static_cast<size_t>(columns));
    m_bindings.assign(static_cast<size_t>(columns), CColumnBinding{});
    for (SQLSMALLINT i = 0; i < columns; ++i) {
        SQLCHAR name[257] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        rc = SQLDescribeCol(m_hstmt, static_cast<SQLUSMALLINT>(i + 1), name, 256, &nameLength, &type, &size, &digits,
                            &nullable);
        if (!Check(rc))
            return false;
        CColumnInfo& c = m_columns[static_cast<size_t>(i)];
        c.name = reinterpret_cast<const char*>(name);
        c.sqlType = type;
        // Long types may report sizes beyond 32 bits' signed range; they are capped at 2147483647
        // so that the size never turns negative.
        c.columnSize = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
        c.decimalDigits = digits;
        c.nullable = nullable;
    }
    return true;
}

void CRecordset::SetRowsetSize(int32_t n)
{
    if (n < 1)
        n = 1;
    m_rowsetSize = n;
    // The size is remembered even without a statement, and Open applies it once there is one.
    if (!m_hstmt || !(m_options & kRsMultiRowFetch))
        return;
    // SQLExtendedFetch writes one status per row of the rowset, so the array must hold at least n
    // entries. It grows but does not shrink: going from 10 rows to 5 keeps 10 entries.
    if (m_statusSize < n) {
        m_rowStatus.assign(static_cast<size_t>(n), 0);
        m_statusSize = n;
    }
    Check(SQLSetStmtAttr(m_hstmt, SQL_ROWSET_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(n)), 0));
}

void CRecordset::Close(bool unlink)
{
    // Automatic bindings point into the holders freed here, so m_bindings has to be cleared too
    // before anything is fetched again.
    FreeHolders();
    m_columns.clear();
    m_bindings.clear();
    m_rowStatus.clear();
    // Open passes false because it goes on using the connection; the destructor passes true.
    if (unlink && m_db && m_linked) {
        m_db->RemoveRecordset(this);
        m_linked = false;
    }
    FreeStatement();
    m_columnCount = m_recordCount = m_current = m_boundCount = m_fetched = m_rowsetSize = m_statusSize = 0;
    m_holdersBound = false;
    m_executed = false;
    // Both flags together mean there is no row to stand on, and Move does nothing in that state.
    m_bof = m_eof = m_endSeen = true;
    m_sql.Empty();
    // The error text goes as well, so a caller that wants it has to take it before closing.
    m_error.Empty();
    m_state.Empty();
}

// ---- bindings and holders -----------------------------------------------

void CRecordset::BindColumn(int i, const CColumnBinding& binding)
{
    if (i < 0 || i >= static_cast<int>(m_bindings.size()))
        return;
    m_bindings[static_cast<size_t>(i)] = binding;
}

void CRecordset::BindColumnText(int i, CString* text)
{
    if (i < 0 || i >= m_columnCount || !text)
        return;
    // The buffer size counts the closing NUL, hence the + 1. fixup names the string whose length
    // Move has to set after each fetch, because the driver writes into its buffer directly.
    CColumnBinding b;
    b.cType = SQL_C_CHAR;
    b.kind = kTargetString;
    b.target = text;
    b.bufferSize = FirstValuePiece(m_columns[static_cast<size_t>(i)].columnSize, m_chunkSize) + 1;
    b.fixup = text;
    BindColumn(i, b);
}

void CRecordset::BindColumnBinary(int i, CBinary* bytes)
{
    if (i < 0 || i >= m_columnCount || !bytes)
        return;
    // Binary data has no closing NUL, so the piece is used as it is. No fixup is set: Move takes
    // the length from the indicator.
    CColumnBinding b;
    b.cType = SQL_C_BINARY;
    b.kind = kTargetBinary;
    b.target = bytes;
    b.bufferSize = FirstValuePiece(m_columns[static_cast<size_t>(i)].columnSize, m_chunkSize);
    BindColumn(i, b);
}

void CRecordset::BindColumnChars(int i, char* buffer, int32_t n)
{
    // The caller's memory is bound directly, n bytes with the closing NUL included. It has to stay
    // valid as long as rows are fetched into it.
    BindColumn(i, CColumnBinding{n, SQL_C_CHAR, buffer, 0, kTargetRaw, nullptr});
}
void CRecordset::BindColumnBool(int i, uint8_t* value)
{
    BindColumn(i, CColumnBinding{1, SQL_C_BIT, value, 0, kTargetRaw, nullptr});
}
void CRecordset::BindColumnLong(int i, int32_t* value)
{
    BindColumn(i, CColumnBinding{4, SQL_C_SLONG, value, 0, kTargetRaw, nullptr});
}
void CRecordset::BindColumnDouble(int i, double* value)
{
    BindColumn(i, CColumnBinding{8, SQL_C_DOUBLE, value, 0, kTargetRaw, nullptr});
}
void CRecordset::BindColumnTimestamp(int i, SQL_TIMESTAMP_STRUCT* value)
{
    BindColumn(i, CColumnBinding{static_cast<int32_t>(sizeof *value), SQL_C_TIMESTAMP, value, 0, kTargetRaw, nullptr});
}

void CRecordset::FreeHolders()
{
    for (CValueHolder& h : m_holders) {
        // External holders only borrow the caller's target. The owned ones are released by kind,
        // matching how SetUpHolders made them: CString and CBinary by new, fixed-size values by
        // calloc.
        if (h.external || !h.data)
            continue;
        if (h.kind == kTargetString)
            delete static_cast<CString*>(h.data);
        else if (h.kind == kTargetBinary)
            delete static_cast<CBinary*>(h.data);
        else
            std::free(h.data);
    }
    m_holders.clear();
    // Owned buffers of automatic bindings (non-holder mode) live in the holders too.
}

void CRecordset::SetUpHolders()
{
    // The old entries are overwritten without being released, so this may run only once after an
    // opening; m_holdersBound in Move sees to that.
    m_holders.assign(static_cast<size_t>(m_columnCount), CValueHolder{});
    for (int i = 0; i < m_columnCount; ++i) {
        CValueHolder& h = m_holders[static_cast<size_t>(i)];
        const CColumnBinding& b = m_bindings[static_cast<size_t>(i)];
        // A column the caller bound is read straight into the caller's target, and external keeps
        // FreeHolders away from it.
        if (b.target) {
            h.data = b.target;
            h.cType = b.cType == SQL_C_FLOAT ? SQL_C_DOUBLE : b.cType;
            h.kind = b.kind;
            h.size = b.kind == kTargetRaw ? b.bufferSize : 0;
            h.external = true;
            continue;
        }
        // An owned holder shaped by the column's SQL type. Text and binary
        // values grow as needed, so that no buffer of the declared size (up
        // to 2 GB for long types) is ever made.
        const int t = m_columns[static_cast<size_t>(i)].sqlType;
        if (IsTextType(t)) {
            h.data = new CString;
            h.cType = SQL_C_CHAR;
            h.kind = kTargetString;
        } else if (IsBinaryType(t)) {
            h.data = new CBinary;
            h.cType = SQL_C_BINARY;
            h.kind = kTargetBinary;
        } else {
            h.cType = IsSqlRealType(t)       ? SQL_C_DOUBLE
                      : IsSqlIntegerType(t)  ? SQL_C_SLONG
                      : IsSqlDateTimeType(t) ? SQL_C_TIMESTAMP
                      : t == SQL_BIT         ? SQL_C_BIT
                                             : SQL_C_CHAR;
            // SQL_C_CHAR is the fallback for types outside the known groups; they get a growing
            // string like the text columns.
            if (h.cType == SQL_C_CHAR) {
                h.data = new CString;
                h.kind = kTargetString;
            } else {
                // Fixed-size values start zeroed, so a holder gives 0 before its first read.
                h.size = CTypeFixedSize(h.cType);
                h.data = std::calloc(1, static_cast<size_t>(h.size));
            }
        }
    }
}

void CRecordset::BindCaller()
{
    // Stays 0 when nothing is bound or the first binding fails; ReadColumnValue then reads each
    // value from the statement.
    m_boundCount = 0;
    if (m_autoBind) {
        // Columns without a caller binding get an owned holder and are bound to it.
        SetUpHolders();
        for (int i = 0; i < m_columnCount; ++i) {
            CColumnBinding& b = m_bindings[static_cast<size_t>(i)];
            if (b.target)
                continue;
            CValueHolder& h = m_holders[static_cast<size_t>(i)];
            if (h.kind == kTargetString) {
                b.cType = SQL_C_CHAR;
                b.kind = kTargetString;
                b.target = h.data;
                b.fixup = static_cast<CString*>(h.data);
                b.bufferSize = FirstValuePiece(m_columns[static_cast<size_t>(i)].columnSize, m_chunkSize) + 1;
            } else if (h.kind == kTargetBinary) {
                b.cType = SQL_C_BINARY;
                b.kind = kTargetBinary;
                b.target = h.data;
                b.bufferSize = FirstValuePiece(m_columns[static_cast<size_t>(i)].columnSize, m_chunkSize);
            } else {
                b.cType = h.cType;
                b.kind = kTargetRaw;
                b.target = h.data;
                b.bufferSize = h.size;
            }
        }
    }
    for (int i = 0; i < m_columnCount; ++i) {
        CColumnBinding& b = m_bindings[static_cast<size_t>(i)];
        if (!b.target)
            continue;
        // A CString or CBinary target is bound by its inner buffer, not by the object. The string
        // is asked for bufferSize - 1 characters because the NUL is counted in the size given to
        // ODBC.
        void* buffer = b.target;
        if (b.kind == kTargetString) {
            buffer = static_cast<CString*>(b.target)->GetBufferSetLength(b.bufferSize - 1);
        } else if (b.kind == kTargetBinary) {
            buffer = static_cast<CBinary*>(b.target)->GetBufferSetLength(b.bufferSize);
        }
        // The driver keeps both addresses and writes to them at each fetch, so neither the buffer
        // nor m_bindings, which holds the indicator, may move while the statement is bound.
        const SQLRETURN rc = SQLBindCol(m_hstmt, static_cast<SQLUSMALLINT>(i + 1), static_cast<SQLSMALLINT>(b.cType),
                                        buffer, b.bufferSize, &b.indicator);
        if (!Check(rc))
            break;
        ++m_boundCount;
    }
}

// Long values are read in pieces: first min(column size, chunk) bytes; when
// the driver answers that the value was cut, the buffer grows to the length
// it reports (by a chunk when it reports none) and the rest is read behind.
// ODBC reports the length still available before each call.
bool CRecordset::ReadText(int i, CString& out, SQLLEN* indicator)
{
    const SQLUSMALLINT column = static_cast<SQLUSMALLINT>(i + 1);
    // With a declared size of 50 the first piece is 50 characters; a long type with a huge
    // declared size starts with one chunk.
    const int32_t piece = FirstValuePiece(m_columns[static_cast<size_t>(i)].columnSize, m_chunkSize);
    out.ResetStart();
    char* buffer = out.GetBufferSetLength(piece);
    if (!buffer)
        return false;
    SQLLEN ind = 0;
    SQLRETURN rc = SQLGetData(m_hstmt, column, SQL_C_CHAR, buffer, piece + 1, &ind);
    *indicator = ind;
    // A NULL gives an empty text and true; so does SQL_NO_DATA, the answer for a column already
    // read to its end. The caller tells NULL by the indicator.
    if (rc == SQL_NO_DATA || (SQL_SUCCEEDED(rc) && ind == SQL_NULL_DATA)) {
        out.Clear();
        return true;
    }
    if (!SQL_SUCCEEDED(rc)) {
        out.Clear();
        return Check(rc);
    }
    if (rc == SQL_SUCCESS) {
        out.ReleaseBuffer(ind >= 0 && ind <= piece ? static_cast<int>(ind) : -1);
        return true;
    }
    int32_t have = piece;
    // Suppose the piece is 100 and the value 250 bytes long: the first call reports 250, so 150
    // remain. The second call reads them behind the first 100 and reports 150, which makes have
    // 250 and ends the loop.
    SQLLEN remaining = ind == SQL_NO_TOTAL ? SQL_NO_TOTAL : ind - piece;
    while (remaining == SQL_NO_TOTAL || remaining > 0) {
        const int32_t want = remaining == SQL_NO_TOTAL ? m_chunkSize : static_cast<int32_t>(remaining);
        // Growing may move the buffer, so the pointer is taken anew each time. Reading at buffer +
        // have overwrites the NUL that closed the previous piece.
        buffer = out.GetBufferSetLength(have + want);
        if (!buffer)
            return false;
        rc = SQLGetData(m_hstmt, column, SQL_C_CHAR, buffer + have, want + 1, &ind);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc)) {
            out.ReleaseBuffer(have);
            return Check(rc);
        }
        if (rc == SQL_SUCCESS) {
            // The last piece counts by its indicator; when that is out of range, the closing NUL
            // written by the driver gives the length.
            have +=
                ind >= 0 && ind <= want ? static_cast<int32_t>(ind) : static_cast<int32_t>(std::strlen(buffer + have));
            break;
        }
        have += want;
        remaining = ind == SQL_NO_TOTAL ? SQL_NO_TOTAL : ind - want;
    }
    out.ReleaseBuffer(have);
    return true;
}

// Works like ReadText, but without a closing NUL: each call is given exactly the number of bytes
// wanted, and a last piece with an unusable indicator counts as full, since there is no NUL to
// search for.
bool CRecordset::ReadBinary(int i, CBinary& out, SQLLEN* indicator)
{
    const SQLUSMALLINT column = static_cast<SQLUSMALLINT>(i + 1);
    const int32_t piece = FirstValuePiece(m_columns[static_cast<size_t>(i)].columnSize, m_chunkSize);
    uint8_t* buffer = out.GetBufferSetLength(piece);
    if (!buffer)
        return false;
    SQLLEN ind = 0;
    SQLRETURN rc = SQLGetData(m_hstmt, column, SQL_C_BINARY, buffer, piece, &ind);
    *indicator = ind;
    if (rc == SQL_NO_DATA || (SQL_SUCCEEDED(rc) && ind == SQL_NULL_DATA)) {
        out.ReleaseBuffer(0);
        return true;
    }
    if (!SQL_SUCCEEDED(rc)) {
        out.ReleaseBuffer(0);
        return Check(rc);
    }
    if (rc == SQL_SUCCESS) {
        out.ReleaseBuffer(ind >= 0 && ind <= piece ? static_cast<int>(ind) : piece);
        return true;
    }
    int32_t have = piece;
    // With a piece of 100 and a value of 250 bytes, 150 are left to read; SQL_NO_TOTAL means the
    // driver does not know, and reading goes on by chunks until it reports the end.
    SQLLEN remaining = ind == SQL_NO_TOTAL ? SQL_NO_TOTAL : ind - piece;
    while (remaining == SQL_NO_TOTAL || remaining > 0) {
        const int32_t want = remaining == SQL_NO_TOTAL ? m_chunkSize : static_cast<int32_t>(remaining);
        buffer = out.GetBufferSetLength(have + want);
        if (!buffer)
            return false;
        rc = SQLGetData(m_hstmt, column, SQL_C_BINARY, buffer + have, want, &ind);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc)) {
            out.ReleaseBuffer(have);
            return Check(rc);
        }
        if (rc == SQL_SUCCESS) {
            have += ind >= 0 && ind <= want ? static_cast<int32_t>(ind) : want;
            break;
        }
        have += want;
        remaining = ind == SQL_NO_TOTAL ? SQL_NO_TOTAL : ind - want;
    }
    out.ReleaseBuffer(have);
    return true;
}

void CRecordset::ReadHolders()
{
    // The columns are read once each and from left to right, the order every driver supports for
    // SQLGetData.
    for (int i = 0; i < m_columnCount; ++i) {
        CValueHolder& h = m_holders[static_cast<size_t>(i)];
        if (h.kind == kTargetString) {
            ReadText(i, *static_cast<CString*>(h.data), &h.indicator);
        } else if (h.kind == kTargetBinary) {
            ReadBinary(i, *static_cast<CBinary*>(h.data), &h.indicator);
        } else if (h.data) {
            const SQLRETURN rc = SQLGetData(m_hstmt, static_cast<SQLUSMALLINT>(i + 1),
                                            static_cast<SQLSMALLINT>(h.cType), h.data, h.size, &h.indicator);
            // A NULL or unread value is zeroed, so the holder does not show the value of the row
            // before.
            if (!SQL_SUCCEEDED(rc) || h.indicator == SQL_NULL_DATA)
                std::memset(h.data, 0, static_cast<size_t>(h.size));
            if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
                Check(rc);
        }
    }
}

// ---- moving ---------------------------------------------------------------

void CRecordset::Move(int32_t n, int16_t type)
{
    if (!m_hstmt)
        return;
    // Binding waits for the first Move, because callers can bind only after Open has described the
    // columns. A binding changed later is not passed on to the driver until the set is opened
    // again.
    if (!m_holdersBound) {
        if (m_options & kRsReadIntoHolders) {
            SetUpHolders();
            // -1 marks holder mode for the getters: values are then looked up in m_holders and not
            // in m_bindings.
            m_boundCount = -1;
            StartBlocks();
        } else {
            BindCaller();
        }
        m_holdersBound = true;
        // The position counts from 0, so -1 stands before the first row and the first step forward
        // gives 0.
        m_current = -1;
        m_recordCount = 0;
        m_bof = m_eof = m_endSeen = false;
    }
    // Plain SQLFetch can only go forward; any other request is dropped and leaves the position as
    // it was.
    if (!m_extendedFetchAvailable && type != SQL_FETCH_NEXT)
        return;
    // Both flags set means an empty set or a fetch that failed, and no direction leads to a row
    // from there.
    if (m_bof && m_eof)
        return;
    // A step further past an end already reached is not sent to the driver. A dynamic cursor is
    // exempt, as rows may have appeared there since.
    if (m_openType != kOpenDynamic) {
        if (m_eof && (type == SQL_FETCH_NEXT || (type == SQL_FETCH_RELATIVE && n > 0)))
            return;
        if (m_bof && (type == SQL_FETCH_PRIOR || (type == SQL_FETCH_RELATIVE && n < 0)))
            return;
    }

    if (m_block) {
        MoveInBlock(n, type);
        return;
    }

    SQLRETURN rc;
    if (m_openType == kOpenForwardOnly && !(m_options & kRsExtendedFetch)) {
        do
            rc = SQLFetch(m_hstmt);
        while (rc == SQL_STILL_EXECUTING);
        // SQLFetch does not count rows, so one is assumed unless it reported the end.
        m_fetched = rc == SQL_NO_DATA ? 0 : 1;
    } else {
        SQLULEN fetched = 0;
        do
            rc = SQLExtendedFetch(m_hstmt, static_cast<SQLUSMALLINT>(type), n, &fetched, m_rowStatus.data());
        while (rc == SQL_STILL_EXECUTING);
        m_fetched = static_cast<int32_t>(fetched);
    }
    const bool ok = Check(rc);
    // In bound mode the driver has filled the buffers behind the objects' backs; their lengths are
    // put right here. A NULL empties the string, as its buffer may still hold the previous row's
    // text.
    if (m_boundCount != -1) {
        for (CColumnBinding& b : m_bindings) {
            if (!b.fixup)
                continue;
            if (b.indicator == SQL_NULL_DATA)
                b.fixup->Clear();
            else
                b.fixup->ReleaseBuffer(-1);
        }
        for (CColumnBinding& b : m_bindings)
            if (b.kind == kTargetBinary && b.target)
                static_cast<CBinary*>(b.target)->ReleaseBuffer(
                    b.indicator >= 0 && b.indicator <= b.bufferSize ? static_cast<int>(b.indicator) : 0);
    }
    const bool withData = rc != SQL_NO_DATA;
    // Holders are filled only from a row that was really fetched; after the end they keep the last
    // row's values.
    if (ok && withData && m_boundCount == -1)
        ReadHolders();
    // Has to run before the flags are reset below: a step back looks at m_eof to learn whether the
    // set stood past its last row.
    UpdatePosition(type, n, withData);
    // A failed fetch sets both flags, so later moves stop at the check above and a reading loop
    // ends instead of repeating the error.
    if (withData)
        m_bof = m_eof = !ok;
}

void CRecordset::UpdatePosition(int16_t type, int32_t n, bool withData)
{
    // -2 means the driver is on a row whose number cannot be worked out, for example after a jump
    // to the last row before the end was ever seen. Relative steps leave it undefined; moving to
    // the first row, or to a positive absolute one, gives a number again.
    constexpr int32_t kUndefined = -2;
    // The count is the highest row reached plus one until the end has been seen, and final after
    // that. Three steps forward from -1 give position 2 and count 3.
    auto raiseCount = [this] {
        if (!m_endSeen && m_current != kUndefined && m_recordCount < m_current + 1)
            m_recordCount = m_current + 1;
    };
    if (withData) {
        switch (type) {
        case SQL_FETCH_NEXT:
            if (m_current != kUndefined)
                m_current += n;
            raiseCount();
            break;
        case SQL_FETCH_FIRST: m_current = 0; break;
        // The last row has a known number only if the end was reached before: with 3 rows counted
        // it is 2.
        case SQL_FETCH_LAST: m_current = m_endSeen ? m_recordCount - 1 : kUndefined; break;
        case SQL_FETCH_PRIOR:
            // A step past the end left m_current on the last row, so coming back lands on it
            // without counting. With 3 rows: position 2, next finds nothing and m_current stays 2,
            // prior returns to row 2. Otherwise n is added, so a step back is passed as a negative
            // number.
            if (!m_eof && m_current != kUndefined)
                m_current += n;
            break;
        case SQL_FETCH_ABSOLUTE:
            // Absolute rows count from 1 and positions from 0: n = 5 gives 4. Negative n counts
            // from the end, so -1 with 10 rows gives 9, and needs the final count.
            if (n > 0)
                m_current = n - 1;
            else
                m_current = m_endSeen ? n + m_recordCount : kUndefined;
            raiseCount();
            break;
        case SQL_FETCH_RELATIVE:
            if (m_current != kUndefined)
                m_current += n;
            raiseCount();
            break;
        case SQL_FETCH_BOOKMARK: m_current = kUndefined; break;
        default: break;
        }
        return;
    }
    switch (type) {
    case SQL_FETCH_NEXT:
        // The count is final only when the step started from the highest row known; an empty set
        // passes too, with 0 == -1 + 1.
        if (m_recordCount == m_current + 1)
            m_endSeen = true;
        m_eof = true;
        m_bof = false;
        break;
    case SQL_FETCH_LAST:
        // If there is no last row the set is empty, and it is marked as having neither beginning
        // nor end to move from.
        m_current = kUndefined;
        m_recordCount = 0;
        m_bof = m_eof = true;
        break;
    case SQL_FETCH_PRIOR:
        m_bof = true;
        m_eof = false;
        break;
    case SQL_FETCH_ABSOLUTE:
    case SQL_FETCH_RELATIVE:
        // The sign of n tells which side was overrun: forwards ends behind the last row, backwards
        // before the first.
        if (n >= 0)
            m_eof = true;
        else
            m_bof = true;
        break;
    default: m_bof = m_eof = true; break;
    }
}

// ---- diagnostics ----------------------------------------------------------

bool CRecordset::Check(SQLRETURN code)
{
    // Kept for callers that must tell SQL_NO_DATA from plain success, since both return true
    // below; DescribeColumns does so.
    m_lastReturn = code;
    if (code == SQL_SUCCESS || code == SQL_NEED_DATA || code == SQL_NO_DATA)
        return m_lastOk = true;
    const int collected = CollectDiagnostics();
    // General warnings (01000) are not collected, so they pass; any other
    // warning fails the call.
    m_lastOk = code == SQL_SUCCESS_WITH_INFO && collected == 0;
    return m_lastOk;
}

int CRecordset::CollectDiagnostics()
{
    // m_error holds only the latest failure, while m_state gathers the records of every failure
    // until Close empties it.
    m_error.Empty();
    int collected = 0;
    int read = 0;
    auto collect = [&](SQLSMALLINT type, SQLHANDLE handle) {
        OdbcDiagRecord record;
        for (SQLSMALLINT i = 1; ReadDiagRecord(type, handle, i, &record); ++i) {
            // Counts ignored records too: if the statement had anything to say, the connection is
            // not asked.
            ++read;
            // A general record ends the reading of this handle; it adds nothing to collected,
            // which is how Check lets a plain warning pass.
            if (std::strcmp(record.state, "00000") == 0 || std::strcmp(record.state, "01000") == 0)
                break;
            CString origin;
            const char* message = StripDiagPrefixes(record.message, &origin);
            m_error += message;
            m_error += "\n";
            char line[64];
            // Gives one line per record, such as State:HY000,Native:1,Origin:[unixODBC]; the
            // message itself goes to m_error without its prefixes.
            std::snprintf(line, sizeof line, "State:%s,Native:%d,Origin:", record.state,
                          static_cast<int>(record.native));
            m_state += line;
            m_state += origin;
            m_state += "\n";
            ++collected;
        }
    };
    if (m_hstmt)
        collect(SQL_HANDLE_STMT, m_hstmt);
    if (read == 0 && m_db && m_db->GetHandle())
        collect(SQL_HANDLE_DBC, m_db->GetHandle());
    return collected;
}

// ---- reading values -------------------------------------------------------

bool CRecordset::ReadColumnValue(int i, Value& v)
{
    if (i < 0 || i >= m_columnCount)
        return false;
    const int sqlType = m_columns[static_cast<size_t>(i)].sqlType;
    void* data = nullptr;
    int32_t cType = 0, kind = kTargetRaw, size = 0;
    SQLLEN indicator = 0;
    // The value comes from the first place that has it: the holder in holder mode, then a bound
    // target, and otherwise SQLGetData on the current row. The first two can be read again and
    // again, and holders even after the statement is freed.
    if (m_boundCount == -1 && i < static_cast<int>(m_holders.size())) {
        const CValueHolder& h = m_holders[static_cast<size_t>(i)];
        data = h.data;
        cType = h.cType;
        kind = h.kind;
        size = h.size;
        indicator = h.indicator;
    } else if (m_boundCount > 0 && m_bindings[static_cast<size_t>(i)].target) {
        const CColumnBinding& b = m_bindings[static_cast<size_t>(i)];
        data = b.target;
        cType = b.cType;
        kind = b.kind;
        size = b.bufferSize;
        indicator = b.indicator;
    }

    v.Reset(kText, false);
    if (!data) {
        // Not kept anywhere: read it from the statement by its class.
        if (!m_hstmt)
            return false;
        v.cls = ClassOf(sqlType);
        const SQLUSMALLINT column = static_cast<SQLUSMALLINT>(i + 1);
        SQLLEN ind = 0;
        SQLRETURN rc = SQL_SUCCESS;
        switch (v.cls) {
        case kLogical: rc = SQLGetData(m_hstmt, column, SQL_C_BIT, &v.logical, 1, &ind); break;
        case kInteger: rc = SQLGetData(m_hstmt, column, SQL_C_SLONG, &v.integer, 4, &ind); break;
        case kReal: rc = SQLGetData(m_hstmt, column, SQL_C_DOUBLE, &v.real, 8, &ind); break;
        // Long classes return at once, because ReadBinary and ReadText have already checked their
        // calls; only the NULL mark is left to set.
        case kBinary: {
            const bool ok = ReadBinary(i, v.binary, &ind);
            v.null = ind == SQL_NULL_DATA;
            return ok;
        }
        case kText: {
            const bool ok = ReadText(i, v.text, &ind);
            v.null = ind == SQL_NULL_DATA;
            return ok;
        }
        case kDateTime: {
            SQL_TIMESTAMP_STRUCT ts{};
            rc = SQLGetData(m_hstmt, column, SQL_C_TIMESTAMP, &ts, sizeof ts, &ind);
            if (SQL_SUCCEEDED(rc) && ind != SQL_NULL_DATA)
                v.dateTime.FromTimestamp(reinterpret_cast<const tagTIMESTAMP_STRUCT&>(ts));
            break;
        }
        }
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            return Check(rc);
        // The class is kept for a NULL, so that Convert still takes the branch of the column's
        // type, with an empty value.
        if (ind == SQL_NULL_DATA)
            v.Reset(ClassOf(sqlType), true);
        return true;
    }

    const bool null = indicator == SQL_NULL_DATA;
    if (kind == kTargetString) {
        v.cls = kText;
        v.text = *static_cast<const CString*>(data);
    } else if (kind == kTargetBinary) {
        v.cls = kBinary;
        v.binary = *static_cast<const CBinary*>(data);
    } else {
        switch (cType) {
        case SQL_C_BIT:
            v.cls = kLogical;
            v.logical = null ? 0 : *static_cast<const uint8_t*>(data);
            break;
        case SQL_C_SLONG:
            v.cls = kInteger;
            v.integer = null ? 0 : *static_cast<const int32_t*>(data);
            break;
        case SQL_C_SSHORT:
            v.cls = kInteger;
            v.integer = null ? 0 : *static_cast<const int16_t*>(data);
            break;
        case SQL_C_DOUBLE:
            v.cls = kReal;
            v.real = null ? 0 : *static_cast<const double*>(data);
            break;
        case SQL_C_TIMESTAMP:
            v.cls = kDateTime;
            if (!null)
                v.dateTime.FromTimestamp(*static_cast<const tagTIMESTAMP_STRUCT*>(data));
            break;
        case SQL_C_BINARY:
            v.cls = kBinary;
            // The indicator gives the length when it fits the buffer; anything else, such as a cut
            // value, takes the buffer's full size.
            if (!null)
                v.binary.Assign(data, indicator >= 0 && indicator < size ? static_cast<int>(indicator) : size);
            break;
        default:
            v.cls = kText;
            // The search for the closing NUL stops at the buffer's size, so a buffer filled to its
            // last byte is not read beyond.
            if (!null)
                v.text = CString(static_cast<const char*>(data),
                                 static_cast<int>(strnlen(static_cast<const char*>(data), static_cast<size_t>(size))));
            break;
        }
    }
    // Clears whatever the target still held, for a driver leaves the buffer of a NULL untouched.
    if (null)
        v.Reset(v.cls, true);
    return true;
}

namespace {

// A number from a binary value shorter than the target: two bytes are a
// signed short, one byte is unsigned, none leaves the target as it is.
template <typename T>
void FromShortBytes(T& t, const uint8_t* b, int n)
{
    // Two bytes FF FF give -1, a single byte FF gives 255; with three bytes only the first two
    // count.
    if (n >= 2) {
        int16_t s;
        std::memcpy(&s, b, 2);
        t = s;
    } else if (n == 1) {
        t = b[0];
    }
}

// The value of a read column converted to one field type (see the
// conversion table of the record set).
template <typename V>
void Convert(const V& v, void* target, int32_t fieldType)
{
    // The field type alone decides what target is cast to: CString for texts, int32_t, double,
    // CDateTime, uint8_t for logicals, CBinary. A target of another type would be overwritten
    // wrongly, as nothing here can check it.
    switch (fieldType) {
    case FIELD_CHAR:
    case FIELD_TEXT: {
        CString& t = *static_cast<CString*>(target);
        switch (v.cls) {
        case kLogical: t = v.logical ? "1" : "0"; break;
        case kInteger: t = IntToString(v.integer); break;
        case kReal: t = FixedToString(v.real, 8, '.'); break;
        case kBinary: t = v.binary.IsEmpty() ? CString() : v.binary.ToHexString(); break;
        case kDateTime: t = DateTimeToString(v.dateTime.date, v.dateTime.time, 0, '.'); break;
        case kText: t = v.text; break;
        }
        break;
    }
    case FIELD_INT: {
        int32_t& t = *static_cast<int32_t*>(target);
        switch (v.cls) {
        case kLogical: t = v.logical; break;
        case kInteger: t = v.integer; break;
        case kReal: t = DoubleToInt(v.real); break;
        case kBinary: {
            const int n = v.binary.GetLength();
            const uint8_t* b = v.binary.GetData();
            if (n >= 4)
                std::memcpy(&t, b, 4);
            else
                FromShortBytes(t, b, n);
            break;
        }
        // Only the day number is kept; the time of day has no place in an integer field.
        case kDateTime: t = static_cast<int32_t>(v.dateTime.date); break;
        case kText: t = TextToInt(v.text); break;
        }
        break;
    }
    case FIELD_FLOAT:
    case FIELD_DOUBLE: {
        // FIELD_FLOAT is stored as a double too, so its target must be eight bytes wide.
        double& t = *static_cast<double*>(target);
        switch (v.cls) {
        case kLogical: t = v.logical; break;
        case kInteger: t = v.integer; break;
        case kReal: t = v.real; break;
        case kBinary: {
            const int n = v.binary.GetLength();
            const uint8_t* b = v.binary.GetData();
            // The length picks the format: eight bytes or more hold a double, four to seven a
            // float, fewer a small integer. memcpy is used because the bytes need not be aligned.
            if (n >= 8) {
                std::memcpy(&t, b, 8);
            } else if (n >= 4) {
                float f;
                std::memcpy(&f, b, 4);
                t = f;
            } else {
                FromShortBytes(t, b, n);
            }
            break;
        }
        case kDateTime: t = static_cast<double>(v.dateTime.date); break;
        case kText: t = StrToDouble(v.text); break;
        }
        break;
    }
    case FIELD_DATETIME:
    case FIELD_DATETIME2: {
        CDateTime& t = *static_cast<CDateTime*>(target);
        switch (v.cls) {
        case kLogical:
            t.date = v.logical;
            t.time = 0;
            break;
        case kInteger:
            t.date = static_cast<uint32_t>(v.integer);
            t.time = 0;
            break;
        case kReal:
            // The cast goes through int64_t because turning a negative double straight into an
            // unsigned type is undefined; -1.0 gives 4294967295 this way.
            t.date = static_cast<uint32_t>(static_cast<int64_t>(v.real));
            t.time = 0;
            break;
        case kBinary: {
            const int n = v.binary.GetLength();
            uint32_t d = 0;
            int32_t ms = 0;
            // Bytes 0 to 3 are the date and 4 to 7 the time, the layout the FIELD_BINARY branch
            // writes. With four to seven bytes the time is 0, with fewer the date as well.
            if (n >= 4)
                std::memcpy(&d, v.binary.GetData(), 4);
            if (n >= 8)
                std::memcpy(&ms, v.binary.GetData() + 4, 4);
            t.date = d;
            t.time = ms;
            break;
        }
        case kDateTime: t = v.dateTime; break;
        case kText: ParseDateTime(&t, v.text, -1); break;
        }
        break;
    }
    case FIELD_LOGICAL: {
        uint8_t& t = *static_cast<uint8_t*>(target);
        switch (v.cls) {
        case kLogical: t = v.logical; break;
        // The low byte is kept as it is, so 2 stays 2, while binary and text values come out as 0
        // or 1.
        case kInteger: t = static_cast<uint8_t>(v.integer & 0xFF); break;
        case kReal: t = static_cast<uint8_t>(static_cast<int64_t>(v.real) & 0xFF); break;
        case kBinary: t = v.binary.GetByteAt(0) != 0 ? 1 : 0; break;
        case kDateTime: t = 1; break;
        case kText: t = TextToInt(v.text) != 0 ? 1 : 0; break;
        }
        break;
    }
    case FIELD_BINARY: {
        CBinary& t = *static_cast<CBinary*>(target);
        switch (v.cls) {
        case kLogical: t.Assign(&v.logical, 1); break;
        case kInteger: t = static_cast<int>(v.integer); break;
        case kReal: t = v.real; break;
        case kBinary: t = v.binary; break;
        case kDateTime: {
            // Date first, then time, four bytes each, so that reading the bytes back as a date
            // restores both.
            uint8_t bytes[8];
            std::memcpy(bytes, &v.dateTime.date, 4);
            std::memcpy(bytes + 4, &v.dateTime.time, 4);
            t.Assign(bytes, 8);
            break;
        }
        case kText: t.Assign(v.text.GetText(), v.text.GetLength()); break;
        }
        break;
    }
    default:
        // Other codes (the expression-language value among them) store nothing.
        break;
    }
}

}  // namespace

// Works in two ways. With sql it runs the query, keeps its first row and converts one column; with
// a null sql it reads from the row already there, so further columns of the same query can be
// fetched by later calls without running it again.
bool CRecordset::GetFieldValue(const char* sql, void* target, int32_t fieldType, const char* column, int32_t index)
{
    if (sql) {
        if (m_executed)
            Close(true);
        if (!m_db)
            return false;
        // The lock is held over opening, fetching and freeing. Open takes it again inside, so it
        // must allow the same thread to enter twice, as a critical section does.
        CDatabase* db = m_db;
        db->Lock();
        if (!Open(sql, kOpenForwardOnly, kRsReadValue, false)) {
            db->Unlock();
            return false;
        }
        Move(1, SQL_FETCH_NEXT);
        FreeStatement();  // the holders keep the row
        db->Unlock();
    } else if (!m_executed) {
        return false;
    }
    // A statement without result columns, or a call without a target, has done its work by
    // running.
    if (m_columnCount == 0 || !target)
        return true;
    // A given name wins over index; an unknown name makes i -1 and ends in the error below.
    const int i = column ? FindColumn(column) : index;
    if (i < 0 || i >= m_columnCount) {
        m_error = CString("Field '") + (column ? column : "") + "' not found";
        return false;
    }
    Value v;
    if (!ReadColumnValue(i, v))
        return false;
    // A NULL is converted like any other value, from the empty value of its class, and overwrites
    // the target. ReadNonNull is the way that leaves the target alone.
    Convert(v, target, fieldType);
    return true;
}

// A column's value converted into a field of the given type; false for NULL
// (the target stays as it was) or when the column cannot be read.
bool CRecordset::ReadNonNull(int i, void* target, int32_t fieldType)
{
    Value v;
    if (!ReadColumnValue(i, v) || v.null)
        return false;
    Convert(v, target, fieldType);
    return true;
}

// A short cut for the typed getters: the holder is returned only in holder mode and only if it
// already has the wanted form. A null result sends them through ReadColumnValue and Convert, which
// copy the value and handle the other types.
const CValueHolder* CRecordset::HolderOf(int i, int32_t cType, int32_t kind) const
{
    if (m_boundCount != -1 || i < 0 || i >= static_cast<int>(m_holders.size()))
        return nullptr;
    const CValueHolder& h = m_holders[static_cast<size_t>(i)];
    return h.data && h.kind == kind && (kind != kTargetRaw || h.cType == cType) ? &h : nullptr;
}

namespace {

// The value of a fixed-size holder; false for NULL (the target stays).
template <typename T>
bool TakeRawHolder(const CValueHolder& h, T& out)
{
    if (h.indicator == SQL_NULL_DATA)
        return false;
    out = *static_cast<const T*>(h.data);
    return true;
}

// The text or binary of a holder; false for NULL or empty (the target stays).
template <typename T>
bool TakeFilledHolder(const CValueHolder& h, T& out)
{
    const T& value = *static_cast<const T*>(h.data);
    if (h.indicator == SQL_NULL_DATA || value.IsEmpty())
        return false;
    out = value;
    return true;
}

}  // namespace

bool CRecordset::GetColumnText(int i, CString& out)
{
    // The usual case: the text is copied straight from the holder, without a Value in between.
    if (const CValueHolder* h = HolderOf(i, SQL_C_CHAR, kTargetString))
        return TakeFilledHolder(*h, out);
    Value v;
    if (!ReadColumnValue(i, v))
        return false;
    CString text;
    Convert(v, &text, FIELD_TEXT);
    if (text.IsEmpty())
        return false;  // NULL or empty: the target stays as it was
    out = text;
    return true;
}

bool CRecordset::GetColumnBinary(int i, CBinary& out)
{
    if (const CValueHolder* h = HolderOf(i, SQL_C_BINARY, kTargetBinary))
        return TakeFilledHolder(*h, out);
    Value v;
    if (!ReadColumnValue(i, v) || v.null)
        return false;
    // Converted into a local first, because Convert would overwrite out even when the result turns
    // out empty.
    CBinary bytes;
    Convert(v, &bytes, FIELD_BINARY);
    if (bytes.IsEmpty())
        return false;
    out = bytes;
    return true;
}

bool CRecordset::GetColumnLong(int i, int32_t& out)
{
    if (const CValueHolder* h = HolderOf(i, SQL_C_SLONG, kTargetRaw))
        return TakeRawHolder(*h, out);
    // Reached for columns of another type, for example a text column holding 42, and for sets that
    // do not use holders.
    return ReadNonNull(i, &out, FIELD_INT);
}

bool CRecordset::GetColumnBool(int i, uint8_t& out)
{
    if (const CValueHolder* h = HolderOf(i, SQL_C_BIT, kTargetRaw))
        return TakeRawHolder(*h, out);
    return ReadNonNull(i, &out, FIELD_LOGICAL);
}

bool CRecordset::GetColumnDouble(int i, double& out)
{
    if (const CValueHolder* h = HolderOf(i, SQL_C_DOUBLE, kTargetRaw))
        return TakeRawHolder(*h, out);
    return ReadNonNull(i, &out, FIELD_DOUBLE);
}

bool CRecordset::GetColumnDateTime(int i, CDateTime& out)
{
    if (const CValueHolder* h = HolderOf(i, SQL_C_TIMESTAMP, kTargetRaw)) {
        if (h->indicator == SQL_NULL_DATA)
            return false;
        // The timestamp as the driver delivers it is turned into the date and time numbers of
        // CDateTime before out is touched.
        CDateTime t;
        t.FromTimestamp(*static_cast<const tagTIMESTAMP_STRUCT*>(h->data));
        out = t;
        return true;
    }
    return ReadNonNull(i, &out, FIELD_DATETIME);
}

// Returns the C type the value is kept in, not the column's SQL type: a DECIMAL column in an owned
// holder answers SQL_C_DOUBLE. An index out of range gives 0.
int32_t CRecordset::GetColumnCType(int i) const
{
    if (i < 0)
        return 0;
    const auto at = static_cast<size_t>(i);
    if (m_boundCount == -1)
        return at < m_holders.size() ? m_holders[at].cType : 0;
    return at < m_bindings.size() ? m_bindings[at].cType : 0;
}

// Needs the live statement, so it gives -1 after ExecuteNoResult or a GetFieldValue with its own
// query, both of which free theirs. A driver may also answer -1 itself when it does not know.
int64_t CRecordset::GetResultRowCount() const
{
    SQLLEN n = -1;
    if (!m_hstmt || !SQL_SUCCEEDED(SQLRowCount(m_hstmt, &n)))
        return -1;
    return n;
}

// Looks only at indicators of values already kept. A column that is neither held nor bound answers
// false, because finding out would mean reading it from the statement.
bool CRecordset::IsColumnNull(int i) const
{
    if (i < 0)
        return false;
    const auto at = static_cast<size_t>(i);
    if (m_boundCount == -1)
        return at < m_holders.size() && m_holders[at].data && m_holders[at].indicator == SQL_NULL_DATA;
    return at < m_bindings.size() && m_bindings[at].target && m_bindings[at].indicator == SQL_NULL_DATA;
}

// Two columns of the same name are possible in a join; the leftmost one is found.
int CRecordset::FindColumn(const char* name) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.CompareNoCase(name) == 0)
            return static_cast<int>(i);
    return -1;
}

// The pointer goes into m_columns and is good until the set is closed or opened again.
const CColumnInfo* CRecordset::GetColumnInfo(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_columns.size()))
        return nullptr;
    return &m_columns[static_cast<size_t>(i)];
}

// ---- statements without a result -------------------------------------------

bool CRecordset::ExecuteNoResult(const char* sql, const char* title, bool rollbackOnError, bool noReport)
{
    if (m_executed)
        Close(true);
    // The open type and options are borrowed for this one statement and put back at the end,
    // whether it succeeds or fails.
    const int32_t keptType = m_openType;
    const DWORD keptOptions = m_options;
    // Forward-only lets PrepareStatement skip the cursor checks, which a statement without rows
    // does not need.
    m_openType = kOpenForwardOnly;
    m_options = kRsExecuteDirect;
    bool ok = m_db && AllocStatement() && PrepareStatement();
    if (ok) {
        // Stored before running, so that the report can show the text; if no statement could be
        // had, m_sql stays empty.
        m_sql = sql ? sql : "";
        ok = Execute(m_sql);
    }
    if (ok) {
        // Drain the remaining results; a failing one fails the call.
        SQLRETURN rc;
        // A later statement of a batch reports its error only when SQLMoreResults reaches it: in a
        // batch of three, the failure of the third shows up here and not in Execute.
        do {
            do
                rc = SQLMoreResults(m_hstmt);
            while (rc == SQL_STILL_EXECUTING);
        } while (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO);
        if (rc != SQL_NO_DATA)
            ok = Check(rc);
    }
    // Frees the statement before a possible rollback; the error text was already collected into
    // m_error and outlives the handle.
    FreeStatement();
    if (ok) {
        // Marked as executed with both flags set: there is no row to read, and the next call
        // closes this one first.
        m_executed = true;
        m_bof = m_eof = true;
    } else {
        // As in Open, the rollback comes before the report, whose text would then be the
        // rollback's own if that fails too.
        if (rollbackOnError)
            Rollback();
        if (!noReport)
            CSQLErrorForm report(title, m_error, m_sql, true);
    }
    m_openType = keptType;
    m_options = keptOptions;
    return ok;
}
