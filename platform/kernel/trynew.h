// Allocations whose failure the code answers itself: a Win32-shaped call
// returning E_OUTOFMEMORY or null, a built-in reporting F003, a compiler
// failing with its no-memory code. They all go through TryNew, which gives
// null when memory runs out instead of throwing std::bad_alloc, so that
// one road exists for them and a test can take it: FailNthAllocation makes
// the calling thread's n-th next TryNew fail (see tests/support for the
// scoped form).
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace trynew_detail {
// The calling thread's countdown: -1 off; 0 fails the next TryNew.
extern constinit thread_local int t_failCountdown;
}  // namespace trynew_detail

// Whether this TryNew is the one a test asked to fail (counts it down).
inline bool TryNewShouldFail()
{
    int& countdown = trynew_detail::t_failCountdown;
    if (countdown < 0) [[likely]]
        return false;
    return countdown-- == 0;
}

// A new T made from the arguments, or null when memory runs out (or the
// test countdown says so). An exception of T's constructor goes on.
template <class T, class... Args>
T* TryNew(Args&&... args)
{
    if (TryNewShouldFail()) [[unlikely]]
        return nullptr;
    return new (std::nothrow) T(std::forward<Args>(args)...);
}

// An array of n default-initialised Ts (value-initialised with zeroed), or
// null; freed with delete[].
template <class T>
T* TryNewArray(size_t n, bool zeroed = false)
{
    if (TryNewShouldFail()) [[unlikely]]
        return nullptr;
    return zeroed ? new (std::nothrow) T[n]() : new (std::nothrow) T[n];
}

// Test hook: the calling thread's n-th next TryNew (0: the next one) gives
// null, once; -1 turns it off. Returns the countdown it replaced.
int FailNthAllocation(int n);
// Whether the countdown set last went off (no allocation still to come).
bool AllocationFailureFired();
