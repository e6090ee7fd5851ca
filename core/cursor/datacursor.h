// CDataCursor: the in-memory typed row set. A named list of typed fields
// and any number of fixed-size rows, navigated by position and read and
// written field by field; rows live in a CursorRowStore (memory, then a
// spill file) and long values in a CursorBlobFile.
//
// Row layout: one deletion byte (a space for a live row), then the fields in
// declaration order with no gaps. Texts and long binaries take a 12-byte
// CursorBlobRef in the row.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/base/btree.h"
#include "core/base/object.h"
#include "core/cursor/rowstore.h"
#include "core/files/blobfile.h"
#include "core/text/cstring.h"
#include "core/text/datetime.h"
#include "core/value/fieldtype.h"
#include "platform/kernel/sync.h"

class CBinary;
class CDatabase;
class CEvalValue;
class CTable;

// Error codes of Create.
enum : int32_t {
    kCursorSyntaxError = -5,
    kCursorDuplicateField = -11,
};

struct CursorFieldDescriptor {
    char name[128];  // at most 127 characters
    int16_t type;    // field type code
    int16_t width;   // bytes in the row
    int32_t offset;  // from the row's start (the deletion byte is at 0)
};

class CDataCursor : public CObject {
    CG_DECLARE_DYNAMIC(CDataCursor)

public:
    static constexpr int kMaxFieldWidth = 32767;
    static constexpr int kMaxNameLength = 127;
    static constexpr int kLogicalStep = 1000;     // the logical list grows in whole steps of this
    static constexpr int kOrderGrowthShift = 16;  // the order arrays grow in whole 64 KB steps

    CDataCursor();
    ~CDataCursor() override;
    CDataCursor(const CDataCursor&) = delete;
    CDataCursor& operator=(const CDataCursor&) = delete;

    // "name(field type[(width)], ...)": 0, or -5 (syntax, bad width) or -11
    // (repeated name) with the cursor left closed.
    int Create(const char* definition);
    // Back to the closed state; long values already written stay in the
    // blob file.
    virtual void Close();

    // Fields.
    int FindField(const char* name) const;
    int GetFieldCount() const { return m_fieldCount; }
    const CursorFieldDescriptor* GetFieldInfo(int i) const { return ValidField(i) ? &m_fields[i] : nullptr; }
    CString GetFieldName(int i) const { return ValidField(i) ? CString(m_fields[i].name) : CString(); }
    int GetFieldType(int i) const { return ValidField(i) ? m_fields[i].type : 0; }
    int GetFieldWidth(int i) const { return ValidField(i) ? m_fields[i].width : 0; }
    int32_t GetRowSize() const { return m_rowSize; }

    // Rows and position.
    bool AppendBlank();
    // Moves to a position (clamped to 0 ... count, the count being the end);
    // an ordered position while an order is active. With copy, the bound
    // variables receive the fields. Returns the new position.
    int Go(int position, bool copy = true);
    int Skip(int n, bool copy = true);
    // True while the position is before the end; the first call after the
    // scan-started flag was set stays on the current row.
    bool ScanNext();
    void SetScanStarted(bool on) { m_scanStarted = on ? 1 : 0; }
    int GetPosition() const { return m_orderActive ? m_orderPosition : m_logicalPosition; }
    int GetLogicalPosition() const { return m_logicalPosition; }
    int GetRecordCount() const { return m_logicalCount; }
    int GetPhysicalCount() const { return m_physicalCount; }
    int GetPhysicalRow() const { return m_physicalRow; }
    bool IsEof() const { return m_logicalPosition >= m_logicalCount; }

    // Setters of field i of the current row (see the conversion rules in
    // datacursor_fields.cpp). Nothing for a bad index, a closed cursor or a
    // row the store cannot supply.
    void SetInt(int i, int32_t v);
    void SetDouble(int i, double d);
    void SetText(int i, const char* s);
    void SetDateTime(int i, const CDateTime& t);
    void SetBinary(int i, const void* data, int n);
    void SetBinary(int i, const CBinary& b);
    void SetValue(int i, const CEvalValue& v);

    // Readers of field i of the current row (empty values at the end, for a
    // bad index or when the row cannot be had).
    int32_t GetInt(int i);
    double GetDouble(int i);
    CString GetText(int i);
    CDateTime GetDateTime(int i);
    bool GetLogical(int i);
    CBinary GetBinary(int i);
    // The field as a value of its own kind (string, integer, double, date,
    // logical, binary).
    void GetFieldValue(int i, CEvalValue& out);

    // Bound variables: a CString for char and text fields, a CBinary for the
    // binary types, the raw value (int32_t, double, CDateTime, 1 byte) for
    // the others. Each returns the previous binding.
    void* SetFieldVariable(int i, void* variable, bool copy = true);
    void* BindField(int i, CEvalValue* value, bool copy = true);
    void UnbindAll();
    void CopyFieldToVariable(int i);
    void CopyFieldsToVariables();
    void CopyVariableToField(int i);
    void CopyVariablesToFields();
    bool AppendWithVariables(bool copy);

    // Field lists of the text export: space-separated names (null clears).
    void SetIncludeList(const char* list);
    void SetExcludeList(const char* list);
    bool FieldPassesLists(int i) const;
    CString GetFieldNamesText() const;
    CString GetValuesText(bool withNames);

    // Loading and writing back.
    bool CreateFromQuery(const char* sql, CDatabase* db, const char* includeList = nullptr,
                         const char* excludeList = nullptr);
    bool AppendFromQuery(const char* sql, CDatabase* db, const char* includeList = nullptr,
                         const char* excludeList = nullptr);
    bool CreateFromTable(CTable& table);
    bool AppendFromTable(CTable& table);
    bool ExportToDatabase(const char* tableName, CDatabase* db, int batchLength, const char* includeList = nullptr,
                          const char* excludeList = nullptr);

    // Errors.
    void SetError(int code);
    int GetErrorCode() const { return m_errorCode; }
    const CString& GetErrorText() const { return m_errorText; }
    const CString& GetLastSQL() const { return m_lastSQL; }

    // Open state. The open event is signalled while the cursor is open, and
    // also after a creator published a failure (see WaitUntilOpen).
    void SetOpen(bool open);
    bool IsOpen() const { return m_open != 0; }
    HANDLE GetOpenEvent() const { return m_openEvent; }
    // Waits for the open event: true when the cursor is open; false when the
    // creating thread failed (failText receives its error text).
    bool WaitUntilOpen(CString* failText = nullptr);
    // Called by a creator that failed, after closing: waiters wake and give
    // up with the text. The next Create or Close clears it.
    void PublishOpenFailure(const char* text);

    // The cursor's lock (recursive).
    void Lock() { EnterCriticalSection(&m_lock); }
    bool TryLock() { return TryEnterCriticalSection(&m_lock) != 0; }
    void Unlock() { LeaveCriticalSection(&m_lock); }

    CursorRowStore& GetRowStore() { return m_rows; }
    CursorBlobFile& GetBlobFile() { return m_blobs; }
    int GetDateOrder() const { return m_dateOrder; }
    char GetDateSeparator() const { return m_dateSeparator; }
    // Cleared by the query loaders while they append rows.
    uint8_t GetLoaderFlag() const { return m_loaderFlag; }

    // Order state, maintained by the expression language's sorting and
    // search functions; the cursor keeps it consistent when rows are
    // appended (the new row maps to itself, the order becomes stale) and
    // when the key field is written (stale).
    int32_t m_orderCapacity = 0;  // bytes of each order array
    uint8_t m_orderActive = 0;
    uint8_t m_orderValid = 0;
    int32_t m_orderKeyField = -1;
    int32_t m_orderPosition = 0;
    int32_t* m_order = nullptr;         // ordered position -> logical position
    int32_t* m_orderInverse = nullptr;  // logical position -> ordered position
    int32_t m_orderShift = kOrderGrowthShift;
    CBTree m_index;
    int32_t m_searchPosition = -1;
    CString m_orderFunctions;
    // Frees the order arrays and the index; no order afterwards.
    void DropOrder();

private:
    bool ValidField(int i) const { return i >= 0 && i < m_fieldCount; }
    int ParseFieldList(const char* text, int32_t* rowSize);
    void FreeFields();
    bool GrowLogical(int32_t entries);
    bool GrowOrder(int32_t entries);
    // Row of the current position (for writing) or null.
    uint8_t* CurrentRow(bool forWriting);
    // Field bytes of the current row, zeroed, ready for a setter.
    uint8_t* BeginWrite(int i);
    void WriteBlob(uint8_t* field, const void* data, uint32_t n);
    bool ReadBlob(const uint8_t* field, CBinary& out);
    void ReadFieldInto(int i, void* variable);
    void WriteFieldFrom(int i, const void* variable);
    // Appends every row of an open result, each field from the column of
    // its name. The caller holds the lock.
    bool FillFromRecordset(class CRecordset& rs, const char* sql);
    void AppendErrorLine(CString& target, const char* text);

    uint8_t m_loaderFlag = 1;
    int32_t m_errorCode = 0;
    CString m_errorText;
    CString m_lastSQL;
    int32_t m_dateOrder = 0;
    char m_dateSeparator = '.';
    int32_t m_rowSize = 0;
    int32_t m_physicalCount = 0;
    int32_t m_physicalRow = 0;
    int32_t* m_logical = nullptr;  // logical position -> physical row; one more entry holds the count
    int32_t m_logicalPosition = 0;
    int32_t m_logicalCount = 0;
    int32_t m_logicalCapacity = 0;
    uint8_t m_scanStarted = 0;
    uint8_t m_reserved1 = 0;
    uint8_t m_reserved2 = 0;
    uint8_t m_open = 0;
    HANDLE m_openEvent = nullptr;
    int32_t m_fieldCount = 0;
    void** m_variables = nullptr;
    CursorFieldDescriptor* m_fields = nullptr;
    CString m_excludeList;
    CString m_includeList;
    CursorRowStore m_rows;
    CursorBlobFile m_blobs;
    CursorBlobRef m_blobWork;
    std::atomic<int32_t> m_openState{0};  // 1 open, -1 a creator failed, 0 neither
    CString m_openFailText;
    CRITICAL_SECTION m_lock;
};

// The cursor field word of a result column ("double", "char(40)", "text",
// ...) by its ODBC SQL type and column size.
CString CursorFieldWordForColumn(int sqlType, int32_t columnSize);
