// The registry of built-in functions: one handler per built-in id (32 to
// 259). The name table of langtables.h maps names to ids; this maps ids to
// the code. Each package of built-ins adds its rows to the table in
// builtins_registry.cpp.
//
// A handler receives the evaluator, the number of arguments and the result
// slot. It pops its arguments from the evaluator's value stack, last
// argument first (CEvaluate::PopArgument), checks their number and types,
// writes its result into *slot (or points *slot at another value, usually
// the first argument's temporary) and returns false on wrong arguments or
// failure; the dispatcher then reports E003 with the call's name.
#pragma once

#include <cstdint>

class CEvaluate;
class CEvalValue;

using BuiltinHandler = bool (*)(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);

struct BuiltinRow {
    int32_t id;
    BuiltinHandler handler;
};

// A built-in that needs nothing of the evaluator, written once as a
// function of its operands: it reads them where they lie and puts its
// value into out, which may be the first operand itself (the value is then
// made in place); it never touches another operand. It is called with
// least..most operands and answers false, with out untouched, where the
// call fails. Its handler (RunDirectBuiltin) checks the count, pops the
// operands and makes the value in the first one's temporary, so a call
// gives a value or fails, whichever way it runs; a tree computes such a
// call straight from its operands, without the value stack.
using DirectBuiltin = bool (*)(const CEvalValue* const* args, int32_t argCount, CEvalValue* out);

struct DirectBuiltinRow {
    int32_t id;
    BuiltinHandler handler;  // the handler that runs it through the stack
    DirectBuiltin direct;
    int32_t least;  // operands it takes
    int32_t most;
    // It gives a value for any least..most operands: it never fails, so
    // a road that must not stop halfway may call it (see RunPureValue).
    bool total = false;
};

inline constexpr int32_t kFirstBuiltinId = 32;
inline constexpr int32_t kLastBuiltinId = 259;
inline constexpr int32_t kTableDownloadId = 194;  // TABLEDOWNLOAD: succeeds without effect

// The handler of an id. TABLEDOWNLOAD and the ids no name reaches (64, 65,
// ids outside 32..259) have one that does nothing; a built-in not written
// yet has none (null), and the dispatcher reports its call as E002, like an
// unknown function.
BuiltinHandler FindBuiltinHandler(int32_t id);
// Installs a handler for an id at run time (start-up code and tests) and
// returns the previous one; ids outside 32..259 are refused (null).
BuiltinHandler RegisterBuiltin(int32_t id, BuiltinHandler handler);

// The direct form of a built-in (null for none); a caller checks that the
// id's handler is still row->handler before it takes the direct road.
const DirectBuiltinRow* FindDirectBuiltin(int32_t id);
// The handler's body of the direct built-in id: the count checked, the
// operands popped, the value made in the first one's temporary (*slot
// points at it).
bool RunDirectBuiltin(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot, int32_t id);
