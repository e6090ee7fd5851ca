// Numbers through a format item: sign, digit grouping, decimals and digit
// pictures.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/formats/dataformat.h"
#include "core/formats/dataformat_detail.h"

using namespace dataformat_detail;

namespace {

constexpr int kMaxPrecision = 60;

std::string DecimalSeparator(const DataFormatItem* item)
{
    if (item->decimalSeparator && *item->decimalSeparator)
        return item->decimalSeparator;
    return LocaleText(LOCALE_SDECIMAL);
}

// Integer digits without a picture: '0' when there are none, grouped by
// three from the right with the locale's thousands separator when asked.
std::string GroupDigits(const std::string& digits, bool grouping)
{
    std::string d = digits.empty() ? std::string("0") : digits;
    if (!grouping)
        return d;
    std::string separator = LocaleText(LOCALE_STHOUSAND);
    std::string out;
    size_t n = d.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += d[i];
    }
    return out;
}

// The digits through a picture. Before the picture's first '.' or ',' every
// '#' and '0' is a position for the integer digits, aligned to the right;
// after it the positions take the fraction digits from the left.
std::string ApplyPicture(const char* picture, const std::string& intDigits, const std::string& fracDigits,
                         const std::string& separator)
{
    const char* point = std::strpbrk(picture, ".,");
    size_t intEnd = point ? static_cast<size_t>(point - picture) : std::strlen(picture);
    int positions = 0;
    for (size_t i = 0; i < intEnd; ++i)
        if (picture[i] == '#' || picture[i] == '0')
            ++positions;
    // Surplus leading digits are dropped.
    std::string digits = intDigits;
    if (static_cast<int>(digits.size()) > positions)
        digits.erase(0, digits.size() - static_cast<size_t>(positions));
    int blanks = positions - static_cast<int>(digits.size());  // positions left of the first digit

    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < intEnd; ++i) {
        char c = picture[i];
        if (c == '#' || c == '0') {
            if (blanks > 0) {
                --blanks;
                if (c == '0')
                    out += '0';
            } else {
                out += digits[next++];
            }
        } else {
            out += c;
        }
    }
    if (!point)
        return out;
    out += separator;
    size_t frac = 0;
    for (const char* p = point + 1; *p; ++p) {
        if (*p == '#' || *p == '0') {
            if (frac < fracDigits.size())
                out += fracDigits[frac++];
            else if (*p == '0')
                out += '0';
        } else {
            out += *p;
        }
    }
    return out;
}

// Text before, sign, number, text after.
char* FormatNumber(const DataFormatItem* item, bool negative, const std::string& intDigits,
                   const std::string& fracDigits, int precision)
{
    std::string out;
    if (item->textBefore)
        out += item->textBefore;
    if (negative && !item->noSign)
        out += '-';
    if (item->special && *item->special) {
        out += ApplyPicture(item->special, intDigits, fracDigits, DecimalSeparator(item));
    } else {
        out += GroupDigits(intDigits, item->grouping != 0);
        if (precision > 0) {
            out += DecimalSeparator(item);
            out += fracDigits;
        }
    }
    if (item->textAfter)
        out += item->textAfter;
    return ToHeapText(out);
}

// The shortest text that reads back as x, laid out as the run-time
// library's gcvt with 30 significant digits lays it out.
std::string ShortestText(double x)
{
    if (!std::isfinite(x)) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%g", x);
        return buffer;
    }
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    std::string s(buffer, r.ptr);
    bool negative = s[0] == '-';
    if (negative)
        s.erase(0, 1);
    size_t e = s.find('e');
    int exponent = std::atoi(s.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            digits += s[i];
    std::string out = negative ? "-" : "";
    if (exponent < -4 || exponent >= 30) {
        out += digits[0];
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        char tail[16];
        std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + tail;
    }
    if (exponent < 0)
        return out + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    size_t intCount = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intCount)
        return out + digits + std::string(intCount - digits.size(), '0');
    return out + digits.substr(0, intCount) + "." + digits.substr(intCount);
}

}  // namespace

char* FormatDouble(double x, const DataFormatList* list, int32_t* fore, int32_t* back)
{
    const DataFormatItem* item = ChooseNumberFormat(list, x);
    if (!item) {
        std::string text = ShortestText(x);
        if (!list) {
            size_t comma = text.find(',');
            if (comma != std::string::npos)
                text[comma] = '.';
        }
        return ToHeapText(text);
    }
    ReportColors(item, fore, back);
    int precision = item->precision < 0 ? 0 : item->precision > kMaxPrecision ? kMaxPrecision : item->precision;
    double a = std::fabs(x);
    char buffer[400];  // 309 integer digits, the point and the decimals
    auto r = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::fixed, precision);
    std::string fixed(buffer, r.ptr);
    size_t point = fixed.find('.');
    std::string intDigits = fixed.substr(0, point);
    std::string fracDigits = point == std::string::npos ? std::string() : fixed.substr(point + 1);
    if (intDigits == "0")
        intDigits.clear();
    return FormatNumber(item, x < 0, intDigits, fracDigits, precision);
}

// An integer has no fraction: a picture's fraction positions take no
// digits (its '0' positions write zeros) and precision is not used.
char* FormatInt(int32_t i, const DataFormatList* list, int32_t* fore, int32_t* back)
{
    const DataFormatItem* item = ChooseNumberFormat(list, i);
    if (!item)
        return ToHeapText(std::to_string(i));
    ReportColors(item, fore, back);
    int64_t a = i < 0 ? -int64_t{i} : int64_t{i};
    std::string intDigits = a ? std::to_string(a) : std::string();
    return FormatNumber(item, i < 0, intDigits, std::string(), 0);
}
