/*
 * Sets and reads the calling thread's allocation-failure countdown; negative counts are stored as
 * -1, so off and fired look alike.
 */
#include "platform/kernel/trynew.h"

namespace trynew_detail {
constinit thread_local int t_failCountdown = -1;
}  // namespace trynew_detail

int FailNthAllocation(int n)
{
    const int previous = trynew_detail::t_failCountdown;
    trynew_detail::t_failCountdown = n < 0 ? -1 : n;
    return previous;
}

bool AllocationFailureFired()
{
    return trynew_detail::t_failCountdown < 0;
}
