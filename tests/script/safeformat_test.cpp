// The formatter for script-controlled formats: correct calls match the C
// library's printf, and every format that asks for something other than the
// values given is refused.
#include "script/builtins/safeformat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds SafeFormat to two kinds of reference. Where a format and one value suit the C library,
// each format is crossed with each value and the text must equal what snprintf writes; elsewhere
// the expected text is written out. Formatted turns a refusal into "<refused>", so a wrongly
// refused format shows up as a text difference. The last two tests call SafeFormat directly,
// because they check the returned flag, the state of the output string and the size limit.
std::string Formatted(const char* format, std::vector<FormatValue> values)
{
    std::string out;
    if (!SafeFormat(format, values, out))
        return "<refused>";
    return out;
}

// T has to be the type the conversion reads from the argument list: int, double or const char*.
// The buffer covers the longest case here, -1e300 under "%f", which takes 309 characters; snprintf
// would silently cut a text of 512 or more and the comparison would fail.
template <typename T>
std::string Printf(const char* format, T value)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Each integer conversion with flags, width and precision against printf of
// the same text with an int argument.
TEST(SafeFormat, IntegerConversionsMatchPrintf)
{
    const char* formats[] = {"%d", "%i", "%5d", "%-5d|", "%05d", "%+d",  "% d",     "%.3d", "%8.3d", "%-+6d|", "%u",
                             "%x", "%X", "%#x", "%#o",   "%o",   "%08X", "%#10.4x", "%c",   "%3c",   "%-3c|"};
    // The smallest int is built by subtraction because the literal 2147483648 does not fit an int.
    const int values[] = {0, 1, -1, 42, -42, 65, 255, 2147483647, -2147483647 - 1};
    for (const char* f : formats)
        for (int v : values) {
            // Of the values only 42 and 65 are left for the %c formats.
            if (std::strchr(f, 'c') && (v < 32 || v > 126))  // printf's NUL would end the text
                continue;
            // FormatValue::Integer also takes values wider than an int, so a negative v must be
            // cut to 32 bits for the unsigned conversions: -1 under "%x" gives ffffffff, as printf
            // does with an int.
            EXPECT_EQ(Formatted(f, {FormatValue::Integer(v)}), Printf(f, v)) << f << " " << v;
        }
}

TEST(SafeFormat, FloatingConversionsMatchPrintf)
{
    const char* formats[] = {"%f", "%.2f", "%10.3f", "%-10.1f|", "%+f",   "%010.2f", "%e",    "%.3E",
                             "%g", "%G",   "%#g",    "%.0f",     "%#.0f", "% .4g",   "%12.4e"};
    // -0.0 must keep its sign, and -1e300 under "%f" needs 301 digits before the point, far more
    // than a small fixed buffer holds.
    const double values[] = {0.0, -0.0, 1.5, -2.25, 1234.5678, 1e-7, 6.02e23, -1e300, 0.1};
    for (const char* f : formats)
        for (double v : values)
            EXPECT_EQ(Formatted(f, {FormatValue::Double(v)}), Printf(f, v)) << f << " " << v;
}

TEST(SafeFormat, TextConversionsMatchPrintf)
{
    // Precision cuts the text before width pads it: "[%6.3s]" turns "a longer line of text" into
    // "[   a l]".
    const char* formats[] = {"%s", "[%8s]", "[%-8s]", "%.2s", "[%6.3s]", "%.0s|"};
    const char* values[] = {"", "abc", "текст в 1251", "a longer line of text"};
    for (const char* f : formats)
        for (const char* v : values)
            EXPECT_EQ(Formatted(f, {FormatValue::Text(v)}), Printf(f, v)) << f << " " << v;
    // Compared with a literal, since a null pointer for %s is undefined in printf itself.
    EXPECT_EQ(Formatted("[%s]", {FormatValue::Text(nullptr)}), "[]");
}

TEST(SafeFormat, MixedFormatsAndStars)
{
    // A star takes its value ahead of the one converted; a negative width aligns left and a
    // negative precision counts as none given. Length modifiers wrap: 70000 - 65536 = 4464 for
    // %hd, 200 - 256 = -56 for %hhd, and %ld keeps 32 bits, 5000000000 - 4294967296 = 705032704,
    // even where long is wider. Surplus values are ignored, and %c keeps the low byte of 0x1C1.
    const struct {
        const char* format;
        std::vector<FormatValue> values;
        const char* expected;
    } cases[] = {
        {"plain text", {}, "plain text"},
        {"", {}, ""},
        {"100%%", {}, "100%"},
        {"%d-%s-%.1f", {FormatValue::Integer(5), FormatValue::Text("x"), FormatValue::Double(2.25)}, "5-x-2.2"},
        {"%*d|", {FormatValue::Integer(5), FormatValue::Integer(42)}, "   42|"},
        {"%*d|", {FormatValue::Integer(-5), FormatValue::Integer(42)}, "42   |"},
        {"%.*f", {FormatValue::Integer(3), FormatValue::Double(3.14159)}, "3.142"},
        {"%.*f", {FormatValue::Integer(-1), FormatValue::Double(0.5)}, "0.500000"},
        {"%hd", {FormatValue::Integer(70000)}, "4464"},
        {"%hu", {FormatValue::Integer(-1)}, "65535"},
        {"%hhd", {FormatValue::Integer(200)}, "-56"},
        {"%ld", {FormatValue::Integer(5000000000LL)}, "705032704"},
        {"%lld", {FormatValue::Integer(5000000000LL)}, "5000000000"},
        {"%llx", {FormatValue::Integer(-1)}, "ffffffffffffffff"},
        {"%x", {FormatValue::Integer(-1)}, "ffffffff"},
        {"%d", {FormatValue::Integer(1), FormatValue::Integer(2)}, "1"},
        {"%c", {FormatValue::Integer(0x1C1)}, "\xC1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Formatted(c.format, c.values), c.expected) << c.format;
}

TEST(SafeFormat, RefusesWhatTheValuesDoNotCover)
{
    // Three reasons to refuse: too few values, a value of another kind (integers and doubles are
    // not converted into each other, and a star needs an integer), and a conversion that is
    // unsupported or cut short, whatever values come with it.
    const struct {
        const char* format;
        std::vector<FormatValue> values;
    } cases[] = {
        {"%d", {}},
        {"%s %s", {FormatValue::Text("a")}},
        {"%d", {FormatValue::Text("5")}},
        {"%d", {FormatValue::Double(5)}},
        {"%f", {FormatValue::Integer(5)}},
        {"%s", {FormatValue::Integer(5)}},
        {"%c", {FormatValue::Text("a")}},
        {"%*d", {FormatValue::Text("5"), FormatValue::Integer(1)}},
        {"%.*f", {FormatValue::Double(2), FormatValue::Double(1)}},
        {"%n", {FormatValue::Integer(0)}},
        {"%hn", {FormatValue::Integer(0)}},
        {"%p", {FormatValue::Integer(0)}},
        {"%a", {FormatValue::Double(1)}},
        {"%S", {FormatValue::Text("a")}},
        {"%I64d", {FormatValue::Integer(1)}},
        {"%1$d", {FormatValue::Integer(1)}},
        {"%q", {}},
        {"trailing %", {}},
        {"%-", {}},
        {"%5.", {}},
    };
    for (const auto& c : cases) {
        // The old content proves that a refusal empties the output and does not just leave it
        // alone.
        std::string out = "stale";
        EXPECT_FALSE(SafeFormat(c.format, c.values, out)) << c.format;
        EXPECT_EQ(out, "") << c.format;
    }
    std::string out;
    EXPECT_FALSE(SafeFormat(nullptr, {}, out));
}

TEST(SafeFormat, LimitsWidthPrecisionAndOutput)
{
    std::string out;
    EXPECT_FALSE(SafeFormat("%1001d", std::vector{FormatValue::Integer(1)}, out, 1000));
    EXPECT_FALSE(SafeFormat("%.1001f", std::vector{FormatValue::Double(1)}, out, 1000));
    EXPECT_FALSE(SafeFormat("%*d", std::vector{FormatValue::Integer(1001), FormatValue::Integer(1)}, out, 1000));
    // This width has no positive counterpart in 64 bits, so it cannot simply be negated to get a
    // left-aligned width.
    EXPECT_FALSE(SafeFormat("%*d", std::vector{FormatValue::Integer(INT64_MIN), FormatValue::Integer(1)}, out, 1000));
    EXPECT_FALSE(SafeFormat("%99999999999999999999d", std::vector{FormatValue::Integer(1)}, out, 1000));
    // Each width is within the limit by itself; the sum of 1200 is not.
    EXPECT_FALSE(SafeFormat("%600d%600d", std::vector{FormatValue::Integer(1), FormatValue::Integer(2)}, out, 1000));
    EXPECT_FALSE(SafeFormat(std::string(1001, 'a').c_str(), {}, out, 1000));
    // The limit is inclusive: exactly 1000 characters pass.
    ASSERT_TRUE(SafeFormat("%1000d", std::vector{FormatValue::Integer(1)}, out, 1000));
    EXPECT_EQ(out.size(), 1000u);
    ASSERT_TRUE(SafeFormat("%e", std::vector{FormatValue::Double(1e308)}, out, 1000));
    EXPECT_EQ(out, "1.000000e+308");
    // 309 digits and the sign; without a limit argument this length is accepted.
    ASSERT_TRUE(SafeFormat("%.0f", std::vector{FormatValue::Double(-1e308)}, out));
    EXPECT_EQ(out.size(), 310u);
}

}  // namespace
