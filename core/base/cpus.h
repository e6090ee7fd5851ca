// How many CPUs the process may run on, for sizing pools of worker threads.
#pragma once

// The CPUs of the calling thread's affinity mask (what a taskset or a
// container's CPU set leaves, and what new threads inherit); every CPU
// online when the mask cannot be read. At least 1.
unsigned UsableCpuCount();
