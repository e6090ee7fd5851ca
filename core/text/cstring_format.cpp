#include <cstdio>
#include <cstring>

#include "core/text/alloc.h"
#include "core/text/cstring.h"
#include "platform/kernel/strtable.h"

void CString::Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

void CString::FormatV(const char* fmt, va_list args)
{
    if (!fmt)
        return;
    // The text is printed into a block of its own first, so that the format
    // and the arguments may point into this string's buffer.
    va_list measure;
    va_copy(measure, args);
    int n = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    if (n < 0)
        return;
    char* block = static_cast<char*>(MemRealloc(nullptr, static_cast<size_t>(n) + 1, false));
    if (!block)
        return;
    std::vsnprintf(block, static_cast<size_t>(n) + 1, fmt, args);
    if (Reserve(n)) {
        std::memcpy(GetData(), block, static_cast<size_t>(n) + 1);
        GetBufferSetLength(n);
        ResetStart();
    }
    MemRealloc(block, 0, false);
}

bool CString::LoadString(unsigned id)
{
    // Grows the buffer while the text fills it to within one byte.
    for (int size = 256;; size += 256) {
        char* buf = GetBuffer(size);
        if (!buf)
            return false;
        int n = LoadResourceText(id, buf, size);
        if (n < size - 1) {
            ReleaseBuffer(n);
            ResetStart();
            return n > 0;
        }
    }
}

int LoadResourceText(unsigned id, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    int n = LoadStringA(nullptr, id, buffer, size);
    if (n <= 0)
        buffer[0] = 0;
    return n < 0 ? 0 : n;
}
