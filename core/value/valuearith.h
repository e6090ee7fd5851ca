// Value arithmetic of the expression language: the binary operators that
// build a new value from two (the in-place members are in evalvalue.h).
// Nothing traps: integer division and remainder of INT_MIN by -1 wrap, and
// a zero divisor leaves the left value unchanged.
#pragma once

#include "core/value/evalvalue.h"

// Integer quotient and remainder that never trap: INT_MIN / -1 is INT_MIN,
// INT_MIN % -1 is 0; a zero divisor gives the dividend.
int32_t EvalIntDivide(int32_t a, int32_t b);
int32_t EvalIntModulo(int32_t a, int32_t b);

// The sum of the language (numbers, text concatenation, dates plus
// seconds, binaries joined, otherwise the two texts joined).
CEvalValue operator+(const CEvalValue& left, const CEvalValue& right);
CEvalValue operator+(int left, const CEvalValue& right);
CEvalValue operator+(const CEvalValue& left, int right);
// -, * and /: a copy of the left widened to the right's numeric type, then
// the in-place operation.
CEvalValue operator-(const CEvalValue& left, const CEvalValue& right);
CEvalValue operator*(const CEvalValue& left, const CEvalValue& right);
CEvalValue operator/(const CEvalValue& left, const CEvalValue& right);
// Bitwise, without widening.
CEvalValue operator&(const CEvalValue& left, const CEvalValue& right);
CEvalValue operator|(const CEvalValue& left, const CEvalValue& right);
// Negation of a numeric value (type kept); anything else gives empty.
CEvalValue operator-(const CEvalValue& value);
