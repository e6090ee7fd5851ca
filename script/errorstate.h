// The evaluator's error state: the log its messages go to, the last
// message for the owner, the failure a run noted for its end, what an
// unwind of the run carries, THROW's value, whether a TRY is around, and
// the reset of the error variables that a built-in call only notes (the
// evaluator's ReportError and ResetErrorVariables write the variables).
#pragma once

#include <cstdint>
#include <memory>

#include "core/text/cstring.h"
#include "core/value/evalvalue.h"

class CErrorLog;
class CEvalToken;
class CVariableSlots;

class CEvalErrorState {
public:
    CEvalErrorState();
    ~CEvalErrorState();
    CEvalErrorState(const CEvalErrorState&) = delete;
    CEvalErrorState& operator=(const CEvalErrorState&) = delete;

    // The log messages are filed in: one attached (the owner's) or one made
    // by EnsureLog (owned); null when none.
    CErrorLog* Log() const { return m_log; }
    // Attaches a log the evaluator does not own (an owned one goes).
    CErrorLog* Attach(CErrorLog* log);
    // Makes an owned log when none is attached; false when memory fails.
    bool EnsureLog();
    // Hands the log over (the evaluator then has none) and takes it back:
    // a trial evaluation files its messages elsewhere meanwhile.
    struct Held {
        CErrorLog* log = nullptr;
        std::unique_ptr<CErrorLog> owned;
    };
    Held Detach();
    void Restore(Held held);

    CString lastKey;            // code of the last message
    int32_t lastPosition = -1;  // its offset in its text (-1: none)
    uint32_t reports = 0;       // messages filed so far
    CString lastMessage;        // summary of the last message for the owner
    CString sourceLabel;        // names the part being evaluated in messages
    CString moduleName;         // the module's name in messages and for the debugger
    // A message key and token that an entry operation reports when its run
    // fails (SetPendingError).
    const CEvalToken* pendingToken = nullptr;
    CString pendingKey;
    // What the unwind of a run that ended with a raise or stop carries.
    CString unwindCode;
    int32_t unwindPosition = -1;
    // THROW's value, for the catch variable of the TRY around.
    CEvalValue thrownValue;
    bool insideTry = false;
    // A built-in ran since the error variables were last reset.
    bool resetPending = false;
    // The variables the reset writes (made on its first run).
    std::unique_ptr<CVariableSlots> resetSlots;

private:
    CErrorLog* m_log = nullptr;
    std::unique_ptr<CErrorLog> m_owned;  // m_log when the evaluator made it
};
