/*
 * Finds programs on the PATH and runs an Xvfb child. Start passes the write end of a pipe to the
 * server, reads the display number back from it and builds the display name; Stop terminates the
 * child and waits for it. A failed start also goes through Stop, so the child is reaped.
 */
#include "support/xvfb.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool XvfbServer::Start(const char* size)
{
    int fds[2];
    // A plain pipe without close-on-exec, since Xvfb must inherit the write end whose number it
    // gets on its command line.
    if (pipe(fds) != 0)
        return false;
    pid_ = fork();
    if (pid_ < 0)
        return false;
    if (pid_ == 0) {
        // The server goes with the program that started it, even when it
        // crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        if (!std::freopen("/dev/null", "w", stderr))
            _exit(127);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size, "-nolisten", "tcp", "-br",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // Without this close, read would not see end of file when Xvfb exits without writing a number.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The server writes its display number once it accepts clients.
    while (poll(&p, 1, 20000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        Stop();
        return false;
    }
    name_ = ":" + number;
    return true;
}

void XvfbServer::Stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

}  // namespace testsupport
