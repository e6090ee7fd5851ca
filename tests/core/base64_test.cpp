/*
 * Checks Base64 encoding and decoding, including line breaks, padding, buffer sizes and refused
 * arguments. Encode and Decode wrap the two-step use of the library: ask for the size, allocate,
 * then convert, with the length argument carrying the room in and the count out. The round-trip
 * test feeds the output of one into the other over many sizes and flag values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/text/base64.h"

namespace {

std::string Encode(const std::string& bytes, int32_t flags)
{
    // The demanded length may exceed what is written, so the string is allocated to it and cut to
    // the returned length afterwards.
    int64_t need = Base64EncodedLength(static_cast<int64_t>(bytes.size()), flags);
    std::string out(static_cast<size_t>(need), '\xCC');
    int32_t length = static_cast<int32_t>(need);
    EXPECT_TRUE(Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                             out.data(), &length, flags));
    EXPECT_LE(length, need);
    out.resize(static_cast<size_t>(length));
    return out;
}

// Decodes into a buffer of exactly the size the text asks for.
std::string Decode(const std::string& text)
{
    int32_t count = 0;
    // A null buffer makes the call return false, yet count still receives the number of bytes
    // needed.
    EXPECT_FALSE(Base64Decode(text.data(), static_cast<int32_t>(text.size()), nullptr, &count));
    std::string out(static_cast<size_t>(count), '\0');
    int32_t room = count;
    EXPECT_TRUE(
        Base64Decode(text.data(), static_cast<int32_t>(text.size()), reinterpret_cast<uint8_t*>(out.data()), &room));
    EXPECT_EQ(room, count);
    return out;
}

// Gives a repeatable pattern. Because 37 is odd, the first 256 bytes are all different, so longer
// inputs contain every byte value.
std::string Bytes(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>((i * 37 + 11) & 0xFF);
    return s;
}

TEST(Base64, EncodesStandardVectors)
{
    // The two high-byte rows bring out the characters / and +, and the zero byte shows that
    // length, not a terminator, ends the input.
    struct Case {
        std::string bytes;
        int32_t flags;
        std::string text;
    } cases[] = {
        {"", kBase64NoCrlf, ""},
        {"", 0, ""},
        {"f", kBase64NoCrlf, "Zg=="},
        {"fo", kBase64NoCrlf, "Zm8="},
        {"foo", kBase64NoCrlf, "Zm9v"},
        {"foob", kBase64NoCrlf, "Zm9vYg=="},
        {"fooba", kBase64NoCrlf, "Zm9vYmE="},
        {"foobar", kBase64NoCrlf, "Zm9vYmFy"},
        {"abc", 0, "YWJj"},
        {"a", 0, "YQ=="},
        {"a", kBase64NoPad, "YQ"},
        {"ab", kBase64NoPad | kBase64NoCrlf, "YWI"},
        {std::string("\xFF\xFE\x00", 3), kBase64NoCrlf, "//4A"},
        {std::string("\xFB\xEF", 2), kBase64NoCrlf, "++8="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.bytes, c.flags), c.text) << c.text;
}

TEST(Base64, BreaksLinesAt76Characters)
{
    std::string line57 = Encode(Bytes(57), 0);
    // 57 bytes make exactly 76 characters, and a full line gets its break even when nothing
    // follows: 76 + 2 = 78.
    ASSERT_EQ(line57.size(), 78u);
    EXPECT_EQ(line57.substr(76), "\r\n");
    EXPECT_EQ(line57.substr(0, 76), Encode(Bytes(57), kBase64NoCrlf));

    std::string line58 = Encode(Bytes(58), 0);
    // The 58th byte starts a second line of 4 padded characters with no break after it: 76 + 2 + 4
    // = 82.
    ASSERT_EQ(line58.size(), 82u);
    EXPECT_EQ(line58.substr(76, 2), "\r\n");
    EXPECT_EQ(line58.substr(80), "==");

    // Two full lines and a partial third: breaks only between lines.
    std::string text = Encode(Bytes(120), 0);
    // 120 bytes split into 57 + 57 + 6, giving 160 characters and two breaks of 2. The second
    // break sits at 76 + 2 + 76 = 154.
    EXPECT_EQ(text.size(), 160u + 4u);
    EXPECT_EQ(text.substr(76, 2), "\r\n");
    EXPECT_EQ(text.substr(154, 2), "\r\n");
    EXPECT_EQ(text.find('\r', 157), std::string::npos);
}

TEST(Base64, DemandedLengthIsAnUpperBound)
{
    // The demand allows for a break after a partial line, so 3 bytes ask for 4 + 2 although only 4
    // characters are written.
    EXPECT_EQ(Base64EncodedLength(3, 0), 6);
    EXPECT_EQ(Base64EncodedLength(3, kBase64NoCrlf), 4);
    EXPECT_EQ(Base64EncodedLength(0, kBase64NoCrlf), 0);
    for (int32_t flags = 0; flags < 4; ++flags) {
        for (int n = 0; n < 400; ++n) {
            std::string bytes = Bytes(n);
            std::string text = Encode(bytes, flags);
            EXPECT_EQ(Decode(text), bytes) << n << " flags " << flags;
        }
    }
    // Sizes near the 32-bit limit are computed without overflow.
    EXPECT_GT(Base64EncodedLength(INT32_MAX, kBase64NoCrlf), static_cast<int64_t>(INT32_MAX));
}

TEST(Base64, EncoderRefusesBadArguments)
{
    uint8_t src[3] = {'a', 'b', 'c'};
    char dst[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    int32_t length = 5;  // below the 6 demanded with line breaks
    EXPECT_FALSE(Base64Encode(src, 3, dst, &length, 0));
    EXPECT_EQ(length, 5);
    EXPECT_EQ(dst[0], '#');
    length = 8;
    EXPECT_FALSE(Base64Encode(nullptr, 3, dst, &length, 0));
    EXPECT_FALSE(Base64Encode(src, 3, nullptr, &length, 0));
    EXPECT_FALSE(Base64Encode(src, 3, dst, nullptr, 0));
    EXPECT_FALSE(Base64Encode(src, -1, dst, &length, 0));
    EXPECT_TRUE(Base64Encode(src, 3, dst, &length, 0));
    // On success length is lowered from the room given to the characters written.
    EXPECT_EQ(length, 4);
}

TEST(Base64, DecoderSkipsForeignCharacters)
{
    // The = sign is skipped like other foreign characters and does not end the text. A lone Y
    // carries only 6 bits, too few for a byte, while YQ carries 12 and gives one byte, the last 4
    // bits being dropped.
    struct Case {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"YW Jj\r\n", "abc"},
        {"YQ", "a"},
        {"YQ==", "a"},
        {"Y", ""},
        {"YWI", "ab"},
        {"=Y=W=J=j=", "abc"},
        {"\x80YWJj\xFF", "abc"},
        {"!!!", ""},
        {"Zm9v\r\nYmFy", "foobar"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.text), c.bytes) << c.text;
    EXPECT_EQ(Base64CharValue('A'), 0);
    EXPECT_EQ(Base64CharValue('/'), 63);
    EXPECT_EQ(Base64CharValue('='), -1);
    EXPECT_EQ(Base64CharValue('\xC0'), -1);
}

TEST(Base64, DecoderStopsAtTheFirstGroupThatDoesNotFit)
{
    const std::string text = "Zm9vYmFyYQ==";  // foobara: 3 + 3 + 1 bytes
    uint8_t buf[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32_t count = 5;
    EXPECT_FALSE(Base64Decode(text.data(), static_cast<int32_t>(text.size()), buf, &count));
    // Even on failure count reports the full need, so the caller can allocate 7 bytes and try
    // again.
    EXPECT_EQ(count, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "foo");
    EXPECT_EQ(buf[3], 0);  // the second group did not fit and was not written

    // Room for exactly the needed bytes is enough; no space for a terminator is asked.
    count = 7;
    EXPECT_TRUE(Base64Decode(text.data(), static_cast<int32_t>(text.size()), buf, &count));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 7), "foobara");

    EXPECT_FALSE(Base64Decode(nullptr, 4, buf, &count));
    EXPECT_FALSE(Base64Decode(text.data(), 4, buf, nullptr));
}

}  // namespace
