/*
 * Counts the CPUs in the caller's affinity mask, with the online count and then 1 as fallbacks.
 */
#include "core/base/cpus.h"

#include <sched.h>

#include <thread>

unsigned UsableCpuCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<unsigned>(n);
    }
    const unsigned online = std::thread::hardware_concurrency();
    return online ? online : 1u;
}
