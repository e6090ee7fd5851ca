// The assignments that give a report parameter its value: one block of
// lines per parameter, headed "//#NAME#", each value a literal of the
// language. The designer's run shows them for editing; a run without them
// takes them as the parameters' initial values.
#pragma once

#include "core/text/cstring.h"

class CEvaluate;
struct ReportParam;

// Appends the block of `param` with its initial value evaluated by
// `evaluator` (an empty value when the parameter has none). False when the
// initial value cannot be evaluated (the evaluator files the message) or
// the parameter has no name.
bool AppendParameterLines(const ReportParam& param, CEvaluate& evaluator, CString& script);
