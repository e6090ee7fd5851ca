// MulDiv: a * b / c with a 64-bit intermediate, rounded half away from
// zero; -1 when c is 0 or the result does not fit 32 bits.
#pragma once

#include <cstdint>
#include <cstdlib>

inline int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t p = static_cast<int64_t>(a) * b;
    const bool negative = (p < 0) != (c < 0);
    const int64_t d = std::llabs(static_cast<int64_t>(c));
    const int64_t q = (std::llabs(p) + d / 2) / d;
    if (q > INT32_MAX)
        return -1;
    return static_cast<int>(negative ? -q : q);
}
