// How much of the calling thread's stack is still free: deep recursion (the
// script language's own functions calling themselves) stops cleanly before
// the stack runs out, whatever size the thread's stack has.
#pragma once

#include <cstddef>

// Bytes between the caller's frame and the low end of the calling thread's
// stack (stacks grow downwards). The bounds are read once per thread; a
// thread whose bounds cannot be read answers a large value.
size_t StackSpaceLeft();
