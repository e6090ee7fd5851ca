// CRecordset: one ODBC statement on a CDatabase with the description of its
// result, the bindings of its columns and the values of the current row.
#pragma once

#include "platform/kernel/odbc.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/binary.h"
#include "core/base/object.h"
#include "core/text/cstring.h"
#include "core/text/datetime.h"
#include "platform/kernel/windef.h"

class CDatabase;
struct CRowBlock;

// Open types.
enum : int32_t {
    kOpenDynaset = 0,
    kOpenSnapshot = 1,
    kOpenForwardOnly = 2,
    kOpenDynamic = 3,
};

// Option bits of CRecordset::Open.
enum : DWORD {
    kRsReadOnly = 0x4,
    kRsAppendOnly = 0x8,
    kRsMultiRowFetch = 0x200,
    kRsReadIntoHolders = 0x400,  // SQLGetData of every column into its holder after each fetch
    kRsExtendedFetch = 0x800,
    kRsAutoBind = 0x1000,
    kRsExecuteDirect = 0x2000,
};

// Reading rows, and reading one value.
constexpr DWORD kRsReadRows = 0x2400;
constexpr DWORD kRsReadValue = 0x3400;

// Classes of ODBC SQL types: numbers read as doubles (numeric, decimal,
// float, real, double and bigint), integers (integer, smallint, tinyint),
// and dates, times and timestamps.
bool IsSqlRealType(int sqlType);
bool IsSqlIntegerType(int sqlType);
bool IsSqlDateTimeType(int sqlType);

struct CColumnInfo {
    CString name;  // at most 256 characters
    int16_t sqlType = 0;
    int32_t columnSize = 0;
    int16_t decimalDigits = 0;
    int16_t nullable = 0;
};

// What a binding or holder points at.
enum : int32_t {
    kTargetRaw = 0,     // a plain buffer
    kTargetString = 1,  // a CString
    kTargetBinary = 2,  // a CBinary
};

struct CColumnBinding {
    int32_t bufferSize = 0;
    int32_t cType = 0;
    void* target = nullptr;
    SQLLEN indicator = 0;  // written by the driver; SQL_NULL_DATA for NULL
    int32_t kind = kTargetRaw;
    CString* fixup = nullptr;  // text target whose length is fixed after each fetch
};

struct CValueHolder {
    void* data = nullptr;
    int32_t cType = 0;
    int32_t kind = kTargetRaw;
    int32_t size = 0;
    bool external = false;  // a caller's variable, never freed here
    SQLLEN indicator = SQL_NULL_DATA;
};

class CRecordset : public CObject {
    CG_DECLARE_DYNCREATE(CRecordset)

public:
    explicit CRecordset(CDatabase* db = nullptr);
    CRecordset(const CRecordset&) = delete;
    CRecordset& operator=(const CRecordset&) = delete;
    ~CRecordset() override;

    // Runs the SQL (null: the stored SQL) and describes its result. The
    // connection is locked for the whole call. A failure is reported quietly
    // to the log with its SQL.
    virtual bool Open(const char* sql, int32_t openType = kOpenForwardOnly, DWORD options = kRsReadRows,
                      bool rollbackOnError = false);
    virtual void Close(bool unlink = true);
    // Fetch types are ODBC's: 1 next, 2 first, 3 last, 4 prior, 5 absolute,
    // 6 relative, 8 bookmark.
    virtual void Move(int32_t rows = 1, int16_t fetchType = SQL_FETCH_NEXT);

    // One value of the current row converted to a field type (the shared
    // codes); with SQL text, the query is run first and its first row read.
    bool GetFieldValue(const char* sql, void* target, int32_t fieldType, const char* column = nullptr,
                       int32_t index = 0);
    // Runs statements whose results are not wanted.
    bool ExecuteNoResult(const char* sql, const char* title, bool rollbackOnError = false, bool noReport = false);

    int FindColumn(const char* name) const;
    // The C type (SQL_C_CHAR, SQL_C_SLONG, SQL_C_DOUBLE, SQL_C_TIMESTAMP,
    // SQL_C_BIT, SQL_C_BINARY) column i is read as; 0 out of range.
    int32_t GetColumnCType(int i) const;
    // The rows of the result after Open as the driver counts them; -1 when
    // it does not tell (a driver reading through a cursor, for one).
    int64_t GetResultRowCount() const;
    const CColumnInfo* GetColumnInfo(int i) const;
    // Whether column i of the current row was NULL, as its binding or
    // holder received it; false for a column read neither way.
    bool IsColumnNull(int i) const;
    CString GetErrorText() const { return m_error; }
    CString GetSQL() const { return m_sql; }
    const CString& GetStateText() const { return m_state; }

    // Judges an ODBC return code; only general warnings (01000) pass among
    // success-with-info answers.
    bool Check(SQLRETURN code);
    void SetRowsetSize(int32_t n);

    // Caller bindings, made after Open and before the first Move.
    void BindColumn(int i, const CColumnBinding& binding);
    void BindColumnText(int i, CString* text);
    void BindColumnBinary(int i, CBinary* bytes);
    void BindColumnChars(int i, char* buffer, int32_t n);
    void BindColumnBool(int i, uint8_t* value);
    void BindColumnLong(int i, int32_t* value);
    void BindColumnDouble(int i, double* value);
    void BindColumnTimestamp(int i, SQL_TIMESTAMP_STRUCT* value);

    // Readers of column i of the current row. A NULL value leaves the target
    // as it was (and so does an empty text). False when nothing was read.
    bool GetColumnText(int i, CString& out);
    bool GetColumnBinary(int i, CBinary& out);
    bool GetColumnLong(int i, int32_t& out);
    bool GetColumnBool(int i, uint8_t& out);
    bool GetColumnDouble(int i, double& out);
    bool GetColumnDateTime(int i, CDateTime& out);

    bool IsBOF() const { return m_bof; }
    bool IsEOF() const { return m_eof; }
    bool IsEndSeen() const { return m_endSeen; }
    bool IsExecuted() const { return m_executed; }
    int32_t GetColumnCount() const { return m_columnCount; }
    int32_t GetRecordCount() const { return m_recordCount; }
    int32_t GetCurrentRecord() const { return m_current; }
    int32_t GetBoundCount() const { return m_boundCount; }
    SQLRETURN GetLastReturn() const { return m_lastReturn; }
    SQLHSTMT GetHandle() const { return m_hstmt; }
    CDatabase* GetDatabase() const { return m_db; }
    int32_t m_chunkSize = 4096;  // largest piece of a long value read at once

    // The connection closed this record set: it has no connection any more.
    void DetachConnection()
    {
        m_db = nullptr;
        m_linked = false;
    }

private:
    struct Value;

    bool AllocStatement();
    void FreeStatement();
    bool PrepareStatement();
    bool Execute(const CString& text);
    void Rollback();
    bool DescribeColumns();
    void SetUpHolders();
    void BindCaller();
    void ReadHolders();
    // Row blocks (recordset_block.cpp): bound column arrays over the holders
    // of a forward-only read, where the columns and the driver allow them.
    bool StartBlocks();
    void MoveInBlock(int32_t n, int16_t type);
    SQLRETURN FetchBlock();
    bool DeliverBlockRow(int32_t row);
    bool OnlyTruncations();
    bool ReadText(int i, CString& out, SQLLEN* indicator);
    bool ReadBinary(int i, CBinary& out, SQLLEN* indicator);
    bool ReadColumnValue(int i, Value& v);
    bool ReadNonNull(int i, void* target, int32_t fieldType);
    // The holder of column i when values are read into holders and it has
    // this shape; null otherwise.
    const CValueHolder* HolderOf(int i, int32_t cType, int32_t kind) const;
    void FreeHolders();
    int CollectDiagnostics();
    void UpdatePosition(int16_t type, int32_t n, bool withData);

    SQLHSTMT m_hstmt = nullptr;
    CDatabase* m_db = nullptr;
    int32_t m_columnCount = 0;
    int32_t m_recordCount = 0;
    int32_t m_current = -1;
    int32_t m_boundCount = 0;
    int32_t m_fetched = 0;
    int32_t m_rowsetSize = 1;
    int32_t m_statusSize = 0;
    SQLRETURN m_lastReturn = SQL_SUCCESS;
    bool m_lastOk = false;
    bool m_holdersBound = false;
    // Whether the connection's list holds this record set: a record set
    // closed once is not looked up again in a connection that may be gone.
    bool m_linked = false;
    bool m_autoBind = false;
    bool m_executed = false;
    bool m_bof = true;
    bool m_endSeen = true;
    bool m_eof = true;
    bool m_extendedFetchAvailable = false;
    CString m_sql;
    CString m_error;
    CString m_state;
    std::vector<SQLUSMALLINT> m_rowStatus;
    std::vector<CValueHolder> m_holders;
    std::vector<CColumnBinding> m_bindings;
    int32_t m_openType = kOpenForwardOnly;
    DWORD m_options = 0;
    bool m_appendAllowed = false;
    bool m_updateAllowed = false;
    std::vector<CColumnInfo> m_columns;
    std::unique_ptr<CRowBlock> m_block;
};

// The same record set under a class identity of its own (the network
// clients' request threads use it).
class CRecordsetEx : public CRecordset {
    CG_DECLARE_DYNCREATE(CRecordsetEx)

public:
    explicit CRecordsetEx(CDatabase* db = nullptr);
    ~CRecordsetEx() override;
};
