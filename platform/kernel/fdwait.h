// Waiting on a file descriptor (a socket, a serial port) with a time-out.
#pragma once

#include <cstdint>

// Waits up to timeoutMs (negative: no limit) for the poll events; the
// events that came (revents), 0 when the time passed, -1 on failure (errno
// kept). A wait interrupted by a signal goes on for the time left.
int WaitForDescriptor(int fd, short events, int64_t timeoutMs);
