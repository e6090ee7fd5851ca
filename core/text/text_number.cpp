// Number printing of plain texts.
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/text/alloc.h"
#include "core/text/textutil.h"

char* IntToText(int i)
{
    char buf[16];
    *std::to_chars(buf, buf + sizeof buf - 1, i).ptr = '\0';
    return StrDup(buf);
}

char* Int64ToText(int64_t i)
{
    char buf[24];
    *std::to_chars(buf, buf + sizeof buf - 1, i).ptr = '\0';
    return StrDup(buf);
}

char* FixedToText(double x, int n, char point)
{
    if (n < 0)
        n = 0;
    if (n > 320)
        n = 320;
    if (point == 0) {
        const char* dp = std::localeconv()->decimal_point;
        point = dp && *dp ? *dp : '.';
        if (point == ',')
            point = '.';
    }
    if (std::isnan(x))
        return StrDup("nan");
    if (std::isinf(x))
        return StrDup(x < 0 ? "-inf" : "inf");
    // The C library prints the digits in fixed point, correctly rounded; the
    // decimal point is then written even without decimals ("7.").
    std::vector<char> buf(static_cast<size_t>(n) + 330);
    std::snprintf(buf.data(), buf.size(), "%.*f", n, x);
    char* dot = std::strchr(buf.data(), '.');
    if (!dot) {
        dot = buf.data() + std::strlen(buf.data());
        dot[1] = 0;
    }
    *dot = point;
    return StrDup(buf.data());
}

char* DoubleToText(double x, int n)
{
    return FixedToText(x, n, 0);
}
