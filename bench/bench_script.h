#pragma once
// Scripts run by the benchmarks.

#include <cstdint>
#include <string>

#include "bench_timing.h"
#include "core/value/evalvalue.h"
#include "script/evaluate.h"

namespace bench {

// The integer a script gives; a failing script ends the program.
inline int32_t ScriptInt(const char* program, CEvaluate& ev, const std::string& text)
{
    CEvalValue value;
    if (!ev.Evaluate(text.c_str(), &value))
        Fail(program, "script failed: " + text);
    return value.GetInt();
}

}  // namespace bench
