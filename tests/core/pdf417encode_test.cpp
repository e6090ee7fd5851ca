// PDF417 encoding: runs, compaction, the fitting of level and width, and
// the decimal rows. That the codewords read back is shown by the cells'
// tests, which paint them and decode the symbol with ZXing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/barcode/pdf417encode.h"

namespace {

std::vector<int32_t> Data(const std::string& text)
{
    return Pdf417DataCodewords(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

int32_t Encode(const std::string& text, int32_t level, int32_t columns, Pdf417Symbol* symbol)
{
    return Pdf417EncodeSymbol(reinterpret_cast<const unsigned char*>(text.data()), text.size(), level, columns, symbol);
}

// Data, padding and error correction of a symbol, without row indicators.
std::vector<int32_t> Body(const Pdf417Symbol& s)
{
    std::vector<int32_t> body;
    for (int32_t r = 0; r < s.rows; ++r)
        for (int32_t k = 1; k <= s.columns; ++k)
            body.push_back(s.At(r, k));
    return body;
}

}  // namespace

TEST(Pdf417Encode, CompactionOfEachMode)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<int32_t> data;
    } cases[] = {
        {"text, numeric of one digit, text", "AB1CD", {1, 902, 11, 900, 63}},
        {"lower latch and alpha shift", "aBc", {810, 811, 89}},
        {"punctuation shift", "A!B", {29, 301}},
        {"mixed latch and back", "A&B", {28, 328, 59}},
        {"common sub-mode of two characters", "A,:", {28, 404}},
        {"one byte inside text",
         "A\xC8"
         "BC",
         {29, 913, 200, 900, 32}},
        {"lone trailing text byte joins the byte run",
         "A\xC8"
         "B",
         {29, 901, 200, 66}},
        {"six bytes", "\xC0\xC1\xC2\xC3\xC4\xC5", {924, 323, 24, 781, 245, 417}},
        {"seven bytes", "\xC0\xC1\xC2\xC3\xC4\xC5\xC6", {901, 323, 24, 781, 245, 417, 198}},
        {"short leading digits before text become text", "1234567AB", {841, 63, 125, 187, 840, 59}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Data(c.text), c.data) << c.name;

    // 20 digits: one numeric run, one group with a leading 1 in base 900.
    const std::vector<int32_t> twenty = Data("12345678901234567890");
    ASSERT_EQ(twenty.size(), 8u);
    EXPECT_EQ(twenty[0], 902);
    // The base-900 digits make 1 followed by the 20 digits.
    unsigned __int128 value = 0;
    for (size_t i = 1; i < twenty.size(); ++i)
        value = value * 900 + static_cast<unsigned>(twenty[i]);
    std::string decimal;
    for (; value; value /= 10)
        decimal.insert(decimal.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    EXPECT_EQ(decimal, "112345678901234567890");
    // Groups of 44 digits.
    EXPECT_EQ(Data(std::string(45, '7')).size(), 1u + 15u + 1u);
}

TEST(Pdf417Encode, RunsMoveShortNumericRuns)
{
    auto modes = [](const std::string& text) {
        std::string out;
        for (const Pdf417Run& r : Pdf417BuildRuns(reinterpret_cast<const unsigned char*>(text.data()), text.size()))
            out += (r.mode == kPdf417TextMode ? "T" : r.mode == kPdf417ByteMode ? "B" : "N") + std::to_string(r.length);
        return out;
    };
    EXPECT_EQ(modes("1234567AB"), "T9");
    EXPECT_EQ(modes("12345678AB"), "N8T2");
    EXPECT_EQ(modes("AB123456"), "T8");
    EXPECT_EQ(modes("AB1234567"), "T2N7");
    EXPECT_EQ(modes("\xC0"
                    "123\xC1"),
              "B5");
    EXPECT_EQ(modes("\xC0"
                    "1234\xC1"),
              "B1N4B1");
    EXPECT_EQ(modes("A1B"), "T1N1T1");
    EXPECT_EQ(modes("\xC0\xC1Z"), "B3");
}

TEST(Pdf417Encode, LevelWidthPaddingAndIndicators)
{
    Pdf417Symbol s;
    // One codeword: level 0 (the default), width from the formula (1),
    // at least three rows.
    ASSERT_EQ(Encode("A", 0, 0, &s), 0);
    EXPECT_EQ(s.columns, 1);
    EXPECT_EQ(s.rows, 4);
    EXPECT_EQ(s.level, 0);

    // A short text always gives three rows; the length descriptor counts
    // data and padding.
    ASSERT_EQ(Encode("HELLO", -1, 5, &s), 0);
    EXPECT_EQ(s.level, 2);
    EXPECT_EQ(s.rows, 3);
    const std::vector<int32_t> body = Body(s);
    ASSERT_EQ(body.size(), 15u);
    EXPECT_EQ(body[0], 15 - 8);  // 15 codewords less 8 of error correction
    EXPECT_EQ(std::vector<int32_t>(body.begin() + 1, body.begin() + 4), Data("HELLO"));
    EXPECT_EQ(std::vector<int32_t>(body.begin() + 4, body.begin() + 7), std::vector<int32_t>(3, 900));

    // Automatic levels by the amount of data.
    EXPECT_EQ(Encode(std::string(82, 'A'), -1, 10, &s), 0);  // 41 codewords
    EXPECT_EQ(s.level, 3);
    EXPECT_EQ(Encode(std::string(322, 'A'), -1, 20, &s), 0);  // 161
    EXPECT_EQ(s.level, 4);

    // Row indicators of 3 rows of 5 columns at level 2.
    ASSERT_EQ(Encode("HELLO", 2, 5, &s), 0);
    const int32_t expected[3][2] = {{0, 4}, {6 + 2, 0}, {4, 6 + 2}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(s.At(r, 0), expected[r][0]) << "row " << r;
        EXPECT_EQ(s.At(r, 6), expected[r][1]) << "row " << r;
    }
    // Rows 3.. carry 30 per group of three.
    ASSERT_EQ(Encode(std::string(60, 'A'), 1, 2, &s), 0);
    EXPECT_EQ(s.rows, 18);
    EXPECT_EQ(s.At(3, 0), 30 + 17 / 3);
    EXPECT_EQ(s.At(4, 3), 30 + 17 / 3);  // right indicator of row 4 (2 columns)

    // The width formula: 100 codewords of data at level 2.
    ASSERT_EQ(Encode(std::string(200, 'A'), 2, 0, &s), 0);
    EXPECT_EQ(s.columns, 3);  // trunc((sqrt(204 * 109 + 4761) - 69) / 26.15...)
}

TEST(Pdf417Encode, FailuresAndTheLoweredLevel)
{
    Pdf417Symbol s;
    EXPECT_EQ(Encode("", 0, 0, &s), kPdf417NoText);
    EXPECT_EQ(Encode(" \t\r\n\xA0", 0, 0, &s), kPdf417NoText);
    // 1200 bytes above 127: 1000 codewords.
    EXPECT_EQ(Encode(std::string(1200, '\xE9'), 0, 30, &s), kPdf417TooLong);
    // One codeword a row and more than 90 rows.
    EXPECT_EQ(Encode(std::string(300, '5'), 0, 1, &s), kPdf417TooManyRows);
    // Level 8 and 450 codewords of data: lowered until it fits; the symbol
    // is still made.
    ASSERT_EQ(Encode(std::string(900, 'A'), 8, 30, &s), kPdf417LevelLowered);
    EXPECT_EQ(s.level, 7);
    EXPECT_LE(s.rows * s.columns, 928);
    // An absurd level is lowered the same way, without overflowing.
    EXPECT_EQ(Encode("A", 40, 30, &s), kPdf417LevelLowered);
    EXPECT_EQ(s.level, 8);
}

TEST(Pdf417Encode, DecimalRowsAndTheFontForm)
{
    int32_t code = -5;
    CString rows = Pdf417Encode("HELLO", 5, 'x', 2, 5, &code);
    EXPECT_EQ(code, 0);
    // Three rows of 7 three-digit codewords, each ended by a line feed.
    ASSERT_EQ(rows.GetLength(), 3 * (7 * 3 + 1));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(rows.GetText()[r * 22 + 21], '\n');
    EXPECT_EQ(std::string(rows.GetText(), 6), "000007");  // left indicator 0, descriptor 7

    EXPECT_EQ(std::string(Pdf417Encode("HELLO", 5, 's', 2, 5, &code).GetText()), std::string(rows.GetText()));
    EXPECT_TRUE(Pdf417Encode("HELLO", 5, 'S', 2, 5, &code).IsEmpty());
    EXPECT_EQ(code, kPdf417NoFont);
    EXPECT_TRUE(Pdf417Encode(nullptr, 0, 'x', 0, 0, &code).IsEmpty());
    EXPECT_EQ(code, kPdf417NoText);
    EXPECT_STREQ(Pdf417ErrorText(1), "Не указана строка для кодирования.");
    EXPECT_STREQ(Pdf417ErrorText(77), "Неизвестная ошибка.");
}
