/*
 * Converts text between byte code pages and UTF-16. The public calls first resolve the alias
 * numbers, then clear the output and pick a branch by code page; the helpers for the table and
 * symbol pages only append to that output. The two tables of upper halves serve decoding directly,
 * and sorted copies of them, built at compile time, serve encoding. Code page 1251 and UTF-8 go
 * through conversion functions declared elsewhere.
 */
#include "script/builtins/codepages.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/kernel/codepage.h"

namespace {

// Bytes 0x80 to 0xFF; the bytes below are ASCII in both code pages.
constexpr char16_t kCp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};

constexpr char16_t kKoi8rHigh[128] = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524,  // 80
    0x252C, 0x2534, 0x253C, 0x2580, 0x2584, 0x2588, 0x258C, 0x2590,  // 88
    0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248,  // 90
    0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7,  // 98
    0x2550, 0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555, 0x2556,  // A0
    0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E,  // A8
    0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565,  // B0
    0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9,  // B8
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,  // C0
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,  // C8
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,  // D0
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,  // D8
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,  // E0
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,  // E8
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,  // F0
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,  // F8
};

// The upper half of a table sorted by character, for the way back.
using ReverseTable = std::array<std::pair<char16_t, uint8_t>, 128>;

// Pairs compare by character first and byte second, which gives the order the binary search in
// EncodeHalfTable relies on. Should a table list a character twice, the lower byte comes first and
// is the one found. The largest byte, 0x80 + 127, is 0xFF and just fits.
constexpr ReverseTable BuildReverse(const char16_t (&high)[128])
{
    ReverseTable t{};
    for (int i = 0; i < 128; ++i)
        t[static_cast<size_t>(i)] = {high[i], static_cast<uint8_t>(0x80 + i)};
    std::sort(t.begin(), t.end());
    return t;
}

// Both copies are derived from the decoding tables, so a change there reaches encoding by itself.
// Sorting in a constant expression needs C++20.
constexpr ReverseTable kCp866Reverse = BuildReverse(kCp866High);
constexpr ReverseTable kKoi8rReverse = BuildReverse(kKoi8rHigh);

// Each byte gives exactly one UTF-16 unit, a zero byte included, since the view carries its own
// length. In code page 866 byte 0x80 reads entry 0 and gives U+0410.
void DecodeHalfTable(const char16_t (&high)[128], std::string_view bytes, std::u16string& out)
{
    for (char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for ASCII without
        // this cast.
        auto b = static_cast<unsigned char>(c);
        out += b < 0x80 ? static_cast<char16_t>(b) : high[b - 0x80];
    }
}

// Works unit by unit, so a character held as a surrogate pair comes out as two question marks.
void EncodeHalfTable(const ReverseTable& reverse, std::u16string_view text, std::string& out)
{
    for (char16_t u : text) {
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        // The stored bytes start at 0x80, so a key with byte 0 sorts before every entry of the
        // same character and the search stops at the first of them. U+0451 finds byte 0xF1 in the
        // 866 table and 0xA3 in the KOI8-R one.
        auto it = std::lower_bound(reverse.begin(), reverse.end(), std::pair<char16_t, uint8_t>(u, 0));
        // For a character not in the table the search stops at the next greater entry or at the
        // end, so both tests are needed, the end first.
        out += it != reverse.end() && it->first == u ? static_cast<char>(it->second) : '?';
    }
}

// The symbol code page puts bytes 0x20 to 0xFF at U+F020 to U+F0FF; the
// control bytes stand for themselves.
void DecodeSymbol(std::string_view bytes, std::u16string& out)
{
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        // Byte 0x41 becomes U+F041.
        out += b < 0x20 ? static_cast<char16_t>(b) : static_cast<char16_t>(0xF000 + b);
    }
}

// Takes back only what DecodeSymbol produces: U+F041 gives 0x41, while a plain U+0041 gives a
// question mark, as do U+F000 to U+F01F.
void EncodeSymbol(std::u16string_view text, std::string& out)
{
    for (char16_t u : text) {
        if (u < 0x20)
            out += static_cast<char>(u);
        else if (u >= 0xF020 && u <= 0xF0FF)
            out += static_cast<char>(u - 0xF000);
        else
            out += '?';
    }
}

}  // namespace

int32_t ResolveCodePage(int32_t codePage)
{
    // Whatever GetACP returns must be one of the cases in the switches below, or number 0 counts
    // as an unknown code page.
    if (codePage == kCodePageAnsi)
        return static_cast<int32_t>(GetACP());
    if (codePage == kCodePageOem)
        return kCodePage866;
    return codePage;
}

// A true result does not promise a conversion: UTF-16 is known here, yet DecodeToUtf16 and
// EncodeFromUtf16 return false for it, so a caller must handle 1200 before calling them.
bool IsKnownCodePage(int32_t codePage)
{
    switch (ResolveCodePage(codePage)) {
    case kCodePage1251:
    case kCodePage866:
    case kCodePageKoi8r:
    case kCodePageSymbol:
    case kCodePageUtf8:
    case kCodePageUtf16: return true;
    default: return false;
    }
}

bool DecodeToUtf16(int32_t codePage, std::string_view bytes, std::u16string& out)
{
    // Cleared before the switch because the helpers append and a refused code page must leave
    // nothing behind.
    out.clear();
    switch (ResolveCodePage(codePage)) {
    case kCodePage1251:
        out.reserve(bytes.size());
        for (char c : bytes)
            out += Cp1251ToUnicode(static_cast<unsigned char>(c));
        return true;
    case kCodePage866:
        out.reserve(bytes.size());
        DecodeHalfTable(kCp866High, bytes, out);
        return true;
    case kCodePageKoi8r:
        out.reserve(bytes.size());
        DecodeHalfTable(kKoi8rHigh, bytes, out);
        return true;
    case kCodePageSymbol:
        out.reserve(bytes.size());
        DecodeSymbol(bytes, out);
        return true;
    case kCodePageUtf8: out = Utf8ToUtf16(bytes); return true;
    default: return false;
    }
}

// Characters that cannot be represented do not make the call fail; false speaks only of the code
// page, so a caller cannot learn from the result that text was replaced.
bool EncodeFromUtf16(int32_t codePage, std::u16string_view text, std::string& out)
{
    out.clear();
    switch (ResolveCodePage(codePage)) {
    case kCodePage1251:
        out.reserve(text.size());
        for (char16_t u : text) {
            bool ok = false;
            char c = Cp1251FromUnicode(u, &ok);
            // The returned char counts only when ok is set.
            out += ok ? c : '?';
        }
        return true;
    case kCodePage866:
        out.reserve(text.size());
        EncodeHalfTable(kCp866Reverse, text, out);
        return true;
    case kCodePageKoi8r:
        out.reserve(text.size());
        EncodeHalfTable(kKoi8rReverse, text, out);
        return true;
    case kCodePageSymbol:
        out.reserve(text.size());
        EncodeSymbol(text, out);
        return true;
    case kCodePageUtf8: out = Utf16ToUtf8(text); return true;
    default: return false;
    }
}
