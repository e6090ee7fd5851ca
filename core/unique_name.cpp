// Unique names for temporary files and objects.
#include "core/process.h"

#include "platform/sync.h"
#include "platform/timeapi.h"

#include <cstring>

namespace {

CRITICAL_SECTION& UniqueNameSection()
{
    static CRITICAL_SECTION* section = [] {
        auto* cs = new CRITICAL_SECTION;
        InitializeCriticalSection(cs);
        return cs;
    }();
    return *section;
}

uint16_t g_counter = 0;

// Two hexadecimal digits of a byte, low nibble first.
char* PutByte(char* out, uint32_t byte)
{
    static const char kHex[] = "0123456789ABCDEF";
    *out++ = kHex[byte & 0x0F];
    *out++ = kHex[(byte >> 4) & 0x0F];
    return out;
}

}  // namespace

CString MakeUniqueName(const char* prefix)
{
    SYSTEMTIME st{};
    uint16_t k;
    EnterCriticalSection(&UniqueNameSection());
    GetSystemTime(&st);
    k = g_counter++;
    LeaveCriticalSection(&UniqueNameSection());

    // Milliseconds of the day, computed in single precision as the names
    // of earlier versions were.
    float ms = static_cast<float>((st.wHour * 60 + st.wMinute) * 60 + st.wSecond) * 1000.0f +
               static_cast<float>(st.wMilliseconds);
    uint32_t t = static_cast<uint32_t>(ms);
    int16_t d = static_cast<int16_t>(st.wMonth * 31 + (st.wYear % 100) * 366 + st.wDay);
    uint32_t high = static_cast<uint32_t>(static_cast<int32_t>(d)) | (t >> 16);
    uint32_t low = (t << 16) + k;

    char name[32] = {};
    char* out = name;
    if (!prefix) {
        *out++ = '_';
    } else {
        size_t n = strnlen(prefix, 10);
        std::memcpy(out, prefix, n);
        out += n;
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        out = PutByte(out, high >> shift);
    for (int shift = 24; shift >= 0; shift -= 8)
        out = PutByte(out, low >> shift);
    return CString(name);
}
