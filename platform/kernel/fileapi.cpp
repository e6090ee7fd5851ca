#include "platform/kernel/fileapi.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/timeapi.h"
#include "platform/kernel/winerror.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int64_t kEpochDifference = 11644473600LL;  // seconds from 1601 to 1970

// A byte range locked through LockFile, and who holds it.
struct LockedRange {
    uint64_t start;
    uint64_t length;
    const void* owner;
};

// Locks of this process by file identity: they exclude each other whatever
// the access of the handles, as Windows locks do. Open file description
// locks carry them to other processes.
std::mutex g_lockTableMutex;
std::map<std::pair<dev_t, ino_t>, std::vector<LockedRange>> g_lockTable;

class FileObject : public KernelObject {
public:
    FileObject(int fd, std::string nativePath, bool writable, bool deleteOnClose)
        : m_fd(fd),
          m_path(std::move(nativePath)),
          m_writable(writable),
          m_deleteOnClose(deleteOnClose)
    {
        struct stat st {};
        if (fstat(fd, &st) == 0)
            m_id = {st.st_dev, st.st_ino};
    }
    ~FileObject() override
    {
        {
            std::lock_guard<std::mutex> lock(g_lockTableMutex);
            auto it = g_lockTable.find(m_id);
            if (it != g_lockTable.end()) {
                std::erase_if(it->second, [this](const LockedRange& r) { return r.owner == this; });
                if (it->second.empty())
                    g_lockTable.erase(it);
            }
        }
        if (m_deleteOnClose)
            unlink(m_path.c_str());
        close(m_fd);
    }

    int m_fd;
    std::string m_path;
    bool m_writable;
    bool m_deleteOnClose;
    // A terminal a person reads (a pseudo-terminal): text written to it
    // goes out in UTF-8. Files, pipes and serial lines take the bytes as
    // they are (code page 1251).
    bool m_terminal = false;
    std::pair<dev_t, ino_t> m_id{};
};

bool IsReadersTerminal(int fd)
{
    if (!isatty(fd))
        return false;
    char name[64] = {};
    return ttyname_r(fd, name, sizeof name) == 0 && std::strncmp(name, "/dev/pts/", 9) == 0;
}

class FindObject : public KernelObject {
public:
    ~FindObject() override
    {
        if (m_dir)
            closedir(m_dir);
    }

    DIR* m_dir = nullptr;
    std::string m_folder;   // native folder, ending in '/' unless empty
    std::string m_pattern;  // code page 1251
};

bool Fail(DWORD error)
{
    SetLastError(error);
    return false;
}

std::string ToSlashes(LPCSTR path)
{
    std::string text = path ? path : "";
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
        text.erase(0, 2);
    return text;
}

bool Exists(const std::string& native)
{
    struct stat st {};
    return stat(native.c_str(), &st) == 0;
}

bool IsFolder(const std::string& native)
{
    struct stat st {};
    return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The Win32 error of a failed call on a path. A missing file whose folder is
// missing too is "path not found", as Windows tells them apart.
DWORD PathError(int err, const std::string& native)
{
    if (err == ENOENT) {
        size_t slash = native.find_last_of('/');
        if (slash != std::string::npos && slash > 0 && !IsFolder(native.substr(0, slash)))
            return ERROR_PATH_NOT_FOUND;
        return ERROR_FILE_NOT_FOUND;
    }
    if (err == ENOTDIR)
        return ERROR_PATH_NOT_FOUND;
    if (err == ENAMETOOLONG)
        return ERROR_FILENAME_EXCED_RANGE;
    if (err == EEXIST)
        return ERROR_ALREADY_EXISTS;
    if (err == EISDIR)
        return ERROR_ACCESS_DENIED;
    return ErrnoToWin32Error(err);
}

// A failed read or write: a handle without the access gives access denied.
DWORD IoError(int err)
{
    if (err == EBADF)
        return ERROR_ACCESS_DENIED;
    return ErrnoToWin32Error(err);
}

FILETIME ToFileTime(const struct statx_timestamp& t)
{
    return UnixTimeToFileTime(t.tv_sec, t.tv_nsec);
}

bool FileTimeToTimespec(const FILETIME& ft, struct timespec* ts)
{
    uint64_t ticks = FileTimeToQuad(ft);
    int64_t seconds = static_cast<int64_t>(ticks / 10000000ULL) - kEpochDifference;
    ts->tv_sec = static_cast<time_t>(seconds);
    ts->tv_nsec = static_cast<long>((ticks % 10000000ULL) * 100);
    return true;
}

DWORD AttributesOf(mode_t mode, const std::string& name)
{
    DWORD attributes = S_ISDIR(mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

std::string LastPart(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies text into a caller's buffer the Win32 way: the length without the
// NUL when it fits, else the size needed with the NUL.
DWORD CopyOut(const std::string& text, DWORD size, LPSTR buffer)
{
    if (!buffer || size < text.size() + 1)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

bool WildcardMatch(const char* pattern, const char* name)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && Cp1251Upper(static_cast<unsigned char>(*pattern)) ==
                                                       Cp1251Upper(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

bool FillFindData(const std::string& native, const std::string& name, WIN32_FIND_DATAA* data)
{
    struct statx sx {};
    if (statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    std::memset(data, 0, sizeof(*data));
    data->dwFileAttributes = AttributesOf(sx.stx_mode, name);
    if (sx.stx_mask & STATX_BTIME)
        data->ftCreationTime = ToFileTime(sx.stx_btime);
    data->ftLastAccessTime = ToFileTime(sx.stx_atime);
    data->ftLastWriteTime = ToFileTime(sx.stx_mtime);
    if (!S_ISDIR(sx.stx_mode)) {
        data->nFileSizeHigh = static_cast<DWORD>(sx.stx_size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(sx.stx_size);
    }
    std::snprintf(data->cFileName, sizeof(data->cFileName), "%s", name.c_str());
    return true;
}

// Next entry of a search that matches its pattern.
bool FindNextMatch(FindObject& find, WIN32_FIND_DATAA* data)
{
    while (dirent* entry = readdir(find.m_dir)) {
        std::string name = NameFromNative(entry->d_name);
        if (!WildcardMatch(find.m_pattern.c_str(), name.c_str()))
            continue;
        if (FillFindData(find.m_folder + entry->d_name, name, data))
            return true;
    }
    return false;
}

bool SeekTo(FileObject& file, int64_t distance, DWORD method, int64_t* newPosition, int64_t limit = INT64_MAX)
{
    int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = lseek(file.m_fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st {};
        base = fstat(file.m_fd, &st) == 0 ? st.st_size : -1;
    } else if (method != FILE_BEGIN) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (base < 0)
        return Fail(IoError(errno));
    if ((distance > 0 && base > INT64_MAX - distance))
        return Fail(ERROR_INVALID_PARAMETER);
    int64_t target = base + distance;
    if (target < 0)
        return Fail(ERROR_NEGATIVE_SEEK);
    if (target > limit)
        return Fail(ERROR_INVALID_PARAMETER);
    if (lseek(file.m_fd, target, SEEK_SET) < 0)
        return Fail(IoError(errno));
    *newPosition = target;
    SetLastError(NO_ERROR);
    return true;
}

bool CopyContents(int from, int to)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                if (w == 0)
                    errno = ENOSPC;
                return false;
            }
            done += w;
        }
    }
}

bool CopyFileNative(const std::string& from, const std::string& to, bool failIfExists)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Fail(PathError(errno, from));
    struct stat st {};
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(in);
        return Fail(ERROR_ACCESS_DENIED);
    }
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    int out = open(to.c_str(), flags, st.st_mode & 07777);
    if (out < 0) {
        int err = errno;
        close(in);
        return Fail(err == EEXIST ? ERROR_FILE_EXISTS : PathError(err, to));
    }
    bool ok = CopyContents(in, out);
    int err = errno;
    if (ok) {
        // The copy keeps the last write time, as Windows copies do.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
    }
    close(in);
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(to.c_str());
        return Fail(IoError(err));
    }
    return true;
}

// The file position an OVERLAPPED names; 0 without one.
off_t OverlappedOffset(const OVERLAPPED* overlapped)
{
    if (!overlapped)
        return 0;
    return static_cast<off_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
}

// Ends a read or write that moved done bytes and stopped on errno err (0 when
// it did not fail): reports the count, and fails with error only when
// nothing was moved; a partial transfer succeeds with error as last error.
BOOL FinishTransfer(DWORD done, int err, DWORD error, DWORD* count, OVERLAPPED* overlapped)
{
    if (count)
        *count = done;
    if (overlapped)
        overlapped->InternalHigh = done;
    if (err && done == 0)
        return Fail(error);
    SetLastError(err ? error : NO_ERROR);
    return TRUE;
}

}  // namespace

std::string PathToNative(LPCSTR path)
{
    return Cp1251ToUtf8(ToSlashes(path));
}

std::string NameFromNative(const std::string& utf8)
{
    return Utf8ToCp1251(utf8);
}

FILETIME UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds)
{
    int64_t ticks = (seconds + kEpochDifference) * 10000000LL + nanoseconds / 100;
    if (ticks < 0)
        ticks = 0;
    return QuadToFileTime(static_cast<ULONGLONG>(ticks));
}

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE /*hTemplateFile*/)
{
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string native = PathToNative(lpFileName);
    if (native.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool reading = dwDesiredAccess & GENERIC_READ;
    bool writing = dwDesiredAccess & GENERIC_WRITE;
    int flags = O_CLOEXEC | (writing ? (reading ? O_RDWR : O_WRONLY) : O_RDONLY);
    switch (dwCreationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    // Truncating an existing file needs write access; creating one does not
    // (Linux truncates on a read-only open with O_TRUNC).
    if (dwCreationDisposition == TRUNCATE_EXISTING && !writing) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    bool existed = (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS) && Exists(native);
    mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd;
    do {
        fd = open(native.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int err = errno;
        SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : PathError(err, native));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && !(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    bool deleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    // A delete-on-close file that nobody else may open loses its name at
    // once: its space then goes with the last handle, even when the process
    // is killed, and nothing can tell the difference.
    if (deleteOnClose && dwShareMode == 0 && unlink(native.c_str()) == 0)
        deleteOnClose = false;
    auto file = std::make_shared<FileObject>(fd, native, writing, deleteOnClose);
    file->m_terminal = writing && IsReadersTerminal(fd);
    HANDLE handle = RegisterHandle(std::move(file));
    if (!handle) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : NO_ERROR);
    return handle;
}

int FileDescriptorOfHandle(HANDLE hFile)
{
    auto file = ObjectFromHandleAs<FileObject>(hFile);
    return file ? file->m_fd : -1;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    auto file = ObjectFromHandleAs<FileObject>(hFile);
    if (!file)
        return FALSE;
    if (!lpBuffer && nNumberOfBytesToRead)
        return Fail(ERROR_NOACCESS);
    char* out = static_cast<char*>(lpBuffer);
    const off_t offset = OverlappedOffset(lpOverlapped);
    DWORD done = 0;
    int err = 0;
    while (done < nNumberOfBytesToRead) {
        size_t want = nNumberOfBytesToRead - done;
        ssize_t n =
            lpOverlapped ? pread(file->m_fd, out + done, want, offset + done) : read(file->m_fd, out + done, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    return FinishTransfer(done, err, IoError(err), lpNumberOfBytesRead, lpOverlapped);
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    auto file = ObjectFromHandleAs<FileObject>(hFile);
    if (!file)
        return FALSE;
    if (!lpBuffer && nNumberOfBytesToWrite)
        return Fail(ERROR_NOACCESS);
    const char* in = static_cast<const char*>(lpBuffer);
    DWORD size = nNumberOfBytesToWrite;
    // A terminal takes the caller's text whole in UTF-8; the caller's own
    // bytes count as written.
    const bool converted = file->m_terminal && !lpOverlapped && nNumberOfBytesToWrite;
    const std::string text = converted ? Cp1251ToUtf8(std::string_view(in, nNumberOfBytesToWrite)) : std::string();
    if (converted) {
        in = text.data();
        size = static_cast<DWORD>(text.size());
    }
    const off_t offset = OverlappedOffset(lpOverlapped);
    DWORD done = 0;
    int err = 0;
    while (done < size) {
        size_t want = size - done;
        ssize_t n =
            lpOverlapped ? pwrite(file->m_fd, in + done, want, offset + done) : write(file->m_fd, in + done, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<DWORD>(n);
    }
    if (converted)
        done = err ? 0 : nNumberOfBytesToWrite;
    // A file size limit reached is a full disk to the caller.
    const DWORD error = err == EFBIG ? ERROR_DISK_FULL : IoError(err);
    return FinishTransfer(done, err, error, lpNumberOfBytesWritten, lpOverlapped);
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    auto file = ObjectFromHandleAs<FileObject>(hFile);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    int64_t distance =
        lpDistanceToMoveHigh
            ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                   static_cast<uint32_t>(lDistanceToMove))
            : lDistanceToMove;
    int64_t position = 0;
    // Without a high part the new position must fit in 32 bits.
    if (!SeekTo(*file, distance, dwMoveMethod, &position, lpDistanceToMoveHigh ? INT64_MAX : 0xFFFFFFFELL))
        return INVALID_SET_FILE_POINTER;
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(position >> 32);
    return static_cast<DWORD>(position);
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, LARGE_INTEGER* lpNewFilePointer, DWORD dwMoveMethod)
{
    auto file = ObjectFromHandleAs<FileObject>(hFile);
    if (!file)
        return FALSE;
    int64_t position = 0;
    if (!SeekTo(*file, liDistanceToMove.QuadPart, dwMoveMethod, &position))
        return FALSE;
    if (lpNewFilePointer)
        lpNewFilePointer->QuadPart = position;
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, DWORD* lpFileSizeHigh)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size))
        return INVALID_FILE_SIZE;
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
    return static_cast<DWORD>(size.QuadPart);
}

BOOL GetFileSizeEx(HANDLE hFile, LARGE_INTEGER* lpFileSize)
{
    auto file = ObjectFromHandleAs<FileObject>(hFile);
    if (!file)
        return FALSE;
    struct stat st {};
    if (fstat(file->m_fd, &st) != 0)
        return Fail(IoError(errno));
    if (lpFileSize)
        lpFileSize->QuadPart = st.st_size;
    SetLastError(NO_ERROR);
    return TRUE;
}

BOOL SetEndOfFile(HANDLE hFile)
{
    auto file = ObjectFromHandleAs<FileObject>(hFile);
    if (!file)
        return FALSE;
    if (!file->m_writable)
        return Fail(ERROR_ACCESS_DENIED);
    off_t position = lseek(file->m_fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->m_fd, position) != 0)
        return Fail(errno == EFBIG ? ERROR_DISK_FULL : IoError(errno));
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    auto file = ObjectFromHandleAs<FileObject>(hFile);
    if (!file)
        return FALSE;
    if (!file->m_writable)
        return Fail(ERROR_ACCESS_DENIED);
    if (fsync(file->m_fd) != 0 && errno != EINVAL)
        return Fail(IoError(errno));
    return TRUE;
}

BOOL LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToLockLow,
              DWORD nNumberOfBytesToLockHigh)
{
    auto file = ObjectFromHandleAs<FileObject>(hFile);
    if (!file)
        return FALSE;
    uint64_t start = (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    uint64_t length = (static_cast<uint64_t>(nNumberOfBytesToLockHigh) << 32) | nNumberOfBytesToLockLow;
    std::lock_guard<std::mutex> lock(g_lockTableMutex);
    std::vector<LockedRange>& ranges = g_lockTable[file->m_id];
    for (const LockedRange& r : ranges) {
        if (length && r.length && start < r.start + r.length && r.start < start + length)
            return Fail(ERROR_LOCK_VIOLATION);
    }
    // Other processes see the lock where the range fits the kernel's offsets.
    if (length && start <= static_cast<uint64_t>(INT64_MAX) && length <= static_cast<uint64_t>(INT64_MAX) - start) {
        struct flock fl {};
        fl.l_type = file->m_writable ? F_WRLCK : F_RDLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(start);
        fl.l_len = static_cast<off_t>(length);
        if (fcntl(file->m_fd, F_OFD_SETLK, &fl) != 0) {
            if (ranges.empty())
                g_lockTable.erase(file->m_id);
            return Fail(errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION : ErrnoToWin32Error(errno));
        }
    }
    ranges.push_back({start, length, file.get()});
    return TRUE;
}

BOOL UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToUnlockLow,
                DWORD nNumberOfBytesToUnlockHigh)
{
    auto file = ObjectFromHandleAs<FileObject>(hFile);
    if (!file)
        return FALSE;
    uint64_t start = (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    uint64_t length = (static_cast<uint64_t>(nNumberOfBytesToUnlockHigh) << 32) | nNumberOfBytesToUnlockLow;
    std::lock_guard<std::mutex> lock(g_lockTableMutex);
    auto it = g_lockTable.find(file->m_id);
    if (it == g_lockTable.end())
        return Fail(ERROR_NOT_LOCKED);
    std::vector<LockedRange>& ranges = it->second;
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].start != start || ranges[i].length != length || ranges[i].owner != file.get())
            continue;
        if (length && start <= static_cast<uint64_t>(INT64_MAX) && length <= static_cast<uint64_t>(INT64_MAX) - start) {
            struct flock fl {};
            fl.l_type = F_UNLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = static_cast<off_t>(start);
            fl.l_len = static_cast<off_t>(length);
            fcntl(file->m_fd, F_OFD_SETLK, &fl);
        }
        ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(i));
        if (ranges.empty())
            g_lockTable.erase(it);
        return TRUE;
    }
    return Fail(ERROR_NOT_LOCKED);
}

BOOL GetFileTime(HANDLE hFile, FILETIME* lpCreationTime, FILETIME* lpLastAccessTime, FILETIME* lpLastWriteTime)
{
    auto file = ObjectFromHandleAs<FileObject>(hFile);
    if (!file)
        return FALSE;
    struct statx sx {};
    if (statx(file->m_fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return Fail(IoError(errno));
    if (lpCreationTime)
        *lpCreationTime = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime) : FILETIME{0, 0};
    if (lpLastAccessTime)
        *lpLastAccessTime = ToFileTime(sx.stx_atime);
    if (lpLastWriteTime)
        *lpLastWriteTime = ToFileTime(sx.stx_mtime);
    return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME* /*lpCreationTime*/, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime)
{
    auto file = ObjectFromHandleAs<FileObject>(hFile);
    if (!file)
        return FALSE;
    struct timespec times[2];
    times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
    times[0].tv_sec = times[1].tv_sec = 0;
    if (lpLastAccessTime)
        FileTimeToTimespec(*lpLastAccessTime, &times[0]);
    if (lpLastWriteTime)
        FileTimeToTimespec(*lpLastWriteTime, &times[1]);
    if (futimens(file->m_fd, times) != 0)
        return Fail(IoError(errno));
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName)
{
    std::string native = PathToNative(lpFileName);
    struct stat st {};
    if (native.empty() || stat(native.c_str(), &st) != 0) {
        SetLastError(native.empty() ? ERROR_PATH_NOT_FOUND : PathError(errno, native));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st.st_mode, LastPart(ToSlashes(lpFileName)));
}

BOOL DeleteFileA(LPCSTR lpFileName)
{
    std::string native = PathToNative(lpFileName);
    if (native.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    if (IsFolder(native))
        return Fail(ERROR_ACCESS_DENIED);
    if (unlink(native.c_str()) != 0)
        return Fail(PathError(errno, native));
    return TRUE;
}

BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName)
{
    std::string from = PathToNative(lpExistingFileName);
    std::string to = PathToNative(lpNewFileName);
    if (from.empty() || to.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return TRUE;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // The file system cannot refuse to replace: check first.
        if (Exists(to))
            return Fail(ERROR_ALREADY_EXISTS);
        if (rename(from.c_str(), to.c_str()) == 0)
            return TRUE;
        err = errno;
    }
    if (err == EXDEV) {
        if (IsFolder(from))
            return Fail(ERROR_NOT_SAME_DEVICE);
        if (!CopyFileNative(from, to, true))
            return FALSE;
        if (unlink(from.c_str()) != 0) {
            err = errno;
            unlink(to.c_str());
            return Fail(PathError(err, from));
        }
        return TRUE;
    }
    if (err == ENOENT && !Exists(from))
        return Fail(PathError(err, from));
    return Fail(PathError(err, to));
}

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING))
        return MoveFileA(lpExistingFileName, lpNewFileName);
    std::string from = PathToNative(lpExistingFileName);
    std::string to = PathToNative(lpNewFileName);
    if (from.empty() || to.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    if (IsFolder(to))
        return Fail(ERROR_ACCESS_DENIED);
    if (rename(from.c_str(), to.c_str()) == 0)
        return TRUE;
    const int err = errno;
    return Fail(PathError(err, err == ENOENT && !Exists(from) ? from : to));
}

BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists)
{
    std::string from = PathToNative(lpExistingFileName);
    std::string to = PathToNative(lpNewFileName);
    if (from.empty() || to.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    return CopyFileNative(from, to, bFailIfExists != 0);
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/)
{
    std::string native = PathToNative(lpPathName);
    if (native.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    if (mkdir(native.c_str(), 0777) != 0)
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : PathError(errno, native));
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName)
{
    std::string native = PathToNative(lpPathName);
    if (native.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    if (rmdir(native.c_str()) != 0) {
        int err = errno;
        if (err == ENOTEMPTY || err == EEXIST)
            return Fail(ERROR_DIR_NOT_EMPTY);
        if (err == ENOTDIR && Exists(native))
            return Fail(ERROR_DIRECTORY);
        return Fail(PathError(err, native));
    }
    return TRUE;
}

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer)
{
    const char* env = std::getenv("TMPDIR");
    std::string folder = NameFromNative(env && *env ? env : "/tmp");
    if (folder.back() != '/')
        folder += '/';
    return CopyOut(folder, nBufferLength, lpBuffer);
}

UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName)
{
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string base = lpPathName;
    if (!base.empty() && base.back() != '/' && base.back() != '\\')
        base += '/';
    if (lpPrefixString)
        base.append(lpPrefixString, strnlen(lpPrefixString, 3));
    if (base.size() + 9 > MAX_PATH - 1) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    char name[MAX_PATH];
    if (uUnique) {
        std::snprintf(name, sizeof(name), "%s%X.TMP", base.c_str(), uUnique & 0xFFFF);
        std::memcpy(lpTempFileName, name, std::strlen(name) + 1);
        return uUnique & 0xFFFF;
    }
    static std::atomic<unsigned> counter{0};
    unsigned start = (static_cast<unsigned>(getpid()) * 31 + counter.fetch_add(1)) & 0xFFFF;
    for (unsigned i = 0; i < 0x10000; ++i) {
        UINT unique = (start + i) & 0xFFFF;
        if (!unique)
            continue;
        std::snprintf(name, sizeof(name), "%s%X.TMP", base.c_str(), unique);
        HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            std::memcpy(lpTempFileName, name, std::strlen(name) + 1);
            SetLastError(NO_ERROR);
            return unique;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) {
            SetLastError(ErrnoToWin32Error(errno));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
    return CopyOut(NameFromNative(buffer.data()), nBufferLength, lpBuffer);
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName)
{
    std::string native = PathToNative(lpPathName);
    if (native.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    if (chdir(native.c_str()) != 0)
        return Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : PathError(errno, native));
    return TRUE;
}

DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart)
{
    if (lpFilePart)
        *lpFilePart = nullptr;
    std::string path = ToSlashes(lpFileName);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    if (path[0] != '/') {
        char cwd[MAX_PATH * 4];
        DWORD n = GetCurrentDirectoryA(sizeof(cwd), cwd);
        if (!n || n >= sizeof(cwd))
            return 0;
        path = std::string(cwd) + "/" + path;
    }
    bool trailingSlash = path.back() == '/';
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(i, slash - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    std::string full;
    for (const std::string& part : parts)
        full += "/" + part;
    if (full.empty() || trailingSlash)
        full += "/";
    DWORD result = CopyOut(full, nBufferLength, lpBuffer);
    if (result < nBufferLength && lpFilePart && full.back() != '/')
        *lpFilePart = lpBuffer + full.find_last_of('/') + 1;
    return result;
}

BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           DWORD* lpVolumeSerialNumber, DWORD* lpMaximumComponentLength, DWORD* lpFileSystemFlags,
                           LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize)
{
    std::string native = lpRootPathName ? PathToNative(lpRootPathName) : std::string("/");
    if (native.empty())
        native.assign(1, '/');
    struct statfs fs {};
    if (statfs(native.c_str(), &fs) != 0)
        return Fail(PathError(errno, native));
    const char* type = "unknown";
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53: type = "ext4"; break;
    case 0x01021994: type = "tmpfs"; break;
    case 0x58465342: type = "xfs"; break;
    case 0x9123683E: type = "btrfs"; break;
    case 0x794C7630: type = "overlay"; break;
    case 0x4D44: type = "vfat"; break;
    case 0x5346544E: type = "ntfs"; break;
    case 0x6969: type = "nfs"; break;
    case 0xFF534D42: type = "cifs"; break;
    default: break;
    }
    if (lpVolumeNameBuffer && nVolumeNameSize)
        lpVolumeNameBuffer[0] = 0;
    if (lpVolumeSerialNumber) {
        unsigned int words[2];
        std::memcpy(words, &fs.f_fsid, sizeof(words));
        *lpVolumeSerialNumber = words[0] ^ words[1];
    }
    if (lpMaximumComponentLength)
        *lpMaximumComponentLength = static_cast<DWORD>(fs.f_namelen);
    if (lpFileSystemFlags)
        *lpFileSystemFlags = FS_CASE_SENSITIVE | FS_CASE_IS_PRESERVED | FS_UNICODE_STORED_ON_DISK;
    if (lpFileSystemNameBuffer && nFileSystemNameSize)
        std::snprintf(lpFileSystemNameBuffer, nFileSystemNameSize, "%s", type);
    return TRUE;
}

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    std::string path = ToSlashes(lpFileName);
    if (path.empty() || !lpFindFileData) {
        SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    find->m_folder = Cp1251ToUtf8(folder);
    find->m_pattern = pattern == "*.*" ? "*" : pattern;
    if (pattern.find_first_of("*?") == std::string::npos) {
        std::string native = find->m_folder + Cp1251ToUtf8(pattern);
        if (!FillFindData(native, pattern, lpFindFileData)) {
            SetLastError(PathError(errno, native));
            return INVALID_HANDLE_VALUE;
        }
    } else {
        std::string dir = find->m_folder.empty() ? std::string(".") : find->m_folder;
        find->m_dir = opendir(dir.c_str());
        if (!find->m_dir) {
            SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : PathError(errno, dir));
            return INVALID_HANDLE_VALUE;
        }
        if (!FindNextMatch(*find, lpFindFileData)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    }
    HANDLE handle = RegisterHandle(std::move(find));
    if (!handle) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(NO_ERROR);
    return handle;
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    auto find = ObjectFromHandleAs<FindObject>(hFindFile);
    if (!find)
        return FALSE;
    if (!lpFindFileData)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!find->m_dir || !FindNextMatch(*find, lpFindFileData))
        return Fail(ERROR_NO_MORE_FILES);
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    if (!ObjectFromHandleAs<FindObject>(hFindFile))
        return FALSE;
    return CloseHandle(hFindFile);
}

SHORT GetFileTitleA(LPCSTR lpszFile, LPSTR lpszTitle, WORD cchSize)
{
    if (!lpszFile)
        return -1;
    const char* name = lpszFile;
    for (const char* p = lpszFile; *p; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    }
    size_t length = std::strlen(name);
    if (length == 0 || std::strpbrk(name, "*?<>|\""))
        return -1;
    if (!lpszTitle || cchSize < length + 1)
        return static_cast<SHORT>(length + 1 > 0x7FFF ? 0x7FFF : length + 1);
    std::memcpy(lpszTitle, name, length + 1);
    return 0;
}
