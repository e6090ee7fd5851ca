// CTableNDX: creating, opening and closing index files, their header, and
// building keys from the table's records.
#include "core/tables/tablendx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/tables/record.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "platform/kernel/fileapi.h"

// Creates, opens and closes index files, keeps their 512-byte header, and turns table records into
// keys. Create writes a header and an empty root before adding the keys of the table's records,
// while Open accepts an existing file only after CheckHeader. Both attach the index to the table
// as their last step. BuildKeyInto makes the key bytes, and BuildKey directs them to the current
// or the previous key buffer. A table write builds both keys, saves them with SaveKeys, and calls
// RestoreKeys before it changes the tree.
CG_IMPLEMENT_DYNAMIC(CTableNDX, CFile)

namespace {

// Copied byte by byte because header values need not be aligned: the entry size starts at offset
// 18.
int32_t ReadInt(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

int16_t ReadShort(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Adds 8 bytes for the child and record numbers and rounds up to a multiple of 4: a key of 10
// gives 20. Entries inside a node are spaced by m_stride, which is not rounded (18 here); the
// rounded size goes into the header and sets the number of keys per node.
int32_t EntrySizeFor(int32_t keyLength)
{
    return (keyLength + 8 + 3) & ~3;
}

// Fields whose keys are numbers (a field key of another type is its bytes).
bool IsNumberField(int32_t type)
{
    return type == FIELD_INT || type == FIELD_FLOAT || type == FIELD_DOUBLE;
}

// Relies on the type codes from kEvalShort to kEvalDouble forming one run of numeric types.
bool IsNumberType(int32_t type)
{
    return (type >= kEvalShort && type <= kEvalDouble) || type == kEvalChar || type == kEvalByte;
}

// Eight digits YYYYMMDD of a packed date.
void DateDigits(uint32_t date, uint8_t* out)
{
    char text[16];
    // Zero-padded parts from year down to day make byte order the same as date order: 5 March 2024
    // becomes 20240305.
    std::snprintf(text, sizeof text, "%04d%02d%02d", DateYear(date) % 10000, DateMonth(date) % 100,
                  DateDay(date) % 100);
    std::memcpy(out, text, 8);
}

}  // namespace

const char* IndexErrorText(int code)
{
    switch (code) {
    case kNdxNoMoreKeys: return "Нет больше ключей";
    case kNdxNoMemory: return "Недостаточно памяти для узла индекса";
    case kNdxFileExists: return "Индексный файл уже существует";
    case kNdxCannotOpen: return "Ошибка открытия индексного файла";
    case kNdxWriteError: return "Ошибка записи индексного файла";
    case kNdxBadInsertPosition: return "Позиция вставки вне узла";
    case kNdxNotOpen: return "Индекс не открыт";
    case kNdxSeekError: return "Ошибка позиционирования в индексном файле";
    case kNdxReadError: return "Ошибка чтения индексного файла";
    case kNdxKeyNotFound: return "Ключ не найден";
    case kNdxKeyFound: return "Ключ найден";
    case kNdxBadKey: return "Ошибка построения ключа";
    case kNdxNodeMissing: return "Узел индекса не найден";
    case kNdxDuplicateKey: return "Ключ уже существует в уникальном индексе";
    case kNdxBadExpression: return "Ошибка в выражении ключа";
    case kNdxBadNodeNumber: return "Номер узла вне диапазона";
    case kNdxNodeFull: return "Узел индекса переполнен";
    case kNdxNoSeparator: return "Ключ-разделитель не может быть обновлён";
    default: return "";
    }
}

CTableNDX::CTableNDX(CTable* table, CKeyEvaluator* evaluator) : m_table(table), m_evaluator(evaluator)
{
    m_chain.reserve(32);
}

CTableNDX::~CTableNDX()
{
    // Closing first detaches the index, so the table is not left with a pointer to a destroyed
    // object. The free page nodes outlive Close and are released only here.
    Close(false);
    FreeNodeChain(m_freeNodes, true);
}

// Looks for a dot only after the last slash or backslash: "data.v2/people" becomes
// "data.v2/people.ndx", and "people.idx" stays as it is.
CString CTableNDX::MakeFileName(const char* name) const
{
    CString fileName(name);
    const char* text = fileName.GetText();
    const char* base = text;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    if (std::strchr(base, '.') == nullptr)
        fileName += ".ndx";
    return fileName;
}

// Leaves m_attached and m_expression alone; Close clears the first and Create or CheckHeader sets
// the second. The emptied key buffers turn SetKey into a no-op until an index is created or
// opened.
void CTableNDX::ResetState()
{
    m_chain.clear();
    m_open = false;
    m_keyField = -1;
    m_recNo = 0;
    m_root = m_nodesUsed = m_keyCounter = 0;
    m_keyLength = m_keysPerNode = m_keyType = m_entrySize = m_stride = 0;
    m_unique = false;
    m_nodeSize = kNodeSize;
    m_key.clear();
    m_prevKey.clear();
    m_savedKey.clear();
    m_savedPrevKey.clear();
    m_cache.clear();
    m_cached.clear();
    m_dirty.clear();
    m_deferWrites = false;
}

// A node or the header could not be written: the file is closed and every
// later operation answers -111. The index stays attached until it is closed.
int CTableNDX::Fail(int code)
{
    m_chain.clear();
    m_open = false;
    m_cache.clear();
    m_cached.clear();
    // The base class is named because this class's own Close() would also detach the index from
    // the table.
    CFile::Close();
    return code;
}

int CTableNDX::Close(bool deleteFile)
{
    if (m_attached && m_table != nullptr)
        m_table->RemoveIndex(this);
    m_attached = false;
    // The path is taken while the file is still open, as the deletion below needs it after
    // closing.
    CString path = GetFilePath();
    // Tests the file itself, not m_open, so a file is also closed when Create fails before m_open
    // is set.
    if (IsOpen())
        CFile::Close();
    if (deleteFile && !path.IsEmpty())
        DeleteFileA(path);
    ResetState();
    return 0;
}

// Fills node 0. The expression starts at offset 24 and may take 488 bytes, exactly up to 512, so
// at full length it has no terminating zero; CheckHeader therefore reads it with a bounded length.
int CTableNDX::WriteHeader()
{
    uint8_t header[kNodeSize] = {};
    std::memcpy(header, &m_root, 4);
    std::memcpy(header + 4, &m_nodesUsed, 4);
    std::memcpy(header + 8, &m_keyCounter, 4);
    int16_t keyLength = static_cast<int16_t>(m_keyLength);
    int16_t keysPerNode = static_cast<int16_t>(m_keysPerNode);
    int16_t keyType = static_cast<int16_t>(m_keyType);
    std::memcpy(header + 12, &keyLength, 2);
    std::memcpy(header + 14, &keysPerNode, 2);
    std::memcpy(header + 16, &keyType, 2);
    std::memcpy(header + 18, &m_entrySize, 4);
    header[22] = 0;
    header[23] = m_unique ? 1 : 0;
    std::memcpy(header + 24, m_expression.GetText(),
                static_cast<size_t>(std::min(m_expression.GetLength(), kMaxExpression)));
    if (!WriteAt(0, header, kNodeSize))
        return Fail(kNdxWriteError);
    return 0;
}

// Takes the values of a header read from a file of fileLength bytes after
// checking that they describe a tree this code can walk safely.
int CTableNDX::CheckHeader(const uint8_t* header, int32_t fileLength)
{
    int32_t root = ReadInt(header);
    int32_t nodesUsed = ReadInt(header + 4);
    int32_t keyLength = ReadShort(header + 12);
    int32_t keysPerNode = ReadShort(header + 14);
    int32_t keyType = ReadShort(header + 16);
    int32_t entrySize = ReadInt(header + 18);
    // No member is set until every check has passed, so a rejected header leaves the object's
    // values as they were.
    if (keyLength < 1 || keyLength > kMaxKeyLength)
        return kNdxReadError;
    if (entrySize != EntrySizeFor(keyLength))
        return kNdxReadError;
    // A key of 10 has 20-byte entries, so at most (512 - 8) / 20 = 25 keys are accepted.
    if (keysPerNode < 2 || keysPerNode > (kNodeSize - 8) / entrySize)
        return kNdxReadError;
    if (keyType != kKeyTypeChar && keyType != kKeyTypeNumeric)
        return kNdxReadError;
    if (keyType == kKeyTypeNumeric && keyLength != 8)
        return kNdxReadError;
    // Node 0 is the header and a root must exist, so at least two nodes are needed, and the file
    // must be long enough for all of them: 1024 bytes for two. The root can then be any node but
    // 0.
    if (nodesUsed < 2 || static_cast<int64_t>(nodesUsed) * kNodeSize > fileLength)
        return kNdxReadError;
    if (root < 1 || root >= nodesUsed)
        return kNdxReadError;
    m_root = root;
    m_nodesUsed = nodesUsed;
    m_keyCounter = ReadInt(header + 8);
    m_keyLength = keyLength;
    m_keysPerNode = keysPerNode;
    m_keyType = keyType;
    m_entrySize = entrySize;
    m_stride = keyLength + 8;
    m_unique = header[23] != 0;
    int32_t nodeSize = keysPerNode * entrySize + 8;
    // The limit on keys per node keeps this at 512: 25 * 20 + 8 = 508 rounds up to one node.
    m_nodeSize = (nodeSize + kNodeSize - 1) / kNodeSize * kNodeSize;
    m_expression.AssignBytes(reinterpret_cast<const char*>(header + 24),
                             static_cast<int>(strnlen(reinterpret_cast<const char*>(header + 24), kMaxExpression)));
    return 0;
}

// The key length a new index takes from the current record: a field's value
// size, or the length of the expression's result (a number makes the index
// numeric).
int CTableNDX::KeyLengthFromRecord(CRecord& record, bool* numeric)
{
    *numeric = false;
    if (m_keyField >= 0)
        return record.GetValueSize(m_keyField);
    if (m_evaluator == nullptr)
        return kNdxBadKey;
    CEvalValue value;
    if (!m_evaluator->EvaluateKey(m_expression, m_table, record, value))
        return kNdxBadKey;
    int32_t type = value.GetType();
    if (IsNumberType(type)) {
        *numeric = true;
        return 8;
    }
    if (type == kEvalDate)
        return 8;
    if (type == kEvalLogical)
        return 1;
    // The length of this one result becomes the key length for the whole index; BuildKeyInto cuts
    // longer results of other records to it.
    if (value.IsString())
        return value.m_value.str->GetLength();
    return kNdxBadKey;
}

int CTableNDX::Create(const char* name, const char* keyExpression, bool unique, bool overwrite, int keyLength)
{
    // After Fail an index is no longer open but still attached, so both flags are tested.
    if (m_open || m_attached)
        Close(false);
    const char* expression = keyExpression != nullptr ? keyExpression : "";
    if (std::strlen(expression) > static_cast<size_t>(kMaxExpression))
        return kNdxBadExpression;
    if (name == nullptr || *name == '\0')
        return kNdxCannotOpen;
    CString fileName = MakeFileName(name);
    if (!overwrite) {
        CFile probe;
        if (probe.Open(fileName, CFile::modeRead))
            return kNdxFileExists;
    }
    m_expression = expression;
    // An expression that is just a field name gives a field index, and keys are copied straight
    // from the record; anything else gives -1 and goes to the evaluator.
    m_keyField = m_table != nullptr ? m_table->GetFieldIndex(expression) : -1;

    bool numeric = false;
    int32_t length = keyLength;
    if (length == 0) {
        if (m_table == nullptr) {
            ResetState();
            return kNdxBadKey;
        }
        length = KeyLengthFromRecord(m_table->GetRecord(), &numeric);
    }
    // A number field makes a numeric index, whatever length was given: the
    // same keys an opened index computes from the field's name, in the
    // field's order.
    if (m_keyField >= 0 && IsNumberField(m_table->GetRecord().GetFieldType(m_keyField))) {
        numeric = true;
        length = 8;
    }
    // Also catches the negative codes of KeyLengthFromRecord, which arrive here as a length.
    if (length <= 0 || length > kMaxKeyLength) {
        ResetState();
        return kNdxBadKey;
    }
    if (!CFile::Open(fileName, CFile::modeCreate | CFile::modeReadWrite)) {
        ResetState();
        return kNdxCannotOpen;
    }
    // Node 0 is the header and node 1 the root, hence two nodes used.
    m_root = 1;
    m_nodesUsed = 2;
    m_keyCounter = 1;
    m_keyType = numeric ? kKeyTypeNumeric : kKeyTypeChar;
    m_keyLength = numeric ? 8 : length;
    m_entrySize = EntrySizeFor(m_keyLength);
    m_stride = m_keyLength + 8;
    // A numeric key has 16-byte entries, which gives (512 - 8) / 16 = 31 keys per node.
    m_keysPerNode = (kNodeSize - 8) / m_entrySize;
    m_unique = unique;
    m_nodeSize = kNodeSize;
    // One byte more than the key, kept zero, so that a text key of full length is still
    // terminated.
    for (auto* buffer : {&m_key, &m_prevKey, &m_savedKey, &m_savedPrevKey})
        buffer->assign(static_cast<size_t>(m_keyLength + 1), 0);

    int rc = WriteHeader();
    if (rc == 0) {
        // A Node starts zeroed, so its count of 0 makes the root an empty leaf.
        Node root;
        root.number = 1;
        rc = WriteNode(root);
    }
    if (rc != 0) {
        // From here on a failure deletes the file too; the earlier exits come before it is
        // created.
        Close(true);
        return kNdxWriteError;
    }
    m_open = true;

    // Keys of the live records. A key that fails leaves no half-built index.
    if (m_table != nullptr && m_table->IsTableOpen()) {
        int saved = m_table->GetRecNo();
        rc = AddTableKeys();
        // The table goes back to its record before the result is tested, so a failed build does
        // not leave it elsewhere.
        m_table->Go(saved);
        if (rc != 0) {
            Close(true);
            return rc;
        }
    }
    m_chain.clear();
    if (m_table != nullptr) {
        // Attached only after the keys are in: until then a failing Create can call Close(true)
        // without the table ever having known the index.
        m_table->AddIndex(this, fileName);
        m_attached = true;
    }
    return 1;
}

int CTableNDX::Open(const char* name)
{
    if (m_open || m_attached)
        Close(false);
    if (name == nullptr || *name == '\0')
        return kNdxCannotOpen;
    CString fileName = MakeFileName(name);
    if (!CFile::Open(fileName, CFile::modeReadWrite))
        return kNdxCannotOpen;
    uint8_t header[kNodeSize];
    int rc = 0;
    int32_t length = GetLength();
    if (Seek(0, CFile::begin) < 0)
        rc = kNdxSeekError;
    else if (Read(header, kNodeSize) != static_cast<uint32_t>(kNodeSize))
        rc = kNdxReadError;
    else
        rc = CheckHeader(header, length);
    if (rc != 0) {
        // The index is not attached yet, so closing the file and resetting the state undoes
        // everything.
        CFile::Close();
        ResetState();
        return rc;
    }
    m_keyField = -1;  // an opened index evaluates its expression
    for (auto* buffer : {&m_key, &m_prevKey, &m_savedKey, &m_savedPrevKey})
        buffer->assign(static_cast<size_t>(m_keyLength + 1), 0);
    m_open = true;
    if (m_table != nullptr) {
        m_table->AddIndex(this, fileName);
        m_attached = true;
    }
    return 1;
}

// Writes the key for a record into `out`, which must hold m_keyLength + 1 bytes. They are zeroed
// first, so a short value is padded the same way each time and keys can be compared byte by byte.
// A field index copies the field's value; otherwise the expression is evaluated.
int CTableNDX::BuildKeyInto(CRecord& record, uint8_t* out)
{
    std::memset(out, 0, static_cast<size_t>(m_keyLength + 1));
    if (m_keyField >= 0) {
        if (m_keyField >= record.GetFieldCount())
            return kNdxBadKey;
        const uint8_t* value = record.GetValueBuffer(m_keyField);
        int size = record.GetValueSize(m_keyField);
        uint8_t digits[8];
        int n;
        if (m_keyType == kKeyTypeNumeric) {
            // A number field's key is its value as a double, the key an
            // opened index computes from the same expression.
            double x = 0;
            // Integers are widened, so 7 is stored as the double 7.0; a missing or too short value
            // keeps the key at 0.
            if (value != nullptr && record.GetFieldType(m_keyField) == FIELD_INT && size >= 4) {
                int32_t n32;
                std::memcpy(&n32, value, 4);
                x = n32;
            } else if (value != nullptr && size >= 8) {
                std::memcpy(&x, value, 8);
            }
            std::memcpy(out, &x, 8);
            return 0;
        }
        switch (record.GetFieldType(m_keyField)) {
        case FIELD_CHAR:
        case FIELD_TEXT:
            // Counts the text with its terminator, so "Ann" in a 20-byte field gives 4. Bytes left
            // behind the terminator stay out of the key and cannot make equal texts differ.
            n = value != nullptr ? static_cast<int>(strnlen(reinterpret_cast<const char*>(value), size)) + 1 : 0;
            n = std::min(n, size);
            break;
        case FIELD_INT:
        case 8: n = 4; break;
        case FIELD_FLOAT:
        case FIELD_DOUBLE: n = 8; break;
        case FIELD_DATETIME:
        case FIELD_DATETIME2: {
            // Only the first four bytes, the date, are used, so two times on the same day give the
            // same key.
            uint32_t date = 0;
            if (value != nullptr && size >= 4)
                std::memcpy(&date, value, 4);
            DateDigits(date, digits);
            value = digits;
            size = n = 8;
            break;
        }
        case FIELD_LOGICAL: n = 1; break;
        case 9: n = 2; break;
        default: return kNdxBadKey;
        }
        // Bounded by the value as well as by the key, so the copy neither reads past the field nor
        // writes past the buffer.
        n = std::min({n, size, m_keyLength});
        if (value != nullptr && n > 0)
            std::memcpy(out, value, static_cast<size_t>(n));
        return 0;
    }
    // An opened index comes here even for a plain field name, because Open sets m_keyField to -1;
    // it therefore needs an evaluator to build keys.
    if (m_evaluator == nullptr)
        return kNdxBadExpression;
    CEvalValue value;
    if (!m_evaluator->EvaluateKey(m_expression, m_table, record, value))
        return kNdxBadKey;
    if (m_keyType == kKeyTypeNumeric) {
        double x = value.AsDouble();
        std::memcpy(out, &x, 8);
    } else if (value.IsDate() && value.m_value.date.date != 0) {
        uint8_t digits[8];
        DateDigits(value.m_value.date.date, digits);
        // The caller of Create may have asked for a key shorter than the eight digits.
        std::memcpy(out, digits, static_cast<size_t>(std::min(8, m_keyLength)));
    } else if (value.IsLogical()) {
        out[0] = value.IsTrue() ? 'T' : 'F';
    } else {
        // Takes texts, but also an empty date (0), which is formatted instead of being turned into
        // digits.
        CString text;
        value.Format(text, 8);
        std::memcpy(out, text.GetText(), static_cast<size_t>(std::min(text.GetLength(), m_keyLength)));
    }
    return 0;
}

// The two images go to separate buffers, so that KeyChanged can compare the key before a write
// with the one after it.
int CTableNDX::BuildKey(bool forPreviousImage)
{
    if (!m_open)
        return kNdxNotOpen;
    if (m_table == nullptr)
        return kNdxBadKey;
    CRecord& record = forPreviousImage ? m_table->GetPreviousImage() : m_table->GetRecord();
    return BuildKeyInto(record, forPreviousImage ? m_prevKey.data() : m_key.data());
}

// The buffer is cleared before the copy, so `key` must not point into m_key itself; the
// previous-key buffer, which the table's upkeep passes, is a separate one.
void CTableNDX::SetKey(const void* key, int length)
{
    if (m_key.empty())
        return;
    std::fill(m_key.begin(), m_key.end(), 0);
    if (key != nullptr && length > 0)
        std::memcpy(m_key.data(), key, static_cast<size_t>(std::min(length, m_keyLength)));
}

// Call it after the keys are built: RestoreKeys brings back whatever was saved last, which is just
// zeros in a newly created or opened index.
void CTableNDX::SaveKeys()
{
    m_savedKey = m_key;
    m_savedPrevKey = m_prevKey;
}

void CTableNDX::RestoreKeys()
{
    m_key = m_savedKey;
    m_prevKey = m_savedPrevKey;
}

// Needs both keys built first; for a new record there is no previous one, so the table does not
// rely on this. The bytes are compared, so in a numeric index 0.0 and -0.0 count as different.
bool CTableNDX::KeyChanged() const
{
    return m_keyLength > 0 && std::memcmp(m_key.data(), m_prevKey.data(), static_cast<size_t>(m_keyLength)) != 0;
}

int CTableNDX::FindCurrentKey()
{
    // The table is not moved, since it is in the middle of writing its current record.
    return FindKey(m_key.data(), m_keyLength, false);
}

int CTableNDX::GetCurrentKey(void* out)
{
    if (!m_open)
        return kNdxNotOpen;
    if (m_table == nullptr)
        return kNdxBadKey;
    // Built in a buffer of its own, which leaves m_key untouched and spares a numeric caller, who
    // provides just 8 bytes, the extra one that BuildKeyInto clears.
    std::vector<uint8_t> key(static_cast<size_t>(m_keyLength + 1));
    int rc = BuildKeyInto(m_table->GetRecord(), key.data());
    if (rc != 0)
        return rc;
    std::memcpy(out, key.data(), static_cast<size_t>(IsNumeric() ? 8 : m_keyLength + 1));
    return 0;
}

int CTableNDX::FindKeyDouble(double value)
{
    if (IsNumeric())
        return FindKey(&value, 8, true);
    // In a character index the number is formatted just as BuildKeyInto formats an expression's
    // result, so that the two texts can match.
    CEvalValue number;
    number.SetDouble(value);
    CString text;
    number.Format(text, 8);
    return FindKey(text.GetText(), text.GetLength(), true);
}

int CTableNDX::FindKeyText(const char* text)
{
    if (text == nullptr)
        text = "";
    if (IsNumeric()) {
        double x = StrToDouble(text);
        return FindKey(&x, 8, true);
    }
    // The length excludes the terminator, so a text also finds keys that merely begin with it:
    // "An" matches "Anna". A null text is searched as an empty one.
    return FindKey(text, static_cast<int>(std::strlen(text)), true);
}
