#include "platform/kernel/codepage.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/kernel/winerror.h"

namespace {

// Bytes 0x80 to 0xBF of code page 1251; 0xC0 to 0xFF are U+0410 to U+044F
// and bytes below 0x80 are ASCII. 0x98 has no character and maps to U+0098.
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

constexpr char16_t kReplacement = 0xFFFD;

bool IsAnsi(UINT cp)
{
    return cp == CP_ACP || cp == CP_1251;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed input gives
// U+FFFD and consumes one byte.
char32_t DecodeUtf8(const unsigned char* s, int n, int& i)
{
    unsigned char c = s[i];
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra;
    char32_t cp;
    char32_t minimum;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
        minimum = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
        minimum = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + extra >= n) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char t = s[i + k];
        if ((t & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += extra + 1;
    return cp;
}

// Decodes one code point of UTF-16 at s[i]; a lone surrogate gives U+FFFD.
char32_t DecodeUtf16(const char16_t* s, int n, int& i)
{
    char16_t u = s[i++];
    if (u >= 0xD800 && u <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
        char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i] - 0xDC00);
        ++i;
        return cp;
    }
    if (u >= 0xD800 && u <= 0xDFFF)
        return kReplacement;
    return u;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

int Length(LPCSTR s)
{
    int n = 0;
    while (s[n])
        ++n;
    return n;
}

int Length(LPCWSTR s)
{
    int n = 0;
    while (s[n])
        ++n;
    return n;
}

// Copies a converted text to the caller's buffer with the Win32 rules.
template <class Ch>
int Deliver(const std::basic_string<Ch>& out, Ch* dst, int dstLen)
{
    int need = static_cast<int>(out.size());
    if (dstLen == 0)
        return need;
    if (!dst) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dstLen < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int i = 0; i < need; ++i)
        dst[i] = out[i];
    return need;
}

}  // namespace

UINT GetACP()
{
    return CP_1251;
}

char16_t Cp1251ToUnicode(unsigned char c)
{
    if (c < 0x80)
        return c;
    if (c >= 0xC0)
        return static_cast<char16_t>(0x0410 + (c - 0xC0));
    return kHigh[c - 0x80];
}

char Cp1251FromUnicode(char16_t u, bool* ok)
{
    if (ok)
        *ok = true;
    if (u < 0x80)
        return static_cast<char>(u);
    if (u >= 0x0410 && u <= 0x044F)
        return static_cast<char>(0xC0 + (u - 0x0410));
    for (int i = 0; i < 64; ++i) {
        if (kHigh[i] == u)
            return static_cast<char>(0x80 + i);
    }
    if (ok)
        *ok = false;
    return 0;
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR src, int srcLen, LPWSTR dst, int dstLen)
{
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (!IsAnsi(codePage) && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int n = srcLen == -1 ? Length(src) + 1 : srcLen;
    std::u16string out;
    out.reserve(static_cast<size_t>(n));
    auto bytes = reinterpret_cast<const unsigned char*>(src);
    if (IsAnsi(codePage)) {
        for (int i = 0; i < n; ++i)
            out += Cp1251ToUnicode(bytes[i]);
    } else {
        for (int i = 0; i < n;)
            AppendUtf16(out, DecodeUtf8(bytes, n, i));
    }
    return Deliver(out, dst, dstLen);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int srcLen, LPSTR dst, int dstLen, LPCSTR defaultChar,
                        BOOL* usedDefaultChar)
{
    if (usedDefaultChar)
        *usedDefaultChar = FALSE;
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (!IsAnsi(codePage) && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int n = srcLen == -1 ? Length(src) + 1 : srcLen;
    std::string out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n;) {
        char32_t cp = DecodeUtf16(src, n, i);
        if (codePage == CP_UTF8) {
            AppendUtf8(out, cp);
            continue;
        }
        bool ok = false;
        char c = cp < 0x10000 ? Cp1251FromUnicode(static_cast<char16_t>(cp), &ok) : 0;
        if (!ok) {
            c = defaultChar ? *defaultChar : '?';
            if (usedDefaultChar)
                *usedDefaultChar = TRUE;
        }
        out += c;
    }
    return Deliver(out, dst, dstLen);
}

namespace {

// Where the first byte at or after i that is not ASCII lies (n when none):
// eight bytes at a time.
size_t SkipAscii(std::string_view text, size_t i)
{
    const size_t n = text.size();
    for (uint64_t word; i + 8 <= n; i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (i < n && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

}  // namespace

size_t Cp1251Utf8Size(std::string_view text)
{
    size_t size = text.size();
    for (size_t i = SkipAscii(text, 0); i < text.size(); i = SkipAscii(text, i + 1)) {
        const char32_t cp = Cp1251ToUnicode(static_cast<unsigned char>(text[i]));
        size += cp < 0x80 ? 0 : cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
    }
    return size;
}

void AppendCp1251AsUtf8(std::string& out, std::string_view text)
{
    // Runs of ASCII are the same bytes in both.
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const size_t j = SkipAscii(text, i);
        out.append(text.data() + i, j - i);
        if (j < n)
            AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(text[j])));
        i = j + 1;
    }
}

std::string Cp1251ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(Cp1251Utf8Size(text));
    AppendCp1251AsUtf8(out, text);
    return out;
}

std::string Utf8ToCp1251(std::string_view text)
{
    std::string out(text.size(), '\0');
    out.resize(Utf8ToCp1251(text, out.data()));
    return out;
}

size_t Utf8ToCp1251(std::string_view text, char* out)
{
    auto bytes = reinterpret_cast<const unsigned char*>(text.data());
    int n = static_cast<int>(text.size());
    size_t written = 0;
    for (int i = 0; i < n;) {
        char32_t cp = DecodeUtf8(bytes, n, i);
        bool ok = false;
        char c = cp < 0x10000 ? Cp1251FromUnicode(static_cast<char16_t>(cp), &ok) : 0;
        out[written++] = ok ? c : '?';
    }
    return written;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    auto bytes = reinterpret_cast<const unsigned char*>(text.data());
    int n = static_cast<int>(text.size());
    for (int i = 0; i < n;)
        AppendUtf16(out, DecodeUtf8(bytes, n, i));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    int n = static_cast<int>(text.size());
    for (int i = 0; i < n;)
        AppendUtf8(out, DecodeUtf16(text.data(), n, i));
    return out;
}

unsigned char Cp1251Upper(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0)
        return static_cast<unsigned char>(c - 32);
    if (c == 0xB8)
        return 0xA8;
    return c;
}
