// STR: a number as decimal text (rounded to decimals as the C library's
// fcvt rounds) or as digits of another radix.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "script/builtins/builtin_args.h"
#include "script/builtins/builtins_numbers.h"

namespace {

constexpr char kRadixDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

struct StrOptions {
    int32_t length = 10;
    int32_t decimals = 0;
    bool trim = true;
    bool stripZeros = false;
    int32_t radix = 10;
};

// Digits of a non-negative number in a radix (2..36); none for 0.
std::string RadixDigits(uint32_t n, uint32_t radix)
{
    std::string digits;
    for (; n != 0; n /= radix)
        digits.insert(digits.begin(), kRadixDigits[n % radix]);
    return digits;
}

// False when the padded text would exceed the limit.
bool RadixText(int32_t number, const StrOptions& o, std::string& out)
{
    out.clear();
    if (number < 0)
        return true;
    std::string digits = RadixDigits(static_cast<uint32_t>(number), static_cast<uint32_t>(o.radix));
    if (!o.stripZeros) {
        if (o.length > kMaxNumberTextLength)
            return false;
        if (digits.size() < static_cast<size_t>(o.length))
            digits.insert(0, static_cast<size_t>(o.length) - digits.size(), '0');
    }
    if (digits.size() > static_cast<size_t>(o.length))
        digits.erase(0, digits.size() - static_cast<size_t>(o.length));
    out = std::move(digits);
    return true;
}

// fcvt's precision: at most this many places after the point are rounded to,
// the rest are not written.
constexpr int32_t kFcvtMaxDecimals = 17;

// x rounded to decimals (1 or more) places: sign, integer digits ("0" when
// there are none), point and fraction, as fcvt lays out the digits (which is
// printf's "%.*f" up to its precision; a negative zero has no sign).
bool FixedText(double x, int32_t decimals, bool stripZeros, std::string& out)
{
    out.clear();
    if (!std::isfinite(x)) {
        out = std::isnan(x) ? "nan" : (x < 0 ? "-inf" : "inf");
        return true;
    }
    if (decimals > kMaxNumberTextLength)
        return false;
    // Sign, 309 integer digits, point and the places.
    std::array<char, 330> buf;
    const auto written = std::to_chars(buf.data(), buf.data() + buf.size(), x == 0 ? 0.0 : x, std::chars_format::fixed,
                                       std::min(decimals, kFcvtMaxDecimals));
    if (written.ec != std::errc())
        return false;
    out.assign(buf.data(), written.ptr);
    if (stripZeros) {
        while (!out.empty() && out.back() == '0')
            out.pop_back();
        if (!out.empty() && out.back() == '.')
            out.pop_back();
    }
    return true;
}

}  // namespace

bool funcSTR(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 6) || !slot || !args.Pop(evaluator, argCount))
        return false;
    StrOptions o;
    if (argCount > 1)
        o.length = args[1]->GetInt();
    if (argCount > 2)
        o.decimals = args[2]->GetInt();
    if (argCount > 3)
        o.trim = args[3]->IsTrue();
    if (argCount > 4)
        o.stripZeros = args[4]->IsTrue();
    if (argCount > 5)
        o.radix = args[5]->GetInt();

    CEvalValue* value = args[0];
    *slot = value;
    std::string text;
    if (o.length <= 0 || ((o.radix < 2 || o.radix > 36) && o.decimals == 0)) {
        value->SetString("");
        return true;
    }
    if (o.radix != 10 && o.decimals == 0) {
        if (!RadixText(value->GetInt(), o, text))
            return false;
        value->SetString(text.c_str());
        return true;
    }

    bool isNumber = true;
    if (value->IsFloat() && o.decimals >= 1) {
        if (!FixedText(value->GetDouble(), o.decimals, o.stripZeros, text))
            return false;
    } else if (value->IsInt64()) {
        text = std::to_string(value->GetInt64());
    } else if (value->IsNumeric() || value->IsLogical()) {
        text = std::to_string(value->AsInt());
    } else {
        text = "0";
        isNumber = false;
    }

    const size_t length = static_cast<size_t>(o.length);
    if (!o.trim && text.size() < length) {
        if (o.length > kMaxNumberTextLength)
            return false;
        if (isNumber)
            text.insert(0, length - text.size(), ' ');
        else
            text.append(length - text.size(), ' ');
    }
    if (text.size() > length)
        text.resize(length);
    value->SetString(text.c_str());
    return true;
}
