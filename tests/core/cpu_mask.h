// Runs test code on a thread limited to a few of the CPUs the test may use.
#pragma once

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>
#include <vector>

namespace cpumask {

inline std::vector<int> AllowedCpus()
{
    std::vector<int> allowed;
    cpu_set_t all;
    if (sched_getaffinity(0, sizeof all, &all) != 0)
        return allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all))
            allowed.push_back(cpu);
    return allowed;
}

// Runs body on a new thread whose mask holds the first `count` allowed
// CPUs (the caller's mask stays as it was); false when there are fewer.
template <typename Body>
bool OnCpus(size_t count, Body body)
{
    const std::vector<int> allowed = AllowedCpus();
    if (allowed.size() < count)
        return false;
    std::thread([&] {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (size_t k = 0; k < count; ++k)
            CPU_SET(allowed[k], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        body();
    }).join();
    return true;
}

}  // namespace cpumask
