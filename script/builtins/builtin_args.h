// Helpers that built-in handlers share for taking their arguments: the
// count check made before anything is popped, and popping all arguments at
// once into their written order.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/value/evalvalue.h"
#include "script/evaluate.h"

// True when count is one of the accepted counts.
inline bool ArgCountIn(int32_t count, std::initializer_list<int32_t> accepted)
{
    for (int32_t n : accepted)
        if (n == count)
            return true;
    return false;
}

inline bool ArgCountBetween(int32_t count, int32_t least, int32_t most)
{
    return count >= least && count <= most;
}

// The number of a numeric argument; false for any other type.
inline bool TakeNumber(const CEvalValue* value, int32_t* out)
{
    if (!value || !value->IsNumeric())
        return false;
    *out = value->GetInt();
    return true;
}

// The text of a string argument; false for any other type.
inline bool TakeText(const CEvalValue* value, CString* out)
{
    if (!value || !value->IsString())
        return false;
    *out = value->GetText();
    return true;
}

// The text form of an argument (numbers with 8 decimals); empty for none.
inline CString ArgText(const CEvalValue* value)
{
    CString text;
    if (value)
        value->Format(text, 8);
    return text;
}

// Whether the value has a byte form to write or send (numbers, dates,
// logicals, characters, texts and binary values).
inline bool HasByteForm(const CEvalValue& value)
{
    switch (value.GetType()) {
    case kEvalShort:
    case kEvalLong:
    case kEvalFloat:
    case kEvalDouble:
    case kEvalDate:
    case kEvalLogical:
    case kEvalChar:
    case kEvalByte:
    case kEvalString:
    case kEvalBinary: return true;
    default: return false;
    }
}

// The arguments of one call, popped last first and kept in written order:
// args[0] is the first argument (a temporary the handler may overwrite and
// usually makes its result). At most kMax arguments are taken.
class CBuiltinArgs {
public:
    static constexpr int32_t kMax = 64;

    // Pops count values; false when count is out of range or the stack runs
    // out (the handler then returns false).
    bool Pop(CEvaluate& evaluator, int32_t count)
    {
        if (count < 0 || count > kMax)
            return false;
        for (int32_t i = count - 1; i >= 0; --i)
            if (!evaluator.PopArgument(&m_values[i]) || !m_values[i])
                return false;
        m_count = count;
        return true;
    }

    int32_t Count() const { return m_count; }
    CEvalValue* operator[](int32_t i) const { return i >= 0 && i < m_count ? m_values[i] : nullptr; }
    // The Count() values in written order.
    CEvalValue* const* Values() const { return m_values; }

private:
    // Left unset: only the first m_count are read (a call would otherwise
    // clear all 64 pointers for every built-in it runs).
    CEvalValue* m_values[kMax];
    int32_t m_count = 0;
};
