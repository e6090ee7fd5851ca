#include "ui/scriptui/querywait.h"

#include <mutex>

#include "platform/kernel/handle.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "ui/controls/waitwindow/waitwindow.h"

namespace {

constexpr DWORD kShowAfterMs = 200;
constexpr DWORD kPollMs = 20;

std::mutex g_shownLock;
CQueryWaitThread::Shown g_shown;

struct WaitJob {
    HANDLE event;
    std::string text;  // the thread's own copy
};

DWORD WaitWindowThread(LPVOID parameter)
{
    std::unique_ptr<WaitJob> job(static_cast<WaitJob*>(parameter));
    std::unique_ptr<CWaitWindow> box;
    if (WaitForSingleObject(job->event, kShowAfterMs) == WAIT_TIMEOUT) {
        box = std::make_unique<CWaitWindow>(job->text.c_str(), -1, false);
        {
            std::lock_guard<std::mutex> lock(g_shownLock);
            g_shown.window = box->GetSafeHwnd();
            g_shown.text = job->text;
            ++g_shown.count;
        }
        // One waiting message at a time until the query ends.
        while (WaitForSingleObject(job->event, 0) == WAIT_TIMEOUT) {
            MSG message{};
            if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
                if (GetMessageA(&message, nullptr, 0, 0) <= 0)
                    break;
                TranslateMessage(&message);
                DispatchMessageA(&message);
            } else {
                WaitForSingleObject(job->event, kPollMs);
            }
        }
    }
    CloseHandle(job->event);
    if (box) {
        {
            std::lock_guard<std::mutex> lock(g_shownLock);
            g_shown.window = nullptr;
        }
        if (box->GetSafeHwnd())
            box->DestroyWindow();
    }
    return 0;
}

}  // namespace

CQueryWaitThread::~CQueryWaitThread()
{
    End();
}

void CQueryWaitThread::Begin(const char* text)
{
    End();
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!event)
        return;
    auto* job = new WaitJob{event, text ? text : ""};
    HANDLE thread = CreateThread(nullptr, 0, &WaitWindowThread, job, 0, nullptr);
    if (!thread) {
        CloseHandle(event);
        delete job;
        return;
    }
    CloseHandle(thread);  // it ends by itself when its event is set
    m_event = event;
}

void CQueryWaitThread::End()
{
    // The thread closes the event once it saw it set; nothing waits here.
    if (m_event)
        SetEvent(m_event);
    m_event = nullptr;
}

std::unique_ptr<CQueryWaitNotice> CQueryWaitThread::Make()
{
    return std::make_unique<CQueryWaitThread>();
}

CQueryWaitThread::Shown CQueryWaitThread::LastShown()
{
    std::lock_guard<std::mutex> lock(g_shownLock);
    return g_shown;
}
