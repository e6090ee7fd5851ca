/*
 * Takes paths apart by scanning for separators and asks Windows for full paths, volume properties
 * and the temporary folder. GetFullPathCaseCorrect joins most of it: it expands a name, finds the
 * volume through GetVolumeRoot, and adjusts letter case by what that volume reports. The functions
 * that take a size can also be called without a buffer to learn the size needed.
 */
#include "core/files/filepath.h"

#include "core/base/process.h"
#include "core/text/charclass.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"

#include <cstring>

namespace {

bool IsSlash(char c)
{
    return c == '\\' || c == '/';
}

// Without a buffer the result is the size needed, including the closing zero: 6 for "a.txt". With
// one it is 0, even when the text was cut: size 4 stores "a.t".
int CopyPart(const char* part, char* out, int size)
{
    int length = static_cast<int>(std::strlen(part));
    if (!out)
        return length + 1;
    if (size <= 0)
        return 0;
    int n = length < size ? length : size - 1;
    std::memcpy(out, part, static_cast<size_t>(n));
    out[n] = 0;
    return 0;
}

void CopyText(char* out, const char* text)
{
    size_t n = std::strlen(text);
    if (n > MAX_PATH - 1)
        n = MAX_PATH - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

}  // namespace

int GetFileNameFromPath(const char* path, char* out, int size)
{
    if (!path)
        path = "";
    // The name starts after the last separator or colon, so a path ending in a slash gives an
    // empty name.
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (IsSlash(*p) || *p == ':')
            name = p + 1;
    }
    return CopyPart(name, out, size);
}

int GetFileTitleText(const char* path, char* out, int size)
{
    char title[MAX_PATH];
    // GetFileTitleA returns 0 on success; otherwise the plain last part of the path is used.
    if (path && GetFileTitleA(path, title, sizeof(title)) == 0)
        return CopyPart(title, out, size);
    return GetFileNameFromPath(path, out, size);
}

void GetVolumeRoot(const char* path, char* out)
{
    if (!path)
        path = "";
    size_t length = std::strlen(path);
    // Stays the whole length when no root is found. "C:\dir\a.txt" gives "C:\", and
    // "\\srv\share\x" gives "\\srv\share\".
    size_t end = length;  // the root is path[0, end)
    const char* twin = nullptr;
    for (const char* p = path; p[0] && p[1]; ++p) {
        if (IsSlash(p[0]) && IsSlash(p[1])) {
            twin = p;
            break;
        }
    }
    if (twin) {
        // \\server\share\: past the server name, then past the share name.
        const char* p = twin + 2;
        while (*p && !IsSlash(*p))
            ++p;
        if (*p) {
            ++p;
            while (*p && !IsSlash(*p))
                ++p;
            if (*p)
                end = static_cast<size_t>(p - path) + 1;
        }
    } else {
        for (size_t i = 0; i < length; ++i) {
            if (IsSlash(path[i])) {
                end = i + 1;
                break;
            }
        }
    }
    // memmove allows out and path to be the same buffer.
    std::memmove(out, path, end);
    out[end] = 0;
}

bool GetFullPathCaseCorrect(char* out, const char* name)
{
    char full[MAX_PATH];
    DWORD n = name ? GetFullPathNameA(name, MAX_PATH, full, nullptr) : 0;
    if (n == 0 || n >= MAX_PATH) {
        CopyText(out, name ? name : "");
        return false;
    }
    char root[MAX_PATH];
    GetVolumeRoot(full, root);
    DWORD flags = 0;
    if (!GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
        CopyText(out, full);
        return false;
    }
    if (!(flags & FS_CASE_IS_PRESERVED)) {
        for (char* p = full; *p; ++p)
            *p = ToUpperChar(static_cast<unsigned char>(*p));
    }
    if (!(flags & FS_UNICODE_STORED_ON_DISK)) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(full, &data);
        if (find != INVALID_HANDLE_VALUE) {
            FindClose(find);
            // The size query counts the closing zero, hence the - 1. For "C:\dir\a.txt" this is 12
            // - (6 - 1) = 7, the start of "a.txt". Only this last part takes the case stored on
            // disk.
            char* name = full + std::strlen(full) - (GetFileNameFromPath(full, nullptr, 0) - 1);
            size_t room = MAX_PATH - static_cast<size_t>(name - full);
            std::strncpy(name, data.cFileName, room - 1);
            name[room - 1] = 0;
        }
    }
    CopyText(out, full);
    return true;
}

CString MakeTempFileName()
{
    char folder[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, folder);
    // Without a usable temporary folder the name has no folder in front.
    if (n == 0 || n >= MAX_PATH)
        folder[0] = 0;
    CString name(folder);
    name += MakeUniqueName(nullptr);
    return name;
}
