/*
 * Takes exclusive hold of a file once its writer has finished, and supplies a backup name and a
 * mark for an imported file. Open goes through three gates: an exclusive open, a lock on the whole
 * range, and a check that size and write time stand still. A failure at any gate gives back what
 * the earlier ones took, so m_handle is set only for a file that passed them all.
 */
#include "service/upload/settledfile.h"

#include "core/text/datetime.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/timeapi.h"

namespace {

struct FileState {
    int64_t size = 0;
    uint64_t written = 0;  // 100 ns units
};

bool ReadState(HANDLE handle, FileState* out)
{
    LARGE_INTEGER size{};
    FILETIME written{};
    if (!GetFileSizeEx(handle, &size) || !GetFileTime(handle, nullptr, nullptr, &written))
        return false;
    out->size = size.QuadPart;
    out->written = (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    return true;
}

uint64_t NowFileTime()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace

bool CSettledFile::Open(const char* path, uint32_t recentMs, uint32_t recheckMs)
{
    // Closing first means that a failed Open also leaves the previous file released.
    Close();
    if (!path || !*path)
        return false;
    HANDLE handle =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // The whole file, as far as the kernel's offsets reach.
    if (!LockFile(handle, 0, 0, 0xFFFFFFFFu, 0x7FFFFFFFu)) {
        CloseHandle(handle);
        return false;
    }
    FileState before;
    bool settled = ReadState(handle, &before);
    const uint64_t now = NowFileTime();
    // One millisecond is 10000 units of 100 ns, so the default 2000 ms is 20,000,000 units. A
    // write time ahead of the clock counts as recent too.
    if (settled && before.written + static_cast<uint64_t>(recentMs) * 10000u > now) {
        Sleep(recheckMs);
        FileState after;
        // The second reading must succeed and match in both size and time; otherwise the file is
        // refused.
        settled = ReadState(handle, &after) && after.size == before.size && after.written == before.written;
    }
    if (!settled) {
        UnlockFile(handle, 0, 0, 0xFFFFFFFFu, 0x7FFFFFFFu);
        CloseHandle(handle);
        return false;
    }
    m_handle = handle;
    return true;
}

void CSettledFile::Close()
{
    if (!m_handle)
        return;
    UnlockFile(m_handle, 0, 0, 0xFFFFFFFFu, 0x7FFFFFFFu);
    CloseHandle(m_handle);
    m_handle = nullptr;
}

CString BackupFileName(const char* path)
{
    const CDateTime now(false);
    CString stamp = DateTimeToString(now.date, now.time, 7, '_');
    CString digits;
    // Dropping the separators leaves digits only: a time part of 12:30:05 becomes 123005.
    for (const char* p = stamp.GetText(); p && *p; ++p)
        if (*p != ':' && *p != '_' && *p != ' ')
            digits += *p;
    return CString(path) + digits + ".bak";
}

bool MarkFileImported(HANDLE handle)
{
    // Reading may have moved the file position, so it goes back to 0 first; a file that is not
    // empty keeps its length.
    if (SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    DWORD written = 0;
    return WriteFile(handle, "@", 1, &written, nullptr) && written == 1;
}
