#include "platform/kernel/stackspace.h"

#include <pthread.h>

#include <cstdint>

namespace {

// The lowest usable address of the calling thread's stack, 0 when unknown.
// The guard page lies below the range pthread reports.
uintptr_t ReadStackLow()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    void* low = nullptr;
    size_t size = 0;
    uintptr_t result = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0)
        result = reinterpret_cast<uintptr_t>(low);
    pthread_attr_destroy(&attr);
    return result;
}

thread_local uintptr_t t_stackLow = 0;
thread_local bool t_stackKnown = false;

}  // namespace

size_t StackSpaceLeft()
{
    if (!t_stackKnown) {
        t_stackLow = ReadStackLow();
        t_stackKnown = true;
    }
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (t_stackLow == 0)
        return SIZE_MAX / 2;
    return here > t_stackLow ? here - t_stackLow : 0;
}
