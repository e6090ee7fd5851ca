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

// A lean form laid out once more as steps over one table of numbers per
// call (its parameters, constants and worked-out values), run without
// walking the nodes (see CTreeRunner::LeanRun).
struct CLeanCode {
    using Number = CTreeRunner::Number;
    enum class Op : uint8_t { kEnd, kUnless, kJump, kAdd, kSubtract, kArith, kMinus, kCopy, kCall, kReturn };
    struct Step {
        Op op = Op::kEnd;
        int32_t code = 0;  // the operator
        int32_t to = 0;    // the table place written; a call's first argument place
        int32_t a = 0;     // operand places; kUnless, kJump: b is the step to go on at
        int32_t b = 0;
        int32_t count = 0;  // a call's arguments; kUnless: CompareMask of its operator
        CScriptFunction* callee = nullptr;
    };
    // The most places of a call's table (on the C++ stack).
    static constexpr int32_t kMaxPlaces = 32;
    std::vector<Step> steps;
    std::vector<Number> constants;  // copied into the table after the parameters
    int32_t places = 0;
};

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
    // Its steps (made on its first call; null when they do not fit).
    const CLeanCode* Code() const { return codeTried ? code.get() : MakeCode(); }
    const CLeanCode* MakeCode() const;
    mutable std::unique_ptr<CLeanCode> code;
    mutable bool codeTried = false;
};

inline bool CLeanFunction::Current(const CEvaluate& ev, const CScriptFunction* function) const
{
    return generation == ev.FunctionGeneration() && body == function->body.get();
}
