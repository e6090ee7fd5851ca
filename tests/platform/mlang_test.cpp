// The language service: the table of code pages and charset names, and
// conversions of Cyrillic text through every code page of the table.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/codepage.h"
#include "platform/kernel/mlang.h"

// Each row is looked up in both directions, so a code page must give exactly the listed name and
// that name must lead back to it.
TEST(MultiLanguage, CharsetNamesBothWays)
{
    CMultiLanguage ml;
    const struct {
        UINT codePage;
        const char* charset;
    } table[] = {{1251, "windows-1251"}, {866, "cp866"},        {20866, "koi8-r"},
                 {21866, "koi8-u"},      {28591, "iso-8859-1"}, {28595, "iso-8859-5"},
                 {1252, "windows-1252"}, {20127, "us-ascii"},   {65001, "utf-8"}};
    for (const auto& row : table) {
        // Declared inside the loop, so a row cannot pass on the answer of the row before.
        std::string name;
        ASSERT_TRUE(ml.GetWebCharset(row.codePage, name)) << row.codePage;
        EXPECT_EQ(name, row.charset);
        UINT codePage = 0;
        ASSERT_TRUE(ml.GetCharsetCodePage(row.charset, &codePage));
        EXPECT_EQ(codePage, row.codePage);
    }
    std::string name;
    // Code page 0 is CP_ACP, the ANSI default, which is 1251 here.
    ASSERT_TRUE(ml.GetWebCharset(0, name));
    EXPECT_EQ(name, "windows-1251");
    EXPECT_FALSE(ml.GetWebCharset(932, name));
    UINT codePage = 0;
    // Lookup ignores case and also takes "UTF8" without the hyphen, though the name given out is
    // "utf-8".
    ASSERT_TRUE(ml.GetCharsetCodePage("KOI8-R", &codePage));
    EXPECT_EQ(codePage, 20866u);
    ASSERT_TRUE(ml.GetCharsetCodePage("UTF8", &codePage));
    EXPECT_EQ(codePage, 65001u);
    EXPECT_FALSE(ml.GetCharsetCodePage("x-unknown", &codePage));
}

// The sentence includes Ё and ё, whose codes lie apart from the main run of letters: \xF0 and \xF1
// in code page 866. A conversion that merely shifts ranges would miss them.
TEST(MultiLanguage, ConvertsThroughEveryCyrillicCodePage)
{
    CMultiLanguage ml;
    const std::string text = "Съешь же ещё этих мягких булок, Ёж!";
    // The same text in the other code pages, as iconv's tables give them.
    const struct {
        UINT codePage;
        std::string bytes;
    } table[] = {
        {866,
         "\x91\xEA\xA5\xE8\xEC \xA6\xA5 \xA5\xE9\xF1 \xED\xE2\xA8\xE5 \xAC\xEF\xA3\xAA\xA8\xE5 \xA1\xE3\xAB\xAE\xAA, "
         "\xF0\xA6!"},
        {20866,
         "\xF3\xDF\xC5\xDB\xD8 \xD6\xC5 \xC5\xDD\xA3 \xDC\xD4\xC9\xC8 \xCD\xD1\xC7\xCB\xC9\xC8 \xC2\xD5\xCC\xCF\xCB, "
         "\xB3\xD6!"},
        {28595,
         "\xC1\xEA\xD5\xE8\xEC \xD6\xD5 \xD5\xE9\xF1 \xED\xE2\xD8\xE5 \xDC\xEF\xD3\xDA\xD8\xE5 \xD1\xE3\xDB\xDE\xDA, "
         "\xA1\xD6!"},
        {65001, Cp1251ToUtf8(text)},
        {1251, text},
        {0, text},
    };
    for (const auto& row : table) {
        std::string out;
        ASSERT_TRUE(ml.ConvertString(CP_ACP, row.codePage, text.data(), static_cast<int>(text.size()), out));
        EXPECT_EQ(out, row.bytes) << row.codePage;
        // Here out is both source and result, so ConvertString must finish reading before it
        // replaces the string.
        ASSERT_TRUE(ml.ConvertString(row.codePage, CP_ACP, out.data(), static_cast<int>(out.size()), out));
        EXPECT_EQ(out, text) << row.codePage;
    }
}

TEST(MultiLanguage, UnmappableAndInvalidBytes)
{
    CMultiLanguage ml;
    std::string out;
    // Each letter that the target lacks becomes one "?", so the length stays 7.
    ASSERT_TRUE(ml.ConvertString(CP_ACP, 20127, "Да, yes", 7, out));
    EXPECT_EQ(out, "??, yes");
    ASSERT_TRUE(ml.ConvertString(CP_ACP, 28591, "№5", 2, out));
    EXPECT_EQ(out, "?5");
    // \xFF can never occur in UTF-8 and becomes "?"; decoding goes on at the next byte, where
    // \xD0\x96 is U+0416, "Ж".
    ASSERT_TRUE(ml.ConvertString(65001, CP_ACP, "a\xFF\xD0\x96", 4, out));
    EXPECT_EQ(out, "a?Ж");
    EXPECT_FALSE(ml.ConvertString(CP_ACP, 932, "a", 1, out));
}

TEST(MultiLanguage, TheServiceCanBeSwitchedOff)
{
    EXPECT_NE(CreateMultiLanguage(), nullptr);
    SetMultiLanguageAvailable(false);
    EXPECT_EQ(CreateMultiLanguage(), nullptr);
    // The switch stays as set after a call, so it must be turned on again for whatever runs later
    // in this process.
    SetMultiLanguageAvailable(true);
    EXPECT_NE(CreateMultiLanguage(), nullptr);
}
