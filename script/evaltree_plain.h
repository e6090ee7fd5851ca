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

// RunPlainValue for a wider set: a program whose names may also be
// variables ("_" names too: a pending reset of the error variables is
// done before such a name is read, as a run does it) and whose calls are
// built-ins of a direct form that never fail. Every name is found first,
// as the full road would find it now (a field of the object cursor, else a
// variable, no current object or data context coming between; the lookups
// are kept while no name was added or removed anywhere); false, with
// nothing done, when one is neither, or is a reference, or the run must be
// watched. Built-ins leave the error variables to be reset, as a run does.
bool RunPureValue(CEvaluate& ev, CEvalProgram* program, CEvalValue* result);

// The same for a condition: its truth (ConditionTruth) as 1 or 0, a
// comparison of numbers worked out without a value being made; -1, with
// nothing done, where RunPlainValue would answer false.
int RunPlainCondition(CEvaluate& ev, CEvalProgram* program);

// A condition's truth: a logical's own, a number's when it is not 0
// (as a whole number); false for any other value.
bool ConditionTruth(const CEvalValue& value);
