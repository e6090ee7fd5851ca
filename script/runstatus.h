// Run statuses: what a run of a program (and each statement in it) ends
// with. A failure, a THROW and a stop request travel through the runs as
// statuses too: kRunRaise is a failure inside TRY, which every run passes
// on up to the TRY statement; kRunStop ends the run whose token saw the
// stop request (the run around it takes it as a failure, an entry
// operation hands it to the owner as a stop unwind, script/unwind.h).
// Neither leaves the evaluator as a status.
#pragma once

#include <cstdint>

enum : int32_t {
    kRunError = 0,
    kRunNormal = 1,
    kRunReturn = 2,
    kRunBreak = 3,
    kRunContinue = 4,
    kRunDebuggerRerun = 5,
    kRunRaise = 6,
    kRunStop = 7,
};

inline bool IsRunFailure(int32_t status)
{
    return status == kRunError || status == kRunRaise || status == kRunStop;
}
