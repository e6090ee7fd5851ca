#include "ui/scriptui/querywait.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"

namespace {

constexpr DWORD kShowAfterMs = 200;
constexpr DWORD kPollMs = 20;

std::mutex g_shownLock;
CQueryWaitThread::Shown g_shown;

// The box is a plain window of the window layer: the framework's window
// objects belong to the program's own thread.
constexpr char kBoxClass[] = "TavroQueryWait";

LRESULT BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(box, message, wParam, lParam);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(box, &paint);
    RECT client{};
    GetClientRect(box, &client);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, face);
    DeleteObject(face);
    char text[512] = {};
    GetWindowTextA(box, text, sizeof text);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, text, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    EndPaint(box, &paint);
    return 0;
}

// Shown at once below the screen's top-right corner, on top, not active.
HWND CreateBox(const std::string& text)
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &BoxProc;
        wc.lpszClassName = kBoxClass;
        RegisterClassA(&wc);
    });
    SIZE size{0, 0};
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    const int width = size.cx + 32, height = size.cy + 24;
    HWND box = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kBoxClass, text.c_str(), WS_POPUP | WS_BORDER,
                               GetSystemMetrics(SM_CXSCREEN) - width - 32, 14, width, height, nullptr, nullptr, nullptr,
                               nullptr);
    if (box) {
        ShowWindow(box, SW_SHOWNA);
        UpdateWindow(box);
    }
    return box;
}

struct WaitJob {
    HANDLE event;
    std::string text;  // the thread's own copy
};

// The wait threads still running. Nobody waits for one while the program
// runs; the process's end does (briefly), so that no box is being taken
// down while the window layer goes.
class LiveThreads {
public:
    ~LiveThreads()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_done.wait_for(lock, std::chrono::seconds(2), [this] { return m_count == 0; });
    }
    void Started()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_count;
    }
    void Ended()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        --m_count;
        m_done.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    int m_count = 0;
};

LiveThreads& Live()
{
    static LiveThreads live;
    return live;
}

DWORD WaitWindowThread(LPVOID parameter)
{
    std::unique_ptr<WaitJob> job(static_cast<WaitJob*>(parameter));
    HWND box = nullptr;
    if (WaitForSingleObject(job->event, kShowAfterMs) == WAIT_TIMEOUT) {
        box = CreateBox(job->text);
        {
            std::lock_guard<std::mutex> lock(g_shownLock);
            g_shown.window = box;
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
        DestroyWindow(box);
    }
    Live().Ended();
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
    Live().Started();
    HANDLE thread = CreateThread(nullptr, 0, &WaitWindowThread, job, 0, nullptr);
    if (!thread) {
        Live().Ended();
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
