#pragma once

// The open event shared by objects that other threads wait on until they are
// open: a manual-reset event, a state (1 open, -1 opening failed, 0 neither)
// and the failure text, read and written under the owner's lock.

#include <atomic>
#include <cstdint>

#include "core/text/cstring.h"
#include "platform/kernel/sync.h"

// Blocks until the event is set; true when the owner opened. On failure the
// owner's failure text is copied to failText (when given).
inline bool WaitOpenGate(HANDLE event, const std::atomic<int32_t>& state, CRITICAL_SECTION& lock,
                         const CString& failureText, CString* failText)
{
    WaitForSingleObject(event, INFINITE);
    if (state.load() == 1)
        return true;
    if (failText) {
        EnterCriticalSection(&lock);
        *failText = failureText;
        LeaveCriticalSection(&lock);
    }
    return false;
}

// Records why opening failed and releases every waiting thread.
inline void PublishOpenGateFailure(HANDLE event, std::atomic<int32_t>& state, CRITICAL_SECTION& lock,
                                   CString& failureText, const char* text)
{
    EnterCriticalSection(&lock);
    failureText = text ? text : "";
    LeaveCriticalSection(&lock);
    state = -1;
    if (event)
        SetEvent(event);
}
