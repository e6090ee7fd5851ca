#include "core/amount_words.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "python_peer.h"

namespace {

CString Rubles(double x, int digits = 0, int gender = 0)
{
    return AmountInWords(x, "рубль", "рубля", "рублей", digits, gender);
}

TEST(AmountInWords, IntegerCases)
{
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        {0, "ноль рублей "},
        {1, "один рубль "},
        {2, "два рубля "},
        {5, "пять рублей "},
        {11, "одиннадцать рублей "},
        {20, "двадцать рублей "},
        {21, "двадцать один рубль "},
        {112, "сто двенадцать рублей "},
        {1000, "одна тысяча рублей "},
        {2000, "две тысячи рублей "},
        {5000, "пять тысяч рублей "},
        {111000, "сто одиннадцать тысяч рублей "},
        {1000000, "один миллион рублей "},
        {2001002, "два миллиона одна тысяча два рубля "},
        {3000000000.0, "три миллиарда рублей "},
        {999999999999999.0, "девятьсот девяносто девять триллионов девятьсот девяносто девять миллиардов "
                            "девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
                            "девятьсот девяносто девять рублей "},
        {-7, "минус семь рублей "},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Rubles(c.x).GetText(), c.text) << c.x;
}

TEST(AmountInWords, GenderAppliesToTheUnitGroupOnly)
{
    EXPECT_STREQ(AmountInWords(1, "копейка", "копейки", "копеек", 0, 1).GetText(), "одна копейка ");
    EXPECT_STREQ(AmountInWords(2, "копейка", "копейки", "копеек", 0, 1).GetText(), "две копейки ");
    EXPECT_STREQ(AmountInWords(1, "евро", "евро", "евро", 0, 2).GetText(), "одно евро ");
    EXPECT_STREQ(AmountInWords(2, "евро", "евро", "евро", 0, 2).GetText(), "два евро ");
    EXPECT_STREQ(AmountInWords(1000000, "евро", "евро", "евро", 0, 2).GetText(), "один миллион евро ");
    EXPECT_STREQ(AmountInWords(1001, "евро", "евро", "евро", 0, 2).GetText(), "одна тысяча одно евро ");
    EXPECT_STREQ(AmountInWords(1000000, "копейка", "копейки", "копеек", 0, 1).GetText(), "один миллион копеек ");
}

TEST(AmountInWords, FractionDigits)
{
    EXPECT_STREQ(Rubles(123.45, 2).GetText(), "сто двадцать три рубля 45");
    EXPECT_STREQ(Rubles(5.05, 2).GetText(), "пять рублей 05");
    EXPECT_STREQ(Rubles(5, 2).GetText(), "пять рублей 00");
    // The rounded fraction is written as it comes; the integer part stays.
    EXPECT_STREQ(Rubles(0.999, 2).GetText(), "ноль рублей 100");
    EXPECT_STREQ(Rubles(1.005, 3).GetText(), "один рубль 005");
    EXPECT_STREQ(Rubles(-0.5, 2).GetText(), "минус ноль рублей 50");
}

TEST(AmountInWords, OutOfRangeGivesEmptyText)
{
    EXPECT_TRUE(Rubles(1e15).IsEmpty());
    EXPECT_TRUE(Rubles(-1e15).IsEmpty());
    EXPECT_TRUE(Rubles(1e300).IsEmpty());
    EXPECT_TRUE(Rubles(std::nan("")).IsEmpty());
    EXPECT_FALSE(Rubles(1e15 - 1).IsEmpty());
}

TEST(AmountInWords, EmptyUnitWords)
{
    EXPECT_STREQ(AmountInWords(21, nullptr, nullptr, nullptr, 0, 0).GetText(), "двадцать один ");
}

// Masculine integer words agree with num2words at every group boundary and
// on random values up to a million.
TEST(AmountInWords, AgreesWithNum2Words)
{
    std::vector<int64_t> values;
    for (int64_t scale = 1; scale <= 1000000000000LL; scale *= 1000)
        for (int64_t d : {1, 2, 4, 5, 10, 11, 19, 20, 21, 99, 100, 101, 999})
            for (int64_t off : {-1LL, 0LL, 1LL})
                if (d * scale + off >= 0)
                    values.push_back(d * scale + off);
    std::mt19937_64 rng(20240505);
    std::uniform_int_distribution<int64_t> dist(0, 1000000);
    for (int i = 0; i < 2000; ++i)
        values.push_back(dist(rng));

    std::ostringstream input;
    for (int64_t v : values)
        input << v << '\n';
    std::string out;
    ASSERT_TRUE(python_peer::Run("import sys\n"
                                 "from num2words import num2words\n"
                                 "for line in open(sys.argv[1]):\n"
                                 "    sys.stdout.buffer.write((num2words(int(line), lang='ru') + '\\n').encode())\n",
                                 input.str(), out))
        << out;
    std::istringstream lines(Utf8ToCp1251(out));
    for (int64_t v : values) {
        std::string expected;
        std::getline(lines, expected);
        CString words = AmountInWords(static_cast<double>(v), "", "", "", 0, 0);
        words.TrimRight();
        EXPECT_EQ(std::string(words.GetText()), expected) << v;
    }
}

TEST(PluralForm, Forms)
{
    for (int64_t n : {1, 21, 101, -1, 1001})
        EXPECT_STREQ(PluralForm(n, "one", "few", "many"), "one") << n;
    for (int64_t n : {2, 3, 4, 22, 104})
        EXPECT_STREQ(PluralForm(n, "one", "few", "many"), "few") << n;
    for (int64_t n : {0, 5, 11, 12, 14, 20, 25, 111, 112})
        EXPECT_STREQ(PluralForm(n, "one", "few", "many"), "many") << n;
}

}  // namespace
