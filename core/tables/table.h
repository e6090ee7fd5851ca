// CTable: the system's own local table file ("STBV"), with its record-offset
// file (".rno", CTableRC), its current record (CRecord), attached index files
// (CTableNDX), saved states, error texts, an open event and a lock.
//
// File layout (little-endian): a 34-byte header, n field descriptors of 138
// bytes, then the record images in the order they were written. Record n's
// offset and length are entry n of the ".rno" file.
#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/base/exception.h"
#include "core/files/file.h"
#include "core/tables/blockcache.h"
#include "core/tables/record.h"
#include "core/text/cstring.h"
#include "platform/kernel/sync.h"

class CDatabase;
class CRecordset;
class CEvalValue;
class CTableNDX;
struct tagTIMESTAMP_STRUCT;

// Error codes of tables (index files use -100 and below).
enum : int32_t {
    kTableNotTable = -1,
    kTableNotFound = -2,
    kTableReadError = -3,
    kTableWriteError = -4,
    kTableSyntaxError = -5,
    kTableCreateError = -6,
    kTableBadName = -7,
    kTableLockError = -8,
    kTableNotOpen = -9,
    kTableDuplicateField = -11,
    kTableNoMemory = -12,
};

#pragma pack(push, 1)
// The fixed header at offset 0 of a table file.
struct TableFileHeader {
    char signature[4];  // "STBV"
    int64_t created;    // seconds since 1970, UTC
    int32_t reserved1;
    int32_t firstRecord;  // 34 + 138 * fieldCount
    int16_t fieldCount;
    int64_t modified;  // equal to created
    int32_t reserved2;
};
// One entry of the ".rno" file.
struct RecordOffsetEntry {
    int32_t offset;
    int32_t length;
};
#pragma pack(pop)
static_assert(sizeof(TableFileHeader) == 34);
static_assert(sizeof(RecordOffsetEntry) == 8);

// The ".rno" file: the entry array lives in memory while the table is open
// and is written as a whole when the file is closed.
class CTableRC : public CFile {
    CG_DECLARE_DYNAMIC(CTableRC)

public:
    CTableRC();
    ~CTableRC() override;
    void Close() override;

    bool Create(const char* name, bool inMemory, CFileException* error = nullptr);
    bool Append(int32_t offset, int32_t length);
    // Appends when n is not below the count.
    bool Set(int n, int32_t offset, int32_t length);
    // Offset of entry n (0 and no length out of range).
    int32_t Get(int n, int32_t* length) const;
    int GetCount() const { return m_count; }
    // Copies the entry array to buffer; returns its size in bytes.
    int GetData(void* buffer) const;
    const RecordOffsetEntry* GetEntries() const { return m_entries; }
    // Takes n bytes of entries (a multiple of 8) as the array.
    bool LoadFromImage(const void* bytes, int n);

private:
    bool Grow(int bytes);

    bool m_inMemory = false;
    bool m_createdHere = false;
    int32_t m_capacity = 0;  // bytes
    int32_t m_count = 0;
    RecordOffsetEntry* m_entries = nullptr;
};

class CTable : public CFile {
    CG_DECLARE_DYNAMIC(CTable)

public:
    CTable();
    ~CTable() override;
    void SetDeleteOnClose(bool deleteOnClose = true) override;
    void Close() override;
    // Direct file access through CFile writes what waits in the
    // write-behind buffer and drops what the table knows of its file
    // (position, end, read-ahead) before it passes the call on; a failed
    // write of the buffer fails the call.
    int32_t GetPosition() override;
    int32_t Seek(int32_t offset, int origin) override;
    bool SetLength(int32_t n) override;
    int32_t GetLength() override;
    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Write(const void* buffer, uint32_t n) override;
    bool Flush() override;

    // Creation: "name(field type [null], ...)"; a type word may carry a
    // size, "char(10)" or "numeric(15, 2)", which is checked and not kept
    // (fields have no fixed width). 0 or a negative code.
    int Create(const char* text, bool inMemory = false);
    bool IsTableOpen() const { return m_open; }

    // Fields of the open table.
    int GetFieldCount() const;
    CString GetFieldName(int i) const;
    // Type code of field i, 0 out of range.
    int GetFieldType(int i) const { return m_record.GetFieldType(i); }
    int GetFieldIndex(const char* name) const;
    // Descriptor i; copyTo (when given) receives the length word and the 138
    // bytes.
    TableFieldDescriptor* GetFieldInfo(int i, void* copyTo = nullptr) const;
    uint8_t* GetFieldBuffer(int i);
    CString GetFieldText(int i) const;
    CRecord& GetRecord() { return m_record; }
    const CRecord& GetRecord() const { return m_record; }
    // During a write with indexes attached: the record as it was stored
    // before the write (the source of the old index keys).
    CRecord& GetPreviousImage() { return m_previous; }
    // True while the current record is a new one about to be appended.
    bool IsNewRecord() const { return m_newRecord; }

    // Navigation: each returns the new position; the end position equals the
    // record count.
    int Go(int n);
    // Go for a walk in an index's order: a disk table reads the record
    // through a cache of file blocks, so that records lying near each other
    // are read from the file once.
    int GoInOrder(int n);
    int GoToLogical(int n) { return Go(n); }
    int GoTop();
    int Skip(int n = 1);
    int GetRecNo() const { return m_position; }
    void BeginScan();
    bool ScanNext();
    bool LocateFirst(int i, const CEvalValue& value);
    bool LocateNext(int i, const CEvalValue& value);
    bool LocateByName(const char* name, const CEvalValue& value);
    bool LocateNextByName(const char* name, const CEvalValue& value);
    bool IsDeleted() const { return m_record.IsDeleted(); }
    int GetRecCount() const;
    bool IsEof();

    // Bindings (each returns the previous binding).
    void* SetFieldVariablePointer(int i, void* pointer, bool copyNow = true);
    void* SetFieldVariablePointerByName(const char* name, void* pointer, bool copyNow = true);
    void* BindField(int i, CEvalValue* value, bool copyNow = true);
    void* BindFieldByName(const char* name, CEvalValue* value, bool copyNow = true);
    void GetFieldInto(int i, void* memory);
    void GetFieldAsValue(int i, CEvalValue* value);
    // Whether field i of the current record came NULL from the query that
    // filled the table (its value reads as 0 or empty). A field set since
    // through the setters, or a record written from its variables, is no
    // longer NULL; files and images keep no NULLs.
    bool IsFieldNull(int i) const;
    // Notes field i of record n as NULL (the query fills).
    void MarkFieldNull(int n, int i);
    void SetAutoCopy(bool on) { m_autoCopy = on; }
    bool GetAutoCopy() const { return m_autoCopy; }

    // Writing: each sets one field of the current record and writes it at
    // once; 0 or a negative code.
    int SetFieldText(int i, const char* text);
    int SetFieldTextByName(const char* name, const char* text);
    int SetFieldString(int i, const CString& text);
    int SetFieldInt(int i, int32_t n);
    int SetFieldDouble(int i, double x);
    int SetFieldDateTime(int i, const CDateTime& value);
    int SetFieldTimestamp(int i, const tagTIMESTAMP_STRUCT& ts);
    int SetFieldBinary(int i, const CBinary& data);
    int SetFieldValue(int i, const CEvalValue& value);
    int SetFieldValueByName(const char* name, const CEvalValue& value);
    int UpdateFromVariables();
    int AppendBlank();
    int Append(bool fromVariables = false);
    int Delete();
    int Update();

    // Attached indexes: called by CTableNDX when it is opened or closed.
    void AddIndex(CTableNDX* index, const char* name);
    void RemoveIndex(CTableNDX* index);
    int GetIndexCount() const;
    CTableNDX* GetIndex(int n) const;

    // Saved states.
    void PushState();
    void PopState();

    // Errors: the last code and text; SetError(0) takes the cause of the
    // last file error.
    int SetError(int code);
    int ClearError();
    int GetErrorCode() const { return m_errorCode; }
    const CString& GetErrorText() const { return m_errorText; }
    const CString& GetSqlText() const { return m_sqlText; }
    static const char* ErrorText(int code);
    static const char* FileCauseText(int cause);

    // Images.
    // With a null pointer: the size needed; with a pointer to a null buffer:
    // 0; otherwise the image written into *buffer and its size.
    int SaveImage(uint8_t** buffer);
    // Rebuilds the table in memory from an image of size bytes; false (and a
    // closed table) for a damaged or forged image.
    bool LoadImage(const void* image, int size);

    // INSERT batches into a database table; a null database means the
    // table's own.
    bool ExportToDatabase(const char* tableName, CDatabase* database, int batchLength,
                          const char* includeList = nullptr, const char* excludeList = nullptr);

    // Filling from SQL queries (tables from queries).
    bool CreateFromQuery(const char* sql, CDatabase* database, const char* fileName, bool inMemory,
                         const char* includeList = nullptr, const char* excludeList = nullptr);
    bool AppendFromQuery(const char* sql, CDatabase* database, const char* includeList = nullptr,
                         const char* excludeList = nullptr);
    bool AppendFromTable(CTable& source);

    CDatabase* GetDatabase() const { return m_database; }
    void SetDatabase(CDatabase* database) { m_database = database; }

    // The table's lock (recursive) and its open event.
    void Lock() { EnterCriticalSection(&m_lock); }
    bool TryLock() { return TryEnterCriticalSection(&m_lock) != 0; }
    void Unlock() { LeaveCriticalSection(&m_lock); }
    HANDLE GetOpenEvent() const { return m_openEvent; }
    // Waits for the open event. True when the table is open; false when the
    // thread creating it published a failure (failText, when given,
    // receives that thread's error text).
    bool WaitUntilOpen(CString* failText = nullptr);
    // Called by a thread whose creation failed, after it closed the table:
    // the waiters wake and give up. The next Create or Close resets it.
    void PublishOpenFailure(const char* text);

    const TableFileHeader& GetHeader() const { return m_header; }
    CTableRC& GetOffsets() { return m_rc; }

    // Used by the query fills: the record set of the running fill, the last
    // failed SQL and the growth step of an in-memory file (2^shift bytes;
    // release spare memory when shrinking).
    CRecordset* m_recordset = nullptr;
    void SetErrorText(const char* text) { m_errorText = text; }
    void SetSqlText(const char* text) { m_sqlText = text; }
    // Adds a line to the error or SQL text (CR LF before it unless empty).
    void AppendErrorText(const char* text);
    void AppendSqlText(const char* text);
    void SetMemoryGrowth(int shift);

private:
    struct IndexNode {
        CString name;
        CTableNDX* index = nullptr;
        bool keyChanged = false;
        IndexNode* next = nullptr;
    };
    struct SavedState {
        int position = 0;
        CRecord* record = nullptr;
        CDatabase* database = nullptr;
        SavedState* next = nullptr;
    };

    int ParseFieldList(const char* text);
    bool ReadRecord();
    void AfterClear();
    int WriteImage(const uint8_t* image, int length);
    bool LocateFrom(int i, const CEvalValue& value);
    int UpdateIndexes(int recordNumber);
    void UndoIndexes(int recordNumber);
    int Fail(int code) { return SetError(code); }
    int FailedWrite(int code, bool withIndexes);
    bool WriteAt(int32_t offset, const void* data, int n);
    // The table's own file access: a known position and end spare the seeks
    // of sequential appends, and a read-ahead window serves scans of a disk
    // file.
    bool IoSeek(int32_t offset);
    bool IoRead(int32_t offset, void* buffer, int n);
    int32_t IoAppend(const void* data, int n);  // the offset written at, or -1
    int32_t IoEnd();
    void IoForget();
    // Writes what the write-behind buffer holds; false (the buffer dropped)
    // when the file takes less.
    bool IoFlushPending();
    // IoFlushPending, then IoForget.
    bool IoSettle();
    void ResetHeader();
    void CloseIndexes();

    bool m_autoCopy = true;
    int32_t m_errorCode = 0;
    CString m_errorText;
    CString m_sqlText;
    int32_t m_imageLength = 0;
    int32_t m_recCount = 0;
    int32_t m_position = 0;
    bool m_modified = false;
    bool m_open = false;
    bool m_newRecord = false;
    bool m_scanStart = false;
    bool m_updatingIndexes = false;
    HANDLE m_openEvent = nullptr;
    std::atomic<int32_t> m_openState{0};  // 1 open, -1 creation failed, 0 neither
    CString m_openFailText;
    IndexNode* m_indexes = nullptr;
    IndexNode* m_freeIndexNodes = nullptr;
    CRecord m_record;
    CRecord m_previous;
    CTableRC m_rc;
    CDatabase* m_database = nullptr;
    SavedState* m_states = nullptr;
    int16_t m_headerLength = 34;
    TableFileHeader m_header{};
    CFileException m_fileError;
    CRITICAL_SECTION m_lock;
    int64_t m_ioPosition = -1;  // -1: not known
    int64_t m_ioEnd = -1;
    std::vector<uint8_t> m_readAhead;
    int32_t m_readAheadAt = 0;
    int32_t m_readAheadLength = 0;
    int64_t m_lastReadEnd = -1;                // where the last read ended, for read-ahead
    std::unordered_set<int64_t> m_nullFields;  // record << 16 | field
    void ForgetNull(int n, int i);
    // Blocks of the file read by index walks (GoInOrder), up to 64 MiB;
    // writes drop the blocks they overlap.
    CBlockCache m_walkCache{size_t{64} << 20};
    bool m_walkRead = false;
    // Writes to a spilled memory table that follow one another, not yet in
    // the file (m_pendingAt: the offset of the first byte).
    std::vector<uint8_t> m_pending;
    int32_t m_pendingAt = 0;
};
