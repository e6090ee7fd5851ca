/*
 * Checks conversion between code page 1251, UTF-8 and UTF-16, both through the plain functions and
 * through the Win32-style calls. Single bytes are compared with iconv or sent there and back,
 * while texts are compared with literals. Narrow literals must reach the compiler as code page
 * 1251 bytes and u8 literals as UTF-8, since the expectations set one against the other. The
 * Win32-style tests also check counts, the last error and the default-character flag.
 */
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <string>

#include "platform/kernel/codepage.h"
#include "platform/kernel/winerror.h"

namespace {

// A u8 literal is made of char8_t, which std::string does not accept, so the bytes are reread as
// char. The copy ends at the first zero byte.
std::string Utf8(const char8_t* text)
{
    return std::string(reinterpret_cast<const char*>(text));
}

// The fixed table agrees with the C library's own CP1251 converter on every
// byte it defines (0x98 has no character there).
TEST(CodePage, TableMatchesIconv)
{
    // Naming the byte order keeps iconv from writing a byte order mark, so the two bytes land
    // directly in out.
    iconv_t cd = iconv_open("UTF-16LE", "CP1251");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98)
            continue;
        char in = static_cast<char>(b);
        char16_t out = 0;
        char* inp = &in;
        size_t inLeft = 1;
        char* outp = reinterpret_cast<char*>(&out);
        size_t outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1)) << b;
        EXPECT_EQ(Cp1251ToUnicode(static_cast<unsigned char>(b)), out) << "byte " << b;
    }
    iconv_close(cd);
}

TEST(CodePage, EveryByteRoundTrips)
{
    // 0x98 is included here: even the byte without a character must convert to a value that leads
    // back to it.
    for (int b = 0; b < 256; ++b) {
        bool ok = false;
        char back = Cp1251FromUnicode(Cp1251ToUnicode(static_cast<unsigned char>(b)), &ok);
        EXPECT_TRUE(ok) << b;
        EXPECT_EQ(static_cast<unsigned char>(back), b);
    }
    // Starts true, so the check below proves that the failing call itself writes false.
    bool ok = true;
    Cp1251FromUnicode(u'\u4E2D', &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetACP(), 1251u);
}

TEST(CodePage, Utf8Texts)
{
    EXPECT_EQ(Cp1251ToUtf8("Привет, Ёж №1 €"), Utf8(u8"Привет, Ёж №1 €"));
    EXPECT_EQ(Utf8ToCp1251(Utf8(u8"Привет, Ёж №1 €")), "Привет, Ёж №1 €");
    // The explicit length carries the zero byte through, which shows that conversion does not stop
    // at it.
    EXPECT_EQ(Cp1251ToUtf8(std::string_view("a\0b", 3)), std::string("a\0b", 3));

    struct Case {
        std::string utf8;
        std::string expected;
    } bad[] = {
        {"a\xC3", "a?"},  // cut short
        {"\xFF"
         "b",
         "?b"},                           // never valid
        {"\xC0\xAF", "??"},               // overlong
        {"\xED\xA0\x80", "???"},          // encoded surrogate
        {Utf8(u8"x\U0001F600y"), "x?y"},  // outside code page 1251
        {"\xE2\x82"
         "z",
         "?"
         "?z"},  // broken three-byte sequence
    };
    for (const Case& c : bad) {
        EXPECT_EQ(Utf8ToCp1251(c.utf8), c.expected);
        // Into a buffer of the input's size: the same bytes, nothing past.
        std::string room(c.utf8.size() + 1, '#');
        // Each output byte uses up at least one input byte, so the input's size is enough room.
        // The '#' after it would show an overrun.
        const size_t n = Utf8ToCp1251(c.utf8, room.data());
        EXPECT_EQ(room.substr(0, n), c.expected);
        EXPECT_EQ(room.substr(c.utf8.size()), "#");
    }

    EXPECT_EQ(Utf8ToUtf16(Utf8(u8"я\U0001F600")), u"я\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(u"я\U0001F600"), Utf8(u8"я\U0001F600"));
    // A lone high surrogate has no UTF-8 form and becomes U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), Utf8(u8"\uFFFD"));
}

// Every byte at every place around the eight-byte steps of the ASCII scan:
// the size asked first and the text appended agree with iconv's bytes.
TEST(CodePage, Utf8SizeAndAppendAtEveryOffset)
{
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98)
            continue;
        // Nineteen places cover two eight-byte steps and a tail of three.
        for (size_t at = 0; at < 19; ++at) {
            std::string text(19, 'a');
            text[at] = static_cast<char>(b);
            char in[32], out[64];
            std::memcpy(in, text.data(), text.size());
            char* inp = in;
            char* outp = out;
            size_t inLeft = text.size(), outLeft = sizeof out;
            ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1));
            const std::string expected(out, sizeof out - outLeft);
            EXPECT_EQ(Cp1251Utf8Size(text), expected.size()) << b << " at " << at;
            std::string appended = "<";
            AppendCp1251AsUtf8(appended, text);
            EXPECT_EQ(appended, "<" + expected) << b << " at " << at;
            EXPECT_EQ(Cp1251ToUtf8(text), expected);
        }
    }
    iconv_close(cd);
    EXPECT_EQ(Cp1251Utf8Size(""), 0u);
    // Compared with the project's own conversion, because the iconv loop skips this byte.
    EXPECT_EQ(Cp1251Utf8Size("\x98"), Cp1251ToUtf8("\x98").size()) << "the byte without a character";
}

TEST(CodePage, MultiByteToWideChar)
{
    WCHAR buf[8];
    // Length -1 counts the terminator too: two letters and a zero make 3.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "Ёж", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "Ёж", -1, buf, 8), 3);
    EXPECT_EQ(std::u16string(buf), u"Ёж");
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "abc", 2, buf, 8), 2);  // no terminator
    EXPECT_EQ(buf[1], u'b');

    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, buf, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(866, 0, "a", -1, buf, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, buf, 8), 0);

    std::string utf8 = Utf8(u8"Дом\U0001F600");
    // Three letters, a surrogate pair and the terminator make 6 units.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, buf, 8), 6);
    EXPECT_EQ(std::u16string(buf), u"Дом\U0001F600");
}

TEST(CodePage, WideCharToMultiByte)
{
    char buf[16];
    BOOL usedDefault = TRUE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"Ёж", -1, buf, 16, nullptr, &usedDefault), 3);
    EXPECT_STREQ(buf, "Ёж");
    EXPECT_FALSE(usedDefault);

    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u4E2D\U0001F600b", -1, buf, 16, "*", &usedDefault), 5);
    EXPECT_STREQ(buf, "a**b");  // one substitute per character, surrogate pairs included
    EXPECT_TRUE(usedDefault);

    // Two bytes, four bytes and the terminator make 7.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"я\U0001F600", -1, nullptr, 0, nullptr, nullptr), 7);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"я\U0001F600", -1, buf, 16, nullptr, nullptr), 7);
    EXPECT_EQ(std::string(buf), Utf8(u8"я\U0001F600"));

    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, buf, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
