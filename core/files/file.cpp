/*
 * Runs file operations against one of two backings: an OS handle, or a memory buffer that grows on
 * demand. Open chooses the backing, and the position, read, write and length calls test
 * m_memoryMode before they look at m_hFile. A memory write that would end past kMemorySpillLimit
 * goes through SpillToDisk, after which the same object works on its handle. Failures reach the
 * caller through return values, and also as exceptions when m_exceptions is on. Close and the
 * constructors end in a known closed state through Reset, so a new state field has to be cleared
 * there too.
 */
#include "core/files/file.h"

#include "core/text/alloc.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/winerror.h"

#include <algorithm>
#include <cstring>

CG_IMPLEMENT_DYNCREATE(CFile, CObject)

namespace {

// A zero time is how GetFileTime reports a time the file system does not record.
bool IsZero(const FILETIME& ft)
{
    return ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0;
}

}  // namespace

CFile::CFile()
{
    Reset();
}

// Reset leaves m_ownsHandle false, so the destructor passes this handle by. Close does not look at
// ownership: calling it, or reopening the object, closes the handle.
CFile::CFile(HANDLE handle)
{
    Reset();
    m_hFile = handle;
}

// Exceptions are still off here, so a failed Open shows only in IsOpen.
CFile::CFile(const char* fileName, unsigned flags)
{
    Reset();
    Open(fileName, flags, nullptr);
}

CFile::~CFile()
{
    if ((m_hFile != INVALID_HANDLE_VALUE && m_ownsHandle) || m_memoryMode)
        CFile::Close();
    else if (m_memBuffer)
        MemRealloc(m_memBuffer, 0, false);
}

// Releases nothing: the handle and the buffer must be closed and freed before this, or they leak.
// m_path and m_exceptions are left as they are.
void CFile::Reset()
{
    m_hFile = INVALID_HANDLE_VALUE;
    m_deleteOnClose = false;
    m_ownsHandle = false;
    m_memoryMode = false;
    m_spilled = false;
    m_memBuffer = nullptr;
    m_memCapacity = 0;
    m_memPosition = 0;
    m_memSize = 0;
    m_memShift = kMemoryMinShift;
}

void CFile::SetDeleteOnClose(bool deleteOnClose)
{
    m_deleteOnClose = deleteOnClose;
}

int32_t CFile::GetPosition()
{
    if (m_memoryMode)
        return m_memPosition;
    if (m_hFile == INVALID_HANDLE_VALUE)
        return 0;
    // A move by 0 from the current place changes nothing and returns the position. With exceptions
    // off, a failure comes out as -1.
    DWORD position = SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
    if (position == INVALID_SET_FILE_POINTER)
        ThrowLastError("");
    return static_cast<int32_t>(position);
}

CString CFile::GetFileName() const
{
    char name[MAX_PATH];
    GetFileNameFromPath(m_path, name, sizeof(name));
    return CString(name);
}

CString CFile::GetFileTitle() const
{
    char title[MAX_PATH];
    GetFileTitleText(m_path, title, sizeof(title));
    return CString(title);
}

CString CFile::GetFilePath() const
{
    return m_path;
}

void CFile::SetFilePath(const char* path)
{
    m_path = path;
}

bool CFile::Create(const char* fileName, CFileException* error)
{
    return Open(fileName, modeCreate | modeReadWrite, error);
}

bool CFile::Open(const char* fileName, unsigned flags, CFileException* error)
{
    // Close also clears m_deleteOnClose, so a delete request made for the previous file does not
    // carry over to the new one.
    if (m_hFile != INVALID_HANDLE_VALUE || m_memoryMode)
        Close();
    m_ownsHandle = false;
    m_hFile = INVALID_HANDLE_VALUE;
    flags &= ~static_cast<unsigned>(typeBinary);

    if (flags & modeTempMemory) {
        // Only a name is chosen here; SpillToDisk creates the file under it if the data outgrows
        // memory.
        m_path = MakeTempFileName();
        m_deleteOnClose = true;
        m_memShift = kMemoryMinShift;
        m_memBuffer = static_cast<char*>(MemRealloc(nullptr, size_t{1} << kMemoryMinShift, false));
        if (!m_memBuffer) {
            if (error) {
                error->m_cause = CFileException::genericException;
                error->m_osError = ERROR_NOT_ENOUGH_MEMORY;
                error->m_fileName = m_path;
            }
            return false;
        }
        m_memCapacity = 1 << kMemoryMinShift;
        m_memPosition = 0;
        m_memSize = 0;
        m_memoryMode = true;
        return true;
    }

    char full[MAX_PATH];
    // The full path is kept so that later uses of m_path, such as the delete in Close, do not
    // depend on the current directory.
    GetFullPathCaseCorrect(full, fileName ? fileName : "");
    m_path = full;
    m_memoryMode = false;

    DWORD access;
    switch (flags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default:
        // Access value 3 is not a valid request.
        if (error) {
            error->m_cause = CFileException::genericException;
            error->m_osError = ERROR_INVALID_PARAMETER;
            error->m_fileName = fileName;
        }
        return false;
    }
    DWORD share = 0;
    // The flags name what others are denied while Windows wants what they are granted, so
    // shareDenyWrite becomes FILE_SHARE_READ.
    switch (flags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: break;  // exclusive, and the values that mean nothing
    }
    // Child processes can inherit the handle unless modeNoInherit is given.
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, (flags & modeNoInherit) ? FALSE : TRUE};
    // Without modeCreate the file must exist. modeCreate alone empties an existing file; with
    // modeNoTruncate it keeps the contents.
    DWORD creation = OPEN_EXISTING;
    if (flags & modeCreate)
        creation = (flags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    HANDLE handle = CreateFileA(fileName, access, share, &security, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (error) {
            DWORD os = GetLastError();
            error->m_osError = static_cast<int32_t>(os);
            error->m_cause = CFileException::OsErrorToException(static_cast<int32_t>(os));
            error->m_fileName = fileName;
        }
        return false;
    }
    m_hFile = handle;
    m_ownsHandle = true;
    return true;
}

CFile* CFile::Duplicate() const
{
    if (m_hFile == INVALID_HANDLE_VALUE || m_memoryMode)
        return nullptr;
    HANDLE copy = nullptr;
    // Both handles refer to one open file and share its position, so a Seek, Read or Write through
    // one object moves the other. The exception and delete settings are not copied to the new
    // object.
    if (!DuplicateHandle(GetCurrentProcess(), m_hFile, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        ThrowLastError("");
        return nullptr;
    }
    CFile* file = new CFile(copy);
    // The duplicate was made here, so its object always closes it.
    file->m_ownsHandle = true;
    file->m_path = m_path;
    return file;
}

int32_t CFile::Seek(int32_t offset, int origin)
{
    if (m_memoryMode) {
        // The sum is done in 64 bits so that it cannot overflow. At position 100, an offset of
        // -150 from current gives -50 and is refused. An unknown origin gets base 0 here and is
        // turned down by the range test below. Unlike on disk, a seek past the end enlarges a
        // memory file at once.
        int64_t base = origin == current ? m_memPosition : origin == end ? m_memSize : 0;
        int64_t target = base + offset;
        if (origin < begin || origin > end || target < 0) {
            if (m_exceptions)
                ThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK, "");
            return -1;
        }
        // A failed growth leaves position, size and data as they were.
        if (!MemGrow(target)) {
            ThrowOutOfMemory();
            return -1;
        }
        int32_t position = static_cast<int32_t>(target);
        if (position > m_memSize) {
            // The gap reads as zeros, as it does in a disk file.
            std::memset(m_memBuffer + m_memSize, 0, static_cast<size_t>(position - m_memSize));
            m_memSize = position;
        }
        m_memPosition = position;
        return position;
    }
    if (m_hFile == INVALID_HANDLE_VALUE)
        return 0;
    DWORD position = SetFilePointer(m_hFile, offset, nullptr, static_cast<DWORD>(origin));
    if (position == INVALID_SET_FILE_POINTER)
        ThrowLastError("");
    return static_cast<int32_t>(position);
}

bool CFile::SetLength(int32_t n)
{
    if (m_memoryMode) {
        if (n != -1) {
            // Seek extends and zero-fills when n is past the end but never shrinks, hence the
            // assignment after it. With size 10 and n 4, Seek sets the position to 4 and the size
            // is then cut to 4.
            if (Seek(n, begin) < 0)
                return false;
            // Shorter is shorter here too, as on disk.
            m_memSize = n;
        }
        return true;
    }
    if (m_hFile == INVALID_HANDLE_VALUE)
        return false;
    if (n != -1 && Seek(n, begin) < 0)
        return false;
    // The file is cut or extended at the current position, which is why the Seek has to come
    // first.
    if (!SetEndOfFile(m_hFile)) {
        ThrowLastError(m_path);
        return false;
    }
    return true;
}

// Measures by seeking to the end and back, through the virtual Seek, so the position is moved for
// a moment and then restored.
int32_t CFile::GetLength()
{
    int32_t position = Seek(0, current);
    int32_t length = Seek(0, end);
    Seek(position, begin);
    return length;
}

uint32_t CFile::Read(void* buffer, uint32_t n)
{
    if (m_memoryMode) {
        if (!buffer || m_memPosition >= m_memSize)
            return 0;
        // Only what is left is copied: with size 10, position 7 and n 5, the count is 3.
        uint32_t available = static_cast<uint32_t>(m_memSize - m_memPosition);
        uint32_t count = n < available ? n : available;
        std::memcpy(buffer, m_memBuffer + m_memPosition, count);
        m_memPosition += static_cast<int32_t>(count);
        return count;
    }
    if (m_hFile == INVALID_HANDLE_VALUE || n == 0)
        return 0;
    DWORD done = 0;
    // Reading at the end of the file succeeds with 0 bytes, so a result of 0 is not by itself an
    // error.
    if (!ReadFile(m_hFile, buffer, n, &done, nullptr))
        ThrowLastError("");
    return done;
}

uint32_t CFile::WriteLine(const char* text)
{
    // Text and line end are joined first so that they go out in a single call of the virtual
    // Write.
    CString line(text);
    line += "\r\n";
    return Write(line.GetText(), static_cast<uint32_t>(line.GetLength()));
}

uint32_t CFile::Write(const void* buffer, uint32_t n)
{
    if (m_memoryMode)
        return MemWrite(buffer, n);
    if (m_hFile == INVALID_HANDLE_VALUE || n == 0)
        return 0;
    DWORD done = 0;
    if (!WriteFile(m_hFile, buffer, n, &done, nullptr)) {
        ThrowLastError(m_path);
        return 0;
    }
    // WriteFile can succeed with fewer bytes than asked. With exceptions off, the caller has to
    // compare the result with n to notice.
    if (done < n && m_exceptions)
        ThrowFileException(CFileException::diskFull, -1, m_path);
    return done;
}

bool CFile::LockRange(uint32_t offset, uint32_t n)
{
    // Memory data cannot be opened by anyone else, so there is nothing to lock.
    if (m_memoryMode)
        return true;
    if (m_hFile == INVALID_HANDLE_VALUE)
        return false;
    return LockFile(m_hFile, offset, 0, n, 0) != FALSE;
}

bool CFile::UnlockRange(uint32_t offset, uint32_t n)
{
    if (m_memoryMode)
        return true;
    if (m_hFile == INVALID_HANDLE_VALUE)
        return false;
    return UnlockFile(m_hFile, offset, 0, n, 0) != FALSE;
}

void CFile::Abort()
{
    if (m_hFile != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
        m_ownsHandle = false;
    }
    // With the path blank, a later Close has no file name to delete.
    m_path.Empty();
}

bool CFile::Flush()
{
    if (m_memoryMode || m_hFile == INVALID_HANDLE_VALUE)
        return true;
    if (!FlushFileBuffers(m_hFile)) {
        ThrowLastError(m_path);
        return false;
    }
    return true;
}

// The order matters. The handle goes before DeleteFileA, because Open never grants delete sharing
// and Windows would refuse to delete the file while it is open. Reset comes last, because it
// clears the flags that the delete test reads.
void CFile::Close()
{
    bool onDisk = m_hFile != INVALID_HANDLE_VALUE;
    if (onDisk)
        CloseHandle(m_hFile);
    if (m_memBuffer)
        MemRealloc(m_memBuffer, 0, false);
    // A temporary file still in memory was never created on disk; a spilled
    // one went with its handle.
    if (m_deleteOnClose && !m_memoryMode && !m_spilled && !m_path.IsBlank())
        DeleteFileA(m_path);
    Reset();
}

uint32_t CFile::GetBufferPointer(unsigned /*kind*/, uint32_t /*n*/, void** begin, void** end)
{
    if (begin)
        *begin = nullptr;
    if (end)
        *end = nullptr;
    return 0;
}

bool CFile::GetStatus(CFileStatus& status) const
{
    status = CFileStatus();
    // The last byte stays zero from the clearing above, so a name that is cut still ends properly.
    std::strncpy(status.m_szFullName, m_path, MAX_PATH - 1);
    // A closed file or one in memory reports just its path, with size 0, and that counts as
    // success.
    if (m_hFile == INVALID_HANDLE_VALUE)
        return true;
    FILETIME created{}, accessed{}, written{};
    if (!GetFileTime(m_hFile, &created, &accessed, &written))
        return false;
    DWORD high = 0;
    DWORD size = GetFileSize(m_hFile, &high);
    // INVALID_FILE_SIZE can also be the low half of a real size; only the last error tells the two
    // apart.
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return false;
    status.m_size = static_cast<int32_t>(size);
    if (!m_path.IsBlank()) {
        // Attributes are looked up by path, not by handle; a failed lookup gives 0 and does not
        // fail the call.
        DWORD attributes = GetFileAttributesA(m_path);
        status.m_attribute = attributes == INVALID_FILE_ATTRIBUTES ? 0 : static_cast<uint8_t>(attributes);
    }
    if (IsZero(created))
        created = written;
    if (IsZero(accessed))
        accessed = written;
    status.m_ctime.SetFromFileTime(created);
    status.m_mtime.SetFromFileTime(written);
    status.m_atime.SetFromFileTime(accessed);
    return true;
}

// The buffer is kept strictly larger than n, so an n equal to the capacity already grows it. From
// capacity 65536 with shift 16, n = 200000 gives stepped = 4 * 65536 = 262144. That is more than
// one step of growth, so the shift becomes 17.
bool CFile::MemGrow(int64_t n)
{
    if (m_memBuffer && n < m_memCapacity)
        return true;
    const int64_t step = int64_t{1} << m_memShift;
    const int64_t stepped = (n / step + 1) * step;
    if (stepped > INT32_MAX)
        return false;
    // The buffer at least doubles, so that a growing file is copied a
    // bounded number of times; doubling stops at what the file holds
    // before it moves to disk.
    int64_t capacity = stepped;
    const int64_t doubled = int64_t{m_memCapacity} * 2;
    // From capacity 33554432 with shift 16, n = 33554432 gives stepped 33619968 and doubled
    // 67108864, and the result is 50000001. The extra 1 lets data of exactly kMemorySpillLimit
    // bytes pass the strict test at the top.
    if (capacity < doubled)
        capacity = std::min(doubled, std::max(capacity, int64_t{kMemorySpillLimit} + 1));
    char* grown = static_cast<char*>(MemRealloc(m_memBuffer, static_cast<size_t>(capacity), false));
    if (!grown)
        return false;
    // Growth by more than one step makes later steps twice as large.
    if (stepped - m_memCapacity > step && m_memShift < kMemoryMaxShift)
        ++m_memShift;
    // The members change only after the reallocation succeeded, so a failure leaves the old buffer
    // in use.
    m_memBuffer = grown;
    m_memCapacity = static_cast<int32_t>(capacity);
    return true;
}

uint32_t CFile::MemWrite(const void* buffer, uint32_t n)
{
    if (n == 0 || !buffer)
        return 0;
    // Widened because n alone may exceed what an int32_t holds. An end of exactly 50000000 stays
    // in memory; one byte more spills.
    int64_t end = int64_t{m_memPosition} + n;
    if (end > kMemorySpillLimit) {
        if (!SpillToDisk())
            return 0;
        // Memory mode is off by now, so this takes the handle branch. The qualified call keeps an
        // override in a derived class from being entered a second time.
        return CFile::Write(buffer, n);
    }
    if (!MemGrow(end)) {
        ThrowOutOfMemory();
        return 0;
    }
    std::memcpy(m_memBuffer + m_memPosition, buffer, n);
    m_memPosition = static_cast<int32_t>(end);
    if (m_memPosition > m_memSize)
        m_memSize = m_memPosition;
    return n;
}

// m_deleteOnClose is consulted here, when the file is created. Changing it after the spill has no
// effect, since Close skips its own delete for a spilled file.
bool CFile::SpillToDisk()
{
    // The object changes to a disk file only once the file holds all the
    // data; until then it stays a memory file with its data intact.
    // A temporary file is this object's alone: the system removes it with the
    // handle, also when the process ends without closing it.
    DWORD attributes = m_deleteOnClose ? FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY : FILE_ATTRIBUTE_NORMAL;
    HANDLE handle = CreateFileA(m_path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ThrowLastError(m_path);
        return false;
    }
    DWORD done = 0;
    BOOL ok = WriteFile(handle, m_memBuffer, static_cast<DWORD>(m_memSize), &done, nullptr);
    // Saved at once, because the calls that follow can overwrite the last error.
    DWORD error = GetLastError();
    // Writing leaves the file pointer at the end of the data, but the pending write belongs at
    // m_memPosition. With size 40000000 and position 10000000, a write of 45000000 bytes spills
    // and must continue at 10000000.
    if (ok && done == static_cast<DWORD>(m_memSize) &&
        SetFilePointer(handle, m_memPosition, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) {
        m_hFile = handle;
        m_ownsHandle = true;
        m_memoryMode = false;
        m_spilled = true;
        MemRealloc(m_memBuffer, 0, false);
        m_memBuffer = nullptr;
        m_memCapacity = 0;
        m_memPosition = 0;
        m_memSize = 0;
        return true;
    }
    CloseHandle(handle);
    DeleteFileA(m_path);
    if (m_exceptions) {
        // A failed WriteFile is reported with its own error, the remaining cases as a full disk.
        if (!ok)
            ThrowFileExceptionFromOsError(static_cast<int32_t>(error), m_path);
        ThrowFileException(CFileException::diskFull, -1, m_path);
    }
    return false;
}

// Reads the last OS error, so it must be called before any other system call can replace it. It
// returns normally when exceptions are off, and callers still need their own failure result.
void CFile::ThrowLastError(const char* fileName) const
{
    if (m_exceptions) {
        DWORD error = GetLastError();
        // Keeps a failure from being reported with the code for success.
        if (error == NO_ERROR)
            error = ERROR_GEN_FAILURE;
        ThrowFileExceptionFromOsError(static_cast<int32_t>(error), fileName);
    }
}

void CFile::ThrowOutOfMemory() const
{
    if (m_exceptions)
        ThrowFileException(CFileException::genericException, ERROR_NOT_ENOUGH_MEMORY, m_path);
}
