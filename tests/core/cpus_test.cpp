// The usable CPU count follows the affinity mask (a taskset), not the
// machine's CPU count.
#include <gtest/gtest.h>

#include "core/base/cpus.h"
#include "cpu_mask.h"

namespace {

TEST(UsableCpuCount, FollowsTheAffinityMask)
{
    EXPECT_EQ(UsableCpuCount(), cpumask::AllowedCpus().size());
    for (const size_t wanted : {size_t{1}, size_t{2}}) {
        SCOPED_TRACE(wanted);
        cpumask::OnCpus(wanted, [&] { EXPECT_EQ(UsableCpuCount(), wanted); });
    }
}

}  // namespace
