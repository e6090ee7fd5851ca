// CTableRC: the record-offset file of a table (".rno").
#include <cstdlib>
#include <cstring>

#include "core/tables/table.h"

// Keeps an array of offset and length pairs in memory and writes it as one block at the start of
// the file when the table is closed. Create opens the file and reserves the first room; Append,
// Set and LoadFromImage then change the entries. m_count counts entries while m_capacity counts
// bytes, so the two are compared only after scaling by the entry size.
CG_IMPLEMENT_DYNAMIC(CTableRC, CFile)

CTableRC::CTableRC() = default;

CTableRC::~CTableRC()
{
    Close();
}

bool CTableRC::Create(const char* name, bool inMemory, CFileException* error)
{
    Close();
    unsigned flags = modeCreate | modeReadWrite | (inMemory ? modeTempMemory : 0u);
    if (!Open(name, flags, error))
        return false;
    m_inMemory = inMemory;
    m_createdHere = true;
    m_count = 0;
    return Grow(0);
}

void CTableRC::Close()
{
    // Must come before CFile::Close, since the write needs the open file; m_createdHere limits it
    // to files opened through Create.
    if (m_createdHere && IsOpen() && m_count > 0 && Seek(0, begin) == 0)
        Write(m_entries, static_cast<uint32_t>(m_count) * sizeof(RecordOffsetEntry));
    CFile::Close();
    std::free(m_entries);
    m_entries = nullptr;
    m_capacity = 0;
    m_count = 0;
    m_inMemory = false;
    m_createdHere = false;
}

bool CTableRC::Grow(int bytes)
{
    // A request for n bytes reserves n rounded down to 4096 plus 4096.
    int64_t want = (static_cast<int64_t>(bytes) / 4096) * 4096 + 4096;
    if (want <= m_capacity)
        return true;
    if (want > INT32_MAX)
        return false;
    // The result goes to p first, so a failed realloc leaves m_entries and m_capacity valid.
    auto* p = static_cast<RecordOffsetEntry*>(std::realloc(m_entries, static_cast<size_t>(want)));
    if (!p)
        return false;
    std::memset(reinterpret_cast<uint8_t*>(p) + m_capacity, 0, static_cast<size_t>(want - m_capacity));
    m_entries = p;
    m_capacity = static_cast<int32_t>(want);
    return true;
}

bool CTableRC::Append(int32_t offset, int32_t length)
{
    int64_t need = (static_cast<int64_t>(m_count) + 1) * sizeof(RecordOffsetEntry);
    if (need > m_capacity) {
        int64_t doubled = static_cast<int64_t>(m_count) * 2 * sizeof(RecordOffsetEntry);
        // Doubling spares a realloc on most appends; from an empty array doubled is 0, so need is
        // used. The 4096 margin covers what Grow adds on top.
        if (doubled > INT32_MAX - 4096 || !Grow(static_cast<int>(doubled > need ? doubled : need)))
            return false;
    }
    m_entries[m_count++] = RecordOffsetEntry{offset, length};
    return true;
}

bool CTableRC::Set(int n, int32_t offset, int32_t length)
{
    if (n < 0)
        return false;
    // An index past the end adds one entry at m_count: Set(9, ...) on 3 entries fills entry 3.
    if (n >= m_count)
        return Append(offset, length);
    m_entries[n] = RecordOffsetEntry{offset, length};
    return true;
}

int32_t CTableRC::Get(int n, int32_t* length) const
{
    if (n < 0 || n >= m_count)
        return 0;
    if (length)
        *length = m_entries[n].length;
    return m_entries[n].offset;
}

int CTableRC::GetData(void* buffer) const
{
    int size = m_count * static_cast<int>(sizeof(RecordOffsetEntry));
    if (buffer && size)
        std::memcpy(buffer, m_entries, size);
    return size;
}

bool CTableRC::LoadFromImage(const void* bytes, int n)
{
    if (!m_createdHere || n < 0 || n % sizeof(RecordOffsetEntry) != 0)
        return false;
    // The file is written before memory changes, so a failed write leaves the entries as they
    // were.
    if (n && (Seek(0, begin) != 0 || Write(bytes, static_cast<uint32_t>(n)) != static_cast<uint32_t>(n)))
        return false;
    if (!Grow(n))
        return false;
    if (n)
        std::memcpy(m_entries, bytes, n);
    m_count = n / static_cast<int>(sizeof(RecordOffsetEntry));
    return true;
}
