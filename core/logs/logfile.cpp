#include "core/logs/logfile.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/process.h"
#include "core/files/bzipfile.h"
#include "core/text/datetime.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"

namespace {

constexpr int kRecordChunk = 2048;
constexpr int kBzipBlockSize = 9;
constexpr int kBzipWorkFactor = 30;

int64_t FileSizeOf(const char* fileName)
{
    HANDLE h = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER size{};
    const bool ok = GetFileSizeEx(h, &size) != 0;
    CloseHandle(h);
    return ok ? size.QuadPart : -1;
}

int64_t CurrentPosition(HANDLE h)
{
    LARGE_INTEGER zero{};
    LARGE_INTEGER pos{};
    if (!SetFilePointerEx(h, zero, &pos, FILE_CURRENT))
        return -1;
    return pos.QuadPart;
}

void SetPosition(HANDLE h, int64_t offset)
{
    LARGE_INTEGER pos{};
    pos.QuadPart = offset;
    SetFilePointerEx(h, pos, nullptr, FILE_BEGIN);
}

// Reads a file from a handle's position in chunks, keeping what it read so
// that the scanners can look ahead.
class ChunkReader {
public:
    ChunkReader(HANDLE h, int64_t limit) : m_handle(h), m_limit(limit) {}

    // Makes at least n bytes available; false at the end of the file or of
    // the byte limit.
    bool Ensure(size_t n)
    {
        while (m_data.size() - m_dropped < n && !m_end) {
            int want = kRecordChunk;
            if (m_limit > 0) {
                const int64_t left = m_limit - m_total;
                if (left <= 0) {
                    m_end = true;
                    break;
                }
                if (left < want)
                    want = static_cast<int>(left);
            }
            char chunk[kRecordChunk];
            DWORD got = 0;
            if (!ReadFile(m_handle, chunk, static_cast<DWORD>(want), &got, nullptr) || got == 0) {
                m_end = true;
                break;
            }
            m_data.append(chunk, got);
            m_total += got;
        }
        return m_data.size() - m_dropped >= n;
    }
    // Byte i counted from the first byte not yet dropped.
    char At(size_t i) const { return m_data[m_dropped + i]; }
    bool Matches(size_t i, const char* text, size_t n) const
    {
        return std::memcmp(m_data.data() + m_dropped + i, text, n) == 0;
    }
    int64_t Total() const { return m_total; }
    // Forgets the first n available bytes (positions shift down by n).
    void Drop(size_t n)
    {
        m_dropped += n;
        if (m_dropped > (1u << 16)) {
            m_data.erase(0, m_dropped);
            m_dropped = 0;
        }
    }

private:
    HANDLE m_handle;
    int64_t m_limit;
    int64_t m_total = 0;
    bool m_end = false;
    std::string m_data;
    size_t m_dropped = 0;
};

struct Delimiter {
    const char* text;
    size_t length;
    bool crMode;
};

Delimiter MakeDelimiter(const char* delimiter)
{
    if (!delimiter || !*delimiter)
        return {"\r", 1, true};
    return {delimiter, std::strlen(delimiter), false};
}

// Length of the delimiter at position i (0 when there is none), looking
// ahead as far as needed.
size_t DelimiterAt(ChunkReader& r, size_t i, const Delimiter& d)
{
    if (d.crMode) {
        if (r.At(i) != '\r')
            return 0;
        return r.Ensure(i + 2) && r.At(i + 1) == '\n' ? 2 : 1;
    }
    if (r.At(i) != d.text[0])
        return 0;
    if (d.length == 1)
        return 1;
    return r.Ensure(i + d.length) && r.Matches(i, d.text, d.length) ? d.length : 0;
}

// Appends of log lines take this lock of their own, so that a line is never
// held up by whoever holds the global lock.
std::mutex& AppendLock()
{
    static std::mutex lock;
    return lock;
}

bool OpenForAppend(const char* fileName, HANDLE* out)
{
    HANDLE h = CreateFileA(fileName, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER zero{};
    SetFilePointerEx(h, zero, nullptr, FILE_END);
    *out = h;
    return true;
}

}  // namespace

CString RotatedLogName(const char* fileName, uint32_t date, int32_t time)
{
    CString name(fileName);
    // The last '.' of the file's own name; a dot of a folder does not count.
    int dot = -1;
    for (int i = name.GetLength() - 1; i >= 0; --i) {
        const char c = name.GetData()[i];
        if (c == '/' || c == '\\')
            break;
        if (c == '.') {
            dot = i;
            break;
        }
    }
    CString result = dot >= 0 ? name.Left(dot + 1) : name;
    result += "_";
    result += DateTimeToString(date, time, 9, 0);
    result += ".bak";
    return result;
}

bool CompressFileBzip2(const char* source, const char* target)
{
    HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return false;
    HANDLE out = CreateFileA(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return false;
    }
    const bool ok = BzipCompressFile(in, out, kBzipBlockSize, kBzipWorkFactor, nullptr, nullptr) == 0;
    if (!ok)
        DeleteFileA(target);
    return ok;
}

CString RotateLogFile(const char* fileName)
{
    if (!fileName || !*fileName)
        return CString();
    // Most lines find the file small: no lock for them.
    if (FileSizeOf(fileName) < kLogRotateSize)
        return CString();
    CGlobalLockGuard guard;
    if (FileSizeOf(fileName) < kLogRotateSize)
        return CString();
    const CDateTime now(false);
    const CString moved = RotatedLogName(fileName, now.date, now.time);
    {
        // No line is being appended while the file changes its name; lines
        // after the move start the new file.
        std::lock_guard<std::mutex> appends(AppendLock());
        if (!MoveFileA(fileName, moved))
            return CString();
    }
    const CString packed = moved + ".zip";
    if (!CompressFileBzip2(moved, packed))
        return CString();
    DeleteFileA(moved);
    return packed;
}

bool WriteFileLine(HANDLE handle, const char* text)
{
    std::string line(text ? text : "");
    line += "\r\n";
    DWORD written = 0;
    return WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) && written == line.size();
}

bool AppendLogLine(const char* fileName, const char* text)
{
    if (!fileName || !*fileName)
        return false;
    std::lock_guard<std::mutex> guard(AppendLock());
    HANDLE h = nullptr;
    if (!OpenForAppend(fileName, &h))
        return false;
    const bool ok = WriteFileLine(h, text);
    CloseHandle(h);
    return ok;
}

bool AppendLogBytes(const char* fileName, const void* bytes, int32_t count)
{
    if (!fileName || !*fileName || !bytes || count < 0)
        return false;
    CGlobalLockGuard guard;
    HANDLE h = nullptr;
    if (!OpenForAppend(fileName, &h))
        return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(h, bytes, static_cast<DWORD>(count), &written, nullptr) && written == static_cast<DWORD>(count);
    CloseHandle(h);
    return ok;
}

bool ReadFileRecord(HANDLE handle, CString& out, const char* delimiter, int maxBytes, char quoteChar)
{
    const int64_t start = CurrentPosition(handle);
    if (start < 0)
        return false;
    const Delimiter d = MakeDelimiter(delimiter);
    ChunkReader r(handle, maxBytes > 0 ? maxBytes : 0);
    std::string record;
    bool quoted = false;
    size_t i = 0;
    size_t end = 0;
    bool found = false;
    // A doubled quote character closes and reopens the quoted part with
    // nothing between, so toggling on each one keeps it open as it should.
    while (r.Ensure(i + 1)) {
        const char c = r.At(i);
        if (quoteChar && c == quoteChar) {
            quoted = !quoted;
            record += c;
            ++i;
            continue;
        }
        if (!quoted) {
            const size_t n = DelimiterAt(r, i, d);
            if (n) {
                end = i + n;
                found = true;
                break;
            }
            if (c == '\n') {
                ++i;
                continue;
            }
        }
        record += c;
        ++i;
    }
    if (!found)
        end = static_cast<size_t>(r.Total());
    SetPosition(handle, start + static_cast<int64_t>(end));
    out.Append(record.data(), static_cast<int>(record.size()));
    return r.Total() > 0;
}

int CountFileRecords(HANDLE handle, const char* delimiter, char quoteChar)
{
    const int64_t start = CurrentPosition(handle);
    if (start < 0)
        return 0;
    const Delimiter d = MakeDelimiter(delimiter);
    ChunkReader r(handle, 0);
    bool quoted = false;
    int count = 0;
    while (r.Ensure(1)) {
        const char c = r.At(0);
        size_t step = 1;
        if (quoteChar && c == quoteChar) {
            quoted = !quoted;
        } else if (!quoted) {
            // A CR counts alone; its LF is an ordinary byte to skip.
            const size_t n = d.crMode ? (c == '\r' ? 1 : 0) : DelimiterAt(r, 0, d);
            if (n) {
                ++count;
                step = n;
            }
        }
        r.Drop(step);
    }
    SetPosition(handle, start);
    return count;
}
