#include "platform/kernel/memprobe.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Read a page at a time into a buffer on the stack (a thread-local buffer
// would take room from the stack of every thread of the process).
constexpr size_t kStep = 4096;

// Where process_vm_readv is not allowed (a sandbox's system-call filter),
// the kernel reads the block on the way into a pipe: EFAULT means a byte
// could not be read.
bool ProbeThroughPipe(const char* p, size_t count)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    char drain[4096];
    bool ok = true;
    while (ok && count > 0) {
        const size_t n = std::min(count, sizeof drain);
        const ssize_t put = write(fds[1], p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            ok = false;
            break;
        }
        p += put;
        count -= static_cast<size_t>(put);
        while (read(fds[0], drain, sizeof drain) > 0) {
        }
    }
    close(fds[0]);
    close(fds[1]);
    return ok;
}

}  // namespace

bool ProbeMemory(const void* pointer, size_t count, bool)
{
    if (!pointer)
        return false;
    char scratch[kStep];
    const char* p = static_cast<const char*>(pointer);
    const pid_t self = getpid();
    while (count > 0) {
        const size_t n = std::min(count, kStep);
        iovec local{scratch, n};
        iovec remote{const_cast<char*>(p), n};
        const ssize_t got = process_vm_readv(self, &local, 1, &remote, 1, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EPERM || errno == ENOSYS))
            return ProbeThroughPipe(p, count);
        if (got <= 0)
            return false;
        p += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}
