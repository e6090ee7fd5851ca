/*
 * Turns bytes into text that mail can carry, and back: uuencoded lines, quoted-printable bodies,
 * and the Q and B words of header fields. Each encoder checks its arguments, compares the caller's
 * capacity with both a formula and the exact size of the result, and only then writes. The exact
 * size comes from arithmetic for uuencode and B words, and from a counting pass over the input for
 * quoted-printable and Q words. The length argument is the capacity on entry and is overwritten
 * only on success. No state is kept between calls.
 */
#include "exchange/encodings.h"

#include <cstring>

#include "core/text/base64.h"
#include "platform/kernel/hexdigit.h"

namespace {

constexpr int32_t kUuLine = 45;
constexpr char kUuBeginText[] = "begin 666 ";
constexpr char kUuTrailer[] = "`\r\nend\r\n";
constexpr char kHex[] = "0123456789ABCDEF";

// Maps six bits to one printable character: 1 to 63 become 0x21 to 0x5F, and 0 becomes '`' instead
// of a blank.
char UuChar(uint32_t v)
{
    v &= 0x3F;
    return v ? static_cast<char>(0x20 + v) : '`';
}

// The file name part of a path: what follows its last '\', '/' or ':'.
const char* FileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    return name;
}

int64_t UuLineLength(int32_t count, int32_t flags)
{
    // A length character, four characters for each started group of three bytes, then CR LF. A
    // full line of 45 bytes takes 1 + 4 * 15 + 2 = 63.
    int64_t n = 1 + 4 * ((count + 2) / 3) + 2;
    // 0x20 + count is '.' only for a count of 14, so this touches just a last line of 14 bytes; a
    // full line starts with 'M'. The test must agree with the one in UuencodeLines, or the size
    // checked would differ from the size written.
    if ((flags & kUuDoubleDots) && UuChar(static_cast<uint32_t>(count)) == '.')
        ++n;
    return n;
}

// The exact size of what UuencodeLines writes.
int64_t UuExactLength(int32_t n, const char* name, int32_t flags)
{
    int64_t total = 0;
    if (flags & kUuBegin)
        total += static_cast<int64_t>(sizeof kUuBeginText - 1) + static_cast<int64_t>(std::strlen(name)) + 2;
    // Without flags, 100 bytes make two full lines of 63 and a rest of 10 bytes taking 1 + 4 * 4 +
    // 2 = 19, together 145.
    total += static_cast<int64_t>(n / kUuLine) * UuLineLength(kUuLine, flags);
    if (n % kUuLine)
        total += UuLineLength(n % kUuLine, flags);
    if (flags & kUuEnd)
        total += static_cast<int64_t>(sizeof kUuTrailer - 1);
    return total;
}

bool QpKeeps(uint8_t c)
{
    // '=' (0x3D) is left out because it starts an escape. Blank and TAB are left out as well:
    // QpRun lets them through depending on the column, while EncodeWordQ escapes them.
    return (c >= 0x21 && c <= 0x3C) || (c >= 0x3E && c <= 0x7E);
}

// Runs the quoted-printable encoder; with out null it only counts.
int64_t QpRun(const uint8_t* src, int32_t n, char* out, int32_t flags)
{
    int64_t written = 0;
    // The width of the current output line. CR and LF of the input are escaped like other control
    // bytes, so only a soft break sets it back to 0.
    int32_t column = 0;
    auto put = [&](char c) {
        if (out)
            out[written] = c;
        ++written;
    };
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t c = src[i];
        // A dot matters to SMTP only at the start of an output line, so it is caught at column 0;
        // elsewhere it is an ordinary kept character.
        if (column == 0 && c == '.') {
            put('.');
            column = 1;
            if (flags & kQpDoubleDots) {
                put('.');
                column = 2;
            }
        } else if (QpKeeps(c) || ((c == ' ' || c == '\t') && column < 64)) {
            put(static_cast<char>(c));
            ++column;
        } else {
            put('=');
            put(kHex[c >> 4]);
            put(kHex[c & 15]);
            column += 3;
        }
        // Tested after a whole character, so a soft break never splits an escape. An escape at
        // column 64 takes the line to 67, which with the '=' of the break makes 68 characters at
        // most.
        if (column >= 65) {
            put('=');
            put('\r');
            put('\n');
            column = 0;
        }
    }
    if (flags & kQpSoftBreakEnd) {
        put('=');
        put('\r');
        put('\n');
    }
    return written;
}

int64_t WordPrefixLength(const char* charset)
{
    // For "UTF-8" this is 2 + 5 + 3 = 10, which must equal what WritePrefix emits.
    return 2 + static_cast<int64_t>(std::strlen(charset)) + 3;  // "=?" charset "?X?"
}

char* WritePrefix(char* out, const char* charset, char kind)
{
    *out++ = '=';
    *out++ = '?';
    size_t n = std::strlen(charset);
    std::memcpy(out, charset, n);
    out += n;
    *out++ = '?';
    *out++ = kind;
    *out++ = '?';
    return out;
}

}  // namespace

int32_t UuencodedLength(int32_t n)
{
    // For 100 bytes this is 133 + 6 + 281 = 420. Callers size their buffers with it, because
    // UuencodeLines refuses less even when the lines would fit.
    return 4 * n / 3 + 3 * (n / kUuLine) + 281;
}

bool UuencodeLines(const uint8_t* src, int32_t n, char* dst, int32_t* length, const char* name, int32_t flags)
{
    if ((!src && n > 0) || n < 0 || !dst || !length)
        return false;
    const char* fileName = "";
    if (flags & kUuBegin) {
        if (!name)
            return false;
        fileName = FileNamePart(name);
        if (std::strlen(fileName) >= 260)
            return false;
    }
    // The formula knows nothing of the flags or the name, so the exact size is tested too. After
    // this point no write needs its own bounds check.
    if (*length < UuencodedLength(n) || *length < UuExactLength(n, fileName, flags))
        return false;
    char* out = dst;
    if (flags & kUuBegin) {
        std::memcpy(out, kUuBeginText, sizeof kUuBeginText - 1);
        out += sizeof kUuBeginText - 1;
        size_t k = std::strlen(fileName);
        std::memcpy(out, fileName, k);
        out += k;
        *out++ = '\r';
        *out++ = '\n';
    }
    for (int32_t at = 0; at < n; at += kUuLine) {
        const int32_t count = n - at < kUuLine ? n - at : kUuLine;
        const char lengthChar = UuChar(static_cast<uint32_t>(count));
        *out++ = lengthChar;
        if (lengthChar == '.' && (flags & kUuDoubleDots))
            *out++ = '.';
        for (int32_t i = 0; i < count; i += 3) {
            const uint8_t b0 = src[at + i];
            // Missing bytes of the last group are read as blanks. The single byte 0x41 gives the
            // line "!02`@", and a decoder drops the filling because the length character says 1.
            const uint8_t b1 = i + 1 < count ? src[at + i + 1] : 0x20;
            const uint8_t b2 = i + 2 < count ? src[at + i + 2] : 0x20;
            *out++ = UuChar(b0 >> 2);
            *out++ = UuChar(((b0 & 3u) << 4) | (b1 >> 4));
            *out++ = UuChar(((b1 & 15u) << 2) | (b2 >> 6));
            *out++ = UuChar(b2);
        }
        *out++ = '\r';
        *out++ = '\n';
    }
    if (flags & kUuEnd) {
        std::memcpy(out, kUuTrailer, sizeof kUuTrailer - 1);
        out += sizeof kUuTrailer - 1;
    }
    *length = static_cast<int32_t>(out - dst);
    return true;
}

bool UudecodeText(const char* text, int32_t len, uint8_t* dst, int32_t* decoded)
{
    if (!text || !dst || !decoded || len < 0)
        return false;
    // Both '`' and a blank give 0, so text from encoders that write zero either way is read alike.
    auto value = [](char c) { return static_cast<uint32_t>(static_cast<uint8_t>(c) - 0x20) & 0x3F; };
    auto startsNoCase = [&](int32_t at, const char* word) {
        const int32_t k = static_cast<int32_t>(std::strlen(word));
        if (len - at < k)
            return false;
        for (int32_t i = 0; i < k; ++i)
            if ((text[at + i] | 0x20) != word[i])
                return false;
        return true;
    };
    int32_t out = 0;
    int32_t i = 0;
    while (i < len) {
        if (text[i] == '\r' || text[i] == '\n') {
            ++i;
            continue;
        }
        if (startsNoCase(i, "begin") || startsNoCase(i, "end")) {
            while (i < len && text[i] != '\r' && text[i] != '\n')
                ++i;
            continue;
        }
        // 'M' declares 45 bytes. The '`' line of a trailer declares 0, so it adds nothing to the
        // output.
        int32_t count = static_cast<int32_t>(value(text[i++]));
        while (count > 0) {
            // One group of four characters; a group cut by the end of the
            // input gives one byte less than it has characters.
            uint32_t v[4] = {0, 0, 0, 0};
            int32_t have = 0;
            for (; have < 4 && i < len; ++have, ++i) {
                // A line break inside a group means that the line is shorter than its length
                // character promised.
                if (text[i] == '\r' || text[i] == '\n')
                    return false;
                v[have] = value(text[i]);
            }
            const int32_t bytes = have == 4 ? 3 : (have > 0 ? have - 1 : 0);
            // "0V%T" holds the values 16, 54, 5 and 52, which give 67, 97 and 116, the bytes of
            // "Cat". The casts drop the bits that belong to the byte before.
            const uint8_t b[3] = {static_cast<uint8_t>((v[0] << 2) | (v[1] >> 4)),
                                  static_cast<uint8_t>((v[1] << 4) | (v[2] >> 2)),
                                  static_cast<uint8_t>((v[2] << 6) | v[3])};
            // Stopping at count leaves out the blanks that filled up the last group.
            for (int32_t k = 0; k < bytes && count > 0; ++k, --count)
                dst[out++] = b[k];
            if (count > 0 && i >= len)
                return false;  // the line ends before its declared bytes
        }
        // Whatever follows the declared bytes on the line is ignored, such as extra padding.
        while (i < len && text[i] != '\r' && text[i] != '\n')
            ++i;
    }
    *decoded = out;
    return true;
}

int32_t QuotedPrintableEncodedLength(int32_t n)
{
    // For 68 bytes this is 3 * (3 + 68 + 1) = 216. It is the least capacity QuotedPrintableEncode
    // accepts, however little the text needs.
    return 3 * (3 * n / 68 + n + 1);
}

int32_t QuotedPrintableMaxLength(int32_t n)
{
    // Three characters a byte, and a soft break at least every 22 bytes.
    return 3 * n + 3 * (n / 22 + 1) + 3;
}

bool QuotedPrintableEncode(const uint8_t* src, int32_t n, char* dst, int32_t* length, int32_t flags)
{
    if ((!src && n > 0) || n < 0 || !dst || !length)
        return false;
    // A null output makes QpRun only count. The writing run below must get the same flags, or its
    // size would no longer be the one checked here.
    if (*length < QuotedPrintableEncodedLength(n) || *length < QpRun(src, n, nullptr, flags))
        return false;
    *length = static_cast<int32_t>(QpRun(src, n, dst, flags));
    return true;
}

bool QuotedPrintableDecode(const char* text, int32_t len, uint8_t* dst, int32_t* decoded, int32_t /*flags*/)
{
    if (!text || !dst || !decoded || len < 0)
        return false;
    int32_t out = 0;
    for (int32_t i = 0; i < len; ++i) {
        if (text[i] != '=') {
            dst[out++] = static_cast<uint8_t>(text[i]);
            continue;
        }
        // Tested before the check for two more characters, because "=" and LF may be the last two
        // of the input.
        if (i + 1 < len && text[i + 1] == '\n') {
            i += 1;
            continue;
        }
        if (i + 2 >= len)
            return false;
        if (text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 2;
            continue;
        }
        if (HexDigitValue(text[i + 1]) < 0 || HexDigitValue(text[i + 2]) < 0)
            return false;
        // "=41" gives 4 << 4 | 1 = 65, the byte 'A'.
        dst[out++] = static_cast<uint8_t>(HexDigitValue(text[i + 1]) << 4 | HexDigitValue(text[i + 2]));
        i += 2;
    }
    *decoded = out;
    return true;
}

int32_t CountNonPrintable(const char* bytes, int32_t len)
{
    if (!bytes)
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < len; ++i) {
        // Read as signed, bytes 0x80 to 0xFF are negative and fall under the same comparison as
        // the control characters.
        const signed char c = static_cast<signed char>(bytes[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
            ++count;
    }
    return count;
}

bool EncodeWordQ(const char* text, int32_t len, char* dst, int32_t* length, const char* charset, int32_t* eightBit)
{
    if ((!text && len > 0) || len < 0 || !dst || !length || !charset)
        return false;
    // The 2 is for the closing "?=" and the 1 for the terminating zero. The loop adds the text by
    // the same test that the writing loop uses, so the two must change together.
    int64_t need = WordPrefixLength(charset) + 2 + 1;
    int32_t wide = 0;
    for (int32_t i = 0; i < len; ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        need += QpKeeps(c) && c != '?' && c != '_' ? 1 : 3;
        // A blank is escaped but not counted here, since it lies inside 0x20 to 0x7E.
        wide += c < 0x20 || c > 0x7E;
    }
    if (*length < static_cast<int64_t>(QuotedPrintableEncodedLength(len)) + 57 || *length < need)
        return false;
    char* out = WritePrefix(dst, charset, 'Q');
    for (int32_t i = 0; i < len; ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (QpKeeps(c) && c != '?' && c != '_') {
            *out++ = static_cast<char>(c);
        } else {
            *out++ = '=';
            *out++ = kHex[c >> 4];
            *out++ = kHex[c & 15];
        }
    }
    *out++ = '?';
    *out++ = '=';
    *out = '\0';
    *length = static_cast<int32_t>(out - dst);
    if (eightBit)
        *eightBit = wide;
    return true;
}

bool EncodeWordB(const char* text, int32_t len, char* dst, int32_t* length, const char* charset)
{
    if ((!text && len > 0) || len < 0 || !dst || !length || !charset)
        return false;
    const int64_t body = Base64EncodedLength(len, kBase64NoCrlf);
    // The 3 covers "?=" and the terminating zero. "Cat" with the charset "UTF-8" needs 10 + 4 + 3
    // = 17, though the formula part asks for more.
    if (*length < Base64EncodedLength(len, 0) + 57 || *length < WordPrefixLength(charset) + body + 3)
        return false;
    char* out = WritePrefix(dst, charset, 'B');
    int32_t room = static_cast<int32_t>(body);
    // Gives Base64Encode a valid pointer when the text is empty, as text may then be null.
    static const uint8_t kNothing = 0;
    if (!Base64Encode(len ? reinterpret_cast<const uint8_t*>(text) : &kNothing, len, out, &room, kBase64NoCrlf))
        return false;
    out += room;
    *out++ = '?';
    *out++ = '=';
    *out = '\0';
    *length = static_cast<int32_t>(out - dst);
    return true;
}
