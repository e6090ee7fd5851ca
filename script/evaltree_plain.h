// A program that is one plain value, worked out without setting a run up.
#pragma once

class CEvalProgram;
class CEvalValue;
class CEvaluate;

// A program whose tree is one expression of constants, the object
// cursor's fields and operators that cannot fail (arithmetic, comparisons
// and logical operators, NOT, unary signs) is worked out straight from the
// cursor's current row into *result (when given), as a run would: true.
// False, with nothing done, for any other program, when a name is no field
// of the object cursor now, or when the run must be watched (a debugger, a
// walk-through, a stop request, the program running already): the full
// road runs it then.
bool RunPlainValue(CEvaluate& ev, CEvalProgram* program, CEvalValue* result);

// The same for a condition: its truth (ConditionTruth) as 1 or 0, a
// comparison of numbers worked out without a value being made; -1, with
// nothing done, where RunPlainValue would answer false.
int RunPlainCondition(CEvaluate& ev, CEvalProgram* program);

// A condition's truth: a logical's own, a number's when it is not 0
// (as a whole number); false for any other value.
bool ConditionTruth(const CEvalValue& value);
