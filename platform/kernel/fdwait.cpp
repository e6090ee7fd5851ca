#include "platform/kernel/fdwait.h"

#include <poll.h>

#include <cerrno>

#include "platform/kernel/timeapi.h"

int WaitForDescriptor(int fd, short events, int64_t timeoutMs)
{
    pollfd p{fd, events, 0};
    const int64_t end = static_cast<int64_t>(GetTickCount64()) + (timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const int64_t left = end - static_cast<int64_t>(GetTickCount64());
            wait = static_cast<int>(left > 0 ? left : 0);
        }
        const int rc = poll(&p, 1, wait);
        if (rc > 0)
            return p.revents;
        if (rc == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}
