#include "platform/kernel/thread.h"

#include "platform/kernel/sync.h"
#include "platform/kernel/winerror.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

class ThreadObject : public KernelObject {
public:
    bool IsWaitable() const override { return true; }
    bool IsSignalled() const override { return m_finished; }

    void Finish(DWORD exitCode)
    {
        auto lock = WaitLock();
        if (m_finished)
            return;
        m_exitCode = exitCode;
        m_finished = true;
        NotifyWaiters();
    }
    DWORD ExitCode()
    {
        auto lock = WaitLock();
        return m_finished ? m_exitCode : STILL_ACTIVE;
    }

    DWORD id = 0;

    // Start-up hand-shake with CreateThread and ResumeThread.
    std::mutex startLock;
    std::condition_variable startChanged;
    bool suspended = false;

    LPTHREAD_START_ROUTINE routine = nullptr;
    LPVOID parameter = nullptr;

private:
    bool m_finished = false;
    DWORD m_exitCode = STILL_ACTIVE;
};

// The calling thread's object, made on first use for threads that did not
// come from CreateThread; it is signalled when the thread ends.
struct CurrentThreadSlot {
    std::shared_ptr<ThreadObject> object;
    ~CurrentThreadSlot()
    {
        if (object)
            object->Finish(0);
    }
};

thread_local CurrentThreadSlot t_current;

// Bumped in a child process after fork, whose thread has a new id.
std::atomic<unsigned> g_forkGeneration{1};
thread_local DWORD t_threadId = 0;
thread_local unsigned t_threadIdGeneration = 0;

// Threads made by CreateThread get ids of their own, above any id the
// kernel gives (at most 2^22), so that they never meet the kernel ids of
// threads started otherwise.
DWORD NextThreadId()
{
    static std::atomic<DWORD> next{0x40000000};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void AdoptThreadId(DWORD id)
{
    t_threadId = id;
    t_threadIdGeneration = g_forkGeneration.load(std::memory_order_relaxed);
}

void* ThreadMain(void* argument)
{
    // Takes over the reference CreateThread handed over.
    std::shared_ptr<ThreadObject> self(std::move(*static_cast<std::shared_ptr<ThreadObject>*>(argument)));
    delete static_cast<std::shared_ptr<ThreadObject>*>(argument);
    t_current.object = self;
    AdoptThreadId(self->id);
    {
        std::unique_lock<std::mutex> lock(self->startLock);
        self->startChanged.wait(lock, [&] { return !self->suspended; });
    }
    SetLastError(ERROR_SUCCESS);
    DWORD exitCode = self->routine(self->parameter);
    self->Finish(exitCode);
    return nullptr;
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, size_t dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, DWORD* lpThreadId)
{
    (void)lpThreadAttributes;
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    object->routine = lpStartAddress;
    object->parameter = lpParameter;
    object->suspended = (dwCreationFlags & CREATE_SUSPENDED) != 0;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (dwStackSize >= static_cast<size_t>(PTHREAD_STACK_MIN))
        pthread_attr_setstacksize(&attributes, dwStackSize);
    // The id is given here rather than learnt from the new thread, so that
    // the caller never waits for the thread to be scheduled (long on a busy
    // machine, and a service starts a thread per client).
    object->id = NextThreadId();
    auto* handOver = new std::shared_ptr<ThreadObject>(object);
    pthread_t thread;
    int rc = pthread_create(&thread, &attributes, ThreadMain, handOver);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        delete handOver;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpThreadId)
        *lpThreadId = object->id;
    return RegisterHandle(object);
}

DWORD ResumeThread(HANDLE hThread)
{
    auto object = ObjectFromHandleAs<ThreadObject>(hThread);
    if (!object)
        return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> lock(object->startLock);
    if (!object->suspended)
        return 0;
    object->suspended = false;
    object->startChanged.notify_all();
    return 1;
}

namespace {
void AfterForkInChild()
{
    ++g_forkGeneration;
}

const bool kForkHandlerInstalled = pthread_atfork(nullptr, nullptr, AfterForkInChild) == 0;
}  // namespace

DWORD GetCurrentThreadId()
{
    (void)kForkHandlerInstalled;
    // The id given by CreateThread, or the kernel's id, asked once per
    // thread (critical sections record it on every entry).
    const unsigned generation = g_forkGeneration.load(std::memory_order_relaxed);
    if (t_threadIdGeneration != generation) {
        t_threadId = static_cast<DWORD>(syscall(SYS_gettid));
        t_threadIdGeneration = generation;
    }
    return t_threadId;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode)
{
    auto object = ObjectFromHandleAs<ThreadObject>(hThread);
    if (!object)
        return FALSE;
    if (!lpExitCode) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    *lpExitCode = object->ExitCode();
    return TRUE;
}

DWORD GetThreadId(HANDLE hThread)
{
    auto object = ObjectFromHandleAs<ThreadObject>(hThread);
    return object ? object->id : 0;
}

std::shared_ptr<KernelObject> CurrentThreadObject()
{
    if (!t_current.object) {
        t_current.object = std::make_shared<ThreadObject>();
        t_current.object->id = GetCurrentThreadId();
    }
    return t_current.object;
}
