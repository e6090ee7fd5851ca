/*
 * Checks how numbers are spelled out in Russian words with a unit word in the right plural form,
 * an optional numeric fraction and, for rubles, a capital first letter and a kopeck word. Most
 * tests are tables of an input and its exact text, blanks included. One test instead sends a list
 * of integers to the Python num2words package and compares the answers line by line, so both sides
 * must keep the same order.
 */
#include "core/text/amount_words.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/codepage.h"
#include "python_peer.h"

namespace {

// With the defaults there is no fraction and the unit is masculine, so the text ends in the blank
// that follows the unit word.
CString Rubles(double x, int digits = 0, int gender = 0)
{
    return AmountInWords(x, "рубль", "рубля", "рублей", digits, gender);
}

TEST(AmountInWords, IntegerCases)
{
    // The unit takes its form from the whole number's ending: 21 gives the singular, 112 the
    // plural used after teens, and 1000 the same plural because no word follows the thousands. The
    // 999999999999999 row is the largest integer accepted.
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

// Gender 1 is feminine and 2 neuter. It changes one in both cases, but two only in the feminine:
// the neuter keeps the masculine word.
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

// Thousands are feminine and millions and above masculine whatever the
// unit's gender; the gender decides the units group only.
TEST(AmountInWords, GenderOfOneAndTwoByGroup)
{
    // The row with gender 7 shows that an unknown gender falls back to masculine. In 2002002 with
    // gender 1 the three twos come out masculine, feminine and feminine, one for each group.
    const struct {
        double x;
        int gender;
        const char* text;
    } cases[] = {
        {1, 0, "один X "},
        {1, 1, "одна X "},
        {1, 2, "одно X "},
        {1, 7, "один X "},
        {2, 1, "две X "},
        {2, 2, "два X "},
        {1000, 0, "одна тысяча X "},
        {2000, 2, "две тысячи X "},
        {21000, 0, "двадцать одна тысяча X "},
        {1000000, 1, "один миллион X "},
        {2000000, 1, "два миллиона X "},
        {2000000000, 2, "два миллиарда X "},
        {1000000000000.0, 1, "один триллион X "},
        {2002002, 1, "два миллиона две тысячи две X "},
        {1001001, 2, "один миллион одна тысяча одно X "},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(AmountInWords(c.x, "X", "X", "X", 0, c.gender).GetText(), c.text) << c.x << " " << c.gender;
}

TEST(AmountInWords, UnitFormFollowsTheLastWordOfTheUnitsGroup)
{
    // A, B and C stand for the forms after one, after two to four, and after the rest. 12 ends in
    // the digit 2 but is a single word, so it takes C; 1002 takes B from its units group, and 1000
    // takes C because that group is empty.
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {1, "один A "},       {3, "три B "},         {4, "четыре B "},         {5, "пять C "},
        {10, "десять C "},    {12, "двенадцать C "}, {14, "четырнадцать C "},  {30, "тридцать C "},
        {101, "сто один A "}, {200, "двести C "},    {1000, "одна тысяча C "}, {1002, "одна тысяча два B "},
        {0, "ноль C "},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(AmountInWords(c.x, "A", "B", "C", 0, 0).GetText(), c.text) << c.x;
}

TEST(AmountInWords, MinusZero)
{
    // The sign belongs to the whole value, not to the integer part: -0.5 has integer part 0 and
    // still gets the minus, even when the fraction rounds to 00 or is not printed. Negative zero
    // is not below zero, so it gets none.
    EXPECT_STREQ(Rubles(-0.5, 2).GetText(), "минус ноль рублей 50");
    EXPECT_STREQ(Rubles(-0.001, 2).GetText(), "минус ноль рублей 00");
    EXPECT_STREQ(Rubles(-0.25).GetText(), "минус ноль рублей ");
    EXPECT_STREQ(Rubles(-0.0, 2).GetText(), "ноль рублей 00");
}

TEST(AmountInWords, FractionDigits)
{
    // The fraction is scaled by ten to the power of digits and rounded: 0.45 with 2 digits becomes
    // 45.
    EXPECT_STREQ(Rubles(123.45, 2).GetText(), "сто двадцать три рубля 45");
    EXPECT_STREQ(Rubles(5.05, 2).GetText(), "пять рублей 05");
    EXPECT_STREQ(Rubles(5, 2).GetText(), "пять рублей 00");
    // The rounded fraction is written as it comes; the integer part stays.
    EXPECT_STREQ(Rubles(0.999, 2).GetText(), "ноль рублей 100");
    // Only a single digit gets a "0" in front, whatever the count of digits.
    EXPECT_STREQ(Rubles(1.005, 3).GetText(), "один рубль 05");
    EXPECT_STREQ(Rubles(1.25, 3).GetText(), "один рубль 250");
    // 0.5 scaled by 10 is 5, which is padded to 05 although one digit was asked for; 0.04 scales
    // to 0.4, rounds to 0 and gives 00.
    EXPECT_STREQ(Rubles(7.5, 1).GetText(), "семь рублей 05");
    EXPECT_STREQ(Rubles(7.04, 1).GetText(), "семь рублей 00");
    // A negative digit count acts like 0 and drops the fraction.
    EXPECT_STREQ(Rubles(7.25, -3).GetText(), "семь рублей ");
    EXPECT_STREQ(Rubles(-0.5, 2).GetText(), "минус ноль рублей 50");
}

TEST(AmountInWords, OutOfRangeGivesEmptyText)
{
    // The limit is exclusive and applies to both signs; NaN is turned away as well. Callers have
    // to treat empty text as a failure, since zero is spelled out.
    EXPECT_TRUE(Rubles(1e15).IsEmpty());
    EXPECT_TRUE(Rubles(-1e15).IsEmpty());
    EXPECT_TRUE(Rubles(1e300).IsEmpty());
    EXPECT_TRUE(Rubles(std::nan("")).IsEmpty());
    EXPECT_FALSE(Rubles(1e15 - 1).IsEmpty());
}

TEST(AmountInWords, EmptyUnitWords)
{
    // The unit word still follows its blank.
    EXPECT_STREQ(AmountInWords(21, nullptr, nullptr, nullptr, 0, 0).GetText(), "двадцать один  ");
    EXPECT_STREQ(AmountInWords(21, "", "", "", 2, 0).GetText(), "двадцать один  00");
}

// Masculine integer words agree with num2words at every group boundary and
// on random values up to a million.
TEST(AmountInWords, AgreesWithNum2Words)
{
    // Each scale is the start of a three-digit group, and the offsets step just below and above
    // it, where carries and empty groups occur. The largest value, 999000000000001, stays under
    // the 1e15 limit and is exact as a double.
    std::vector<int64_t> values;
    for (int64_t scale = 1; scale <= 1000000000000LL; scale *= 1000)
        for (int64_t d : {1, 2, 4, 5, 10, 11, 19, 20, 21, 99, 100, 101, 999})
            for (int64_t off : {-1LL, 0LL, 1LL})
                if (d * scale + off >= 0)
                    values.push_back(d * scale + off);
    // The fixed seed gives the same values on each run, so a mismatch can be repeated.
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
    // The peer answers in UTF-8, while the words under test are in code page 1251.
    std::istringstream lines(Utf8ToCp1251(out));
    for (int64_t v : values) {
        std::string expected;
        // If the peer returns too few lines, expected stays empty and the comparison fails,
        // because even zero has a word.
        std::getline(lines, expected);
        CString words = AmountInWords(static_cast<double>(v), "", "", "", 0, 0);
        // The empty unit word still leaves its blanks at the end, which num2words does not write.
        words.TrimRight();
        EXPECT_EQ(std::string(words.GetText()), expected) << v;
    }
}

TEST(RubleAmountInWords, KopeckWordsAndDigits)
{
    // The kopeck word appears only with exactly 2 digits; other counts leave the bare number. Its
    // form follows the rounded fraction, so 0.11 takes the plural and 0.21 the singular. Unlike
    // AmountInWords, 0 digits still prints a fraction: 5.7 rounds 0.7 to 1 and shows 01.
    const struct {
        double x;
        int digits;
        const char* text;
    } cases[] = {
        {1234.5, 2, "Одна тысяча двести тридцать четыре рубля 50 копеек"},
        {21.01, 2, "Двадцать один рубль 01 копейка"},
        {0, 2, "Ноль рублей 00 копеек"},
        {11.12, 2, "Одиннадцать рублей 12 копеек"},
        {2.03, 2, "Два рубля 03 копейки"},
        {5.11, 2, "Пять рублей 11 копеек"},
        {5.14, 2, "Пять рублей 14 копеек"},
        {5.21, 2, "Пять рублей 21 копейка"},
        {5.24, 2, "Пять рублей 24 копейки"},
        {5.25, 2, "Пять рублей 25 копеек"},
        {5.3, 2, "Пять рублей 30 копеек"},
        {0.999, 2, "Ноль рублей 100 копеек"},
        {-1.5, 2, "Минус один рубль 50 копеек"},
        {5, 0, "Пять рублей 00"},
        {5.7, 0, "Пять рублей 01"},
        {5.5, 1, "Пять рублей 05"},
        {5.125, 3, "Пять рублей 125"},
        {5.25, -4, "Пять рублей 00"},
        {5, 1000000000, "Пять рублей 00"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(RubleAmountInWords(c.x, c.digits).GetText(), c.text) << c.x << " " << c.digits;
    EXPECT_TRUE(RubleAmountInWords(1e15, 2).IsEmpty());
    // An absurd digit count ends as soon as the scaled fraction stops changing.
    EXPECT_EQ(std::string(RubleAmountInWords(5.25, 2000000000).GetText()).rfind("Пять рублей ", 0), 0u);
    // Searching backwards from position 0 is a starts-with test; the digits after the prefix are
    // left open. Two blanks follow the number because the unit word is empty.
    EXPECT_EQ(std::string(AmountInWords(5.25, "", "", "", 2000000000, 0).GetText()).rfind("пять  ", 0), 0u);
}

TEST(PluralForm, Forms)
{
    // The sign is ignored, so -1 takes the same form as 1.
    for (int64_t n : {1, 21, 101, -1, 1001})
        EXPECT_STREQ(PluralForm(n, "one", "few", "many"), "one") << n;
    for (int64_t n : {2, 3, 4, 22, 104})
        EXPECT_STREQ(PluralForm(n, "one", "few", "many"), "few") << n;
    // Endings 11 to 14 are looked at before the last digit: 111 ends in 1 and 112 in 2, yet both
    // take the third form.
    for (int64_t n : {0, 5, 11, 12, 14, 20, 25, 111, 112})
        EXPECT_STREQ(PluralForm(n, "one", "few", "many"), "many") << n;
}

}  // namespace
