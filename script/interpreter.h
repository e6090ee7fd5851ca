// The interpreter's side of the evaluator: the run statuses, the integer
// exceptions of a run and the built-in registry are declared with
// CEvaluate and in builtins_registry.h; this header gathers them for code
// that drives runs.
#pragma once

#include "script/builtins/builtins_registry.h"
#include "script/evaluate.h"
#include "script/tokens.h"
