/*
 * Reads and changes a dBASE table through one record buffer, keeping its memo file and attached
 * indexes in step. Create or Open fills the field list and record length that the other calls
 * build on; GetRecord loads the buffer, the field calls edit it in memory, and AppendRecord or
 * PutRecord stores it. Appended records gather in a pending string, so the record count always
 * equals the records on disk plus those pending, and calls that need a pending record on disk
 * flush first. The header's count is brought up to date on disk by Close.
 */
#include "core/dbase/dbffile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dbase/dbfio.h"
#include "core/dbase/dbfstructure.h"
#include "core/dbase/ndxfile.h"
#include "core/text/charclass.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/timeapi.h"
#include "platform/kernel/winerror.h"

namespace {

// Pending appends are written once they reach this size: with 100-byte records the 2622nd append
// triggers the write.
constexpr size_t kPendingLimit = 256 * 1024;
constexpr uint32_t kMemoBlock = 512;

// Cuts blanks and tabs at both ends; null or all-blank text gives an empty string. For "  AB " the
// first kept position is 2 and the last 3, so two characters remain.
std::string Trimmed(const char* text)
{
    std::string s(text ? text : "");
    const size_t a = s.find_first_not_of(" \t");
    const size_t b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

int32_t CDbfFile::Create(const char* fileName, const std::vector<CDbfFieldSpec>& fields, int32_t version,
                         bool overwrite)
{
    // A table still open is flushed and closed first, since the members below describe one file at
    // a time.
    Close();
    m_file = CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, overwrite ? CREATE_ALWAYS : CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        // IsOpen and the other methods test for null, so the invalid handle value must not stay in
        // the member.
        m_file = nullptr;
        return GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS ? kDbfFileExists
                                                                                             : kDbfOpenError;
    }
    m_fileName = fileName;
    m_version = version == 4 ? 4 : 3;
    m_fields.clear();
    // Offset 0 of a record is the deletion mark, so the first field starts at 1. Fields of 10 and
    // 5 bytes land at 1 and 11, and the record length is 16.
    int32_t offset = 1;
    bool memo = false;
    for (const CDbfFieldSpec& spec : fields) {
        CDbfField f;
        f.name = spec.name;
        f.type = spec.type;
        f.length = spec.length;
        f.decimals = spec.decimals;
        f.offset = offset;
        offset += spec.length;
        memo = memo || spec.type == 'M';
        m_fields.push_back(f);
    }
    // The header stores the record length in 16 bits; the check must come before the cast below,
    // which would silently cut a larger value.
    if (offset > 65535) {
        Close();
        return kDbfInvalidData;
    }
    m_recordLength = static_cast<uint16_t>(offset);
    // 32 bytes of fixed header, 32 for each field and one end mark: three fields give 129, which
    // is also the file offset of record 1.
    m_headerLength = static_cast<uint16_t>(32 + 32 * m_fields.size() + 1);
    m_recordCount = m_written = 0;
    m_memoWanted = memo;
    // An empty table is its header followed directly by the end-of-file mark; the first flush
    // writes over that mark.
    if (WriteHeader() != kDbfOk || !DbfWriteAt(m_file, m_headerLength, "\x1A", 1)) {
        Close();
        return kDbfWriteError;
    }
    if (memo && OpenMemo(true) != kDbfOk) {
        Close();
        return kDbfOpenError;
    }
    BlankRecord();
    return kDbfOk;
}

int32_t CDbfFile::Open(const char* fileName)
{
    Close();
    m_file =
        CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // When read and write access is refused, the file is opened for reading and shared with other
    // readers. Records can then be read, but calls that write to it fail.
    if (m_file == INVALID_HANDLE_VALUE)
        m_file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        m_file = nullptr;
        return kDbfOpenError;
    }
    m_fileName = fileName;
    const int32_t rc = ReadHeader();
    if (rc != kDbfOk) {
        Close();
        return rc;
    }
    // The result is ignored on purpose of access to the table: without its memo file the records
    // still open, GetMemo returns empty text and PutMemo returns kDbfNotOpen.
    if (m_memoWanted)
        OpenMemo(false);
    BlankRecord();
    return kDbfOk;
}

// Also runs at the start of Create and Open and from the destructor, so it has to work with
// nothing open and with half-finished state. The first steps need the file, the field list and the
// lengths, which is why clearing comes last.
int32_t CDbfFile::Close()
{
    // TableClosing must detach the index through DetachIndex; the loop ends only when the list is
    // empty. Taking the last one afresh each time avoids iterating over a list that shrinks
    // underneath.
    while (!m_indexes.empty())
        m_indexes.back()->TableClosing();
    int32_t rc = kDbfOk;
    if (m_file) {
        // Appends go before the header: a failed flush lowers the record count, and the header
        // must then carry the lowered count.
        rc = FlushAppends();
        if (m_headerDirty && WriteHeader() != kDbfOk)
            rc = kDbfWriteError;
        CloseHandle(m_file);
    }
    if (m_memo)
        CloseHandle(m_memo);
    m_file = m_memo = nullptr;
    m_memoWanted = false;
    m_fields.clear();
    m_recordCount = m_written = m_current = 0;
    m_record.clear();
    m_pending.clear();
    m_headerDirty = false;
    return rc;
}

// Swaps the table's extension for that of the memo file, following the case of its first letter:
// ORDERS.DBF gives ORDERS.DBT, orders.dbf gives orders.dbt. A name without an extension gets the
// lower-case one added.
std::string CDbfFile::MemoFileName() const
{
    const size_t slash = m_fileName.find_last_of("\\/");
    const size_t dot = m_fileName.rfind('.');
    // A dot inside a directory name is no extension: in data.v1\table the dot comes before the
    // last backslash, so the whole name is kept.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? m_fileName.substr(0, dot) : m_fileName;
    const bool upper =
        hasExtension && dot + 1 < m_fileName.size() && m_fileName[dot + 1] >= 'A' && m_fileName[dot + 1] <= 'Z';
    return stem + (upper ? ".DBT" : ".dbt");
}

int32_t CDbfFile::OpenMemo(bool create)
{
    const std::string name = MemoFileName();
    m_memo = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, create ? CREATE_ALWAYS : OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_memo == INVALID_HANDLE_VALUE) {
        m_memo = nullptr;
        return kDbfOpenError;
    }
    uint8_t header[kMemoBlock] = {};
    if (create) {
        // Block 0 holds the memo header, so texts start at block 1. The header's first four bytes
        // keep the number of the next free block.
        m_nextMemoBlock = 1;
        DbfPutLe32(header, m_nextMemoBlock);
        header[16] = 0x03;
        return DbfWriteAt(m_memo, 0, header, kMemoBlock) ? kDbfOk : kDbfWriteError;
    }
    if (!DbfReadAt(m_memo, 0, header, 4))
        return kDbfReadError;
    m_nextMemoBlock = DbfLe32(header);
    // Zero would make the next text overwrite the header block, and GetMemo takes block 0 to mean
    // no memo.
    if (m_nextMemoBlock == 0)
        m_nextMemoBlock = 1;
    return kDbfOk;
}

// Fills the field list and lengths from the file. It appends to the list, so it relies on Close
// having emptied it.
int32_t CDbfFile::ReadHeader()
{
    uint8_t head[32];
    if (!DbfReadAt(m_file, 0, head, 32))
        return kDbfNotDbase;
    // The low three bits give the version and the top bit tells of a memo file: 0x83 reads as
    // version 3 with memo.
    m_version = head[0] & 0x07;
    m_memoWanted = (head[0] & 0x80) != 0;
    m_recordCount = m_written = DbfLe32(head + 4);
    m_headerLength = static_cast<uint16_t>(head[8] | head[9] << 8);
    m_recordLength = static_cast<uint16_t>(head[10] | head[11] << 8);
    // A header of at least 33 bytes keeps the subtraction below positive, and a record length of
    // at least 1 keeps the later divisions by it valid.
    if ((m_version != 3 && m_version != 4) || m_headerLength < 33 || m_recordLength < 1)
        return kDbfNotDbase;
    std::vector<uint8_t> descriptors(m_headerLength - 32u);
    if (!DbfReadAt(m_file, 32, descriptors.data(), static_cast<uint32_t>(descriptors.size())))
        return kDbfNotDbase;
    int32_t offset = 1;
    // Descriptors end at the 0x0D mark or where fewer than 32 bytes are left, whichever comes
    // first.
    for (size_t at = 0; at + 32 <= descriptors.size() && descriptors[at] != 0x0D; at += 32) {
        const uint8_t* d = descriptors.data() + at;
        CDbfField f;
        f.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
        f.type = static_cast<char>(d[11]);
        f.length = d[16];
        f.decimals = d[17];
        // Character fields of other programs may keep a high length byte
        // in the decimals.
        if (f.type == 'C' && f.decimals) {
            // A length byte of 44 with 1 in the decimals gives 44 + 256 = 300 characters.
            f.length += f.decimals * 256;
            f.decimals = 0;
        }
        f.offset = offset;
        offset += f.length;
        m_fields.push_back(f);
    }
    // Every field must end within the record, because the field calls index the buffer by offset
    // and length unchecked. A record longer than its fields is accepted.
    if (offset > m_recordLength)
        return kDbfNotDbase;
    // A count beyond the file's end (a file cut short) is cut back to what
    // is there.
    LARGE_INTEGER size{};
    if (GetFileSizeEx(m_file, &size) && size.QuadPart >= m_headerLength) {
        // Division drops an end mark or a partial last record: with a 129-byte header, 50-byte
        // records and 1130 bytes in the file, 1001 / 50 gives 20. The count is only ever lowered,
        // never raised to match a longer file.
        const int64_t whole = (size.QuadPart - m_headerLength) / m_recordLength;
        if (whole < m_recordCount)
            m_recordCount = m_written = static_cast<uint32_t>(whole);
    }
    return kDbfOk;
}

// Rebuilds the whole header from the members, with today's date as the date of last change. Bytes
// not set here are written as zero.
int32_t CDbfFile::WriteHeader()
{
    std::vector<uint8_t> head(m_headerLength, 0);
    head[0] = static_cast<uint8_t>(m_version | (m_memoWanted ? 0x80 : 0));
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The year is kept in one byte counted from 1900, so 2024 is stored as 124.
    head[1] = static_cast<uint8_t>(now.wYear - 1900);
    head[2] = static_cast<uint8_t>(now.wMonth);
    head[3] = static_cast<uint8_t>(now.wDay);
    DbfPutLe32(head.data() + 4, m_recordCount);
    head[8] = static_cast<uint8_t>(m_headerLength & 0xFF);
    head[9] = static_cast<uint8_t>(m_headerLength >> 8);
    head[10] = static_cast<uint8_t>(m_recordLength & 0xFF);
    head[11] = static_cast<uint8_t>(m_recordLength >> 8);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        uint8_t* d = head.data() + 32 + 32 * i;
        // At most 10 of the 11 name bytes are copied, so a zero always ends the name.
        std::memcpy(d, m_fields[i].name.c_str(), m_fields[i].name.size() < 11 ? m_fields[i].name.size() : 10);
        d[11] = static_cast<uint8_t>(m_fields[i].type);
        d[16] = static_cast<uint8_t>(m_fields[i].length);
        d[17] = static_cast<uint8_t>(m_fields[i].decimals);
    }
    head[m_headerLength - 1u] = 0x0D;
    m_headerDirty = false;
    return DbfWriteAt(m_file, 0, head.data(), m_headerLength) ? kDbfOk : kDbfWriteError;
}

// Names of different length are skipped first, so a prefix never matches. Where two fields share a
// name, the lower number wins.
int32_t CDbfFile::FindField(const char* name) const
{
    const std::string wanted = Trimmed(name);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const std::string& have = m_fields[i].name;
        if (have.size() != wanted.size())
            continue;
        bool same = true;
        for (size_t k = 0; same && k < have.size(); ++k)
            same =
                ToUpperChar(static_cast<unsigned char>(have[k])) == ToUpperChar(static_cast<unsigned char>(wanted[k]));
        if (same)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Writes all pending records in one go behind the last one on disk, then empties the pending
// string whether or not the write worked.
int32_t CDbfFile::FlushAppends()
{
    if (m_pending.empty())
        return kDbfOk;
    std::string data = m_pending;
    data += '\x1A';
    // With 10 records on disk and 2 pending, the write starts where record 11 belongs, over the
    // old end mark, and puts a new mark after record 12.
    const bool ok = DbfWriteAt(m_file, RecordOffset(m_written + 1), data.data(), static_cast<uint32_t>(data.size()));
    if (ok)
        m_written += static_cast<uint32_t>(m_pending.size() / m_recordLength);
    m_pending.clear();
    if (!ok) {
        // The pending records are gone, so the count falls back to what is on disk.
        m_recordCount = m_written;
        return kDbfWriteError;
    }
    return kDbfOk;
}

// Replaces the buffer, so field edits not yet stored are lost. The current record number moves
// only when the read succeeds.
int32_t CDbfFile::GetRecord(uint32_t number)
{
    if (!m_file)
        return kDbfNotOpen;
    if (number < 1 || number > m_recordCount)
        return kDbfInvalidRecord;
    // A record above the written count exists only in the pending string, and the read below goes
    // to the file.
    if (number > m_written && FlushAppends() != kDbfOk)
        return kDbfWriteError;
    m_record.resize(m_recordLength);
    if (!DbfReadAt(m_file, RecordOffset(number), m_record.data(), m_recordLength))
        return kDbfReadError;
    m_current = number;
    return kDbfOk;
}

int32_t CDbfFile::ReadRecords(uint32_t first, uint32_t count, std::string& out)
{
    if (!m_file)
        return kDbfNotOpen;
    // The last test subtracts rather than adds, so a huge count cannot wrap around. Of 10 records,
    // first 8 with count 4 is refused because 4 > 10 - 8 + 1.
    if (first < 1 || count == 0 || first > m_recordCount || count > m_recordCount - first + 1)
        return kDbfInvalidRecord;
    if (first + count - 1 > m_written && FlushAppends() != kDbfOk)
        return kDbfWriteError;
    const uint64_t size = uint64_t{count} * m_recordLength;
    // The read takes a 32-bit length, so a larger run is refused rather than cut by the cast.
    if (size > UINT32_MAX)
        return kDbfInvalidRecord;
    out.resize(static_cast<size_t>(size));
    if (!DbfReadAt(m_file, RecordOffset(first), out.data(), static_cast<uint32_t>(size)))
        return kDbfReadError;
    return kDbfOk;
}

void CDbfFile::BlankRecord()
{
    m_record.assign(m_recordLength, ' ');
}

int32_t CDbfFile::AppendRecord()
{
    if (!m_file)
        return kDbfNotOpen;
    if (m_recordCount == 0xFFFFFFFFu)
        return kDbfWriteError;
    m_record.resize(m_recordLength, ' ');
    // All indexes are asked before anything changes, so a refusal from one leaves the table and
    // the other indexes as they were. Null stands for the earlier record, which an append does not
    // have.
    for (CNdxIndex* index : m_indexes)
        if (const int32_t rc = index->CanStore(nullptr, m_record, m_recordCount + 1); rc != kDbfOk)
            return rc;
    m_pending += m_record;
    ++m_recordCount;
    // The new record becomes the current one, so a PutRecord that follows rewrites it.
    m_current = m_recordCount;
    m_headerDirty = true;
    for (CNdxIndex* index : m_indexes)
        index->Added(m_record, m_current);
    if (m_pending.size() >= kPendingLimit)
        return FlushAppends();
    return kDbfOk;
}

int32_t CDbfFile::PutRecord()
{
    if (!m_file)
        return kDbfNotOpen;
    if (m_current < 1 || m_current > m_recordCount)
        return kDbfInvalidRecord;
    // The rewrite goes to the record's place in the file, so a record still pending has to be
    // there first.
    if (FlushAppends() != kDbfOk)
        return kDbfWriteError;
    if (m_indexes.empty())
        return DbfWriteAt(m_file, RecordOffset(m_current), m_record.data(), m_recordLength) ? kDbfOk : kDbfWriteError;
    // The indexes need the old contents as well as the new, and the buffer holds only the new. The
    // old record is therefore read back from disk before it is overwritten.
    std::string before(m_recordLength, ' ');
    if (!DbfReadAt(m_file, RecordOffset(m_current), before.data(), m_recordLength))
        return kDbfReadError;
    for (CNdxIndex* index : m_indexes)
        if (const int32_t rc = index->CanStore(&before, m_record, m_current); rc != kDbfOk)
            return rc;
    if (!DbfWriteAt(m_file, RecordOffset(m_current), m_record.data(), m_recordLength))
        return kDbfWriteError;
    // The indexes are told only after the record is written, so a failed write does not leave them
    // describing contents the file lacks.
    for (CNdxIndex* index : m_indexes)
        index->Changed(before, m_record, m_current);
    return kDbfOk;
}

void CDbfFile::AttachIndex(CNdxIndex* index)
{
    m_indexes.push_back(index);
}

void CDbfFile::DetachIndex(CNdxIndex* index)
{
    std::erase(m_indexes, index);
}

// Only marks the record: it keeps its number and its place, and the count stays. PutRecord writes
// the whole buffer, so pending field edits go to disk too.
int32_t CDbfFile::DeleteRecord()
{
    if (m_current < 1 || m_current > m_recordCount)
        return kDbfInvalidRecord;
    m_record[0] = '*';
    return PutRecord();
}

std::string CDbfFile::GetFieldText(int32_t i) const
{
    if (i < 0 || i >= FieldCount() || m_record.size() < m_recordLength)
        return std::string();
    const CDbfField& f = Field(i);
    return m_record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length));
}

int32_t CDbfFile::PutFieldText(int32_t i, const char* text)
{
    if (i < 0 || i >= FieldCount())
        return kDbfInvalidData;
    const CDbfField& f = Field(i);
    std::string value(text ? text : "");
    const size_t length = static_cast<size_t>(f.length);
    // Right-aligned types are trimmed and refused when too long, as a cut number would be a
    // different number: 12.5 in a field of 8 gets four leading blanks. Other types are cut or
    // padded on the right, so abcdef in a field of 4 becomes abcd.
    if (f.type == 'N' || f.type == 'F' || f.type == 'M') {
        value = Trimmed(value.c_str());
        if (value.size() > length)
            return kDbfInvalidData;
        value.insert(0, length - value.size(), ' ');
    } else {
        value.resize(length, ' ');
    }
    m_record.resize(m_recordLength, ' ');
    m_record.replace(static_cast<size_t>(f.offset), length, value);
    return kDbfOk;
}

int32_t CDbfFile::PutFieldDouble(int32_t i, double x)
{
    if (i < 0 || i >= FieldCount())
        return kDbfInvalidData;
    // The largest double has 309 digits before the point; snprintf cuts anything beyond the buffer
    // instead of running over it.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", Field(i).decimals, x);
    return PutFieldText(i, text);
}

// The field holds a block number as text, and block 3 starts at byte 1536. A blank field converts
// to 0 and gives empty text.
std::string CDbfFile::GetMemo(int32_t i)
{
    const uint32_t block = static_cast<uint32_t>(std::strtoul(Trimmed(GetFieldText(i).c_str()).c_str(), nullptr, 10));
    if (!m_memo || block == 0)
        return std::string();
    std::string text;
    char buffer[kMemoBlock];
    for (int64_t at = static_cast<int64_t>(block) * kMemoBlock;; at += kMemoBlock) {
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at & 0xFFFFFFFF);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (!ReadFile(m_memo, buffer, kMemoBlock, &got, &where) || got == 0)
            break;
        // The text ends at the first 0x1A, which is left out; a short or failed read at the file's
        // end stops it as well.
        const char* end = static_cast<const char*>(std::memchr(buffer, 0x1A, got));
        text.append(buffer, end ? static_cast<size_t>(end - buffer) : got);
        if (end || got < kMemoBlock)
            break;
    }
    return text;
}

// Each call takes new blocks at the end and leaves the field's former ones untouched. Only the
// record buffer gets the new number, so PutRecord or AppendRecord must follow.
int32_t CDbfFile::PutMemo(int32_t i, const std::string& text)
{
    if (!m_memo)
        return kDbfNotOpen;
    // A blank field is how an empty memo is stored, so no block is used.
    if (text.empty())
        return PutFieldText(i, "");
    std::string data = text + "\x1A\x1A";
    // Rounds up to whole blocks: 511 characters and the two end marks make 513 bytes, hence 2
    // blocks, padded with zeros to 1024.
    const uint32_t blocks = static_cast<uint32_t>((data.size() + kMemoBlock - 1) / kMemoBlock);
    data.resize(static_cast<size_t>(blocks) * kMemoBlock, '\0');
    const uint32_t first = m_nextMemoBlock;
    uint8_t next[4];
    DbfPutLe32(next, first + blocks);
    // The text is written before the next free number, and the member moves on only after both. If
    // either write fails, the next call in this session starts at the same block again.
    if (!DbfWriteAt(m_memo, static_cast<int64_t>(first) * kMemoBlock, data.data(),
                    static_cast<uint32_t>(data.size())) ||
        !DbfWriteAt(m_memo, 0, next, 4))
        return kDbfWriteError;
    m_nextMemoBlock = first + blocks;
    char number[16];
    std::snprintf(number, sizeof number, "%u", first);
    return PutFieldText(i, number);
}
