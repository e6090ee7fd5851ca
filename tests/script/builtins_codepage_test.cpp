// TRANSLATE, run through scripts, and the code page tables under it,
// checked against the C library's iconv.
#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>
#include <string>

#include "interp_helpers.h"
#include "script/builtins/builtins_strings.h"
#include "script/builtins/codepages.h"

namespace {

// What iconv makes of the bytes, or nothing when it refuses them.
std::optional<std::string> Iconv(const char* to, const char* from, const std::string& in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out(in.size() * 4 + 8, '\0');
    char* inp = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

// TRANSLATE(V, source, target) on a string or binary value; the result's
// bytes, with a binary result's closing zero unit checked and removed.
std::string Translate(const std::string& input, bool binary, const char* source, const char* target)
{
    CEvaluate ev;
    CEvalValue value;
    if (binary) {
        value.SetBytes(input.data(), static_cast<int>(input.size()));
    } else {
        CString text;
        text.AssignBytes(input.data(), static_cast<int>(input.size()));
        value.SetCString(text);
    }
    ev.SetVariable("V", &value);
    std::string call = std::string("TRANSLATE(V, '") + source + "', '" + target + "')";
    CEvalValue result;
    if (!ev.Evaluate(call.c_str(), &result))
        return "fail";
    if (result.IsString())
        return std::string(StringBytes(&result));
    if (!result.IsBinary())
        return "no value";
    const CBinary* bin = result.GetBinary();
    std::string bytes(reinterpret_cast<const char*>(bin->GetData()), static_cast<size_t>(bin->GetLength()));
    if (binary && std::string(target) == "UNICODE")
        return bytes;  // handed back unchanged
    if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, std::string(2, '\0')) != 0)
        return "no closing zero unit";
    return bytes.substr(0, bytes.size() - 2);
}

struct Page {
    const char* iconvName;
    const char* designator;
    bool utf16;  // travels as a binary value
};

constexpr Page kPages[] = {
    {"CP1251", "ANSI", false}, {"CP866", "OEM", false},       {"KOI8-R", "KOI8", false},
    {"UTF-8", "UTF-8", false}, {"UTF-16LE", "UNICODE", true},
};

// The character number c (0-255) of a page: the byte c in a single-byte
// page, the code point U+00cc in UTF-8 and UTF-16.
std::string CharacterOf(const Page& page, int c)
{
    if (page.utf16)
        return std::string{static_cast<char>(c), '\0'};
    if (std::string(page.iconvName) == "UTF-8")
        return *Iconv("UTF-8", "UTF-16LE", std::string{static_cast<char>(c), '\0'});
    return std::string(1, static_cast<char>(c));
}

// Every character 0-255 of every page, to every page, agrees with iconv;
// where iconv finds no character in a single-byte target, TRANSLATE puts
// '?'. Byte 0x98 of code page 1251 is checked apart: iconv has no
// character for it, the system maps it to U+0098.
TEST(TranslateBuiltin, AgreesWithIconvOnEveryCharacter)
{
    for (const Page& from : kPages) {
        for (const Page& to : kPages) {
            for (int c = 0; c < 256; ++c) {
                if (from.utf16 && c == 0)
                    continue;  // a zero unit ends a UTF-16 text
                if (c == 0x98 && (std::string(from.iconvName) == "CP1251" || std::string(to.iconvName) == "CP1251"))
                    continue;
                std::string input = CharacterOf(from, c);
                std::optional<std::string> expected = Iconv(to.iconvName, from.iconvName, input);
                ASSERT_TRUE(expected || !to.utf16) << from.iconvName << " " << c;
                if (!expected)
                    expected = std::string(to.iconvName) == "UTF-8" ? "\xEF\xBF\xBD" : "?";
                if (from.utf16 && to.utf16)
                    expected = input;
                EXPECT_EQ(Translate(input, from.utf16, from.designator, to.designator), *expected)
                    << from.iconvName << " -> " << to.iconvName << " character " << c;
            }
        }
    }
}

TEST(TranslateBuiltin, Byte98Of1251MapsToU0098)
{
    const struct {
        std::string input;
        bool binary;
        const char* source;
        const char* target;
        std::string expected;
    } cases[] = {
        {"\x98", false, "ANSI", "UTF-8", "\xC2\x98"},
        {"\x98", false, "ANSI", "UNICODE", std::string("\x98\x00", 2)},
        {"\x98", false, "ANSI", "ANSI", "\x98"},
        {"\x98", false, "ANSI", "OEM", "?"},
        {"\x98", false, "ANSI", "KOI8", "?"},
        {"\xC2\x98", false, "UTF-8", "ANSI", "\x98"},
        {std::string("\x98\x00", 2), true, "UNICODE", "ANSI", "\x98"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Translate(c.input, c.binary, c.source, c.target), c.expected) << c.source << " " << c.target;
}

// Whole texts: all 255 non-zero bytes of each single-byte page through
// UTF-8 and back.
TEST(TranslateBuiltin, WholeTextsRoundTrip)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    for (const char* page : {"OEM", "KOI8", "CP866"}) {
        std::string utf8 = Translate(all, false, page, "UTF-8");
        EXPECT_EQ(Translate(utf8, false, "UTF-8", page), all) << page;
    }
    EXPECT_EQ(Translate(Translate(all, false, "KOI8", "UNICODE"), true, "x", "KOI8"), all);
    EXPECT_EQ(*Iconv("UTF-8", "CP866", all), Translate(all, false, "CP866", "UTF-8"));
    EXPECT_EQ(*Iconv("KOI8-R", "UTF-8", Translate(all, false, "KOI8", "UTF-8")), all);
}

// Malformed UTF-8, which iconv refuses, becomes the replacement character.
TEST(TranslateBuiltin, MalformedUtf8BecomesReplacement)
{
    for (int b = 0x80; b < 256; ++b) {
        std::string input(1, static_cast<char>(b));
        ASSERT_FALSE(Iconv("UTF-16LE", "UTF-8", input)) << b;
        EXPECT_EQ(Translate(input, false, "UTF-8", "ANSI"), "?") << b;
        EXPECT_EQ(Translate(input, false, "UTF-8", "UNICODE"), "\xFD\xFF") << b;
    }
    EXPECT_EQ(Translate("a\xE2\x82z", false, "UTF-8", "ANSI"), "a??z");
}

TEST(TranslateBuiltin, EdgeCases)
{
    ExpectAll({
        {"TRANSLATE('Привет', 'ANSI', 'UTF-8')", "30:\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"LEN(TRANSLATE('Привет', 'ANSI', 'UTF-8'))", "3:12"},
        {"TRANSLATE(TRANSLATE('Привет', 'ANSI', 'UTF-8'), 'UTF-8', 'ANSI')", "30:Привет"},
        {"TRANSLATE('Аб', 'ANSI', 'UNICODE')", "65:0x100431040000"},
        {"TRANSLATE(TRANSLATE('Аб', 'ANSI', 'UNICODE'), 'UNICODE', 'ANSI')", "30:Аб"},
        {"TRANSLATE(TRANSLATE('Аб', 'ANSI', 'UNICODE'), 'ANSI', 'UTF-16')", "65:0x100431040000"},
        {"TRANSLATE('abc', 'ANSI', 'BASE64')", "30:YWJj"},
        {"TRANSLATE('a', 'ANSI', 'BASE64')", "30:YQ=="},
        {"TRANSLATE('YWJj', 'BASE64', 'BINDATA')", "65:0x616263"},
        {"TRANSLATE('YWJj', 'BASE64', 'ANSI')", "30:abc"},
        {"TRANSLATE('Привет', 'ansi', ' koi8 ')", "30:\xF0\xD2\xC9\xD7\xC5\xD4"},
        {"TRANSLATE('Привет', 'ANSI', 'CP866')", "30:\x8F\xE0\xA8\xA2\xA5\xE2"},
        {"TRANSLATE('x', 'ANSI', 'EBCDIC')", "30:x"},
        {"TRANSLATE('Я', 'ANSI', 'EBCDIC')", "30:Я"},
        {"TRANSLATE('Привет', 'ANSI', 'utf8')", "30:\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"TRANSLATE('Я', 'ANSI', 'UTF16')", "65:0x2F040000"},
    });
}

TEST(TranslateBuiltin, CodePageNumbers)
{
    ExpectAll({
        {"TRANSLATE('Привет', 1251, 20866)", "30:\xF0\xD2\xC9\xD7\xC5\xD4"},
        {"TRANSLATE('Привет', 0, 1)", "30:\x8F\xE0\xA8\xA2\xA5\xE2"},
        {"TRANSLATE('Привет', 'ANSI', 866)", "30:\x8F\xE0\xA8\xA2\xA5\xE2"},
        {"TRANSLATE('Я', 1251, 1200)", "65:0x2F040000"},
        {"TRANSLATE('Я', 1251, 65001)", "30:\xD0\xAF"},
        // A code page the system does not know gives an empty result.
        {"TRANSLATE('abc', 'ANSI', 12345)", "30:"},
        {"TRANSLATE('abc', 12345, 'ANSI')", "30:"},
        {"TRANSLATE('abc', 12345, 'UNICODE')", "65:"},
        {"TRANSLATE(TRANSLATE('a', 'ANSI', 'UNICODE'), 'ANSI', 437)", "30:"},
    });
}

// The symbol code page keeps control bytes and puts the others at U+F0xx.
TEST(TranslateBuiltin, SymbolCodePage)
{
    ExpectAll({
        {"TRANSLATE('A', 'SYMBOL', 'UNICODE')", "65:0x41F00000"},
        {"TRANSLATE(CHR(9), 'SYMBOL', 'UNICODE')", "65:0x09000000"},
        {"TRANSLATE(TRANSLATE('A' + CHR(255), 'SYMBOL', 'UTF-8'), 'UTF-8', 'SYMBOL')", "30:A\xFF"},
        {"TRANSLATE('A', 'ANSI', 'SYMBOL')", "30:?"},
        {"TRANSLATE('A', 42, 1200)", "65:0x41F00000"},
    });
}

TEST(TranslateBuiltin, Utf16Binaries)
{
    ExpectAll({
        // Units up to the first zero unit; an odd last byte is ignored.
        {"TRANSLATE(0x4100420000004300, 'UNICODE', 'ANSI')", "30:AB"},
        {"TRANSLATE(0x41004200430044, 'x', 'ANSI')", "30:ABC"},
        {"TRANSLATE(0x10042F04410000, 'UNICODE', 'UTF-8')", "30:\xD0\x90\xD0\xAF"
                                                            "A"},
        {"TRANSLATE(0x3DD800DE41000000, 'UNICODE', 'ANSI')", "30:??A"},
        {"TRANSLATE(0x3DD800DE41000000, 'UNICODE', 'UTF-8')", "30:\xF0\x9F\x98\x80"
                                                              "A"},
        {"TRANSLATE(0x004E410000000000, 'UNICODE', 'KOI8')", "30:?A"},
        // A binary source is UTF-16 whatever the source says.
        {"TRANSLATE(0x410042000000, 'BASE64', 'BASE64')", "30:QQBCAAAA"},
        {"TRANSLATE(0x410042000000, 'KOI8', 'OEM')", "30:AB"},
    });
}

TEST(TranslateBuiltin, Base64Texts)
{
    ExpectAll({
        {"TRANSLATE('', 'ANSI', 'BASE64')", "30:"},
        {"TRANSLATE('ab', 'UNICODE', 'BASE64')", "30:YWI="},
        {"TRANSLATE('YW Jj' + CHR(13) + CHR(10), 'BASE64', 'ANSI')", "30:abc"},
        {"TRANSLATE('YQ', 'base64', 'ANSI')", "30:a"},
        {"TRANSLATE('!!!', 'BASE64', 'ANSI')", "30:"},
        {"TRANSLATE('!!!', 'BASE64', 'BINDATA')", "65:"},
        {"TRANSLATE('AAEC', 'BASE64', 'BINDATA')", "65:0x000102"},
        {"LEN(TRANSLATE('AAEC', 'BASE64', 'ANSI'))", "3:3"},
        {"TRANSLATE(TRANSLATE('Привет', 'ANSI', 'BASE64'), 'BASE64', 'ANSI')", "30:Привет"},
        {"TRANSLATE(STRINGTOARRAY('YWJj'), 'BASE64', 'ANSI')", "30:abc"},
        // BINDATA without a base64 source names the ANSI code page.
        {"TRANSLATE('Я', 'ANSI', 'BINDATA')", "30:Я"},
        {"TRANSLATE('Я', 'BINDATA', 'UTF-8')", "30:\xD0\xAF"},
    });
    // No line breaks, however long the text.
    std::string line = "30:";
    for (int i = 0; i < 20; ++i)
        line += "YWFh";
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "TRANSLATE(REPLICATE('a', 60), 'ANSI', 'BASE64')"), line);
}

TEST(TranslateBuiltin, RussianName)
{
    ExpectAll({
        {"ПЕРЕКОДИРОВАТЬ('abc', 'ANSI', 'BASE64')", "30:YWJj"},
        {"перекодировать('Аб', 'ANSI', 'UNICODE')", "65:0x100431040000"},
    });
}

TEST(TranslateBuiltin, BadCallsReportE003)
{
    const char* calls[] = {
        "TRANSLATE('Привет', 'UNICODE', 'ANSI')",
        "TRANSLATE('Привет', 1200, 'ANSI')",
        "TRANSLATE('Привет', 'UTF-16', 'BASE64x')",
        "TRANSLATE(5, 'ANSI', 'UTF-8')",
        "TRANSLATE({07.03.2024}, 'ANSI', 'UTF-8')",
        "TRANSLATE('a', {07.03.2024}, 'UTF-8')",
        "TRANSLATE('a', 'ANSI', true)",
        "TRANSLATE('a', 'ANSI')",
        "TRANSLATE('a', 'ANSI', 'UTF-8', 'x')",
        "TRANSLATE()",
    };
    ExpectE003(calls);
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "перекодировать('x', 'unicode', 'ansi')"), "fail");
    EXPECT_EQ(LastText(ev), E003Text("ПЕРЕКОДИРОВАТЬ"));
    // A string with a UTF-16 source still encodes to base64: the source
    // plays no part there.
    EXPECT_EQ(Eval(ev, "TRANSLATE('ab', 'UNICODE', 'BASE64')"), "30:YWI=");
}

// The tables on their own: each single-byte page decodes and encodes
// every byte back to itself.
TEST(CodePageTables, EveryByteRoundTrips)
{
    for (int32_t page : {kCodePage1251, kCodePage866, kCodePageKoi8r, kCodePageSymbol, kCodePageAnsi, kCodePageOem}) {
        for (int b = 0; b < 256; ++b) {
            std::u16string units;
            ASSERT_TRUE(DecodeToUtf16(page, std::string(1, static_cast<char>(b)), units));
            ASSERT_EQ(units.size(), 1u);
            std::string back;
            ASSERT_TRUE(EncodeFromUtf16(page, units, back));
            EXPECT_EQ(back, std::string(1, static_cast<char>(b))) << page << " byte " << b;
        }
    }
    std::u16string units;
    std::string bytes;
    EXPECT_FALSE(DecodeToUtf16(kCodePageUtf16, "ab", units));
    EXPECT_FALSE(EncodeFromUtf16(1252, u"ab", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(IsKnownCodePage(kCodePageAnsi));
    EXPECT_FALSE(IsKnownCodePage(437));
    EXPECT_EQ(ResolveCodePage(kCodePageOem), kCodePage866);
}

}  // namespace
