// The process's own module: its file name.
#include "platform/kernel/module.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/winerror.h"

#include <unistd.h>

#include <cstring>
#include <string>

#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126L
#endif

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    // Only the executable itself is a module here.
    if (module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string native(4096, '\0');
    // readlink adds no zero and does not report a cut path. An answer that fills all 4096 bytes
    // may have been cut, so it is refused below.
    const ssize_t n = readlink("/proc/self/exe", native.data(), native.size());
    if (n <= 0 || static_cast<size_t>(n) >= native.size()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    native.resize(static_cast<size_t>(n));
    const std::string path = NameFromNative(native);
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The length leaves out the zero, so equality already means too little room: a 10-character
    // path with size 10 gives nine characters, a zero and the answer 10.
    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
