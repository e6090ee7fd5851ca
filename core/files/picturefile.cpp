// Picture files named by data: regular files only, under the size cap.
#include "core/files/picturefile.h"

#include <sys/stat.h>

#include "core/files/filepath.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"

bool ReadPictureFile(const char* path, std::vector<uint8_t>* out, CString* error)
{
    out->clear();
    const std::string native = PathToNative(path);
    struct stat info {};
    if (stat(native.c_str(), &info) != 0) {
        *error = CString("Файл рисунка не найден: ") + path;
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = CString("Рисунок не является обычным файлом: ") + path;
        return false;
    }
    if (info.st_size > kMaxPictureFileBytes) {
        *error = CString("Файл рисунка больше 64 МБ: ") + path;
        return false;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = CString("Файл рисунка не открывается: ") + path;
        return false;
    }
    // One byte more than the cap tells a file that grew since it was looked at.
    out->resize(static_cast<size_t>(info.st_size) + 1);
    DWORD got = 0;
    const bool read = ReadFile(file, out->data(), static_cast<DWORD>(out->size()), &got, nullptr);
    CloseHandle(file);
    if (!read || got != static_cast<DWORD>(info.st_size)) {
        *error = CString("Файл рисунка прочитан не полностью: ") + path;
        out->clear();
        return false;
    }
    out->resize(got);
    return true;
}
