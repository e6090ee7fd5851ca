// The computed report window as a window: its messages reach their
// handlers through the message map, also when the generation thread sends
// them, the animation timer steps the frame, and Esc typed during a run asks
// before it stops.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/kernel/handle.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "report/reportview.h"
#include "ui/framework/wnd_fixture.h"

namespace {

// A report window without a database, created by the tests as a real window. AskStop answers Yes
// at once, since a message box would block the test, and the two using lines let the tests start
// and stop the animation directly.
struct WindowedReport : CBlankovarView {
    WindowedReport() : CBlankovarView("") {}
    using CBlankovarView::StartAnimation;
    using CBlankovarView::StopAnimation;
    int asked = 0;
    int AskStop() override
    {
        ++asked;
        return IDYES;
    }
};

class ReportWindow : public FrameworkWindowTest {};

TEST_F(ReportWindow, GenerationMessagesReachTheWindow)
{
    WindowedReport view;
    ASSERT_TRUE(CreateTop(view, WS_POPUP | WS_VISIBLE));
    // Sent from the window's own thread, the message is handled before the call returns, so the
    // result can be checked at once. The total of 10 makes step 5 below 50 percent.
    SendMessageA(view.GetSafeHwnd(), kMsgProgressBegin, 10, reinterpret_cast<LPARAM>("Формирование"));
    EXPECT_TRUE(view.m_progressOn);
    EXPECT_STREQ(view.m_progressCaption.GetText(), "Формирование");

    // Sent from another thread while this one pumps its messages.
    std::atomic<bool> done{false};
    std::thread generation([&] {
        view.Report().Notify(kMsgProgressStep, 5, 0);
        view.Report().Notify(kMsgWaitText, 0, reinterpret_cast<LPARAM>("Получение данных"));
        done = true;
    });
    // A sender on another thread waits until this thread has handled its message. Joining right
    // away would leave both waiting for each other, so the queue is pumped until done is set.
    for (int i = 0; i < 2000 && !done; ++i) {
        DrainQueue();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    generation.join();
    EXPECT_EQ(view.m_progressPercent, 50);
    EXPECT_STREQ(view.m_waitText.GetText(), "Получение данных");

    view.StartAnimation();
    const int32_t frame = view.m_animationFrame;
    // One period of the virtual clock gives exactly one frame, without real waiting.
    AdvanceVirtualClock(kAnimationPeriod);
    DrainQueue();
    EXPECT_EQ(view.m_animationFrame, (frame + 1) % kAnimationFrames);
    view.StopAnimation();
    // Three more periods must leave the frame as it was, which shows that the timer has stopped.
    AdvanceVirtualClock(kAnimationPeriod * 3);
    DrainQueue();
    EXPECT_EQ(view.m_animationFrame, (frame + 1) % kAnimationFrames);

    SendMessageA(view.GetSafeHwnd(), kMsgFreezeRows, 0, 0);
    EXPECT_EQ(view.m_frozenScrollY, view.m_scrollY);
}

TEST_F(ReportWindow, EscapeTypedDuringARun)
{
    WindowedReport view;
    ASSERT_TRUE(CreateTop(view, WS_POPUP | WS_VISIBLE));
    // Typed keys go to the window that has the focus.
    SetFocus(view.GetSafeHwnd());
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The thread only waits for release, so the run lasts until the test ends it.
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID e) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(e), INFINITE); }, release, 0,
        nullptr);
    view.SetGenerationThread(thread);
    InjectKeyPress('A');
    DrainQueue();
    EXPECT_EQ(view.asked, 0) << "other keys do nothing during a run";
    InjectKeyPress(VK_ESCAPE);
    DrainQueue();
    EXPECT_EQ(view.asked, 1);
    EXPECT_TRUE(view.IsStopping());
    EXPECT_FALSE(view.IsReady());
    SetEvent(release);
    EXPECT_TRUE(view.WaitForGeneration(5000));
    EXPECT_TRUE(view.IsReady());
    // Closed only after the wait has seen the thread end, since the thread was waiting on it.
    CloseHandle(release);
}

}  // namespace

namespace {

TEST_F(ReportWindow, ClosedDuringARunIsDeletedWhenTheRunEnded)
{
    // Made with new because m_deleteWithWindow lets the view delete itself once its window is
    // gone.
    auto* view = new WindowedReport;
    static std::atomic<int> gone{0};
    view->m_ownerCallback = [](void*, CBlankovarView*) { ++gone; };
    view->m_deleteWithWindow = true;
    ASSERT_TRUE(CreateTop(*view, WS_POPUP | WS_VISIBLE));
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    view->SetGenerationThread(CreateThread(
        nullptr, 0, [](LPVOID e) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(e), INFINITE); }, release, 0,
        nullptr));
    DestroyWindow(view->GetSafeHwnd());  // returns at once: the window thread does not wait
    // The view still exists here because its thread is blocked. The handle is copied now, since
    // the view must not be touched once release is set.
    HANDLE deleted = view->m_deletionEvent;
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(WaitForSingleObject(deleted, 200), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(gone.load(), 0);
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(deleted, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(gone.load(), 1);
    CloseHandle(deleted);
    CloseHandle(release);
}

}  // namespace
