/*
 * Runs one service inside the current process and feeds it controls through a pipe.
 * SetServiceLaunch must mark the process as launched before StartServiceCtrlDispatcherA, which
 * opens the pipe, starts the service main on a second thread and then reads one byte at a time.
 * Stop signals, PostServiceControl, status reports and the end of the service main arrive as such
 * bytes, so a single loop decides when to call the handler and when to finish. The service's state
 * sits in one Dispatcher with a mutex, while the pipe descriptors are globals that a signal
 * handler can read.
 */
#include "platform/kernel/svcctl.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/winerror.h"

namespace {

// Wake-up bytes of the dispatcher's pipe besides control codes.
constexpr unsigned char kWakeStatus = 0xF0;
// Control codes must stay below 0xF0: the loop queues smaller bytes as controls and takes these
// two as notices.
constexpr unsigned char kWakeMainEnded = 0xF1;

struct Dispatcher {
    std::mutex lock;
    bool launched = false;
    std::string instance;
    bool running = false;
    std::string serviceName;
    LPHANDLER_FUNCTION handler = nullptr;
    SERVICE_STATUS status{};
    // Stays true once RUNNING was reported, so that a STOPPED from before the start can be told
    // from one after it.
    bool everRunning = false;
    bool mainEnded = false;
};

Dispatcher& TheDispatcher()
{
    static Dispatcher d;
    return d;
}

// The pipe is written from signal handlers, so it lives outside the mutex.
int g_pipe[2] = {-1, -1};

// Any byte, from any thread or from a signal handler.
void Wake(unsigned char byte)
{
    const int fd = g_pipe[1];
    if (fd < 0)
        return;
    // A signal handler may interrupt code that is about to read errno, so write must leave it as
    // it was.
    const int saved = errno;
    ssize_t r;
    do {
        r = write(fd, &byte, 1);
    } while (r < 0 && errno == EINTR);
    errno = saved;
}

void OnStopSignal(int)
{
    // Only async-signal-safe work is allowed here: write is, while locking the mutex or calling
    // the service's handler is not.
    Wake(static_cast<unsigned char>(SERVICE_CONTROL_STOP));
}

SERVICE_STATUS_HANDLE TheStatusHandle()
{
    // Any non-null value: there is one service per process.
    static char token;
    return reinterpret_cast<SERVICE_STATUS_HANDLE>(&token);
}

const char* StateName(DWORD state)
{
    switch (state) {
    case SERVICE_STOPPED: return "STOPPED";
    case SERVICE_START_PENDING: return "START_PENDING";
    case SERVICE_STOP_PENDING: return "STOP_PENDING";
    case SERVICE_RUNNING: return "RUNNING";
    default: return "UNKNOWN";
    }
}

}  // namespace

bool SetServiceLaunchFromArgs(int argc, char** argv)
{
    if (argc > 1 && argv && argv[1] && std::strncmp(argv[1], "-s", 2) == 0) {
        SetServiceLaunch(argv[1] + 2);
        return true;
    }
    SetServiceLaunch(nullptr);
    return false;
}

void SetServiceLaunch(const char* instance)
{
    Dispatcher& d = TheDispatcher();
    std::lock_guard<std::mutex> guard(d.lock);
    // An empty instance still means launched; only null clears it. "-s" arrives here as "" and
    // "-sA" as "A".
    d.launched = instance != nullptr;
    d.instance = instance ? instance : "";
}

BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* table)
{
    Dispatcher& d = TheDispatcher();
    LPSERVICE_MAIN_FUNCTIONA serviceMain = nullptr;
    {
        std::lock_guard<std::mutex> guard(d.lock);
        if (d.running) {
            SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
            return FALSE;
        }
        if (!d.launched) {
            SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
            return FALSE;
        }
        if (!table || !table[0].lpServiceName || !table[0].lpServiceProc) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The pipe must exist before the signal handlers and the service main can write to it.
        if (pipe2(g_pipe, O_CLOEXEC) != 0) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        d.running = true;
        d.serviceName = table[0].lpServiceName;
        // Entry "Svc" with instance "A" becomes "Svc$A".
        if (!d.instance.empty())
            d.serviceName += "$" + d.instance;
        d.handler = nullptr;
        // Values left from an earlier run would end this one at its first byte: an old STOPPED
        // together with everRunning meets the exit test.
        d.status = SERVICE_STATUS{};
        d.everRunning = false;
        d.mainEnded = false;
        serviceMain = table[0].lpServiceProc;
    }

    struct sigaction action {
    }, oldTerm{}, oldInt{};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &oldTerm);
    sigaction(SIGINT, &action, &oldInt);

    std::fprintf(stderr, "%s: service started\n", d.serviceName.c_str());
    // The service main takes writable text, so it gets a copy, which outlives the thread because
    // of the join below.
    std::vector<char> nameCopy(d.serviceName.begin(), d.serviceName.end());
    nameCopy.push_back('\0');
    std::thread mainThread([serviceMain, &nameCopy] {
        LPSTR args[2] = {nameCopy.data(), nullptr};
        serviceMain(1, args);
        Wake(kWakeMainEnded);
    });

    std::deque<DWORD> pending;
    for (;;) {
        unsigned char byte = 0;
        const ssize_t r = read(g_pipe[0], &byte, 1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        if (byte < kWakeStatus)
            pending.push_back(byte);

        LPHANDLER_FUNCTION handler;
        {
            std::lock_guard<std::mutex> guard(d.lock);
            if (byte == kWakeMainEnded)
                d.mainEnded = true;
            // STOPPED ends the loop at once after RUNNING; before it, the loop still waits for the
            // service main to return.
            if (d.status.dwCurrentState == SERVICE_STOPPED && (d.everRunning || d.mainEnded))
                break;
            // A service main that returns after RUNNING does not end the loop: the service goes on
            // until it reports STOPPED.
            if (d.mainEnded && !d.everRunning)
                break;
            // Copied here and called without the lock, since the handler may call
            // SetServiceStatus, which takes the same lock.
            handler = d.everRunning ? d.handler : nullptr;
        }
        // Controls wait until the service runs; the handler runs on this thread.
        while (handler && !pending.empty()) {
            const DWORD control = pending.front();
            pending.pop_front();
            handler(control);
        }
        // The handler may have reported STOPPED just now; this ends the loop without waiting for
        // another byte.
        std::lock_guard<std::mutex> guard(d.lock);
        if (d.status.dwCurrentState == SERVICE_STOPPED && d.everRunning)
            break;
    }

    // Waits for the service main even after STOPPED. It may write to the pipe until it returns, so
    // the pipe is closed only after this and after the old signal actions are back.
    mainThread.join();
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGINT, &oldInt, nullptr);
    std::fprintf(stderr, "%s: service ended\n", d.serviceName.c_str());
    {
        std::lock_guard<std::mutex> guard(d.lock);
        const int readEnd = g_pipe[0], writeEnd = g_pipe[1];
        g_pipe[0] = g_pipe[1] = -1;
        close(readEnd);
        close(writeEnd);
        d.running = false;
        d.handler = nullptr;
    }
    return TRUE;
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerA(LPCSTR, LPHANDLER_FUNCTION handlerProc)
{
    Dispatcher& d = TheDispatcher();
    {
        std::lock_guard<std::mutex> guard(d.lock);
        if (!d.running) {
            SetLastError(ERROR_SERVICE_NOT_IN_EXE);
            return nullptr;
        }
        if (!handlerProc) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // A later registration replaces the handler; the loop picks it up with the next byte it
        // reads.
        d.handler = handlerProc;
    }
    return TheStatusHandle();
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, LPSERVICE_STATUS status)
{
    Dispatcher& d = TheDispatcher();
    if (!status) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool changed;
    std::string name;
    {
        std::lock_guard<std::mutex> guard(d.lock);
        if (!d.running || handle != TheStatusHandle()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // A repeated report of the same state, such as a new checkpoint, is stored but not logged.
        changed = d.status.dwCurrentState != status->dwCurrentState;
        d.status = *status;
        if (status->dwCurrentState == SERVICE_RUNNING)
            d.everRunning = true;
        name = d.serviceName;
    }
    if (changed) {
        std::fprintf(stderr, "%s: state %s, exit code %u\n", name.c_str(), StateName(status->dwCurrentState),
                     static_cast<unsigned>(status->dwWin32ExitCode));
    }
    // Sent after the status is stored, so that the loop sees the new state when it wakes. For
    // RUNNING this also releases the controls queued so far.
    Wake(kWakeStatus);
    return TRUE;
}

bool PostServiceControl(DWORD control)
{
    Dispatcher& d = TheDispatcher();
    std::lock_guard<std::mutex> guard(d.lock);
    if (!d.running || control >= kWakeStatus)
        return false;
    // The lock held here keeps the dispatcher from closing the pipe during the write. True means
    // that the control was sent, not that the handler has run.
    Wake(static_cast<unsigned char>(control));
    return true;
}

DWORD GetReportedServiceState()
{
    Dispatcher& d = TheDispatcher();
    std::lock_guard<std::mutex> guard(d.lock);
    // Also 0 while a service runs but has not reported yet, because the dispatcher clears the
    // status at the start.
    return d.running ? d.status.dwCurrentState : 0;
}
