// CRecord: the current record of a local table: field descriptors, one value
// buffer per field, the bound variable of each field, and the packed record
// image read from and written to the table file.
#pragma once

#include <cstdint>

#include "core/base/binary.h"
#include "core/base/object.h"
#include "core/text/cstring.h"
#include "core/text/datetime.h"
#include "core/value/fieldtype.h"

class CEvalValue;
struct tagTIMESTAMP_STRUCT;

constexpr int kFieldNameSize = 128;        // name area, NUL included
constexpr int kFieldNameMax = 127;         // longest stored name
constexpr int kFieldDescriptorSize = 138;  // bytes in the file and in images

#pragma pack(push, 1)
// A field descriptor as it is held in memory: a 16-bit length word (138)
// followed by the 138 bytes that the table file and table images store.
struct TableFieldDescriptor {
    int16_t length;  // 138
    char name[kFieldNameSize];
    int16_t type;  // field type code
    int16_t reserved1;
    uint8_t reserved2;
    uint8_t nullFlag;  // 1 when declared with "null"
    int32_t reserved3;

    // Zeroes the name and the fields after it and sets the length word.
    void Init();
    // The stored bytes (138 of them).
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(name); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(name); }
};
#pragma pack(pop)
static_assert(sizeof(TableFieldDescriptor) == 2 + kFieldDescriptorSize);

class CRecord : public CObject {
    CG_DECLARE_DYNAMIC(CRecord)

public:
    CRecord();
    CRecord(const CRecord&) = delete;
    CRecord& operator=(const CRecord&) = delete;
    ~CRecord() override;

    // Fields.
    // Drops all fields and makes n empty descriptors (no values, no bindings).
    bool SetFieldCount(int n);
    // Copies the 138 stored bytes into descriptor i and reserves its value.
    bool SetFieldDescriptor(const void* descriptor138, int i);
    bool SetDescriptors(const TableFieldDescriptor* array, int n);
    // Frees every field, value and binding (the lists stay).
    void FreeFields();
    int GetFieldCount() const { return m_fieldCount; }
    TableFieldDescriptor* GetFieldInfo(int i) const;
    int GetFieldType(int i) const;
    // Index by name (case-insensitive through the code page's upper-case
    // map), -1 when absent.
    int FindField(const char* name) const;
    int GetDescriptorsSize() const { return kFieldDescriptorSize * m_fieldCount; }
    // 4 for int and code 9, 8 for float, datetime, codes 8 and 10 and
    // double, 1 for logical, 0 for the variable-size types.
    static int FixedValueSize(int type);

    // Value buffers.
    int GetValueSize(int i) const;
    bool ReserveValue(int i, int n);
    // The buffer of field i grown to n bytes (n = -1: its value size).
    uint8_t* GetValueBuffer(int i, int n = -1);
    // Typed setters of field i, converting to the field's type. False for an
    // index out of range or a conversion the field does not take.
    bool SetText(int i, const char* text);
    bool SetString(int i, const CString& text) { return SetText(i, text.GetText()); }
    bool SetInt(int i, int32_t n);
    bool SetDouble(int i, double x);
    bool SetDateTime(int i, const CDateTime& value);
    bool SetTimestamp(int i, const tagTIMESTAMP_STRUCT& ts);
    bool SetBinary(int i, const CBinary& data);
    bool SetFromValue(int i, const CEvalValue& value);

    // Bindings. Variables belong to the caller and must outlive the binding.
    // Each returns the previous pointer (null and no change out of range).
    void* SetVariablePointer(int i, void* pointer);
    void* BindValue(int i, CEvalValue* value);
    void* GetVariablePointer(int i) const;
    void UnbindVariable(int i) { SetVariablePointer(i, nullptr); }
    void UnbindAll();
    void CopyToVariable(int i);
    void CopyAllToVariables();
    void CopyFromVariable(int i);
    void CopyAllFromVariables();

    void ClearValues();
    void ClearUnboundValues();
    void SetDeleted() { m_deleted = true; }
    void ClearDeleted() { m_deleted = false; }
    bool IsDeleted() const { return m_deleted; }

    // Image. For reading: the buffer grown to length bytes. For writing: the
    // record packed into the buffer and its length in length.
    uint8_t* GetImage(bool forReading, int& length);
    int GetImageLength() const { return m_imageLength; }
    // Values from the first length bytes of the buffer. A field that runs
    // past them leaves the record cleared and gives false.
    bool Unpack(int length);

    // Deep copy of fields, values, image and bindings (not the lists).
    void Assign(const CRecord& other);

    // Field lists for SQL: blank-separated names, null or blank clears.
    void SetExcludeFields(const char* text);
    void SetIncludeFields(const char* text);
    bool PassesLists(int i) const;
    // Values (optionally name=value) of the listed fields, joined by ",".
    CString GetValueList(bool withNames) const;
    CString GetFieldNameList() const;
    // Text of one value in SQL form (see GetValueList).
    CString GetSqlValue(int i) const;

    int GetDateOrder() const { return m_dateOrder; }
    char GetDateSeparator() const { return m_dateSeparator; }

private:
    bool ValidIndex(int i) const { return i >= 0 && i < m_fieldCount; }
    bool SetBinaryBytes(int i, const void* data, int n);

    int32_t m_imageLength = 0;
    int32_t m_fieldCount = 0;
    int32_t m_bufferCapacity = 0;
    int32_t m_dateOrder = 0;
    char m_dateSeparator = '.';
    int32_t* m_valueCapacity = nullptr;
    bool m_deleted = false;
    uint8_t* m_buffer = nullptr;
    uint8_t** m_values = nullptr;
    void** m_bindings = nullptr;
    TableFieldDescriptor* m_descriptors = nullptr;
    char* m_excludeList = nullptr;
    char* m_includeList = nullptr;
};
