/*
 * Exercises events, waits on one or several handles, handle duplication and closing, critical
 * sections and the interlocked functions. A wait with timeout 0 serves as the probe: it tells
 * whether an object is signalled, but on an auto-reset event it also takes the signal, so the
 * order of the probes matters. Tests that need another thread start it with CreateThread and wait
 * on its handle before the locals and handles it uses go away.
 */
#include <gtest/gtest.h>

#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"

#include <atomic>
#include <vector>

namespace {

// Closes the handles of a test at its end.
struct Handles {
    std::vector<HANDLE> list;
    // Returns its argument so that a create call can be wrapped in place. A null from a failed
    // create may go in too: CloseHandle just returns FALSE for it.
    HANDLE add(HANDLE h)
    {
        list.push_back(h);
        return h;
    }
    // Closing a thread's handle neither stops nor joins the thread, so a test has to wait for its
    // threads before this runs.
    ~Handles()
    {
        for (HANDLE h : list)
            CloseHandle(h);
    }
};

// Thread routine that signals the given event after 20 ms, by which time the starter is normally
// blocked in its wait. The starter must keep the event open until this thread has ended.
DWORD SetEventLater(LPVOID event)
{
    Sleep(20);
    SetEvent(static_cast<HANDLE>(event));
    return 0;
}

}  // namespace

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    Handles h;
    HANDLE event = h.add(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // Succeeds a second time because a wait leaves a manual-reset event set.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Event, AutoResetReleasesOneWaitPerSignal)
{
    Handles h;
    // Auto-reset and set from the start: the first wait succeeds without any SetEvent, and the
    // second finds the signal gone.
    HANDLE event = h.add(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    SetEvent(event);
    SetEvent(event);  // signals do not add up
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Event, AutoResetWakesExactlyOneOfSeveralWaiters)
{
    Handles h;
    HANDLE event = h.add(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    // Manual-reset, so that one SetEvent lets out all the waiters that did not get the first
    // event.
    HANDLE done = h.add(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> woken{0};
    struct Args {
        HANDLE event;
        HANDLE done;
        std::atomic<int>* woken;
    } args{event, done, &woken};
    auto waiter = [](LPVOID p) -> DWORD {
        auto* a = static_cast<Args*>(p);
        // The order matters: the lowest signalled index is reported, so WAIT_OBJECT_0 means that
        // the thread took the signal of event, and WAIT_OBJECT_0 + 1 that it was let out by done.
        HANDLE both[2] = {a->event, a->done};
        if (WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0)
            ++*a->woken;
        return 0;
    };
    HANDLE threads[3];
    for (HANDLE& t : threads)
        t = h.add(CreateThread(nullptr, 0, waiter, &args, 0, nullptr));
    // Works even if no thread has reached its wait yet, since the event stays set until one of
    // them takes it.
    SetEvent(event);
    // Wait until the one woken thread has counted, then release the others.
    while (woken.load() == 0)
        Sleep(1);
    SetEvent(done);
    ASSERT_EQ(WaitForMultipleObjects(3, threads, TRUE, INFINITE), WAIT_OBJECT_0);
    // All three threads have ended here, so a second one released by the same signal would already
    // have been counted.
    EXPECT_EQ(woken.load(), 1);
}

TEST(Event, WaitReturnsWhenAnotherThreadSignals)
{
    Handles h;
    HANDLE event = h.add(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    // Either order passes: if the signal comes before the wait below begins, the auto-reset event
    // keeps it.
    HANDLE thread = h.add(CreateThread(nullptr, 0, SetEventLater, event, 0, nullptr));
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    // Makes sure the thread is done with the event before h closes it.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
}

TEST(Event, PulseReleasesOnlyCurrentWaiters)
{
    Handles h;
    HANDLE event = h.add(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    // Nobody waits: the pulse leaves nothing behind.
    ASSERT_TRUE(PulseEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

    std::atomic<bool> started{false};
    struct Args {
        HANDLE event;
        std::atomic<bool>* started;
    } args{event, &started};
    HANDLE thread = h.add(CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* a = static_cast<Args*>(p);
            *a->started = true;
            return WaitForSingleObject(a->event, INFINITE);
        },
        &args, 0, nullptr));
    while (!started)
        Sleep(1);
    // Pulse until the waiter has been released (it may not be waiting yet).
    while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
        // A pulse sets and resets the event in one step, so one that comes before the thread
        // blocks is lost. A single pulse could therefore leave the thread waiting forever.
        PulseEvent(event);
        Sleep(1);
    }
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    // The exit code is the thread's own wait result, which tells a release by the pulse from a
    // wait that failed.
    EXPECT_EQ(code, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Event, NamedEventsShareOneObject)
{
    Handles h;
    // A stale error value: creating a new object has to overwrite it with ERROR_SUCCESS, because
    // the last error is how a caller tells a new name from an existing one.
    SetLastError(12345);
    HANDLE first = h.add(CreateEventA(nullptr, TRUE, FALSE, "Global\\TestTransfer"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Uses the wide call with the opposite mode and state, so the checks below show both that the
    // two calls share one set of names and that the first creation's settings hold.
    HANDLE second = h.add(CreateEventW(nullptr, FALSE, TRUE, u"Global\\TestTransfer"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_NE(first, second);
    // The second creation's mode and state were ignored: still manual, unset.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    SetEvent(second);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    // The second success proves manual reset; an auto-reset event would have been emptied by the
    // wait before.
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);

    HANDLE opened = h.add(OpenEventA(EVENT_ALL_ACCESS, FALSE, "Global\\TestTransfer"));
    EXPECT_NE(opened, nullptr);
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "global\\testtransfer"), nullptr);  // names are case-sensitive
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Event, NameIsFreedWithTheLastHandle)
{
    HANDLE a = CreateEventA(nullptr, TRUE, TRUE, "Local\\Transient");
    HANDLE b = OpenEventA(SYNCHRONIZE, FALSE, "Transient");  // Local\ is the plain namespace
    ASSERT_NE(b, nullptr);
    CloseHandle(a);
    // The event was created set, and closing one of its two handles neither frees nor resets it.
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    CloseHandle(b);
    EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "Transient"), nullptr);
    // Asks for an unset event. If the old object, which was set, were still there, the last error
    // would be ERROR_ALREADY_EXISTS and the wait below would succeed.
    HANDLE c = CreateEventA(nullptr, TRUE, FALSE, "Transient");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_TIMEOUT);
    CloseHandle(c);
}

TEST(Wait, AnyReturnsLowestSignalledIndex)
{
    Handles h;
    HANDLE e[4];
    for (HANDLE& x : e)
        x = h.add(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 10), WAIT_TIMEOUT);
    SetEvent(e[3]);
    // Index 3 is set before index 1, so the result of 1 below shows that position in the array
    // decides, not the order of signalling.
    SetEvent(e[1]);
    EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 0), WAIT_OBJECT_0 + 1);
    ResetEvent(e[1]);
    // Cannot hang: the earlier wait did not reset e[3], which is now the lowest one set.
    EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, INFINITE), WAIT_OBJECT_0 + 3);
}

TEST(Wait, AllConsumesNothingUntilEveryObjectIsSignalled)
{
    Handles h;
    HANDLE autoEvent = h.add(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    HANDLE manual = h.add(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE both[2] = {autoEvent, manual};
    // Only autoEvent is set, so the wait for both runs out of time.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0) << "a failed wait-all took the auto-reset signal";

    // The probe above took the signal, so it has to be given again before the second wait-all.
    SetEvent(autoEvent);
    HANDLE thread = h.add(CreateThread(nullptr, 0, SetEventLater, manual, 0, nullptr));
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);  // consumed by the wait-all
    // The same wait-all leaves the manual-reset event set, while the auto-reset one lost its
    // signal.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    WaitForSingleObject(thread, INFINITE);
}

TEST(Wait, RefusesBadArguments)
{
    Handles h;
    HANDLE event = h.add(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    HANDLE dup = nullptr;
    ASSERT_TRUE(
        DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
    h.add(dup);
    // One entry more than a wait accepts, all of them the same valid handle, so that the count
    // alone is the reason for refusal.
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, event);
    // Two different handle values for one object. The wait-all case below is refused because
    // duplicates are judged by object, not by handle value.
    HANDLE twice[2] = {event, dup};
    HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7FFFFFF0));
    struct Case {
        DWORD count;
        const HANDLE* handles;
        BOOL all;
        DWORD error;
    } cases[] = {
        {0, many.data(), FALSE, ERROR_INVALID_PARAMETER},
        {MAXIMUM_WAIT_OBJECTS + 1, many.data(), FALSE, ERROR_INVALID_PARAMETER},
        {1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
        {2, twice, TRUE, ERROR_INVALID_PARAMETER},
        {1, &bogus, FALSE, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that an error left by the previous one cannot pass for this
        // one's.
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The same object twice is fine when any one will do, and 64 are allowed.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many.data(), FALSE, 0), WAIT_OBJECT_0);
}

TEST(Handle, CloseAndDuplicate)
{
    // Baseline for the count at the end. Each handle made after this is closed by then, either by
    // CloseHandle or by the moving duplicate.
    const size_t before = OpenHandleCount();
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE copy = nullptr;
    ASSERT_TRUE(
        DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_NE(copy, event);
    ASSERT_TRUE(CloseHandle(event));
    // The duplicate keeps the object alive.
    EXPECT_TRUE(SetEvent(copy));
    EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
    // A closed handle stays invalid; its value is not given to a new object.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE fresh = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_NE(fresh, event);
    EXPECT_FALSE(SetEvent(event));
    CloseHandle(fresh);

    HANDLE moved = nullptr;
    // DUPLICATE_CLOSE_SOURCE closes copy within the call, so moved is now the object's only handle
    // and closing it brings the count back to the baseline.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), copy, GetCurrentProcess(), &moved, 0, FALSE,
                                DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS));
    EXPECT_FALSE(SetEvent(copy));
    EXPECT_TRUE(CloseHandle(moved));
    EXPECT_EQ(OpenHandleCount(), before);

    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_TRUE(CloseHandle(GetCurrentProcess()));  // pseudo handles close harmlessly
}

TEST(Handle, ClosingDuringAWaitKeepsTheObject)
{
    // The waiter cannot tell us when it is inside the wait, so repeat until a
    // run closed the handle during the wait; a run where the close came first
    // fails the wait cleanly.
    int waitedThroughClose = 0;
    // Ends after three runs in which the wait outlived the close, or after 50 attempts; one such
    // run is enough to pass.
    for (int attempt = 0; attempt < 50 && waitedThroughClose < 3; ++attempt) {
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
        HANDLE thread = CreateThread(
            nullptr, 0, [](LPVOID e) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(e), INFINITE); }, event,
            0, nullptr);
        Sleep(1);
        CloseHandle(event);
        // The waiter's own handle is closed by now, so the signal has to reach the object through
        // the duplicate.
        SetEvent(copy);
        ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        // Preset to a value that is neither WAIT_OBJECT_0 nor WAIT_FAILED, so an exit code that
        // was never stored fails the assertion below.
        DWORD code = 1;
        GetExitCodeThread(thread, &code);
        ASSERT_TRUE(code == WAIT_OBJECT_0 || code == WAIT_FAILED) << code;
        waitedThroughClose += code == WAIT_OBJECT_0;
        CloseHandle(copy);
        CloseHandle(thread);
    }
    EXPECT_GT(waitedThroughClose, 0);
}

TEST(CriticalSection, RecursiveAndExclusiveAcrossThreads)
{
    // Static because the thread routines are lambdas without captures, which cannot reach ordinary
    // locals. For the same reason counter is reset by hand, as it would keep its value if the test
    // ran again in this process.
    static CRITICAL_SECTION cs;
    static int counter;
    counter = 0;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);  // the owner enters again
    EXPECT_EQ(cs.RecursionCount, 2);
    EXPECT_EQ(cs.OwningThread, GetCurrentThreadId());

    // The attempt has to come from another thread: the owner itself would be let in again and
    // prove nothing.
    HANDLE probe = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return TryEnterCriticalSection(&cs) ? 1 : 0; }, nullptr, 0, nullptr);
    WaitForSingleObject(probe, INFINITE);
    // Neither of the routine's two exit codes, so a 0 below must come from the thread.
    DWORD entered = 9;
    GetExitCodeThread(probe, &entered);
    EXPECT_EQ(entered, 0u) << "another thread entered an owned section";
    CloseHandle(probe);

    // Takes the recursion count from 2 to 1, which does not free the section.
    LeaveCriticalSection(&cs);
    // Still owned once: the others must keep waiting.
    HANDLE workers[4];
    for (HANDLE& w : workers) {
        w = CreateThread(
            nullptr, 0,
            [](LPVOID) -> DWORD {
                for (int i = 0; i < 10000; ++i) {
                    EnterCriticalSection(&cs);
                    // Entering twice means that the first leave below must not let another worker
                    // in; only the second one does.
                    EnterCriticalSection(&cs);
                    // Read and write are separate steps on a plain int. If two workers were inside
                    // together, increments would be lost and the total would fall short of 4 *
                    // 10000 = 40000.
                    int value = counter;
                    counter = value + 1;
                    LeaveCriticalSection(&cs);
                    LeaveCriticalSection(&cs);
                }
                return 0;
            },
            nullptr, 0, nullptr);
    }
    // The workers are all stuck at their first enter, so none ends within 10 ms and counter is
    // still 0.
    EXPECT_EQ(WaitForMultipleObjects(4, workers, TRUE, 10), WAIT_TIMEOUT);
    EXPECT_EQ(counter, 0);
    LeaveCriticalSection(&cs);
    EXPECT_EQ(WaitForMultipleObjects(4, workers, TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(counter, 40000);
    EXPECT_EQ(cs.OwningThread, 0u);
    EXPECT_EQ(cs.RecursionCount, 0);
    for (HANDLE w : workers)
        CloseHandle(w);
    // With the owner and the count back at zero, an attempt without waiting succeeds.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

TEST(Interlocked, ReturnValuesFollowTheSystem)
{
    LONG volatile value = 5;
    // Increment and decrement return the new value, the other calls the old one. The value goes 5,
    // 6, 5, then 9 by the exchange, which returns 5, then 12 by adding 3, which returns 9.
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    EXPECT_EQ(value, 12);
    // The new value comes before the comparand: 1 would be stored only if the value were 7. It is
    // 12, which is returned either way, so the caller has to compare the result with the comparand
    // to know whether the store happened.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 12);  // no match: unchanged
    EXPECT_EQ(value, 12);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
    EXPECT_EQ(value, 1);
    int a = 0, b = 0;
    PVOID volatile pointer = &a;
    // The pointer equals the comparand &a, so it becomes &b and the old &a is returned; the
    // exchange below then hands back &b.
    EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &b, &a), &a);
    EXPECT_EQ(InterlockedExchangePointer(&pointer, nullptr), &b);
    EXPECT_EQ(pointer, nullptr);
}
