// Number printing of plain texts.
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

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
    // The digits in fixed point, correctly rounded as the C library's
    // printf gives them (without its cost); the decimal point is then
    // written even without decimals ("7.").
    char buf[700];  // sign, 309 digits, point, 320 decimals
    char* end = std::to_chars(buf, buf + sizeof buf - 2, x, std::chars_format::fixed, n).ptr;
    *end = '\0';
    char* dot = std::strchr(buf, '.');
    if (!dot) {
        dot = end;
        dot[1] = 0;
    }
    *dot = point;
    return StrDup(buf);
}

char* DoubleToText(double x, int n)
{
    return FixedToText(x, n, 0);
}
