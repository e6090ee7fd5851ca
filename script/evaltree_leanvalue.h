// CLeanValueFunction: a script function whose body works out values from
// its parameters and its own local variables, compiled once more into a
// form whose names are places in a call frame of values.
//
// Such a body is made of IF statements on one comparison, assignments to
// local names and RETURNs of expressions built of constants, those names,
// + - * / %, unary minus of a number, built-ins of a direct form (the text
// and date functions that need nothing of the evaluator, see
// DirectBuiltin) and calls of other such functions. Every name it reads is
// a parameter or a local assigned before on every road to the read, so a
// run reads no variable outside its frame and writes none: a call can run
// it on a frame of values on the C++ stack, with no scope, no dictionary
// and no value stack. Whatever the frame cannot take (an object or a
// by-reference argument, a local whose name a global variable holds, a
// built-in that fails, the depth limit, a stop request, a debugger) gives
// the call back before anything outside the frame was changed, and the
// general road runs it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "core/value/evalvalue.h"
#include "script/evaltree.h"
#include "script/evaluate.h"
#include "script/variables.h"

struct DirectBuiltinRow;

class CLeanValueFunction {
public:
    enum class Kind : uint8_t { kConst, kSlot, kMinus, kArith, kDirect, kCall, kIf, kReturn, kStore };
    struct Node {
        Kind kind = Kind::kConst;
        int32_t op = 0;    // arithmetic or comparison operator; a direct built-in's id
        int32_t slot = 0;  // a parameter's or local's place in the frame
        CEvalValue constant;
        const DirectBuiltinRow* direct = nullptr;
        CScriptFunction* callee = nullptr;
        std::vector<int32_t> kids;       // operands; an IF's two compared ones; a RETURN's or store's value
        std::vector<int32_t> thenPart;   // an IF's statements when it holds
        std::vector<int32_t> otherwise;  // and when it does not
    };

    // The most places of a frame: parameters and locals.
    static constexpr int32_t kMaxSlots = 12;

    // The form of a function for the evaluator's current functions and
    // built-ins, made (or found still valid) now; null when its body, or
    // that of a function it calls, does not fit.
    static const CLeanValueFunction* Of(CEvaluate& ev, CScriptFunction* function);
    // Whether the form was made for the function as it is now.
    bool Current(const CEvaluate& ev, const CScriptFunction* function) const;
    // Whether no global variable holds a local's name (a store would write
    // that variable instead): known without a look-up while the globals'
    // stamp is the one last found free (a name left vacant and taken back
    // moves no stamp, so then they are looked up).
    bool LocalsFree(const CVariableDict& globals) const
    {
        return (freeOf == &globals && freeStamp == globals.GetStamp() && !globals.HasVacant()) || LookUpLocals(globals);
    }
    bool LookUpLocals(const CVariableDict& globals) const;
    // Lays the nodes out as steps (evaltree_leanvaluecode.cpp); false when
    // they need more places than a table has.
    bool LayOutSteps();

    // The body laid out once more as steps over one table of values per
    // call: the frame's places (parameters, then locals), then one for
    // each value worked out. An operand names a table place, or a constant
    // as ~its index (see CTreeRunner::LeanValueRun).
    struct Step {
        enum class Op : uint8_t { kEnd, kUnless, kJump, kArith, kJoin, kMinus, kDirect, kCall, kStore, kReturn };
        Op op = Op::kEnd;
        uint8_t count = 0;  // operands, at operands[first]
        // Bit i: operand i is a worked-out value this step uses up (a
        // call's argument or a store's value moved, anything else's cleared).
        uint16_t used = 0;
        int32_t code = 0;  // the arithmetic or comparison operator
        int32_t mask = 0;  // kUnless: CompareMask of its operator
        int32_t to = 0;    // the place written; kUnless, kJump: the step to go on at
        int32_t first = 0;
        const DirectBuiltinRow* direct = nullptr;
        CScriptFunction* callee = nullptr;
    };
    // The most places of a call's table (on the C++ stack).
    static constexpr int32_t kMaxPlaces = 40;

    std::vector<Node> nodes;
    std::vector<int32_t> statements;  // the body, in order
    std::vector<Step> steps;
    std::vector<int32_t> operands;
    std::vector<CEvalValue> constants;
    int32_t places = 0;
    int32_t paramCount = 0;
    int32_t slotCount = 0;
    std::vector<CString> locals;  // the locals' names, after the parameters
    // What it was made under: the function library's generation, the body
    // and the token text version (which moves when a built-in is replaced).
    uint32_t generation = 0;
    uint32_t textVersion = 0;
    const CEvalProgram* body = nullptr;
    bool fits = false;
    // The functions it calls were found to fit too.
    bool calleesChecked = false;
    // The globals last found free of the locals' names, by their stamp.
    mutable const CVariableDict* freeOf = nullptr;
    mutable uint32_t freeStamp = 0;
};
