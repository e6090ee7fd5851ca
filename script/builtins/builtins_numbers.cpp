// Built-ins of the numbers package: arithmetic helpers, comparisons,
// conversions between numbers and text, FORMAT and amounts in words.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/amount_words.h"
#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "platform/kernel/hexdigit.h"
#include "platform/kernel/timeapi.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/builtins_numbers.h"
#include "script/builtins/safeformat.h"

namespace {

// Numbers as these built-ins take them: the language's numeric types and
// the 64-bit integers VAL64 and DATETIME make.
bool IsNumber(const CEvalValue* v)
{
    return v->IsNumeric() || v->IsInt64();
}

// Pops count values (count 0 or more) into written order.
bool PopAll(CEvaluate& ev, int32_t count, std::vector<CEvalValue*>& values)
{
    // The last argument comes off first, so the index runs down: of three, values[2] is filled
    // first. The index is signed because the loop ends at -1.
    values.assign(static_cast<size_t>(count), nullptr);
    for (int32_t i = count - 1; i >= 0; --i)
        if (!ev.PopArgument(&values[static_cast<size_t>(i)]) || !values[static_cast<size_t>(i)])
            return false;
    return true;
}

bool funcABS(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !slot || !args.Pop(ev, 1))
        return false;
    // The argument is changed in place and becomes the result; a value that is no number passes
    // through unchanged.
    CEvalValue* v = args[0];
    *slot = v;
    if (v->IsFloat()) {
        if (v->GetDouble() < 0)
            v->SetDouble(-v->GetDouble());
    } else if (v->IsInteger()) {
        // Negating in unsigned arithmetic avoids signed overflow; the least value, -2147483648,
        // has no positive counterpart and comes out as itself.
        if (v->GetInt() < 0)
            v->SetInt(static_cast<int32_t>(0u - static_cast<uint32_t>(v->GetInt())));
    } else if (v->IsInt64()) {
        if (v->GetInt64() < 0)
            v->SetInt64(static_cast<int64_t>(0ull - static_cast<uint64_t>(v->GetInt64())));
    }
    return true;
}

bool funcINT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    // Uses IsNumeric and not IsNumber, so a 64-bit integer is refused here.
    if (argCount != 1 || !slot || !args.Pop(ev, 1) || !args[0]->IsNumeric())
        return false;
    *slot = args[0];
    args[0]->SetInt(args[0]->GetInt());
    return true;
}

// Largest power of ten ROUND builds: beyond it every double is whole.
constexpr int64_t kMaxRoundDigits = 308;

// Rounds by adding a half and taking the floor, so halves go up towards plus infinity: 2.5 gives 3
// and -2.5 gives -2.
bool funcROUND(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 2 || !slot || !args.Pop(ev, 2) || !IsNumber(args[0]) || !IsNumber(args[1]))
        return false;
    CEvalValue* v = args[0];
    *slot = v;
    // Held in 64 bits so that negating the least 32-bit number below cannot overflow.
    const int64_t decimals = args[1]->GetInt();
    // A whole number has nothing to round at or after the point and keeps its type; with negative
    // decimals it goes on and comes back as a double.
    if ((v->IsInteger() || v->IsInt64()) && decimals >= 0)
        return true;
    // The cap bounds the loop and keeps m finite: 1e308 fits a double, 1e309 does not.
    const int64_t n = std::min(decimals < 0 ? -decimals : decimals, kMaxRoundDigits);
    double m = 1.0;
    for (int64_t i = 0; i < n; ++i)
        m *= 10.0;
    const double x = v->GetDouble();
    double result;
    if (decimals >= 0) {
        // A value too large to scale has no digits at that place anyway.
        const double scaled = x * m;
        // When scaling overflows, as for 1e300 with 20 decimals, the value is returned as it was.
        result = std::isfinite(scaled) ? std::floor(scaled + 0.5) / m : x;
    } else {
        // Negative decimals round left of the point: 1250 with -2 gives 12.5 + 0.5 = 13, times 100
        // is 1300.
        result = std::floor(x / m + 0.5) * m;
    }
    v->SetDouble(result);
    return true;
}

bool funcSIGN(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !slot || !args.Pop(ev, 1))
        return false;
    CEvalValue* v = args[0];
    double x;
    // Text is converted first, so "-3" yields -1; types that are neither text nor number fail the
    // call.
    if (v->IsString())
        x = StrToDouble(v->GetText());
    else if (IsNumber(v))
        x = v->GetDouble();
    else
        return false;
    *slot = v;
    v->SetInt(x > 0 ? 1 : (x < 0 ? -1 : 0));
    return true;
}

bool funcMAX(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    // Arguments are popped one by one and only the best so far is kept, so any count from two up
    // works without an array.
    CEvalValue* result = nullptr;
    if (argCount < 2 || !slot || !ev.PopArgument(&result) || !result)
        return false;
    // Right to left: an earlier value wins only when strictly greater, so
    // the rightmost of equal values stays.
    for (int32_t i = 1; i < argCount; ++i) {
        CEvalValue* v = nullptr;
        if (!ev.PopArgument(&v) || !v)
            return false;
        if (result->IsLess(*v))
            result = v;
    }
    *slot = result;
    return true;
}

bool funcMIN(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    // Takes exactly two values, unlike MAX. On a tie the second argument is the result.
    if (argCount != 2 || !slot || !args.Pop(ev, 2))
        return false;
    *slot = args[1]->IsGreater(*args[0]) ? args[0] : args[1];
    return true;
}

bool funcBETWEEN(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 3 || !slot || !args.Pop(ev, 3))
        return false;
    // Both bounds count as inside. The answer is worked out before args[0] is overwritten with it.
    const bool inside = args[0]->IsNotLess(*args[1]) && args[0]->IsNotGreater(*args[2]);
    *slot = args[0];
    args[0]->SetLogical(inside ? 1 : 0);
    return true;
}

bool funcINLIST(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    std::vector<CEvalValue*> values;
    if (argCount < 2 || !slot || !PopAll(ev, argCount, values))
        return false;
    bool found = false;
    // The index is unsigned, so the loop must stop at 1 and not run below 0; the count check
    // guarantees at least one candidate. values[0] is overwritten only after the search.
    for (size_t i = values.size() - 1; i >= 1 && !found; --i)
        found = EvalValuesEqual(values[0], values[i]);
    *slot = values[0];
    values[0]->SetLogical(found ? 1 : 0);
    return true;
}

// Decides emptiness for both forms of EMPTY. For text, dates and binaries the type tag alone is
// not enough: a value failing its own Is test counts as empty too.
bool IsEmptyValue(const CEvalValue* v)
{
    switch (v->GetType()) {
    case kEvalString: return !v->IsString() || IsBlankText(v->GetText());
    case kEvalFloat:
    case kEvalDouble: return v->GetDouble() == 0;
    case kEvalShort:
    case kEvalLong:
    case kEvalChar:
    case kEvalByte: return v->GetInt() == 0;
    case kEvalInt64: return v->GetInt64() == 0;
    case kEvalLogical: return !v->IsTrue();
    // A date is empty only when both parts are zero, so a bare time of day is not.
    case kEvalDate: return !v->IsDate() || (v->m_value.date.date == 0 && v->m_value.date.time == 0);
    case kEvalBinary: return !v->IsBinary() || v->GetBinary()->GetLength() == 0;
    // An object is judged by what it refers to: it is empty when it is no reference, leads nowhere
    // or leads to an empty value.
    case kEvalObject: {
        if (!v->IsReference())
            return true;
        const CEvalValue* instance = FollowEvalReference(v);
        return !instance || instance->GetType() == kEvalEmpty;
    }
    default: return true;
    }
}

bool funcEMPTY(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !slot || !args.Pop(ev, 1))
        return false;
    const bool empty = IsEmptyValue(args[0]);
    *slot = args[0];
    args[0]->SetLogical(empty ? 1 : 0);
    return true;
}

// EMPTY's direct form: any one value is empty or not.
bool DirectEMPTY(const CEvalValue* const* args, int32_t, CEvalValue* out)
{
    // The arguments are const and already at hand here, so nothing is popped and the answer goes
    // to out, where funcEMPTY overwrites its argument.
    const bool empty = IsEmptyValue(args[0]);
    out->SetLogical(empty ? 1 : 0);
    return true;
}

// The generator of RAND, one per thread.
thread_local uint32_t t_randState = 1;

int32_t UnixSecondsNow()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    constexpr uint64_t kUnixEpoch = 116444736000000000ull;  // 1970-01-01 in 100 ns units
    // FILETIME counts 100 ns units from 1601, so the epoch is subtracted and ten million units
    // make one second.
    return static_cast<int32_t>((FileTimeToQuad(now) - kUnixEpoch) / 10000000ull);
}

bool funcRAND(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount > 1 || !slot || !args.Pop(ev, argCount))
        return false;
    // A numeric argument seeds the generator; any other type seeds it from the clock. With no
    // argument the sequence goes on, and in a thread that never seeded it, it starts from 1 and is
    // the same each run.
    if (argCount == 1) {
        t_randState = static_cast<uint32_t>(args[0]->IsNumeric() ? args[0]->GetInt() : UnixSecondsNow());
        *slot = args[0];
    }
    // Unsigned wrap-around is part of the generator. Bits 16 to 30 are returned, giving 0 to
    // 32767: from state 1 the new state is 2745024 and the result 41.
    t_randState = t_randState * 214013u + 2531011u;
    (*slot)->SetInt(static_cast<int32_t>((t_randState >> 16) & 0x7FFF));
    return true;
}

// The text trimmed of blanks at both ends.
std::string TrimmedText(const char* text)
{
    const char* begin = text;
    while (IsBlankChar(static_cast<unsigned char>(*begin)))
        ++begin;
    const char* end = begin + std::strlen(begin);
    // The end > begin test keeps end[-1] from reading before the start when nothing is left.
    while (end > begin && IsBlankChar(static_cast<unsigned char>(end[-1])))
        --end;
    return std::string(begin, end);
}

// Hexadecimal digits after "0x" up to the first other character, wrapping.
uint64_t HexPrefixValue(const char* p)
{
    uint64_t n = 0;
    // "1Fz" gives 1, then 31, and stops at z; with no digits the result is 0. Past 16 significant
    // digits only the lowest 64 bits remain.
    for (int d; (d = HexDigitValue(*p)) >= 0; ++p)
        n = n * 16 + static_cast<uint64_t>(d);
    return n;
}

// The leading decimal number (blanks, sign, digits), saturated to
// [least, most]; 0 when there is none.
int64_t LeadingDecimal(const char* p, int64_t least, int64_t most)
{
    while (IsBlankChar(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    uint64_t n = 0;
    // The magnitude of least is one more than that of most. Adding 1 before negating avoids
    // overflow: for -2147483648 it gives 2147483647 + 1.
    const uint64_t limit = negative ? static_cast<uint64_t>(-(least + 1)) + 1 : static_cast<uint64_t>(most);
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + static_cast<uint64_t>(*p - '0');
        if (n > limit) {
            n = limit;
            // Stops on the last digit, not after it, because the outer loop's own step moves past
            // it and then ends.
            while (p[1] >= '0' && p[1] <= '9')
                ++p;
        }
    }
    // Negated as unsigned, since the magnitude of the least 64-bit number does not fit a signed
    // one.
    return negative ? static_cast<int64_t>(0ull - n) : static_cast<int64_t>(n);
}

// VAL and VAL64: the number a text shows.
bool ValueOfText(CEvaluate& ev, int32_t argCount, CEvalValue** slot, bool wide)
{
    CBuiltinArgs args;
    if (argCount != 1 || !slot || !args.Pop(ev, 1))
        return false;
    CEvalValue* v = args[0];
    *slot = v;
    // A value that is already a number is returned with its type unchanged, even by VAL64; other
    // types that are not text become 0.
    if (!v->IsString()) {
        if (!IsNumber(v))
            v->SetInt(0);
        return true;
    }
    const char* text = v->GetText();
    // A point or comma anywhere makes the result a double, for VAL64 as well, and is tested before
    // the hexadecimal prefix.
    if (std::strpbrk(text, ".,")) {
        v->SetDouble(StrToDouble(text));
        return true;
    }
    const std::string trimmed = TrimmedText(text);
    // The prefix must come first, so "-0x10" is read as decimal, stops at x and gives 0.
    const bool hex = trimmed.size() >= 2 && trimmed[0] == '0' && (trimmed[1] == 'x' || trimmed[1] == 'X');
    if (wide) {
        v->SetInt64(hex ? static_cast<int64_t>(HexPrefixValue(trimmed.c_str() + 2))
                        : LeadingDecimal(trimmed.c_str(), INT64_MIN, INT64_MAX));
    } else {
        // Hexadecimal keeps the low 32 bits while decimal saturates: "0xFFFFFFFF" gives -1,
        // "4294967295" gives 2147483647.
        v->SetInt(hex ? static_cast<int32_t>(static_cast<uint32_t>(HexPrefixValue(trimmed.c_str() + 2)))
                      : static_cast<int32_t>(LeadingDecimal(trimmed.c_str(), INT32_MIN, INT32_MAX)));
    }
    return true;
}

bool funcVAL(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return ValueOfText(ev, argCount, slot, false);
}
bool funcVAL64(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return ValueOfText(ev, argCount, slot, true);
}

bool funcTEXT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !slot || !args.Pop(ev, 1))
        return false;
    CString text;
    // The text is built in a separate string first, because the value being formatted is then
    // overwritten with it.
    args[0]->Format(text, 8);
    *slot = args[0];
    args[0]->SetCString(text);
    return true;
}

bool funcFORMAT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    std::vector<CEvalValue*> args;
    if (argCount < 1 || !slot || !PopAll(ev, argCount, args) || !args[0]->IsString())
        return false;
    std::vector<FormatValue> values;
    values.reserve(args.size() - 1);
    for (size_t i = 1; i < args.size(); ++i) {
        const CEvalValue* v = args[i];
        // Each value is handed over with its own kind. A type without a branch here, such as a
        // date or logical, fails the whole call.
        if (v->IsString())
            values.push_back(FormatValue::Text(v->GetText()));
        else if (v->IsFloat())
            values.push_back(FormatValue::Double(v->GetDouble()));
        else if (v->IsInteger())
            values.push_back(FormatValue::Integer(v->GetInt()));
        else if (v->IsInt64())
            values.push_back(FormatValue::Integer(v->GetInt64()));
        else
            return false;
    }
    std::string text;
    // The format text is still the argument's own, so args[0] may be replaced only after this
    // succeeds.
    if (!SafeFormat(args[0]->GetText(), values, text, kMaxNumberTextLength))
        return false;
    *slot = args[0];
    args[0]->SetCString(CString(text.c_str(), static_cast<int>(text.size())));
    return true;
}

bool funcTRANSLATENUMBER(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 4, 6) || !slot || !args.Pop(ev, argCount))
        return false;
    if (!IsNumber(args[0]) || !args[1]->IsString() || !args[2]->IsString() || !args[3]->IsString())
        return false;
    // Defaults for the short form: no decimals and masculine gender.
    int32_t decimals = 0;
    int32_t gender = kAmountMasculine;
    if (argCount >= 5) {
        if (!args[4]->IsNumeric())
            return false;
        decimals = args[4]->AsInt();
    }
    if (argCount == 6) {
        const CEvalValue* g = args[5];
        // Stricter than the decimals: a floating-point gender is refused.
        if (!g->IsLogical() && !g->IsInteger() && !g->IsInt64())
            return false;
        gender = g->GetInt();
    }
    CString text = AmountInWords(args[0]->GetDouble(), args[1]->GetText(), args[2]->GetText(), args[3]->GetText(),
                                 decimals, gender);
    *slot = args[0];
    args[0]->SetCString(text);
    return true;
}

bool funcTRANSLATENUMBERRUR(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !slot || !args.Pop(ev, argCount) || !IsNumber(args[0]))
        return false;
    // Two decimals unless the script says otherwise, where TRANSLATENUMBER starts from none.
    int32_t decimals = 2;
    if (argCount == 2) {
        if (!args[1]->IsNumeric())
            return false;
        decimals = args[1]->AsInt();
    }
    CString text = RubleAmountInWords(args[0]->GetDouble(), decimals);
    *slot = args[0];
    args[0]->SetCString(text);
    return true;
}

constexpr BuiltinRow kNumberRows[] = {
    {32, funcABS},
    {115, funcINT},
    {161, funcROUND},
    {169, funcSIGN},
    {130, funcMAX},
    {134, funcMIN},
    {41, funcBETWEEN},
    {114, funcINLIST},
    {80, funcEMPTY},
    {152, funcRAND},
    {227, funcVAL},
    {228, funcVAL64},
    {180, funcSTR},
    {214, funcTEXT},
    {100, funcFORMAT},
    {148, funcTRANSLATENUMBER},
    {149, funcTRANSLATENUMBERRUR},
};

// Repeats the number and function of EMPTY's row in kNumberRows, so a change to one must be made
// in the other.
constexpr DirectBuiltinRow kNumberDirectRows[] = {
    {80, funcEMPTY, DirectEMPTY, 1, 1, true},
};

}  // namespace

std::span<const BuiltinRow> NumberBuiltinRows()
{
    return kNumberRows;
}

std::span<const DirectBuiltinRow> NumberDirectRows()
{
    return kNumberDirectRows;
}
