/*
 * Reads a whole file into a string, or writes a block of bytes out as a whole file, through the
 * Win32-style file calls. Both refuse a null or empty name, move the data in pieces of at most 16
 * MiB and report success only when the full length went through.
 */
#include "calvex/hostfiles.h"

#include <algorithm>

#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"

bool ReadHostFile(const char* name, DWORD share, std::string& out)
{
    out.clear();
    if (!name || !*name)
        return false;
    HANDLE h = CreateFileA(name, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart >= 0;
    if (ok) {
        out.resize(static_cast<size_t>(size.QuadPart));
        size_t done = 0;
        while (ok && done < out.size()) {
            const DWORD want = static_cast<DWORD>(std::min<size_t>(out.size() - done, 1u << 24));
            DWORD got = 0;
            // A read of zero bytes means the file ended before the size taken earlier; treating it
            // as failure also keeps the loop from spinning forever.
            ok = ReadFile(h, out.data() + done, want, &got, nullptr) && got > 0;
            done += got;
        }
    }
    CloseHandle(h);
    if (!ok)
        out.clear();
    return ok;
}

bool WriteHostFile(const char* name, const void* bytes, size_t length)
{
    if (!name || !*name)
        return false;
    // CREATE_ALWAYS empties an existing file at once, so its old content is lost even if a later
    // write fails.
    HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    size_t done = 0;
    const char* p = static_cast<const char*>(bytes);
    while (ok && done < length) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(length - done, 1u << 24));
        DWORD put = 0;
        ok = WriteFile(h, p + done, want, &put, nullptr) && put == want;
        done += put;
    }
    // CloseHandle stands first so that it runs even when a write has failed; a failed close also
    // makes the result false.
    return CloseHandle(h) && ok;
}
