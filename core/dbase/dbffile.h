// A dBASE III/IV table file (.dbf) with its dBASE III memo file (.dbt):
// the header and field descriptors, one record buffer, reads and rewrites
// by record number, appends, deletion marks and memo texts. Result codes
// are those of the Xbase family of libraries, which scripts see: 0 success,
// -100 end of file, -101 beginning of file, -103 file exists, -104 open
// failed, -105 write failed, -108 not a dBASE file, -109 invalid record,
// -111 not open, -113 read failed, -125 data that does not fit the field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/windef.h"

struct CDbfFieldSpec;
class CNdxIndex;

enum : int32_t {
    kDbfOk = 0,
    kDbfEof = -100,
    kDbfBof = -101,
    kDbfNoMemory = -102,
    kDbfFileExists = -103,
    kDbfOpenError = -104,
    kDbfWriteError = -105,
    kDbfNotDbase = -108,
    kDbfInvalidRecord = -109,
    kDbfNotOpen = -111,
    kDbfReadError = -113,
    kDbfInvalidData = -125,
};

struct CDbfField {
    std::string name;
    char type = 'C';
    int32_t length = 0;
    int32_t decimals = 0;
    int32_t offset = 0;  // in the record, after the deletion mark
};

class CDbfFile {
public:
    CDbfFile() = default;
    ~CDbfFile() { Close(); }
    CDbfFile(const CDbfFile&) = delete;
    CDbfFile& operator=(const CDbfFile&) = delete;

    // A new file (version 3 or 4); without overwrite an existing file gives
    // -103. Names are code page 1251 and may use '\'.
    int32_t Create(const char* fileName, const std::vector<CDbfFieldSpec>& fields, int32_t version, bool overwrite);
    int32_t Open(const char* fileName);
    // Writes what is pending (the record count) and closes both files; its
    // indexes are written and detached first.
    int32_t Close();
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& FileName() const { return m_fileName; }
    std::string MemoFileName() const;
    bool HasMemo() const { return m_memo != nullptr || m_memoWanted; }

    int32_t FieldCount() const { return static_cast<int32_t>(m_fields.size()); }
    const CDbfField& Field(int32_t i) const { return m_fields[static_cast<size_t>(i)]; }
    // The number of a field by name (blanks around it and case ignored), or -1.
    int32_t FindField(const char* name) const;

    uint32_t RecordCount() const { return m_recordCount; }
    // The record in the buffer (1 for the first), 0 before any.
    uint32_t CurrentRecord() const { return m_current; }
    int32_t GetRecord(uint32_t number);
    int32_t GetFirst() { return m_recordCount ? GetRecord(1) : kDbfEof; }
    int32_t GetLast() { return m_recordCount ? GetRecord(m_recordCount) : kDbfEof; }
    int32_t GetNext() { return m_current < m_recordCount ? GetRecord(m_current + 1) : kDbfEof; }
    int32_t GetPrev() { return m_current > 1 ? GetRecord(m_current - 1) : kDbfBof; }
    // The bytes of `count` records from `first` on, in one read (whole
    // tables are read this way in runs); the record buffer and the current
    // record stay.
    int32_t ReadRecords(uint32_t first, uint32_t count, std::string& out);
    uint32_t RecordLength() const { return m_recordLength; }

    // Blanks the buffer (fields to spaces, not deleted).
    void BlankRecord();
    // Appends the buffer; -118 when a unique index already holds its key.
    int32_t AppendRecord();
    // Rewrites the current record from the buffer (-118 as above).
    int32_t PutRecord();
    int32_t DeleteRecord();
    bool RecordDeleted() const { return !m_record.empty() && m_record[0] == '*'; }

    // The field's bytes as stored (C padded with blanks).
    std::string GetFieldText(int32_t field) const;
    // Stores a text: C cut or padded; N and F right-aligned (-125 when it
    // does not fit); D and L as given. The buffer only; PutRecord or
    // AppendRecord writes it.
    int32_t PutFieldText(int32_t field, const char* text);
    // A number with the field's decimals; -125 when it does not fit.
    int32_t PutFieldDouble(int32_t field, double x);
    // The record buffer: the deletion mark, then the fields.
    const std::string& RecordBuffer() const { return m_record; }
    std::string GetMemo(int32_t field);
    // Writes the text as a new memo block chain and points the field at it.
    int32_t PutMemo(int32_t field, const std::string& text);

    // The indexes the table keeps current on appends and rewrites (not
    // owned; an index attaches and detaches itself).
    void AttachIndex(CNdxIndex* index);
    void DetachIndex(CNdxIndex* index);

private:
    int32_t ReadHeader();
    int32_t WriteHeader();
    int32_t FlushAppends();
    int32_t OpenMemo(bool create);
    int64_t RecordOffset(uint32_t number) const
    {
        return static_cast<int64_t>(m_headerLength) + static_cast<int64_t>(number - 1) * m_recordLength;
    }

    HANDLE m_file = nullptr;
    HANDLE m_memo = nullptr;
    bool m_memoWanted = false;
    std::string m_fileName;
    uint8_t m_version = 3;
    std::vector<CDbfField> m_fields;
    uint32_t m_recordCount = 0;
    uint32_t m_written = 0;  // records on disk, the rest wait in m_pending
    uint16_t m_headerLength = 0;
    uint16_t m_recordLength = 0;
    uint32_t m_current = 0;
    uint32_t m_nextMemoBlock = 1;
    std::string m_record;
    std::string m_pending;  // appended records not yet written
    bool m_headerDirty = false;
    std::vector<CNdxIndex*> m_indexes;
};
