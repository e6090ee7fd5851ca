// A thread's message queue ends with the thread: what was queued for it,
// its timers and its windows go, and senders waiting for it are let go.
#include "window_test_support.h"

#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"
#include "platform/window/winstate.h"

#include <chrono>
#include <future>
#include <thread>

namespace {

bool HasMessage(const std::vector<LoggedMessage>& log, HWND h, UINT msg)
{
    for (auto& m : log)
        if (m.hwnd == h && m.msg == msg)
            return true;
    return false;
}

}  // namespace

TEST_F(WindowTest, EndedThreadLeavesNoQueueNorWindows)
{
    HWND mainTop = Top(WS_POPUP);
    struct Seen {
        DWORD thread = 0;
        HWND top = nullptr;
        HWND inner = nullptr;    // child of the thread's own window
        HWND foreign = nullptr;  // child of a window of another thread
        HWND afterChild = nullptr;
        bool queued = false;
    } seen;
    std::thread t([&] {
        seen.thread = GetCurrentThreadId();
        seen.top = CreateWindowExA(0, kClass, "t", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        seen.inner = CreateWindowExA(0, kClass, "", WS_CHILD, 0, 0, 5, 5, seen.top, nullptr, nullptr, nullptr);
        seen.foreign =
            CreateWindowExA(WS_EX_NOPARENTNOTIFY, kClass, "", WS_CHILD, 0, 0, 5, 5, mainTop, nullptr, nullptr, nullptr);
        PostThreadMessageA(seen.thread, WM_USER + 1, 0, 0);
        PostMessageA(seen.top, WM_USER + 2, 0, 0);
        SetTimer(nullptr, 0, 10, nullptr);
        SetTimer(seen.top, 7, 10, nullptr);
        seen.queued = (GetQueueStatus(QS_POSTMESSAGE) & QS_POSTMESSAGE) != 0 && winsys::QueueIfExists(seen.thread);
    });
    t.join();
    ASSERT_TRUE(seen.queued);
    ASSERT_NE(seen.top, nullptr);

    EXPECT_EQ(winsys::QueueIfExists(seen.thread), nullptr);
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageA(seen.thread, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    // Posting failed rather than making a new queue for the id.
    EXPECT_EQ(winsys::QueueIfExists(seen.thread), nullptr);

    // Every window of the thread went, the one inside another thread's
    // window too, without messages: the thread could not run a procedure.
    for (HWND h : {seen.top, seen.inner, seen.foreign}) {
        EXPECT_FALSE(IsWindow(h));
        EXPECT_FALSE(HasMessage(log, h, WM_DESTROY));
        EXPECT_FALSE(HasMessage(log, h, WM_NCDESTROY));
    }
    EXPECT_TRUE(IsWindow(mainTop));
    EXPECT_EQ(GetWindow(mainTop, GW_CHILD), nullptr);
    // Nothing of the thread reached this one.
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

// A thread that made windows and looked them up ends cleanly: its windows
// go with it and what it found leaves no extra or missing reference behind.
TEST_F(WindowTest, ThreadThatMadeWindowsEndsCleanly)
{
    for (int round = 0; round < 20; ++round) {
        winsys::WindowPtr top, child;
        HWND topHandle = nullptr;
        std::thread t([&] {
            // The queue first, the windows after: what the thread keeps of
            // its windows is torn down before its queue.
            MSG m;
            PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
            topHandle = CreateWindowExA(0, kClass, "t", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
            HWND inner = CreateWindowExA(0, kClass, "", WS_CHILD, 0, 0, 5, 5, topHandle, nullptr, nullptr, nullptr);
            // A window the thread destroys itself.
            DestroyWindow(CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr));
            // Looked up last: the thread's own lookups remember these.
            child = winsys::FindAny(inner);
            top = winsys::FindAny(topHandle);
            SetWindowTextA(topHandle, "x");
        });
        t.join();
        ASSERT_TRUE(top && child);
        EXPECT_TRUE(top->destroyed);
        EXPECT_FALSE(IsWindow(topHandle));
        // Only this test holds them now.
        EXPECT_EQ(top.use_count(), 1) << round;
        EXPECT_EQ(child.use_count(), 1) << round;
    }
    // The window table still works for this thread.
    HWND h = Top(WS_POPUP);
    EXPECT_TRUE(IsWindow(h));
    DestroyWindow(h);
}

TEST_F(WindowTest, PostThreadMessageToUnknownThreadFails)
{
    const DWORD ids[] = {0, 0x7FFFFFF0u};
    for (DWORD id : ids) {
        SetLastError(0);
        EXPECT_FALSE(PostThreadMessageA(id, WM_USER, 0, 0)) << id;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID)) << id;
        EXPECT_EQ(winsys::QueueIfExists(id), nullptr) << id;
    }
    // The calling thread always has one to post to.
    EXPECT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0));
}

// The thread owning the window sees the sent message arrive and ends
// without handling it; the sender gets 0 instead of waiting forever.
TEST_F(WindowTest, SendToThreadThatEndsReturnsZero)
{
    static bool handled;
    handled = false;
    answer = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 9) {
            handled = true;
            return 42;
        }
        return std::nullopt;
    };
    std::promise<HWND> created;
    std::thread owner([&] {
        HWND h = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
        created.set_value(h);
        // Waits for the message without taking it.
        while (!(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE))
            WaitMessage();
    });
    HWND h = created.get_future().get();
    ASSERT_NE(h, nullptr);

    std::promise<LRESULT> result;
    auto answered = result.get_future();
    std::thread sender([&] { result.set_value(SendMessageA(h, WM_USER + 9, 0, 0)); });
    bool returned = answered.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    owner.join();
    if (!returned) {
        sender.detach();
        FAIL() << "SendMessage to a thread that ended did not return";
    }
    sender.join();
    EXPECT_EQ(answered.get(), 0);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(IsWindow(h));
    // Sending to the window now fails at once.
    SetLastError(0);
    EXPECT_EQ(SendMessageA(h, WM_USER + 9, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, ManyShortThreadsLeaveTheQueueTableSmall)
{
    // Threads of earlier tests may still be finishing: the table only
    // shrinks meanwhile.
    const size_t before = winsys::QueueCount();
    int withQueue = 0;
    for (int i = 0; i < 300; ++i) {
        bool had = false;
        std::thread t([&] {
            MSG m;
            PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
            PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
            SetTimer(nullptr, 0, 1000, nullptr);
            had = winsys::QueueIfExists(GetCurrentThreadId()) != nullptr;
        });
        t.join();
        withQueue += had ? 1 : 0;
    }
    EXPECT_EQ(withQueue, 300);
    EXPECT_LE(winsys::QueueCount(), before);
}

// A thread's own hooks go with its queue.
TEST_F(WindowTest, EndedThreadsHookIsGone)
{
    HHOOK hook = nullptr;
    std::thread t([&] {
        hook = SetWindowsHookExA(
            WH_CBT, [](int, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr, GetCurrentThreadId());
    });
    t.join();
    ASSERT_NE(hook, nullptr);
    SetLastError(0);
    EXPECT_FALSE(UnhookWindowsHookEx(hook));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));
    EXPECT_EQ(CallNextHookEx(hook, HCBT_CREATEWND, 0, 0), 0);
}
