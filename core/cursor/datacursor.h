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

// A filter condition of ApplyFilter; the grid's filter window fills it too.
// Condition codes: 1 contains, 2 begins with, 3 ends with, 4 equal, 5 less,
// 6 greater, 7 less or equal, 8 greater or equal, 9 not empty.
struct DataCursorFilter {
    CString fieldName;
    int32_t conditionFrom = 0;
    int32_t conditionTo = 0;  // 0: no second test
    CString valueFrom;
    CString valueTo;
    int32_t andor = 0;        // 1: both tests; other non-zero: either; 0: the first only
    bool ignoreCase = true;   // texts compared without case
    int32_t fieldIndex = -1;  // written by ApplyFilter: -1 for an unknown field
    int32_t valueKind = 0;    // written by ApplyFilter: CursorValueKind
};

enum CursorFilterCondition : int32_t {
    kFilterContains = 1,
    kFilterBeginsWith = 2,
    kFilterEndsWith = 3,
    kFilterEqual = 4,
    kFilterLess = 5,
    kFilterGreater = 6,
    kFilterLessOrEqual = 7,
    kFilterGreaterOrEqual = 8,
    kFilterNotEmpty = 9,
};

// The kinds values are compared as, in sort keys, filters and the index
// search (the same codes as the typed keys of CBTree).
enum CursorValueKind : int32_t {
    kValueNone = 0,
    kValueInt = 1,
    kValueText = 2,  // with case
    kValueReal = 3,
    kValueLogical = 5,
    kValueDateTime = 6,
    kValueBinary = 7,
    kValueTextNoCase = 8,
};

// Flags of Locate and its scan forms. Several combine: a row matches when
// any selected test holds. For float and double fields a flags value other
// than the bits is a tolerance: 0 gives 0.5, F < 0 gives 0.5 * 10^-F, F > 0
// (F decimals) 0.5 * 10^-F, each with the equal test.
enum CursorSearchFlag : int32_t {
    kSearchEqual = 0x01,
    kSearchBeginsWith = 0x02,
    kSearchContains = 0x04,
    kSearchEndsWith = 0x08,
    kSearchGreater = 0x10,
    kSearchLess = 0x20,
    kSearchSkipFirst = 0x40,  // ScanWhile only: advance before testing
};

// One field of a sort by several fields: the caller fills the name and the
// two flags, SortByFields writes the index and the key kind.
struct CursorSortSpec {
    CString fieldName;
    uint8_t ascending = 1;   // 0: descending
    uint8_t ignoreCase = 0;  // char fields compared without case
    int32_t fieldIndex = -1;
    uint8_t keyType = 0;  // CursorValueKind, 0 when the field gives no key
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
    // FindField trying the field at hint first (where the same name was
    // found last time): one comparison while the fields stay as they were.
    int FindField(const char* name, int hint) const;
    int GetFieldCount() const { return m_fieldCount; }
    const CursorFieldDescriptor* GetFieldInfo(int i) const { return ValidField(i) ? &m_fields[i] : nullptr; }
    CString GetFieldName(int i) const { return ValidField(i) ? CString(m_fields[i].name) : CString(); }
    int GetFieldType(int i) const { return ValidField(i) ? m_fields[i].type : 0; }
    int GetFieldWidth(int i) const { return ValidField(i) ? m_fields[i].width : 0; }
    // A number given anew whenever the fields change (Create, Close), never
    // the same for two field lists of any cursors: a field found by name
    // stays that field while the stamp is the same.
    uint32_t GetFieldsStamp() const { return m_fieldsStamp; }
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
    // The stored row of each visible row (GetRecordCount() entries), in
    // the visible rows' own order whatever the sort; null without rows.
    // Valid until the rows or the filter change.
    const int32_t* GetVisibleRecords() const { return m_logicalCount > 0 ? m_logical : nullptr; }
    // True when the visible rows, apart from any sort, are known to be every
    // stored row in stored order (GetVisibleRecords() lists 0 ... n - 1): no
    // row filtered out or deleted and hidden. False may also mean not known.
    bool VisibleRowsAreStoredRows() const { return m_visibleInPlace != 0; }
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
    // The current row's bytes for reading the fields in place (at their
    // descriptors' offsets), as the readers find them: null at the end or
    // when the row cannot be had (the readers then give empty values).
    // Valid until the cursor moves or a value is written or read.
    const uint8_t* GetCurrentRowBytes() { return CurrentRow(false); }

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
    // The order code and separator of dates read from and written as text.
    void SetDateOrder(int order) { m_dateOrder = order; }
    void SetDateSeparator(char separator) { m_dateSeparator = separator; }
    // The auto-update flag: cleared by the query loaders while they append
    // rows; scripts read and set it.
    uint8_t GetLoaderFlag() const { return m_loaderFlag; }
    void SetLoaderFlag(bool on) { m_loaderFlag = on ? 1 : 0; }
    const CString& GetIncludeList() const { return m_includeList; }
    const CString& GetExcludeList() const { return m_excludeList; }

    // ---- Deleted marks and the visible rows ----
    // Row byte 0 is ' ' for a live row and '*' for one marked deleted.
    static constexpr uint8_t kLiveMark = ' ';
    static constexpr uint8_t kDeletedMark = '*';

    // Rebuilds the visible rows from all stored rows: every row with
    // showDeleted, else the live ones in stored order (the position moves to
    // the first live row at or after the stored current row). False, the
    // map unchanged, when memory or a row read fails.
    bool BuildVisibleRows(bool showDeleted);
    // Whether rows marked deleted stay visible; a change rebuilds the
    // visible rows and drops the order with its kept copy.
    void SetProcessDeleted(bool on);
    bool GetProcessDeleted() const { return m_processDeleted != 0; }
    // Marks the current row deleted; while deleted rows are hidden it also
    // leaves the visible rows (and the order), the next row taking its place.
    int DeleteCurrent();
    // Clears the current row's mark (a hidden row is not shown again).
    int RecallCurrent();
    bool IsCurrentDeleted();
    // zap: every row gone (the store keeps its memory); else every row marked
    // deleted.
    int DeleteAll(bool zap);
    // Swaps the bytes of two stored rows, marks included.
    bool ExchangeRows(int a, int b);
    // Makes stored row k current (clamped to 0 ... stored count) without
    // moving the visible position.
    int GoStored(int k, bool copy = true);
    // Makes stored row `record` current at its position in the current
    // order and filter; that position, or -1 when the record is out of
    // range, deleted and hidden, or filtered out (the position stays).
    int GoToRecord(int record, bool copy = true);
    // Moves the row at visible position `from` to position `to`, the rows
    // between closing up; the stored rows move with it, so every record
    // number from the one to the other changes (MovedRecordNumber tells how)
    // and the moved row becomes current. Refused (false) under a sort (or
    // one kept aside by a filter), where the order decides the places, and
    // for positions out of range.
    bool MoveRow(int from, int to);
    // The number a stored row has after a move of stored row `from` to `to`.
    static int MovedRecordNumber(int record, int from, int to);
    // Writes the value into the field of every visible row; the position
    // stays.
    void ReplaceAll(int i, const CEvalValue& value);
    // Appends the source's current row, or all its visible rows in its
    // order, each field into the field of the same name.
    bool AppendFromCursor(CDataCursor& source, bool currentRowOnly);

    // ---- Orders ----
    // Orders the visible rows by one field (equal keys keep their order;
    // char fields without case). A negative index drops the order (true);
    // false, without order, for a bad index, a text or long binary field or
    // lack of memory.
    bool Sort(int i);
    // Orders by several fields, each ascending or not, char fields with or
    // without case; the position number stays, counted in the new order.
    // Fields that give no key are passed over; lack of memory ends without
    // order. True unless the cursor is null.
    bool SortByFields(CursorSortSpec* specs, int count);
    // The direction of the active order; the current row stays current.
    // Returns the previous direction (false without order).
    bool SetAscending(bool ascending);
    bool IsAscending() const { return m_orderAscending != 0; }
    bool IsSorted() const { return m_orderActive != 0; }
    int GetSortField() const { return m_orderKeyField; }
    // Compares two packed keys of a sort by several fields (see
    // datacursor_order.cpp for the layout).
    static int CompareSortKeys(const uint8_t* a, const uint8_t* b);
    // Keeps the active order aside (and drops it); RestoreOrder brings it
    // back for the current visible rows.
    void SaveOrder();
    void RestoreOrder();
    void FreeSavedOrder();
    bool HasSavedOrder() const { return m_savedOrder != nullptr; }
    // Searches the keys of the last single-field order: texts by prefix or
    // exactly over the field's width, numbers and dates exactly. The row
    // found (the first of equal keys) becomes current; false without a
    // single-field order or a match, the position unchanged.
    bool FindIndexText(const char* text, bool exact);
    bool FindIndexInt(int32_t v);
    bool FindIndexReal(double v);
    bool FindIndexDate(const CDateTime& v);

    // ---- Filters and searches ----
    // Tests a field value (an int32_t, double, logical byte, CDateTime,
    // CString or CBinary as the kind says) against a condition on a value
    // text.
    static bool FilterTest(int kind, const char* text, const void* value, int code, bool ignoreCase);
    // Narrows the visible rows to those passing the filter, in the current
    // order; the first filter keeps the active order aside and drops it.
    // The current row stays current when it passes, else the first passing
    // row becomes current.
    bool ApplyFilter(DataCursorFilter* filter);
    // All rows visible again and the kept order back; the current row stays.
    void ClearFilter();
    bool IsFiltered() const { return m_filterActive != 0; }
    // From the current row (the next one with skipFirst) to the first row
    // whose field matches; with oneRow only the first row is tested. Without
    // a match the cursor ends at the end.
    bool Locate(int i, const char* text, int flags, bool skipFirst = false, bool oneRow = false);
    bool LocateFromTop(int i, const char* text, int flags);
    bool LocateByName(const char* name, const char* text, int flags);
    // The last search again, from the next row.
    bool LocateNext();
    bool ScanFor(const char* name, const char* text, int flags);
    bool ScanWhile(int i, const char* text, int flags);
    // Position 0 with the scan-started flag set.
    void BeginScan();
    bool GetScanStarted() const { return m_scanStarted != 0; }

    // Order state. Appending a row under an order maps the new row to
    // itself and makes the order stale; writing the key field makes it
    // stale too.
    int32_t m_orderCapacity = 0;  // bytes of each order array
    uint8_t m_orderActive = 0;
    uint8_t m_orderValid = 0;
    uint8_t m_orderAscending = 1;
    int32_t m_orderKeyField = -1;
    int32_t m_orderPosition = 0;
    int32_t* m_order = nullptr;         // ordered position -> logical position
    int32_t* m_orderInverse = nullptr;  // logical position -> ordered position
    int32_t m_orderShift = kOrderGrowthShift;
    CBTree m_index;
    int32_t m_searchPosition = -1;
    CString m_orderFunctions;
    // Frees the order arrays and the sort keys; no order afterwards. With
    // withSaved the order kept aside by SaveOrder goes as well.
    void DropOrder(bool withSaved = true);

private:
    bool ValidField(int i) const { return i >= 0 && i < m_fieldCount; }
    int ParseFieldList(const char* text, int32_t* rowSize);
    void FreeFields();
    bool GrowLogical(int32_t entries);
    bool GrowOrder(int32_t entries);
    // Clamps the position into 0 ... count and makes that row current.
    void ClampPosition(bool copy);
    // Fills O and R from a sorted list of logical indexes.
    bool InstallOrder(const int32_t* sorted, int32_t count);
    // The row bytes of logical index i (null when unreadable).
    const uint8_t* VisibleRow(int32_t i);
    void RemoveFromOrder(int32_t p, int32_t n);
    void KeepOrderForFilter();
    bool FindIndexKey(int kind, const void* key, int size, bool exact);
    struct SavedOrder;
    struct SortKeys;
    struct SearchState;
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
    uint8_t m_visibleInPlace = 1;  // m_logical is 0 ... m_physicalCount - 1 (see VisibleRowsAreStoredRows)
    uint8_t m_scanStarted = 0;
    uint8_t m_processDeleted = 0;
    uint8_t m_filterActive = 0;
    SavedOrder* m_savedOrder = nullptr;
    SortKeys* m_sortKeys = nullptr;   // the keys of the last single-field sort
    SearchState* m_search = nullptr;  // the last Locate's parameters
    uint8_t m_open = 0;
    HANDLE m_openEvent = nullptr;
    int32_t m_fieldCount = 0;
    void** m_variables = nullptr;
    CursorFieldDescriptor* m_fields = nullptr;
    static uint32_t NewFieldsStamp();
    uint32_t m_fieldsStamp = NewFieldsStamp();
    CString m_excludeList;
    CString m_includeList;
    CursorRowStore m_rows;
    CursorBlobFile m_blobs;
    CursorBlobRef m_blobWork;
    std::atomic<int32_t> m_openState{0};  // 1 open, -1 a creator failed, 0 neither
    CString m_openFailText;
    CRITICAL_SECTION m_lock;
};

inline uint8_t* CDataCursor::CurrentRow(bool forWriting)
{
    if (!m_open || m_physicalRow < 0 || m_physicalRow >= m_physicalCount)
        return nullptr;
    return m_rows.GetRow(m_physicalRow, forWriting);
}

// The cursor field word of a result column ("double", "char(40)", "text",
// ...) by its ODBC SQL type and column size.
CString CursorFieldWordForColumn(int sqlType, int32_t columnSize);
