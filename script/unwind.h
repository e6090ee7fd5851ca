// How a script's run is left other than through its run statuses. Inside
// the interpreter a failure, a THROW and a stop request travel as statuses
// (kRun* in script/runstatus.h); they become this one exception only where
// a run must leave code that is not the interpreter's:
//  - an entry operation (Evaluate, RunProgram ...) that a built-in called
//    inside TRY hands the failure on to the TRY statement through the
//    built-in's code (kRaise);
//  - a stop request reaches the evaluator's owner (kStop), from an entry
//    operation or from an owner's own loop that saw it (a report's
//    generation);
//  - a run cannot go on at all (kFatal: its evaluator could not be made).
// CScriptUnwind::Throw is the one place it is thrown. The runs catch it
// where they call out of the interpreter (CallOutOfRun), the owners where
// their run begins.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"

class CScriptUnwind {
public:
    enum class Kind : uint8_t {
        kRaise,  // a failure or THROW on its way to the enclosing TRY
        kStop,   // a stop request
        kFatal,  // the run cannot go on (no evaluator)
    };

    Kind kind;
    // The message key of the failure that ended the run ("E001", "F003"),
    // blank when none was noted (a THROW, a stop).
    CString code;
    // Where the run ended: an offset into the text it ran, -1 when unknown.
    int32_t position;

    bool IsStop() const { return kind == Kind::kStop; }

    [[noreturn]] static void Throw(Kind kind, const char* code = "", int32_t position = -1);
    [[noreturn]] static void ThrowStop() { Throw(Kind::kStop); }

private:
    CScriptUnwind(Kind kind, const char* code, int32_t position);
};

// Calls code outside the interpreter from inside a run (a built-in, a name
// lookup that may run a script function or a query): an unwind that comes
// through it is the call's failure, which the run then treats as any
// failing token (inside TRY it reaches the handler).
template <class Call>
bool CallOutOfRun(Call&& call)
{
    try {
        return call();
    } catch (const CScriptUnwind&) {
        return false;
    }
}
