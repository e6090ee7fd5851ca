/*
 * Checks thread objects: ids, exit codes, suspended start, the last error kept per thread,
 * duplication of the pseudo handle and the id after a fork. Routines pass results back through the
 * exit code or through memory the starter owns, so the starter waits on the thread's handle, or on
 * an event the thread sets, before it reads them.
 */
#include <gtest/gtest.h>

#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"

#include <atomic>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Stores the running thread's id in the DWORD that out points to. That DWORD must outlive the
// thread and be read only after a wait on it.
DWORD ReportId(LPVOID out)
{
    *static_cast<DWORD*>(out) = GetCurrentThreadId();
    return 42;
}

}  // namespace

TEST(Thread, IdExitCodeAndWait)
{
    DWORD seenInside = 0;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, ReportId, &seenInside, 0, &id);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_NE(id, 0u);
    // The id given to the creator is the one the thread sees for itself.
    EXPECT_EQ(id, seenInside);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(thread), id);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    // A finished thread stays signalled.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
    // The handle is what became invalid; that the thread had finished made no difference while it
    // was open.
    EXPECT_FALSE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Thread, StillActiveUntilTheRoutineReturns)
{
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The routine returns the result of its own wait, so the exit code turns from STILL_ACTIVE
    // into WAIT_OBJECT_0 once release is set.
    HANDLE thread = CreateThread(
        nullptr, 64 * 1024, [](LPVOID e) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(e), INFINITE); },
        release, 0, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_TIMEOUT);
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(release);
}

TEST(Thread, SuspendedThreadRunsOnResume)
{
    static std::atomic<bool> ran;
    ran = false;
    DWORD id = 0;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            ran = true;
            return 7;
        },
        nullptr, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    // The id is already assigned although the routine has not started.
    EXPECT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_TIMEOUT);
    EXPECT_FALSE(ran);
    // Returns the suspend count from before the call: 1 here, which lets the thread run, and 0
    // below, when it has ended and nothing is left to resume.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
}

TEST(Thread, CurrentThreadIdIsStableAndPerThread)
{
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
    DWORD ids[3] = {};
    HANDLE threads[3];
    for (int i = 0; i < 3; ++i)
        threads[i] = CreateThread(nullptr, 0, ReportId, &ids[i], 0, nullptr);
    WaitForMultipleObjects(3, threads, TRUE, INFINITE);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
    for (HANDLE t : threads)
        CloseHandle(t);
    EXPECT_NE(GetCurrentProcessId(), 0u);
}

TEST(Thread, LastErrorIsPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            // Read before anything else in the thread sets it: the exit code of 0 shows that a new
            // thread does not take over its creator's ERROR_ACCESS_DENIED.
            DWORD inherited = GetLastError();
            SetLastError(ERROR_DISK_FULL);
            return inherited;
        },
        nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u);
    // The thread's ERROR_DISK_FULL did not reach this thread's value.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(thread);
}

TEST(Thread, PseudoHandleDuplicatesToARealHandle)
{
    struct Args {
        HANDLE ready;
        HANDLE release;
        HANDLE real;
    } args{CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* a = static_cast<Args*>(p);
            // Has to run inside the thread, because the pseudo handle means whichever thread uses
            // it. The duplicate names this thread for any user.
            DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &a->real, 0, FALSE,
                            DUPLICATE_SAME_ACCESS);
            // Set only after real is stored, so the starter can read it once its wait on ready
            // returns.
            SetEvent(a->ready);
            WaitForSingleObject(a->release, INFINITE);
            return 3;
        },
        &args, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(args.ready, INFINITE), WAIT_OBJECT_0);
    ASSERT_NE(args.real, nullptr);
    EXPECT_EQ(GetThreadId(args.real), GetThreadId(thread));
    // The duplicate follows the thread's state: it times out while the thread is held by release
    // and is signalled after its end.
    EXPECT_EQ(WaitForSingleObject(args.real, 0), WAIT_TIMEOUT);
    SetEvent(args.release);
    EXPECT_EQ(WaitForSingleObject(args.real, INFINITE), WAIT_OBJECT_0);
    CloseHandle(args.real);
    CloseHandle(thread);
    CloseHandle(args.ready);
    CloseHandle(args.release);
}

TEST(Thread, ForkedChildHasItsOwnThreadId)
{
    const DWORD parent = GetCurrentThreadId();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child starts as a copy of the parent's memory, so an id remembered before the fork
        // would wrongly show up here.
        const DWORD child = GetCurrentThreadId();
        const bool ok = child != parent && child == static_cast<DWORD>(getpid());
        // Reports by exit code, since a failed expectation in the child would not reach the
        // parent's results. _exit also skips the exit handlers and buffered output copied from the
        // test program.
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(GetCurrentThreadId(), parent);
}
