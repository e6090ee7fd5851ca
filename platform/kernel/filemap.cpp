// File mappings on mmap: the mapping object holds its own descriptor of the
// file, views are shared mappings of it.
#include "platform/kernel/filemap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "platform/kernel/handle.h"
#include "platform/kernel/winerror.h"

namespace {

// Owns m_fd, a descriptor separate from the file handle's, and closes it with the last reference.
// Views don't depend on the object once made, since an mmap mapping stays valid after its
// descriptor is closed.
class FileMappingObject : public KernelObject {
public:
    FileMappingObject(int fd, bool writable, uint64_t size) : m_fd(fd), m_writable(writable), m_size(size) {}
    ~FileMappingObject() override { close(m_fd); }

    int m_fd;
    bool m_writable;
    // Fixed at creation and always above zero. MapViewOfFile checks ranges against this number, so
    // a file that grows later does not widen the mapping.
    uint64_t m_size;
};

// Start address -> length of every view, for UnmapViewOfFile.
std::mutex g_viewsMutex;
// Keyed by the exact start address, so an address inside a view is not found. Guarded by
// g_viewsMutex.
std::map<const void*, size_t> g_views;

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

}  // namespace

HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES /*lpAttributes*/, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName)
{
    if (lpName || hFile == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (flProtect != PAGE_READONLY && flProtect != PAGE_READWRITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Borrowed from the file handle, so no path here closes it.
    int fd = FileDescriptorOfHandle(hFile);
    if (fd < 0)
        return nullptr;
    const bool writable = flProtect == PAGE_READWRITE;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        SetLastError(ErrnoToWin32Error(errno));
        return nullptr;
    }
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 0 give 4294967296 bytes.
    uint64_t size = (uint64_t{dwMaximumSizeHigh} << 32) | dwMaximumSizeLow;
    if (size == 0) {
        if (st.st_size == 0) {
            SetLastError(ERROR_FILE_INVALID);
            return nullptr;
        }
        size = static_cast<uint64_t>(st.st_size);
    } else if (size > static_cast<uint64_t>(st.st_size)) {
        if (!writable) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // The new bytes read as zero. Their space is taken now: a write into
        // a view that found the disk full could not fail, it would end the
        // process.
        int err = posix_fallocate(fd, st.st_size, static_cast<off_t>(size - static_cast<uint64_t>(st.st_size)));
        // posix_fallocate returns its error code and does not set errno, hence err is what gets
        // converted.
        if (err != 0) {
            // Give back what part was allocated; should that fail too, the
            // bytes past the old end still read as zero.
            [[maybe_unused]] int ignored = ftruncate(fd, st.st_size);
            SetLastError(ErrnoToWin32Error(err));
            return nullptr;
        }
    }
    // A duplicate lets the caller close the file handle while the mapping lives on. The
    // close-on-exec form keeps it out of child programs.
    int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        SetLastError(ErrnoToWin32Error(errno));
        return nullptr;
    }
    HANDLE handle = RegisterHandle(std::make_shared<FileMappingObject>(own, writable, size));
    if (!handle)
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return handle;
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap)
{
    auto mapping = ObjectFromHandleAs<FileMappingObject>(hFileMappingObject);
    if (!mapping)
        return nullptr;
    const uint64_t offset = (uint64_t{dwFileOffsetHigh} << 32) | dwFileOffsetLow;
    // Stricter than mmap's own page rule: offset 65536 passes, while 4096 fails even where pages
    // are 4096 bytes.
    if (offset % kAllocationGranularity != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    // FILE_MAP_ALL_ACCESS contains the write bit, so it needs a PAGE_READWRITE mapping too.
    // Without that bit the view is read-only.
    const bool writing = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
    if (writing && !mapping->m_writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The first test keeps the subtraction from wrapping, and comparing with the remainder avoids
    // an overflow in offset + bytes. With size 100000 and offset 65536, 34464 bytes remain, so a
    // request for 40000 is refused.
    if (offset >= mapping->m_size || dwNumberOfBytesToMap > mapping->m_size - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    size_t bytes = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : static_cast<size_t>(mapping->m_size - offset);
    void* view = mmap(nullptr, bytes, writing ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, mapping->m_fd,
                      static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ErrnoToWin32Error(errno));
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_viewsMutex);
    // munmap needs the length again, and UnmapViewOfFile receives only the address.
    g_views[view] = bytes;
    return view;
}

void PreferBigPagesForView(LPVOID view, SIZE_T bytes)
{
    // The result of madvise is dropped on purpose, as a refusal leaves the view usable with
    // ordinary pages.
    if (view && bytes > 0)
        madvise(view, bytes, MADV_HUGEPAGE);
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress)
{
    size_t bytes = 0;
    {
        std::lock_guard<std::mutex> lock(g_viewsMutex);
        auto it = g_views.find(lpBaseAddress);
        if (it == g_views.end())
            return Fail(ERROR_INVALID_ADDRESS);
        bytes = it->second;
        // The entry goes before the munmap. Once unmapped, the address may be handed to another
        // thread's MapViewOfFile, and erasing afterwards could remove that new view's entry.
        g_views.erase(it);
    }
    munmap(const_cast<void*>(lpBaseAddress), bytes);
    return TRUE;
}

// Looks up the view's length, then syncs outside the lock so that a slow disk does not hold up
// other threads mapping or unmapping. The caller must keep the view mapped until this returns.
BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush)
{
    size_t bytes = 0;
    {
        std::lock_guard<std::mutex> lock(g_viewsMutex);
        auto it = g_views.find(lpBaseAddress);
        if (it == g_views.end())
            return Fail(ERROR_INVALID_ADDRESS);
        bytes = it->second;
    }
    // 0 means the whole view, and a count beyond its end is cut to the view's length.
    if (dwNumberOfBytesToFlush && dwNumberOfBytesToFlush < bytes)
        bytes = dwNumberOfBytesToFlush;
    if (msync(const_cast<void*>(lpBaseAddress), bytes, MS_SYNC) != 0)
        return Fail(ErrnoToWin32Error(errno));
    return TRUE;
}
