/*
 * Turns text and doubles into 32-bit integers, doubles and truth values without reporting errors:
 * input that does not fit yields 0, false or the nearest limit. The two number parsers walk the
 * text once, taking blanks, sign and digits in that order. The truth tests build on them, since
 * IsTrueText combines TextToInt with the same letter test that IsLogicalTrueChar uses.
 */
#include "core/text/conversions.h"

#include <cmath>
#include <cstdint>

#include "core/text/charclass.h"

namespace {

// The blanks the C library skips before a number.
bool IsCBlank(unsigned char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool IsLetterTrue(unsigned char c)
{
    // Both sides are compared as unsigned char, because letters above 127 would be negative where
    // char is signed.
    const unsigned char u = static_cast<unsigned char>(ToUpperChar(c));
    return u == 'T' || u == 'Y' || u == static_cast<unsigned char>('Д') || u == static_cast<unsigned char>('И');
}

}  // namespace

int32_t TextToInt(const char* text)
{
    if (!text)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (IsCBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Accumulated as a magnitude that stops growing past the range.
    int64_t magnitude = 0;
    constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
    while (*p >= '0' && *p <= '9') {
        // Growth stops once the limit is passed, so the largest value reached is 2147483648 * 10 +
        // 9, far inside 64 bits. Remaining digits are still consumed.
        if (magnitude <= kLimit)
            magnitude = magnitude * 10 + (*p - '0');
        ++p;
    }
    if (negative)
        return magnitude >= kLimit ? INT32_MIN : static_cast<int32_t>(-magnitude);
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

double StrToDouble(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (IsBlankChar(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long double value = 0;
    while (IsDigitChar(*p))
        value = value * 10 + (*p++ - '0');
    if (*p == '.' || *p == ',') {
        ++p;
        long double fraction = 0;
        long double scale = 1;
        while (IsDigitChar(*p)) {
            // Fraction digits are gathered as a whole number and divided once: ",25" gives 25 /
            // 100.
            fraction = fraction * 10 + (*p++ - '0');
            scale *= 10;
        }
        value += fraction / scale;
    }
    if (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd') {
        ++p;
        while (IsBlankChar(*p))
            ++p;
        bool down = false;
        if (*p == '+' || *p == '-')
            down = *p++ == '-';
        while (IsBlankChar(*p))
            ++p;
        int exponent = 0;
        while (IsDigitChar(*p)) {
            // The cap keeps the exponent at 999999 or below, so the int cannot overflow.
            if (exponent < 100000)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        // One multiplication or division per unit, stopping once the value
        // can no longer change.
        for (int i = 0; i < exponent && value != 0 && std::isfinite(value); ++i)
            value = down ? value / 10 : value * 10;
    }
    return static_cast<double>(negative ? -value : value);
}

int32_t DoubleToInt(double x)
{
    if (std::isnan(x))
        return 0;
    // The limits are tested before the cast, because casting an out-of-range double is undefined.
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

bool IsLogicalTrueChar(unsigned char c)
{
    return c == '1' || IsLetterTrue(c);
}

bool FieldTextIsTrue(const char* text)
{
    return text && IsLogicalTrueChar(static_cast<unsigned char>(*text));
}

bool IsTrueText(const char* text)
{
    if (!text)
        return false;
    // The letter test looks at the very first byte, so " 1" is true but " T" is not.
    return TextToInt(text) != 0 || IsLetterTrue(static_cast<unsigned char>(*text));
}
