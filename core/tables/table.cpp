// CTable: creation, navigation, writing, bindings, saved states and errors.
#include "core/tables/table.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "core/base/opengate.h"
#include "core/odbc/recordset.h"
#include "core/tables/tablendx.h"
#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"

// Keeps table records as packed images in one file and finds them through a companion file, m_rc,
// which gives the offset and length of each image. Skip, GoTop and the searches move through Go,
// which first writes pending changes with Update and then has ReadRecord unpack the image into
// m_record and copy it to bound variables if m_autoCopy is set. The field setters change m_record
// and end in Update, which brings the indexes up to date before it writes the image. A position
// equal to the record count is the end state, with cleared values and no record behind it. The
// writing methods need an open table and return the kTableNotOpen failure without one.
CG_IMPLEMENT_DYNAMIC(CTable, CFile)

CTable::CTable()
{
    InitializeCriticalSection(&m_lock);
    // Manual reset and initially unsignalled: once set, the event stays set for later waiters too,
    // until Close or Create resets it.
    m_openEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ResetHeader();
}

CTable::~CTable()
{
    Close();
    delete m_recordset;
    while (m_freeIndexNodes) {
        IndexNode* next = m_freeIndexNodes->next;
        delete m_freeIndexNodes;
        m_freeIndexNodes = next;
    }
    DeleteCriticalSection(&m_lock);
    if (m_openEvent)
        CloseHandle(m_openEvent);
}

// Describes a table without fields, so the first record would follow the header directly.
// ParseFieldList later moves firstRecord on by 138 bytes for each field.
void CTable::ResetHeader()
{
    std::memcpy(m_header.signature, "STBV", 4);
    m_header.created = static_cast<int64_t>(std::time(nullptr));
    m_header.reserved1 = 0;
    m_header.firstRecord = sizeof(TableFileHeader);
    m_header.fieldCount = 0;
    m_header.modified = m_header.created;
    m_header.reserved2 = 0;
    m_headerLength = sizeof(TableFileHeader);
}

void CTable::SetDeleteOnClose(bool deleteOnClose)
{
    m_rc.SetDeleteOnClose(deleteOnClose);
    CFile::SetDeleteOnClose(deleteOnClose);
}

void CTable::CloseIndexes()
{
    // The head is read afresh on each pass because closing an index may unlink its node. If the
    // node is still at the head it is removed here, so the loop cannot stall on it. RemoveIndex
    // moves nodes to the free list, which is why that list is emptied afterwards.
    while (m_indexes) {
        IndexNode* head = m_indexes;
        head->index->Close(false);
        if (m_indexes == head)  // the index did not detach itself
            RemoveIndex(head->index);
    }
    while (m_freeIndexNodes) {
        IndexNode* next = m_freeIndexNodes->next;
        delete m_freeIndexNodes;
        m_freeIndexNodes = next;
    }
}

void CTable::Close()
{
    IoSettle();
    CloseIndexes();
    CFile::Close();
    m_rc.Close();
    m_errorCode = 0;
    m_errorText.Empty();
    m_sqlText.Empty();
    ResetHeader();
    m_imageLength = 0;
    m_recCount = 0;
    m_position = 0;
    m_nullFields.clear();
    m_modified = m_newRecord = m_scanStart = m_updatingIndexes = false;
    m_autoCopy = true;
    m_open = false;
    if (m_openEvent)
        ResetEvent(m_openEvent);
    m_openState = 0;
    m_record.FreeFields();
    m_previous.FreeFields();
    // Saved states do not outlive the open table. Each owns its CRecord, which must be deleted
    // before the node; a PopState after this finds an empty list and does nothing.
    while (m_states) {
        SavedState* next = m_states->next;
        delete m_states->record;
        delete m_states;
        m_states = next;
    }
}

// ---- Creation ----

namespace {

// The terminating NUL counts as a word end, which is what stops ReadWord at the end of the text.
bool IsWordEnd(char c)
{
    return c == 0 || c == ',' || c == ')' || c == '(' || IsBlankChar(static_cast<unsigned char>(c));
}

void SkipBlanks(const char*& p)
{
    while (*p && IsBlankChar(static_cast<unsigned char>(*p)))
        ++p;
}

// Leaves p on the character that ended the word, so the caller can tell a comma from a
// parenthesis. The result is empty when p already stands on such a character.
CString ReadWord(const char*& p)
{
    const char* start = p;
    while (!IsWordEnd(*p))
        ++p;
    return CString(start, static_cast<int>(p - start));
}

// The table's own type words, and the SQL words that scripts write in
// field lists of local tables, mapped as query columns of those SQL types
// are (varchar a char, numeric and decimal a float, bit a logical).
int TypeCodeOfWord(const CString& word)
{
    static const struct {
        const char* word;
        int code;
    } kTypes[] = {{"char", FIELD_CHAR},         {"int", FIELD_INT},         {"float", FIELD_FLOAT},
                  {"datetime", FIELD_DATETIME}, {"logical", FIELD_LOGICAL}, {"text", FIELD_TEXT},
                  {"binary", FIELD_BINARY},     {"double", FIELD_DOUBLE},   {"varchar", FIELD_CHAR},
                  {"numeric", FIELD_FLOAT},     {"decimal", FIELD_FLOAT},   {"bit", FIELD_LOGICAL}};
    for (const auto& t : kTypes)
        if (word.CompareNoCase(t.word) == 0)
            return t.code;
    // Covers the empty word as well, so a first field without a type is refused by ParseFieldList.
    return 0;
}

// Tells whether at least one digit was passed, which makes "char()" and "numeric(15,)" fail in
// SkipTypeSize.
bool SkipDigits(const char*& p)
{
    const char* start = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    return p != start;
}

// A size after a type word, as in char(10) or numeric(15, 2): "(" digits
// [, digits] ")". Table fields keep no width, so the numbers are only
// checked. False when the text there is not such a size.
bool SkipTypeSize(const char*& p)
{
    ++p;  // past the "("
    SkipBlanks(p);
    if (!SkipDigits(p))
        return false;
    SkipBlanks(p);
    if (*p == ',') {
        ++p;
        SkipBlanks(p);
        if (!SkipDigits(p))
            return false;
        SkipBlanks(p);
    }
    if (*p != ')')
        return false;
    ++p;
    return true;
}

bool SameNameNoCase(const char* a, const char* b)
{
    while (*a && *b && SameCharNoCase(static_cast<unsigned char>(*a), static_cast<unsigned char>(*b))) {
        ++a;
        ++b;
    }
    // Both names must end together: "Name" against "Names" leaves the "s" unread and gives false.
    return !*a && !*b;
}

}  // namespace

// Parses the text after the opening parenthesis and returns the number of fields, or an error
// code. One type word, an optional size and one more word may follow a name. Because the words
// carry over, "a int null, b, c char)" makes b a nullable int and c a nullable char. The record
// and header are changed after the whole list has parsed, so a syntax error leaves both as they
// were.
int CTable::ParseFieldList(const char* text)
{
    std::vector<TableFieldDescriptor> fields;
    CString typeWord;  // type and null words carry over to the next field
    CString nullWord;
    const char* p = text;
    while (*p) {
        SkipBlanks(p);
        CString name = ReadWord(p);
        SkipBlanks(p);
        if (*p != ',' && *p != ')') {
            typeWord = ReadWord(p);
            SkipBlanks(p);
            if (*p == '(' && !typeWord.IsEmpty()) {
                if (!SkipTypeSize(p))
                    return kTableSyntaxError;
                SkipBlanks(p);
            }
            if (*p != ',' && *p != ')') {
                nullWord = ReadWord(p);
                SkipBlanks(p);
            }
        }
        if (*p != ',' && *p != ')')
            return kTableSyntaxError;
        if (name.IsEmpty())
            return kTableSyntaxError;
        int type = TypeCodeOfWord(typeWord);
        if (type == 0)
            return kTableSyntaxError;
        TableFieldDescriptor d;
        d.Init();
        // Init has zeroed the name area, so copying at most 127 bytes keeps the final NUL. The
        // duplicate check below compares the shortened names: two names that agree in their first
        // 127 bytes count as duplicates.
        std::strncpy(d.name, name.GetText(), kFieldNameMax);
        d.type = static_cast<int16_t>(type);
        d.nullFlag = nullWord.CompareNoCase("null") == 0 ? 1 : 0;
        for (const auto& other : fields)
            if (SameNameNoCase(other.name, d.name))
                return kTableDuplicateField;
        // The header holds the field count in 16 signed bits, so 32767 is the largest count the
        // cast below can keep.
        if (fields.size() >= 32767)
            return kTableSyntaxError;
        fields.push_back(d);
        if (*p == ')')
            break;
        ++p;  // past the ","
    }
    if (!m_record.SetDescriptors(fields.data(), static_cast<int>(fields.size())))
        return kTableNoMemory;
    m_header.fieldCount = static_cast<int16_t>(fields.size());
    // Records start after the header and the stored descriptors: with two fields that is the
    // header size plus 2 * 138 = 276 bytes. Create must write exactly these bytes before any
    // record.
    m_header.firstRecord = static_cast<int32_t>(sizeof(TableFileHeader) + kFieldDescriptorSize * fields.size());
    return static_cast<int>(fields.size());
}

// Takes text such as "orders (id int)": the part before the first parenthesis, trimmed, is the
// file name, and the rest goes to ParseFieldList. The list is parsed before a file is opened, so a
// bad list creates nothing on disk.
int CTable::Create(const char* text, bool inMemory)
{
    if (m_open || IsOpen())
        Close();
    // A failure published by an earlier creator no longer holds.
    m_openState = 0;
    ResetEvent(m_openEvent);
    const char* paren = text ? std::strchr(text, '(') : nullptr;
    if (!paren)
        return Fail(kTableSyntaxError);
    CString name(text, static_cast<int>(paren - text));
    name.TrimLeft();
    name.TrimRight();
    int n = ParseFieldList(paren + 1);
    if (n <= 0) {
        // SetDescriptors may already have been called when the failure came, so fields and header
        // both go back to the empty table.
        m_record.FreeFields();
        ResetHeader();
        return Fail(n == 0 ? kTableSyntaxError : n);
    }
    unsigned flags = modeCreate | modeReadWrite | (inMemory ? modeTempMemory : 0u);
    m_fileError.m_cause = CFileException::none;
    bool ok = CFile::Open(name, flags, &m_fileError) && m_rc.Create(CString(name + ".rno"), inMemory, &m_fileError);
    if (ok) {
        // The descriptors follow the header without their 16-bit length words. That gives 138
        // bytes each and matches the firstRecord value set by ParseFieldList.
        ok = Write(&m_header, sizeof m_header) == sizeof m_header;
        for (int i = 0; ok && i < n; ++i)
            ok = Write(m_record.GetFieldInfo(i)->Bytes(), kFieldDescriptorSize) == kFieldDescriptorSize;
    }
    if (!ok) {
        // Remove what this call created.
        CFile::SetDeleteOnClose(IsOpen());
        CFile::Close();
        m_rc.SetDeleteOnClose(m_rc.IsOpen());
        m_rc.Close();
        m_record.FreeFields();
        ResetHeader();
        return Fail(kTableCreateError);
    }
    m_recCount = 0;
    m_position = 0;
    m_nullFields.clear();
    m_record.ClearValues();
    m_open = true;
    // The state is set before the event, so a thread released by the event finds the table already
    // marked as open.
    m_openState = 1;
    SetEvent(m_openEvent);
    return ClearError();
}

// ---- Fields ----

int CTable::GetFieldCount() const
{
    return m_open ? m_record.GetFieldCount() : 0;
}

CString CTable::GetFieldName(int i) const
{
    const TableFieldDescriptor* d = m_record.GetFieldInfo(i);
    return CString(d ? d->name : "");
}

int CTable::GetFieldIndex(const char* name) const
{
    return m_record.FindField(name);
}

// Gives a pointer into the record's own descriptors, not a copy. When copyTo is given it must have
// room for 140 bytes: the 138 stored ones and the length word before them. For an index without a
// field it stays untouched.
TableFieldDescriptor* CTable::GetFieldInfo(int i, void* copyTo) const
{
    TableFieldDescriptor* d = m_record.GetFieldInfo(i);
    if (d && copyTo)
        std::memcpy(copyTo, d, sizeof *d);
    return d;
}

uint8_t* CTable::GetFieldBuffer(int i)
{
    return m_record.GetValueBuffer(i, -1);
}

// ---- Reading and navigation ----

bool CTable::ReadRecord()
{
    // The cached count is refreshed when the position falls outside it, so a record added since
    // the last count can still be reached.
    if (m_position < 0 || m_position >= m_recCount)
        m_recCount = m_rc.GetCount();
    bool damaged = false;
    if (m_position >= 0 && m_position < m_recCount) {
        int32_t length = 0;
        int32_t offset = m_rc.Get(m_position, &length);
        uint8_t* buffer = length > 0 ? m_record.GetImage(true, length) : nullptr;
        bool read = buffer && IoRead(offset, buffer, length);
        if (read && m_record.Unpack(length)) {
            m_imageLength = length;
            if (m_autoCopy)
                m_record.CopyAllToVariables();
        } else {
            // A short read or a field running past the stored length.
            m_record.ClearValues();
            // Zero records that no stored image lies in the buffer. FailedWrite tests for this
            // before it copies old bytes back.
            m_imageLength = 0;
            damaged = read;
        }
    } else {
        // At the end of the table the values are cleared, but no copy to the bound variables is
        // made here.
        m_record.ClearValues();
        m_imageLength = 0;
    }
    if (damaged) {
        SetError(kTableReadError);
        return false;
    }
    ClearError();
    return true;
}

int CTable::Go(int n)
{
    // Pending values exist only in m_record and would be lost when the next record is read, so
    // they are written first.
    if (m_newRecord || m_modified)
        Update();
    m_recCount = m_rc.GetCount();
    if (n < 0)
        n = 0;
    // The target is held between 0 and the count, and the count itself is the end position. With 5
    // records Go(9) gives 5 and Go(-4) gives 0, so callers must use the returned position.
    if (n > m_recCount)
        n = m_recCount;
    m_position = n;
    ReadRecord();
    m_modified = false;
    return m_position;
}

int CTable::GoInOrder(int n)
{
    m_walkRead = true;
    int position = Go(n);
    m_walkRead = false;
    return position;
}

int CTable::Skip(int n)
{
    // The step counts stored positions, deleted ones included. With record 2 deleted, Skip(1) from
    // 1 reads 2, finds it deleted and goes on to 3. The position test ends the loop when the rest
    // of the table is deleted.
    Go(m_position + n);
    while (m_record.IsDeleted() && m_position < m_recCount)
        Go(m_position + 1);
    return m_position;
}

int CTable::GoTop()
{
    Go(0);
    if (m_record.IsDeleted())
        Skip(1);
    return m_position;
}

// Prepares a loop over ScanNext. The flag makes the first ScanNext stay on the record found by
// GoTop; without it the loop would miss that record. LocateByName uses up the same flag.
void CTable::BeginScan()
{
    GoTop();
    m_scanStart = true;
}

bool CTable::ScanNext()
{
    if (m_scanStart)
        m_scanStart = false;
    else
        Skip(1);
    return m_position < m_recCount;
}

// Searches from the current record forwards for field i equal to value.
bool CTable::LocateFrom(int i, const CEvalValue& value)
{
    CEvalValue field;
    // Field i is bound to a local value for the length of the search, which lets fields of
    // different types be compared in one way. The other bindings stay, so the caller's variables
    // for those fields may change as the search moves.
    void* previous = m_record.BindValue(i, &field);
    bool found = false;
    while (m_position < m_recCount) {
        // Copied explicitly because the first record is not read again here, and because
        // m_autoCopy may be off.
        m_record.CopyToVariable(i);
        if (EvalValuesEqual(&field, &value)) {
            found = true;
            break;
        }
        Skip(1);
    }
    // The old binding must return before the local value goes out of scope. The copy after it then
    // gives the caller's variable for field i the value of the record where the search stopped,
    // which until now went to the local one.
    m_record.SetVariablePointer(i, previous);
    m_record.CopyAllToVariables();
    return found;
}

bool CTable::LocateFirst(int i, const CEvalValue& value)
{
    if (i < 0 || i >= m_record.GetFieldCount())
        return false;
    GoTop();
    return LocateFrom(i, value);
}

bool CTable::LocateNext(int i, const CEvalValue& value)
{
    if (i < 0 || i >= m_record.GetFieldCount())
        return false;
    Skip(1);
    return LocateFrom(i, value);
}

bool CTable::LocateByName(const char* name, const CEvalValue& value)
{
    int i = GetFieldIndex(name);
    // Right after BeginScan the search starts at the top and includes the first record. Later
    // calls start one record further on, so repeated calls go from match to match. An unknown name
    // gives index -1, which both searches refuse.
    if (m_scanStart) {
        m_scanStart = false;
        return LocateFirst(i, value);
    }
    return LocateNext(i, value);
}

bool CTable::LocateNextByName(const char* name, const CEvalValue& value)
{
    return LocateNext(GetFieldIndex(name), value);
}

int CTable::GetRecCount() const
{
    return m_rc.GetCount();
}

bool CTable::IsEof()
{
    // The count is taken afresh, so the end state can end when records have been added.
    m_recCount = m_rc.GetCount();
    return m_position >= m_recCount;
}

// ---- Bindings ----

void* CTable::SetFieldVariablePointer(int i, void* pointer, bool copyNow)
{
    void* previous = m_record.SetVariablePointer(i, pointer);
    if (copyNow)
        m_record.CopyToVariable(i);
    return previous;
}

void* CTable::SetFieldVariablePointerByName(const char* name, void* pointer, bool copyNow)
{
    return SetFieldVariablePointer(GetFieldIndex(name), pointer, copyNow);
}

void* CTable::BindField(int i, CEvalValue* value, bool copyNow)
{
    void* previous = m_record.BindValue(i, value);
    if (copyNow)
        m_record.CopyToVariable(i);
    return previous;
}

void* CTable::BindFieldByName(const char* name, CEvalValue* value, bool copyNow)
{
    return BindField(GetFieldIndex(name), value, copyNow);
}

// Lends the field's binding to the given memory for one copy and then puts the old pointer back,
// so the caller's own variable is not written. The memory must suit the type of the field.
void CTable::GetFieldInto(int i, void* memory)
{
    void* previous = m_record.SetVariablePointer(i, memory);
    m_record.CopyToVariable(i);
    m_record.SetVariablePointer(i, previous);
}

void CTable::GetFieldAsValue(int i, CEvalValue* value)
{
    void* previous = m_record.BindValue(i, value);
    m_record.CopyToVariable(i);
    m_record.SetVariablePointer(i, previous);
}

// ---- Writing ----

#define TABLE_SET_FIELD(call)                                                                                          \
    if (!m_open)                                                                                                       \
        return Fail(kTableNotOpen);                                                                                    \
    m_record.call;                                                                                                     \
    ForgetNull(m_position, i);                                                                                         \
    m_modified = true;                                                                                                 \
    return Update();

// The macro supplies the return statements of this setter and those below, and it uses the name i,
// so the index parameter must keep that name. It also drops the field's null mark and calls Update
// at once: three setters on one record mean three writes.
int CTable::SetFieldText(int i, const char* text)
{
    TABLE_SET_FIELD(SetText(i, text))
}
int CTable::SetFieldString(int i, const CString& text)
{
    TABLE_SET_FIELD(SetString(i, text))
}
int CTable::SetFieldInt(int i, int32_t n)
{
    TABLE_SET_FIELD(SetInt(i, n))
}
int CTable::SetFieldDouble(int i, double x)
{
    TABLE_SET_FIELD(SetDouble(i, x))
}
int CTable::SetFieldTimestamp(int i, const tagTIMESTAMP_STRUCT& ts)
{
    TABLE_SET_FIELD(SetTimestamp(i, ts))
}
int CTable::SetFieldBinary(int i, const CBinary& data)
{
    TABLE_SET_FIELD(SetBinary(i, data))
}
int CTable::SetFieldValue(int i, const CEvalValue& value)
{
    TABLE_SET_FIELD(SetFromValue(i, value))
}

int CTable::SetFieldDateTime(int i, const CDateTime& value)
{
    CDateTime valid(value.date, value.time);  // validated
    TABLE_SET_FIELD(SetDateTime(i, valid))
}

#undef TABLE_SET_FIELD

// A mark is one number with the record position above the low 16 bits and the field index in them:
// position 3, field 2 is 3 * 65536 + 2 = 196610. The limit of 65536 keeps a field index from
// reaching into the position.
bool CTable::IsFieldNull(int i) const
{
    return !m_nullFields.empty() && i >= 0 && i < 65536 && m_nullFields.count((int64_t{m_position} << 16) | i) != 0;
}

void CTable::MarkFieldNull(int n, int i)
{
    if (n >= 0 && i >= 0 && i < 65536)
        m_nullFields.insert((int64_t{n} << 16) | i);
}

void CTable::ForgetNull(int n, int i)
{
    // Index -1 from an unknown name yields the key -1, which MarkFieldNull never stores, so
    // nothing is erased.
    if (!m_nullFields.empty())
        m_nullFields.erase((int64_t{n} << 16) | i);
}

int CTable::SetFieldTextByName(const char* name, const char* text)
{
    return SetFieldText(GetFieldIndex(name), text);
}

int CTable::SetFieldValueByName(const char* name, const CEvalValue& value)
{
    return SetFieldValue(GetFieldIndex(name), value);
}

int CTable::UpdateFromVariables()
{
    if (!m_open)
        return Fail(kTableNotOpen);
    m_record.CopyAllFromVariables();
    for (int i = 0; !m_nullFields.empty() && i < m_record.GetFieldCount(); ++i)
        ForgetNull(m_position, i);
    m_modified = true;
    return Update();
}

int CTable::AppendBlank()
{
    if (!m_open)
        return Fail(kTableNotOpen);
    // This has to come before ClearValues, which would wipe the pending values before they reached
    // the file.
    if (m_newRecord || m_modified)
        Update();
    m_record.ClearValues();
    return Append(false);
}

// Adds a record after the last one. With fromVariables false it stores whatever m_record holds, so
// AppendBlank clears the values first. With true, fields without a variable are cleared so that
// they do not repeat the current record.
int CTable::Append(bool fromVariables)
{
    if (!m_open)
        return Fail(kTableNotOpen);
    if (m_newRecord || m_modified)
        Update();
    if (fromVariables) {
        m_record.ClearUnboundValues();
        m_record.CopyAllFromVariables();
    }
    m_record.ClearDeleted();
    m_recCount = m_rc.GetCount();
    m_position = m_recCount;
    // Update ignores a position at or beyond the count, so the new record is counted before it
    // exists: with 5 records the position becomes 5 and the count 6. A successful Update clears
    // m_newRecord, which is how the test below detects a failure.
    m_recCount += 1;
    m_newRecord = true;
    int result = Update();
    if (m_newRecord) {
        // Not written (a refused index key or a failed write): back to the end.
        m_newRecord = false;
        m_modified = false;
        m_recCount = m_rc.GetCount();
        m_position = m_recCount;
    }
    return result;
}

// Marks the record by writing "*" over the first byte of its stored image. The entry in m_rc
// stays, so the count and the numbers of later records do not change, and Skip passes over the
// record. At the end position nothing is written and the result is success.
int CTable::Delete()
{
    if (!m_open)
        return Fail(kTableNotOpen);
    if (m_newRecord || m_modified)
        Update();
    if (m_position < 0 || m_position >= m_rc.GetCount())
        return ClearError();
    int32_t length = 0;
    int32_t offset = m_rc.Get(m_position, &length);
    if (!WriteAt(offset, "*", 1))
        return Fail(kTableWriteError);
    m_record.SetDeleted();
    return ClearError();
}

int CTable::WriteImage(const uint8_t* image, int length)
{
    if (m_newRecord) {
        // For a new record the image goes into the table file first and its entry into m_rc
        // second, so no entry is made for an image that was not written.
        int32_t at = IoAppend(image, length);
        if (at < 0 || int64_t{at} + length <= length || !m_rc.Append(at, length))
            return kTableWriteError;
        return 0;
    }
    int32_t stored = 0;
    int32_t offset = m_rc.Get(m_position, &stored);
    // The whole stored length is rewritten and the entry in m_rc keeps it. If 80 bytes are stored
    // and the new image has 60, 80 are written, and a later image of up to 80 still fits. The
    // bytes come from m_record's buffer, so that must hold the image just packed.
    if (length <= stored) {
        // In place; the bytes after the new image are insignificant.
        uint8_t* buffer = m_record.GetImage(true, stored);
        return buffer && WriteAt(offset, buffer, stored) ? 0 : kTableWriteError;
    }
    // A longer image goes to a new place and m_rc is then pointed at it, so the record keeps its
    // number. If the append fails, the entry still leads to the old image.
    int32_t at = IoAppend(image, length);
    if (at < 0)
        return kTableWriteError;
    return m_rc.Set(m_position, at, length) ? 0 : kTableWriteError;
}

int CTable::Update()
{
    if (!m_open)
        return Fail(kTableNotOpen);
    // During UpdateIndexes, a move of this table could come back here through Go; the flag turns
    // that call into a successful no-op. The end position has no record to write and is treated
    // alike.
    if (m_updatingIndexes || m_position < 0 || m_position >= m_recCount)
        return ClearError();
    bool withIndexes = m_indexes != nullptr;
    // m_record has the new values, but its image buffer still holds the bytes as last stored.
    // Unpacking a copy of it therefore gives back the old values. This must happen before GetImage
    // packs the new values into that buffer.
    if (withIndexes && !m_newRecord) {
        // The record as stored: the source of the old index keys.
        m_previous.Assign(m_record);
        // Assign copied the bindings too; without them the old values cannot reach the caller's
        // variables.
        m_previous.UnbindAll();
        if (!m_previous.Unpack(m_imageLength))
            m_previous.ClearValues();
    }
    int length = 0;
    const uint8_t* image = m_record.GetImage(false, length);
    if (!image)
        return Fail(kTableNoMemory);
    // Indexes come before the data, so a refused key stops the update while the stored image is
    // still untouched. If the data write then fails, UndoIndexes takes the index changes back.
    if (withIndexes) {
        m_updatingIndexes = true;
        int result = UpdateIndexes(m_position);
        m_updatingIndexes = false;
        if (result)
            return FailedWrite(result, withIndexes);
    }
    int result = WriteImage(image, length);
    if (result) {
        if (withIndexes)
            UndoIndexes(m_position);
        return FailedWrite(result, withIndexes);
    }
    m_imageLength = length;
    m_newRecord = false;
    m_modified = false;
    return ClearError();
}

// After a refused write the record buffer again holds the image as stored,
// which the next write takes its old index keys from.
int CTable::FailedWrite(int code, bool withIndexes)
{
    // Without indexes m_previous was not filled, and a new record has no stored image, so both
    // cases skip the copy. Only image bytes are put back: the value buffers keep the refused
    // values and m_modified stays as it was, so a following Go tries the write again.
    if (withIndexes && !m_newRecord && m_imageLength > 0) {
        int length = m_imageLength;
        const uint8_t* stored = m_previous.GetImage(true, length);
        uint8_t* buffer = m_record.GetImage(true, length);
        if (stored && buffer)
            std::memcpy(buffer, stored, static_cast<size_t>(length));
    }
    return Fail(code);
}

// ---- Indexes ----

void CTable::AddIndex(CTableNDX* index, const char* name)
{
    IndexNode* node = m_freeIndexNodes;
    if (node)
        m_freeIndexNodes = node->next;
    else
        node = new IndexNode;
    node->name = name ? name : "";
    node->index = index;
    // A node from the free list still has the flag of its former index.
    node->keyChanged = false;
    // The list is kept in byte order of the names, and a new node goes before one of equal name.
    // The link pointer makes insertion at the head the same as anywhere else. GetIndex counts
    // along this order, so adding an index can shift the numbers of others.
    IndexNode** link = &m_indexes;
    while (*link && std::strcmp((*link)->name.GetText(), node->name.GetText()) < 0)
        link = &(*link)->next;
    node->next = *link;
    *link = node;
}

// Unlinks the node and keeps it for the next AddIndex; the index object itself is not deleted. The
// node's next pointer then leads into the free list, so a walk over m_indexes must not continue
// from a removed node. An index that is not listed changes nothing.
void CTable::RemoveIndex(CTableNDX* index)
{
    for (IndexNode** link = &m_indexes; *link; link = &(*link)->next) {
        if ((*link)->index == index) {
            IndexNode* node = *link;
            *link = node->next;
            node->index = nullptr;
            node->name.Empty();
            node->next = m_freeIndexNodes;
            m_freeIndexNodes = node;
            return;
        }
    }
}

int CTable::GetIndexCount() const
{
    int n = 0;
    for (IndexNode* node = m_indexes; node; node = node->next)
        ++n;
    return n;
}

CTableNDX* CTable::GetIndex(int n) const
{
    // A negative n only moves further from 0, so it gives null just as a number past the end does.
    for (IndexNode* node = m_indexes; node; node = node->next, --n)
        if (n == 0)
            return node->index;
    return nullptr;
}

// ---- Saved states ----

void CTable::PushState()
{
    auto* state = new SavedState;
    state->position = m_position;
    state->record = new CRecord;
    state->record->Assign(m_record);
    state->database = m_database;
    // New states go to the tail and PopState takes from the tail, so the last state pushed is the
    // first restored.
    SavedState** link = &m_states;
    while (*link)
        link = &(*link)->next;
    *link = state;
}

void CTable::PopState()
{
    if (!m_states)
        return;
    SavedState** link = &m_states;
    while ((*link)->next)
        link = &(*link)->next;
    SavedState* state = *link;
    *link = nullptr;
    m_database = state->database;
    m_record.Assign(*state->record);
    // Both flags must be cleared before Go. Otherwise Go would call Update and write the restored
    // values over the record at the position held before the pop.
    m_newRecord = false;
    m_modified = false;
    // Reads the record again from the file, so its values are the stored ones, not those of the
    // saved copy. If the table has become shorter, Go stops at its end.
    Go(state->position);
    delete state->record;
    delete state;
}

// ---- Errors ----

const char* CTable::ErrorText(int code)
{
    switch (code) {
    case 0: return "";
    case kTableNotTable: return "Файл не является таблицей";
    case kTableNotFound: return "Файл не найден";
    case kTableReadError: return "Ошибка чтения файла";
    case kTableWriteError: return "Ошибка записи в файл";
    case kTableSyntaxError: return "Синтаксическая ошибка";
    case kTableCreateError: return "Ошибка создания файла";
    case kTableBadName: return "Ошибка в имени файла";
    case kTableLockError: return "Ошибка блокировки файла";
    case kTableNotOpen: return "Таблица не открыта";
    case kTableDuplicateField: return "Имена полей таблицы должны быть уникальными";
    case kTableNoMemory: return "Недостаточно памяти для завершения операции";
    // Codes of -100 and below belong to the indexes and get their text from IndexErrorText.
    default: return code <= -100 ? IndexErrorText(code) : "";
    }
}

const char* CTable::FileCauseText(int cause)
{
    // The cause is the index into this array, so the order of the texts must not change: cause 2
    // gives the third entry. A new text also needs the limit of 14 below raised.
    static const char* const kTexts[] = {"",
                                         "Общая ошибка",
                                         "Файл не найден",
                                         "Неправильный путь",
                                         "Слишком много открытых файлов",
                                         "Отказано в доступе",
                                         "Ошибка файла",
                                         "Нельзя удалить текущий каталог",
                                         "Каталог переполнен",
                                         "Ошибка позиционирования",
                                         "Ошибка оборудования",
                                         "Файл занят",
                                         "Ошибка блокировки",
                                         "Диск переполнен",
                                         "Конец файла"};
    return cause >= 0 && cause <= 14 ? kTexts[cause] : "";
}

int CTable::SetError(int code)
{
    // Code 0 means that the cause kept in m_fileError is the error to report. To record success,
    // use ClearError.
    if (code == 0) {
        m_errorCode = m_fileError.m_cause;
        m_errorText = FileCauseText(m_fileError.m_cause);
    } else {
        m_errorCode = code;
        m_errorText = ErrorText(code);
    }
    return m_errorCode;
}

int CTable::ClearError()
{
    m_errorCode = 0;
    m_errorText.Empty();
    return 0;
}

void CTable::AppendErrorText(const char* text)
{
    // The line break goes between texts and not before the first. The error code is left as it is.
    if (!m_errorText.IsEmpty())
        m_errorText += "\r\n";
    m_errorText += text ? text : "";
}

void CTable::AppendSqlText(const char* text)
{
    if (!m_sqlText.IsEmpty())
        m_sqlText += "\r\n";
    m_sqlText += text ? text : "";
}

void CTable::SetMemoryGrowth(int shift)
{
    // A shift outside the limits is ignored and the former one stays in force.
    if (shift >= kMemoryMinShift && shift <= kMemoryMaxShift)
        m_memShift = shift;
}

// ---- Open event ----

bool CTable::WaitUntilOpen(CString* failText)
{
    // Uses the same event, state, lock and text as PublishOpenFailure; the two calls must keep
    // naming the same four members to work together.
    return WaitOpenGate(m_openEvent, m_openState, m_lock, m_openFailText, failText);
}

void CTable::PublishOpenFailure(const char* text)
{
    PublishOpenGateFailure(m_openEvent, m_openState, m_lock, m_openFailText, text);
}

// ---- Field texts ----

CString CTable::GetFieldText(int i) const
{
    const TableFieldDescriptor* d = m_record.GetFieldInfo(i);
    if (!d)
        return CString();
    // GetValueBuffer is not const because it may grow the buffer; this method changes no field
    // value itself.
    auto& record = const_cast<CRecord&>(m_record);
    const uint8_t* v = record.GetValueBuffer(i, -1);
    if (!v)
        return CString();
    switch (TableFieldKind(d->type)) {
    case FieldKind::kText: return CString(reinterpret_cast<const char*>(v));
    case FieldKind::kInt: {
        int32_t n;
        // Numbers are copied out of the byte buffer instead of read through a cast pointer, which
        // would need an aligned address.
        std::memcpy(&n, v, 4);
        return IntToString(n);
    }
    case FieldKind::kLogical: return IntToString(v[0]);
    case FieldKind::kDouble: {
        double x;
        std::memcpy(&x, v, 8);
        return DoubleToString(x, 2);
    }
    case FieldKind::kDateTime: {
        CDateTime t;
        std::memcpy(&t, v, 8);
        return DateToString(t.date, t.time, 0, '.');
    }
    case FieldKind::kBinary: {
        // The first four bytes of a binary value are not part of the text: a value size of 10
        // gives 6 bytes, or 12 hex digits, starting at v + 4. A size below 4 would give a negative
        // count, which becomes 0.
        int n = m_record.GetValueSize(i) - 4;
        return BytesToHexString(v + 4, n > 0 ? n : 0);
    }
    default: return CString();
    }
}
