// File access of a table: the table's own reads and writes go through a
// known position, a known end and a read-ahead window, so that sequential
// appends need one write call each and scans of a disk file read in blocks.
// A memory table that moved to its disk file (no other program opens it)
// also collects writes that follow one another in a write-behind buffer.
#include <cstring>

#include "core/tables/table.h"
#include "platform/kernel/fileapi.h"

namespace {
constexpr int32_t kReadAheadSize = 65536;
constexpr int32_t kReadAheadMaxRecord = 16384;
constexpr size_t kWriteBehindSize = 65536;
}  // namespace

void CTable::IoForget()
{
    m_ioPosition = -1;
    m_ioEnd = -1;
    m_readAheadLength = 0;
    m_lastReadEnd = -1;
    m_walkCache.Clear();
}

bool CTable::IoFlushPending()
{
    if (m_pending.empty())
        return true;
    const int32_t at = m_pendingAt;
    const uint32_t n = static_cast<uint32_t>(m_pending.size());
    bool ok = CFile::Seek(at, begin) == at;
    ok = ok && CFile::Write(m_pending.data(), n) == n;
    m_pending.clear();
    m_ioPosition = ok ? int64_t{at} + n : -1;
    return ok;
}

bool CTable::IoSettle()
{
    const bool ok = IoFlushPending();
    IoForget();
    return ok;
}

int32_t CTable::GetPosition()
{
    if (!IoSettle())
        return -1;
    return CFile::GetPosition();
}

int32_t CTable::Seek(int32_t offset, int origin)
{
    if (!IoSettle())
        return -1;
    return CFile::Seek(offset, origin);
}

bool CTable::SetLength(int32_t n)
{
    return IoSettle() && CFile::SetLength(n);
}

int32_t CTable::GetLength()
{
    return IoEnd();
}

uint32_t CTable::Read(void* buffer, uint32_t n)
{
    if (!IoSettle())
        return 0;
    return CFile::Read(buffer, n);
}

uint32_t CTable::Write(const void* buffer, uint32_t n)
{
    if (!IoSettle())
        return 0;
    return CFile::Write(buffer, n);
}

bool CTable::Flush()
{
    return IoSettle() && CFile::Flush();
}

int32_t CTable::IoEnd()
{
    if (m_ioEnd < 0) {
        if (!IoFlushPending())
            return -1;
        m_ioPosition = -1;
        int32_t length = CFile::GetLength();
        m_ioEnd = length;
    }
    return static_cast<int32_t>(m_ioEnd);
}

bool CTable::IoSeek(int32_t offset)
{
    if (m_ioPosition == offset)
        return true;
    m_ioPosition = CFile::Seek(offset, begin);
    if (m_ioPosition != offset) {
        m_ioPosition = -1;
        return false;
    }
    return true;
}

bool CTable::IoRead(int32_t offset, void* buffer, int n)
{
    if (offset < 0 || n < 0)
        return false;
    if (m_readAheadLength > 0 && offset >= m_readAheadAt &&
        int64_t{offset} + n <= int64_t{m_readAheadAt} + m_readAheadLength) {
        std::memcpy(buffer, m_readAhead.data() + (offset - m_readAheadAt), n);
        m_lastReadEnd = int64_t{offset} + n;
        return true;
    }
    // Read ahead only where reading goes on where the last read ended (a
    // scan); jumps (index order, lookups) read just the record.
    bool sequential = m_lastReadEnd >= 0 && offset >= m_lastReadEnd && offset - m_lastReadEnd < 4096;
    m_lastReadEnd = int64_t{offset} + n;
    if (IsMemoryMode()) {
        if (!IoSeek(offset))
            return false;
        uint32_t got = CFile::Read(buffer, static_cast<uint32_t>(n));
        m_ioPosition = got <= static_cast<uint32_t>(n) ? offset + int64_t{got} : -1;
        return got == static_cast<uint32_t>(n);
    }
    // A disk file is read at the offset, leaving the file pointer alone,
    // once the writes waiting in the buffer are in it.
    if (!IoFlushPending())
        return false;
    if (m_walkRead && !sequential && n <= kReadAheadMaxRecord) {
        return m_walkCache.Read(offset, buffer, n, [this](int64_t at, uint8_t* block) -> int32_t {
            OVERLAPPED where{};
            where.Offset = static_cast<DWORD>(at);
            where.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD got = 0;
            if (!ReadFile(m_hFile, block, CBlockCache::kBlockSize, &got, &where) || got > CBlockCache::kBlockSize)
                return -1;
            return static_cast<int32_t>(got);
        });
    }
    bool ahead = sequential && n <= kReadAheadMaxRecord;
    if (ahead)
        m_readAhead.resize(kReadAheadSize);
    uint8_t* target = ahead ? m_readAhead.data() : static_cast<uint8_t*>(buffer);
    DWORD want = static_cast<DWORD>(ahead ? kReadAheadSize : n);
    DWORD got = 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    if (!ReadFile(m_hFile, target, want, &got, &at) || got > want)
        got = 0;
    if (!ahead)
        return got == static_cast<DWORD>(n);
    m_readAheadAt = offset;
    m_readAheadLength = static_cast<int32_t>(got);
    if (m_readAheadLength < n)
        return false;
    std::memcpy(buffer, m_readAhead.data(), n);
    return true;
}

bool CTable::WriteAt(int32_t offset, const void* data, int n)
{
    if (m_readAheadLength > 0 && int64_t{offset} < int64_t{m_readAheadAt} + m_readAheadLength &&
        int64_t{offset} + n > m_readAheadAt)
        m_readAheadLength = 0;
    m_walkCache.Invalidate(offset, n);
    int64_t end = IoEnd();
    if (end < 0)
        return false;
    if (IsSpilled() && n > 0 && static_cast<size_t>(n) < kWriteBehindSize) {
        const bool follows =
            !m_pending.empty() && offset == int64_t{m_pendingAt} + static_cast<int64_t>(m_pending.size());
        // A write that does not follow the waiting ones, or does not fit
        // beside them, writes them first; when that fails, this write fails.
        if (!follows || m_pending.size() + static_cast<size_t>(n) > kWriteBehindSize) {
            if (!IoFlushPending()) {
                IoForget();
                return false;
            }
            m_pending.reserve(kWriteBehindSize);
            m_pendingAt = offset;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_pending.insert(m_pending.end(), bytes, bytes + n);
        // The file pointer is where the buffer starts (or unknown).
        m_ioPosition = -1;
        if (int64_t{offset} + n > end)
            m_ioEnd = int64_t{offset} + n;
        return true;
    }
    if (!IoFlushPending()) {
        IoForget();
        return false;
    }
    if (!IoSeek(offset))
        return false;
    uint32_t written = CFile::Write(data, static_cast<uint32_t>(n));
    if (written != static_cast<uint32_t>(n)) {
        IoForget();
        return false;
    }
    m_ioPosition = int64_t{offset} + n;
    if (m_ioPosition > end)
        m_ioEnd = m_ioPosition;
    return true;
}

int32_t CTable::IoAppend(const void* data, int n)
{
    int32_t end = IoEnd();
    if (end < 0)
        return -1;
    if (IsMemoryMode()) {
        // A memory file grows in steps of about half its size, so
        // that a growing table is not copied over and over.
        int shift = m_memShift;
        while (shift < kMemoryMaxShift && (int64_t{1} << shift) < (int64_t{end} + n) / 2)
            ++shift;
        m_memShift = shift;
    }
    return WriteAt(end, data, n) ? end : -1;
}
