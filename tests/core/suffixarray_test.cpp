// The induced sorter orders suffixes exactly as comparing them does, on
// texts that exercise its recursion (repeats, runs, periodic texts with a
// flaw, a Fibonacci word) and with its room reused for larger and smaller
// texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/suffixarray.h"

namespace {

// Gives the reference order by plain comparison sorting. No two suffixes have the same length, so
// the comparison never ties and exactly one order is correct. Long common prefixes make it slow,
// which is why the texts here stay at a few thousand bytes.
std::vector<int32_t> ComparedOrder(const std::string& text)
{
    std::vector<int32_t> order(text.size());
    std::iota(order.begin(), order.end(), 0);
    const std::string_view all(text);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        // Views into one string, so a comparison copies no text.
        const std::string_view x = all.substr(static_cast<size_t>(a)), y = all.substr(static_cast<size_t>(b));
        // Bytes compare unsigned, as the sorter reads them.
        const size_t common = std::min(x.size(), y.size());
        // Plain char may be signed, and then byte 254 would sort before 'a'; the casts prevent
        // that.
        for (size_t k = 0; k < common; ++k)
            if (x[k] != y[k])
                return static_cast<unsigned char>(x[k]) < static_cast<unsigned char>(y[k]);
        // A suffix that is a prefix of another comes first: for "zz" the order is 1, 0.
        return x.size() < y.size();
    });
    return order;
}

std::vector<int32_t> SortedOrder(SuffixSorter& sorter, const std::string& text)
{
    // -7 is no valid position, so a slot the sorter leaves unwritten shows up as a mismatch.
    std::vector<int32_t> order(text.size(), -7);
    EXPECT_TRUE(sorter.Sort(reinterpret_cast<const unsigned char*>(text.data()), order.data(),
                            static_cast<int32_t>(text.size())));
    return order;
}

std::string Random(size_t n, unsigned seed, unsigned alphabet, char first = 'a')
{
    // The standard fixes the output of mt19937, so a seed names the same text on every run.
    std::mt19937 r(seed);
    std::string s(n, '\0');
    // Sums past 255 wrap: with first 254 and four symbols the bytes are 254, 255, 0 and 1.
    for (char& c : s)
        c = static_cast<char>(first + static_cast<int>(r() % alphabet));
    return s;
}

// Repeats unit up to n bytes and raises one byte by 1. A flaw of n or more leaves the period
// intact. The unit must not be empty, or the loop would not end. With "abc" and flaw 1234, 1234 %
// 3 is 1, so a 'b' turns into 'c'.
std::string Periodic(const std::string& unit, size_t n, size_t flaw)
{
    std::string s;
    while (s.size() < n)
        s += unit;
    s.resize(n);
    if (flaw < n)
        s[flaw] = static_cast<char>(s[flaw] + 1);
    return s;
}

std::string Fibonacci(size_t n)
{
    // The words grow as a, ab, aba, abaab. Each is a prefix of the next, so cutting the last one
    // to n bytes still gives the start of the same infinite word.
    std::string a = "b", b = "a";
    while (b.size() < n) {
        std::string next = b + a;
        a = std::move(b);
        b = std::move(next);
    }
    b.resize(n);
    return b;
}

TEST(SuffixSorter, OrdersSuffixesAsComparingThemDoes)
{
    std::string descending;
    // The counter is an int because an unsigned char could never drop below 0 and end the loop.
    for (int c = 255; c >= 0; --c)
        descending += static_cast<char>(c);
    // Neighbouring statements differ only in one digit, which cycles through 0 to 6, so long
    // stretches repeat.
    std::string statements;
    for (int k = 0; statements.size() < 3000; ++k)
        statements += "#REQ IF dbo.fn_exchangecondition ( 1) > 0 BEGIN INSERT INTO benchline VALUES ( " +
                      std::to_string(k % 7) + " ) END \r\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"one byte", "x"},
        {"two equal bytes", "zz"},
        {"rising pair", "ab"},
        {"falling pair", "ba"},
        {"a run of one byte", std::string(1000, 'q')},
        {"every byte value falling", descending},
        {"every byte value rising", std::string(descending.rbegin(), descending.rend())},
        {"bytes above 127 and zeros", Random(2000, 1, 4, static_cast<char>(254)) + std::string(3, '\0') + "\xff"},
        {"two symbols", Random(3000, 2, 2)},
        {"four symbols", Random(3000, 3, 4)},
        {"noise", Random(3000, 4, 256, '\0')},
        {"a period of three with a flaw", Periodic("abc", 2000, 1234)},
        {"a period of one with a flaw at the start", Periodic("a", 1500, 0)},
        {"a long period repeated with a flaw", Periodic(Random(97, 5, 3), 3000, 2900)},
        {"a Fibonacci word", Fibonacci(2500)},
        {"package statements", statements},
    };
    // One sorter serves all cases, so leftovers of an earlier text would spoil a later one.
    SuffixSorter sorter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SortedOrder(sorter, c.text), ComparedOrder(c.text));
    }
}

TEST(SuffixSorter, ManyShortTextsWithOneSorter)
{
    SuffixSorter sorter;
    std::mt19937 r(11);
    for (int round = 0; round < 3000; ++round) {
        const size_t n = 1 + r() % 80;
        // The alphabet has one to three symbols, so even short texts are full of repeats.
        std::string text = Random(n, static_cast<unsigned>(round), 1 + r() % 3);
        if (round % 2)
            text = Periodic(text.substr(0, 1 + r() % 5), n, r() % (n + 1));
        SCOPED_TRACE(text);
        ASSERT_EQ(SortedOrder(sorter, text), ComparedOrder(text));
    }
}

TEST(SuffixSorter, EmptyAndTooLongTexts)
{
    SuffixSorter sorter;
    int32_t untouched = -7;
    // The empty text succeeds and writes nothing. A negative length and 2^30 are refused; the text
    // and the one-element result hold far less than 2^30, so the refusal has to come before either
    // is touched.
    EXPECT_TRUE(sorter.Sort(reinterpret_cast<const unsigned char*>(""), &untouched, 0));
    EXPECT_EQ(untouched, -7);
    EXPECT_FALSE(sorter.Sort(reinterpret_cast<const unsigned char*>(""), &untouched, -1));
    EXPECT_FALSE(sorter.Sort(reinterpret_cast<const unsigned char*>(""), &untouched, int32_t{1} << 30));
}

}  // namespace
