// CLeanFunction: a script function whose body only works out numbers from
// its parameters, compiled once more into a form whose names are the
// parameters' places in a call frame.
//
// Such a body is made of IF statements on one comparison and RETURNs of
// expressions built of numbers, parameters, + - * / %, unary - and calls
// of other such functions. Running it reads and writes no variable and
// calls nothing outside it, so a call with long or double arguments can
// run it on a frame of numbers on the C++ stack: no scope, no name, no
// value stack. Whatever the frame cannot take (an argument of another
// kind, the depth limit, a stop request, a debugger) gives the call back
// before anything was changed, and the general road runs it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "script/evaltree.h"
#include "script/evaluate.h"

class CLeanFunction {
public:
    using Number = CTreeRunner::Number;
    enum class Kind : uint8_t { kConst, kParam, kMinus, kArith, kCall, kIf, kReturn };
    struct Node {
        Kind kind = Kind::kConst;
        int32_t op = 0;    // arithmetic or comparison operator
        int32_t slot = 0;  // a parameter's place in the frame
        Number constant{};
        CScriptFunction* callee = nullptr;
        std::vector<int32_t> kids;       // operands; an IF's two compared ones; a RETURN's value
        std::vector<int32_t> thenPart;   // an IF's statements when it holds
        std::vector<int32_t> otherwise;  // and when it does not
    };

    // The lean form of a function for the evaluator's current functions,
    // made (or found still valid) now; null when its body, or that of a
    // function it calls, does not fit.
    static const CLeanFunction* Of(CEvaluate& ev, CScriptFunction* function);
    // Whether the form was made for the function as it is now.
    bool Current(const CEvaluate& ev, const CScriptFunction* function) const;

    std::vector<Node> nodes;
    std::vector<int32_t> statements;  // the body, in order
    int32_t paramCount = 0;
    // What it was made under: the function library's generation and body.
    uint32_t generation = 0;
    const CEvalProgram* body = nullptr;
    bool fits = false;
    // The functions it calls were found to fit too.
    bool calleesChecked = false;
};

inline bool CLeanFunction::Current(const CEvaluate& ev, const CScriptFunction* function) const
{
    return generation == ev.FunctionGeneration() && body == function->body.get();
}
