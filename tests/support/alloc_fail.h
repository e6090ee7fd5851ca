// Makes one allocation of TryNew (platform/kernel/trynew.h) fail on the
// calling thread while it lives: the n-th next one (0: the next). Tests walk
// n upwards until an operation runs with no failure left over, and so take
// every road that answers a failed allocation.
#pragma once

#include "platform/kernel/trynew.h"

namespace testsupport {

class FailingAllocation {
public:
    explicit FailingAllocation(int n) { FailNthAllocation(n); }
    ~FailingAllocation() { FailNthAllocation(-1); }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether the failure happened (the operation made at least n + 1
    // allocations through TryNew).
    bool Fired() const { return AllocationFailureFired(); }
};

}  // namespace testsupport
