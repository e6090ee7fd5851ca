// Helpers the built-ins of data contexts share: the context an argument
// names and the logical or count results.
#pragma once

#include <cstdint>

#include "core/value/evalvalue.h"
#include "script/evaluate.h"

class CEvalContext;

// The context named by an optional argument (null or blank: the current
// one) and its cursor number; false when the argument is given and is not
// a string.
bool ContextArgument(CEvaluate& evaluator, const CEvalValue* name, CEvalContext** context, int32_t* number);

// A temporary holding the logical or the count as the call's result.
bool ReturnLogical(CEvaluate& evaluator, CEvalValue** slot, bool flag);
bool ReturnCount(CEvaluate& evaluator, CEvalValue** slot, int32_t n);
