// The amount-in-words text of the evaluator: whole roubles in words, the
// scaled fraction in digits, the kopeck word for two digits; absurd digit
// counts and amounts too large for words stay defined.
#include <gtest/gtest.h>

#include <string>

#include "script/evaluate.h"

namespace {

TEST(RubleAmountText, FractionDigitsAndLimits)
{
    const struct {
        double amount;
        int digits;
        const char* text;
    } cases[] = {
        {0, 2, "Ноль рублей 00 копеек"},
        {1000000.5, 2, "Один миллион рублей 50 копеек"},
        {-3.07, 2, "Минус три рубля 07 копеек"},
        {12.5, 1, "Двенадцать рублей 05"},
        {12.5, 0, "Двенадцать рублей 01"},
        {12.5, -3, "Двенадцать рублей 01"},
        {12.125, 3, "Двенадцать рублей 125"},
        {0.999, 2, "Ноль рублей 100 копеек"},
        // Too large for words: no text at all, not a lone fraction.
        {1e15, 2, ""},
        {-1e16, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CEvaluate::FormatRubleAmount(c.amount, c.digits).GetText(), c.text) << c.amount << " " << c.digits;
    // Digit counts far beyond a 64-bit fraction keep the words and end.
    for (int digits : {19, 25, 400, 2000000000}) {
        const std::string text = CEvaluate::FormatRubleAmount(5.25, digits).GetText();
        EXPECT_EQ(text.rfind("Пять рублей ", 0), 0u) << digits;
    }
}

}  // namespace
