/*
 * Wraps the file calls of the node folder and checks names before they are used there. Moves and
 * single deletes repeat while another holder blocks the file and give up at once on other errors.
 * Searches keep their state in the caller's handle, and both pattern deletes and mask checks are
 * built on them.
 */
#include "service/nodes/nodefiles.h"

#include <cstring>

#include "platform/kernel/fileapi.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/winerror.h"

namespace {

// The last attempt is not followed by a pause, so a held file costs at most 199 pauses of 50 ms,
// about 10 seconds.
constexpr int kRetries = 200;
constexpr DWORD kRetryPauseMs = 50;

// A missing file or folder is not in this list, so it fails at once. Access denied is, so a
// lasting lack of rights is reported only after all the attempts.
bool IsHeldError(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Keeps the last separator: "/data/A_B_*.dex" gives "/data/". Without a separator cut stays -1 and
// the result is empty.
CString FolderOf(const char* pattern)
{
    const CString text(pattern ? pattern : "");
    int cut = -1;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text.GetText()[i] == '/' || text.GetText()[i] == '\\')
            cut = i;
    return text.Left(cut + 1);
}

bool IsRegularFile(const WIN32_FIND_DATAA& data)
{
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

bool MoveFileWithRetry(const char* path, const char* newPath)
{
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExA(path, newPath, MOVEFILE_REPLACE_EXISTING))
            return true;
        if (!IsHeldError(GetLastError()) || attempt + 1 >= kRetries)
            return false;
        Sleep(kRetryPauseMs);
    }
}

DWORD DeleteFileWithRetry(const char* path, bool patternMode)
{
    if (patternMode) {
        HANDLE search = nullptr;
        CString found;
        // The loop runs until the search fails, and that last call closes the handle, so nothing
        // is left to close here.
        while (FindNextFileName(search, path, found))
            DeleteFileA(found);
        return 0;
    }
    for (int attempt = 0;; ++attempt) {
        if (DeleteFileA(path))
            return 0;
        const DWORD error = GetLastError();
        if (!IsHeldError(error) || attempt + 1 >= kRetries)
            return error;
        Sleep(kRetryPauseMs);
    }
}

bool FindNextFileName(HANDLE& search, const char* pattern, CString& found)
{
    WIN32_FIND_DATAA data;
    bool ok;
    if (!search) {
        // The system marks a failed search with INVALID_HANDLE_VALUE, but callers test for null,
        // so only a good handle is stored.
        const HANDLE handle = FindFirstFileA(pattern, &data);
        ok = handle != INVALID_HANDLE_VALUE;
        if (ok)
            search = handle;
    } else {
        ok = FindNextFileA(search, &data) != FALSE;
    }
    // Directories that match are passed over, on the first call as on later ones.
    while (ok && !IsRegularFile(data))
        ok = FindNextFileA(search, &data) != FALSE;
    if (!ok) {
        if (search)
            FindClose(search);
        search = nullptr;
        found.Empty();
        return false;
    }
    // The system returns a bare name, so the folder comes from the pattern; later calls must
    // therefore pass the same pattern.
    found = FolderOf(pattern);
    found += data.cFileName;
    return true;
}

bool FileExistsByMask(const char* pattern)
{
    HANDLE search = nullptr;
    CString found;
    if (!FindNextFileName(search, pattern, found))
        return false;
    // The search stopped at its first match, so it is still open and must be closed here.
    FindClose(search);
    return true;
}

CString NormalizeNodeFolder(const char* folder)
{
    CString text(folder ? folder : "");
    text.TrimLeft();
    text.TrimRight();
    // Done before the last character is tested, so a trailing backslash is not followed by a
    // second separator.
    text.ReplaceChar('\\', '/');
    if (text.IsEmpty() || text.GetText()[text.GetLength() - 1] != '/')
        text += "/";
    return text;
}

// Works on a counted name that needs no closing NUL, and the look-ahead for ".." stays within
// length.
bool IsSafeNodeFileName(const char* name, int length)
{
    if (!name || length < 1 || length > 255)
        return false;
    for (int i = 0; i < length; ++i) {
        const char c = name[i];
        if (c == '\0' || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?')
            return false;
        if (c == '.' && i + 1 < length && name[i + 1] == '.')
            return false;
    }
    return true;
}

bool IsValidNodeCode(const char* code)
{
    if (!code)
        return false;
    const size_t length = std::strlen(code);
    // 19 characters and a NUL fill the packet's 20-byte code field, so a valid code is never cut
    // there.
    if (length < 1 || length > 19)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = code[i];
        const bool ok =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

CString TrimmedNodeText(const CString& text)
{
    CString out(text);
    out.TrimLeft();
    out.TrimRight();
    return out;
}
