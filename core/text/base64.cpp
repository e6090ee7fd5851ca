/*
 * Turns bytes into Base64 text and back over caller buffers, with string wrappers that size those
 * buffers themselves. Encoding first checks the room against Base64EncodedLength, then writes
 * whole lines and a short last group. Decoding looks characters up in a table built from
 * Base64CharValue and can run without a destination just to measure, which is how
 * Base64DecodeString learns its size before the second, writing pass.
 */
#include "core/text/base64.h"

#include <array>
#include <cstddef>

namespace {

constexpr char kAlphabet[64] = {
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V',
    'W', 'X', 'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r',
    's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '/',
};

constexpr int32_t kLineLength = 76;
// 19 groups, so a full line carries 57 input bytes.
constexpr int32_t kGroupsPerLine = kLineLength / 4;

}  // namespace

int64_t Base64EncodedLength(int64_t n, int32_t flags)
{
    if (n < 0)
        n = 0;
    int64_t r = 4 * n / 3;
    if (!(flags & kBase64NoPad))
        r += n % 3;
    int64_t lines = r / kLineLength + 1;
    // Rounds up to whole groups of four. For n = 1 with padding and breaks, r goes 1, 2, 4, and
    // the one line's break makes it 6, though only 4 characters remain in the text.
    if ((r % kLineLength) % 4 != 0)
        r += 4 - (r % kLineLength) % 4;
    if (!(flags & kBase64NoCrlf))
        r += 2 * lines;
    return r;
}

bool Base64Encode(const uint8_t* src, int32_t n, char* dst, int32_t* length, int32_t flags)
{
    if (!src || !dst || !length || n < 0 || *length < Base64EncodedLength(n, flags))
        return false;
    const bool breaks = !(flags & kBase64NoCrlf);
    const int32_t groups = n / 3;
    const int32_t fullLines = groups / kGroupsPerLine;
    char* out = dst;
    const uint8_t* in = src;
    // Every line is followed by CR LF, then the last break is taken back;
    // when the groups fill their last line exactly, the line after it is
    // empty and the text ends with one break.
    for (int32_t line = 0; line <= fullLines; ++line) {
        int32_t count = line < fullLines ? kGroupsPerLine : groups % kGroupsPerLine;
        for (int32_t g = 0; g < count; ++g, in += 3) {
            *out++ = kAlphabet[in[0] >> 2];
            *out++ = kAlphabet[((in[0] & 3) << 4) | (in[1] >> 4)];
            *out++ = kAlphabet[((in[1] & 15) << 2) | (in[2] >> 6)];
            *out++ = kAlphabet[in[2] & 63];
        }
        if (breaks) {
            *out++ = '\r';
            *out++ = '\n';
        }
    }
    // Taking the break back lets the leftover bytes continue the last line. That line holds at
    // most 18 whole groups, so the final group still ends within 76 characters.
    if (breaks && out != dst)
        out -= 2;
    int32_t rest = n % 3;
    if (rest) {
        uint8_t b0 = in[0];
        uint8_t b1 = rest == 2 ? in[1] : 0;
        *out++ = kAlphabet[b0 >> 2];
        *out++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        // One leftover byte needs two characters and two bytes need three. The single byte 0x4D
        // gives indexes 19 and 16, so "TQ", padded to "TQ==".
        if (rest == 2)
            *out++ = kAlphabet[(b1 & 15) << 2];
        if (!(flags & kBase64NoPad)) {
            for (int32_t k = rest + 1; k < 4; ++k)
                *out++ = '=';
        }
    }
    *length = static_cast<int32_t>(out - dst);
    return true;
}

int32_t Base64CharValue(char ch)
{
    if (ch >= 'A' && ch <= 'Z')
        return ch - 'A';
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9')
        return ch - '0' + 52;
    if (ch == '+')
        return 62;
    if (ch == '/')
        return 63;
    return -1;
}

bool Base64Decode(const char* text, int32_t len, uint8_t* dst, int32_t* count)
{
    if (!text || !count)
        return false;
    // Character values by byte; -1 outside the alphabet.
    static const auto kValues = [] {
        std::array<int8_t, 256> values{};
        for (int c = 0; c < 256; ++c)
            values[static_cast<size_t>(c)] = static_cast<int8_t>(Base64CharValue(static_cast<char>(c)));
        return values;
    }();
    // *count is read as a capacity only when dst is given; a size query may pass any value.
    const int64_t room = dst ? *count : 0;
    bool fits = dst != nullptr;
    int64_t total = 0;
    uint32_t bits = 0;
    int32_t chars = 0;
    const auto* in = reinterpret_cast<const uint8_t*>(text);
    for (int32_t i = 0; i < len; ++i) {
        // Whole groups of four valid characters, as lines are made of, at once.
        if (chars == 0 && fits) {
            while (i + 4 <= len && total + 3 <= room) {
                const int32_t a = kValues[in[i]], b = kValues[in[i + 1]], c = kValues[in[i + 2]],
                              d = kValues[in[i + 3]];
                // A -1 in any of the four sets the sign bit of the OR, so one test rejects the
                // whole group and leaves it to the single-character path below.
                if ((a | b | c | d) < 0)
                    break;
                const uint32_t group = static_cast<uint32_t>(a) << 18 | static_cast<uint32_t>(b) << 12 |
                                       static_cast<uint32_t>(c) << 6 | static_cast<uint32_t>(d);
                dst[total] = static_cast<uint8_t>(group >> 16);
                dst[total + 1] = static_cast<uint8_t>(group >> 8);
                dst[total + 2] = static_cast<uint8_t>(group);
                total += 3;
                i += 4;
            }
            // The fast path may have consumed the whole text, and reading in[i] would then run
            // past its end.
            if (i >= len)
                break;
        }
        const int32_t v = kValues[in[i]];
        if (v < 0)
            continue;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++chars == 4) {
            if (fits && total + 3 <= room) {
                dst[total] = static_cast<uint8_t>(bits >> 16);
                dst[total + 1] = static_cast<uint8_t>(bits >> 8);
                dst[total + 2] = static_cast<uint8_t>(bits);
            } else {
                // From here on nothing more is written, but total keeps growing so that *count
                // reports the full size.
                fits = false;
            }
            total += 3;
            bits = 0;
            chars = 0;
        }
    }
    // A last group of fewer characters gives the top 8-bit parts of its bits.
    if (chars) {
        // Two characters hold 12 bits and give one byte (shift 4); three hold 18 and give two
        // (shifts 10 and 2). A lone character has only 6 bits and gives none.
        const int32_t bitCount = 6 * chars;
        const int32_t bytes = bitCount / 8;
        if (fits && total + bytes <= room) {
            for (int32_t k = 0; k < bytes; ++k)
                dst[total + k] = static_cast<uint8_t>(bits >> (bitCount - 8 * (k + 1)));
        } else {
            fits = false;
        }
        total += bytes;
    }
    *count = static_cast<int32_t>(total);
    return fits;
}

std::string Base64EncodeString(std::string_view bytes, int32_t flags)
{
    const int64_t need = Base64EncodedLength(static_cast<int64_t>(bytes.size()), flags);
    // Both sizes are checked before the casts below, as the encoder takes 32-bit lengths and the
    // text is longer than its input.
    if (bytes.size() > static_cast<size_t>(INT32_MAX) || need > INT32_MAX)
        return {};
    std::string text(static_cast<size_t>(need), '\0');
    int32_t length = static_cast<int32_t>(need);
    if (!Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), text.data(),
                      &length, flags))
        return {};
    // need is an upper bound, so the unused tail is cut off.
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string Base64DecodeString(std::string_view text)
{
    if (text.size() > static_cast<size_t>(INT32_MAX))
        return {};
    int32_t count = 0;
    // The false result is expected here, since dst is null; only count matters. If the view has a
    // null pointer, count stays 0 and the result is empty.
    Base64Decode(text.data(), static_cast<int32_t>(text.size()), nullptr, &count);
    std::string bytes(static_cast<size_t>(count), '\0');
    if (count > 0 &&
        !Base64Decode(text.data(), static_cast<int32_t>(text.size()), reinterpret_cast<uint8_t*>(bytes.data()), &count))
        return {};
    return bytes;
}
