/*
 * Builds the instance's parameter prefix and holds a starting worker until its database connects,
 * a stop is requested or the tries run out.
 */
#include "service/host/workerstart.h"

#include "core/workers/basethread.h"
#include "service/host/scriptrun.h"

CString ServiceParamPrefix(const char* instance)
{
    const CString name = TrimmedText(instance ? instance : "");
    return name.IsEmpty() ? CString("TDMSUPLOAD") : name.Upper() + "$TDMSUPLOAD";
}

DatabaseWait WaitForDatabase(CBaseProcessing& worker, int32_t tries, DWORD pauseMs)
{
    if (worker.EnsureConnected())
        return DatabaseWait::Connected;
    // Each pause comes before its connect, so zero tries leave only the check above.
    for (int32_t i = 0; i < tries; ++i) {
        if (worker.WaitForStop(pauseMs))
            return DatabaseWait::Stopped;
        if (worker.Connect(worker.m_database))
            return DatabaseWait::Connected;
    }
    return DatabaseWait::Unreachable;
}
