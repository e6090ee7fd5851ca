// The grid's view: construction around its document, the window parts
// (client size, scroll bars, the ruler, the frame caption, invalidation)
// and its answers to what the document tells and asks.
#include "ui/listview/listview.h"

#include <type_traits>

#include "platform/kernel/msgbox.h"
#include "platform/kernel/shellexec.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/timeapi.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/winuser.h"
#include "ui/controls/progress/progressbar.h"
#include "ui/controls/waitwindow/waitwindow.h"
#include "ui/framework/app.h"
#include "ui/framework/frame.h"

// Connects a grid document to a live window: the document calls in through LVDocumentView, and
// these methods turn each call into Win32 work on scroll bars, invalidation, captions, message
// boxes and notices. The constructor attaches the view to its document and the destructor detaches
// it. Most window calls are skipped while there is no window handle, so the document can work
// before the window exists. Watching a started program spans two methods: WatchExternalProgram
// sets a timer and OnTimer polls until the outcome is known.
CG_BEGIN_MESSAGE_MAP(CCListView, CGView)
CG_ON_MESSAGE_VOID(kSelectAllMessage, SelectAllCmd)
CG_END_MESSAGE_MAP()

CCListView::CCListView() : CCListView(std::make_unique<CLVDocument>()) {}

CCListView::CCListView(std::unique_ptr<CLVDocument> document) : m_doc(std::move(document))
{
    // Whoever made the grid deletes it (the report windows decide for
    // themselves when their window goes).
    m_autoDelete = FALSE;
    // Windows gives the same number to everyone registering this string, so sender and view need
    // no shared constant.
    m_printSetupMessage = RegisterWindowMessageA("PRINTSETUP_INFOMSG");
    m_doc->SetView(this);
}

CCListView::~CCListView()
{
    // A program still starting runs on without its watcher.
    if (m_viewerPid)
        LVDocumentView::WatchExternalProgram(m_viewerPid);
    // Members are destroyed after this body, so the document is still alive here and must drop its
    // pointer before the view goes.
    m_doc->SetView(nullptr);
}

// ---- window parts ----

SIZE CCListView::ViewClientSize() const
{
    return GetClientSize();
}

// Positions are inclusive, so the furthest one a user can reach is maximum - page + 1: with
// maximum 999 and page 200 it is 800. Hiding a bar leaves its stored range alone.
void CCListView::ApplyScrollBar(int bar, int32_t maximum, int32_t page, int32_t position, bool show)
{
    if (!GetSafeHwnd())
        return;
    if (!show) {
        ShowScrollBar(bar, FALSE);
        return;
    }
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    // SIF_DISABLENOSCROLL greys the bar when everything fits; without it Windows would remove the
    // bar and change the client size.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = maximum;
    info.nPage = static_cast<UINT>(page);
    info.nPos = position;
    SetScrollInfo(bar, &info, TRUE);
    ShowScrollBar(bar, TRUE);
}

// The ruler gets the grid's control id and a pointer to the pair. SendMessage returns only after
// the ruler has handled it, so a caller's local array is enough.
void CCListView::SendToRuler(UINT message, const int32_t pair[2])
{
    if (m_ruler)
        SendMessageA(m_ruler, message, static_cast<WPARAM>(GetDlgCtrlID(GetSafeHwnd())),
                     reinterpret_cast<LPARAM>(pair));
}

void CCListView::SetFrameCaption(const char* text)
{
    if (CGWnd* frame = GetParentFrame())
        SetWindowTextA(frame->GetSafeHwnd(), text);
}

// A null rectangle invalidates the whole client area.
void CCListView::InvalidateClientRect(const RECT* rect, bool erase)
{
    if (GetSafeHwnd())
        InvalidateRect(GetSafeHwnd(), rect, erase);
}

// Paints what is already invalid at once; while redraw is suspended the invalid area simply stays
// pending.
void CCListView::UpdateView()
{
    if (GetSafeHwnd() && !m_redrawSuspended)
        UpdateWindow(GetSafeHwnd());
}

bool CCListView::IsShown() const
{
    return GetSafeHwnd() && IsWindowVisible(GetSafeHwnd());
}

bool CCListView::InvalidateCell(CellId id)
{
    RECT r;
    if (!m_doc->IsValidCell(id) || !GetCellViewRect(id, &r))
        return false;
    // The view rectangle above serves only as a test; r is refilled in document units and
    // converted.
    m_doc->GetCell(id)->GetRect(&r);
    DocToViewRect(&r);
    // Growing after the conversion keeps the margin at 4 pixels at any zoom: 100..200 becomes
    // 96..204.
    InflateRect(&r, 4, 4);
    InvalidateClientRect(&r, false);
    return true;
}

void CCListView::PaperChanged(int32_t width, int32_t height)
{
    const int32_t pair[2] = {width, height};
    SendToRuler(kRulerPaperMessage, pair);
    InvalidateClientRect(nullptr, true);
}

void CCListView::ScrollToPosition(POINT position)
{
    // ScrollToX and ScrollToY take negated offsets, so position 400 is passed as -400.
    ScrollToX(-position.x);
    ScrollToY(-position.y);
}

void CCListView::OnDocumentReset(bool clearAll)
{
    m_scrollX = m_scrollY = 0;
    if (clearAll) {
        m_hScrollMax = m_hScrollPage = m_vScrollMax = m_vScrollPage = 0;
        m_hBarShown = m_vBarShown = 0;
    }
}

// ---- questions and messages ----

int CCListView::AskLargeExport()
{
    // With prompts off the simplified export is declined, not cancelled.
    if (m_doc->m_noPrompts)
        return IDNO;
    return MessageBoxA(GetSafeHwnd(),
                       "Отчет содержит большое количество строк, поэтому\nвыгрузка данных потребует длительного "
                       "времени.\nПрименить упрощенный алгоритм выгрузки данных?",
                       "Выгрузка / копирование отчета", MB_YESNOCANCEL | MB_ICONQUESTION);
}

bool CCListView::AskScaledPrint()
{
    return MessageBoxA(GetSafeHwnd(), "Выбранный масштаб отличается от 100%. \nПроизвести печать в выбранном масштабе?",
                       "Печать отчета", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CCListView::ShowExportMessage(const char* text, const char* title)
{
    MessageBoxA(GetSafeHwnd(), text, title, MB_OK | MB_ICONINFORMATION);
}

namespace {

constexpr UINT_PTR kViewerTimer = 0x4C56;  // "LV"
constexpr UINT kViewerPollMs = 100;

}  // namespace

void CCListView::WatchExternalProgram(int32_t pid)
{
    // One program at a time; an earlier one still starting runs on unwatched.
    if (m_viewerPid)
        LVDocumentView::WatchExternalProgram(m_viewerPid);
    m_viewerPid = 0;
    if (!GetSafeHwnd() || !::SetTimer(GetSafeHwnd(), kViewerTimer, kViewerPollMs, nullptr)) {
        LVDocumentView::WatchExternalProgram(pid);
        return;
    }
    // Set only once the timer runs, so a nonzero id means a watch is active.
    m_viewerPid = pid;
    m_viewerSince = GetTickCount64();
}

// Three outcomes end the watch: still running after the check period counts as started, exit code
// 0 ends quietly, and another code is reported to the document as a failure.
void CCListView::OnTimer(WPARAM id, LPARAM lParam)
{
    if (id != kViewerTimer) {
        CGView::OnTimer(id, lParam);
        return;
    }
    const int32_t pid = m_viewerPid;
    const int32_t state = pid ? ShellPollProcess(pid) : 0;
    const bool running = state == static_cast<int32_t>(STILL_ACTIVE);
    if (running && GetTickCount64() - m_viewerSince < kViewerStartCheckMs)
        return;
    ::KillTimer(GetSafeHwnd(), kViewerTimer);
    // Cleared before the outcome is reported, so a new watch begun from there would not be wiped;
    // the local pid keeps the value.
    m_viewerPid = 0;
    if (running)
        LVDocumentView::WatchExternalProgram(pid);  // started: it runs on
    else if (state != 0)
        Doc().ViewerFailed();
}

namespace {

// A window of the controls as a notice of the document's work.
template <typename Window>
class WindowNotice : public LVWorkNotice {
public:
    explicit WindowNotice(std::unique_ptr<Window> window) : m_window(std::move(window)) {}
    void Step(int32_t step, const char* text) override
    {
        // Resolved at compile time, so a window type without SetPos still compiles and its Step
        // does nothing.
        if constexpr (std::is_same_v<Window, CProgressBar>)
            m_window->SetPos(step, text);
    }

private:
    std::unique_ptr<Window> m_window;
};

}  // namespace

// The caller owns the notice, and destroying it destroys the window; null means there is nothing
// to show.
std::unique_ptr<LVWorkNotice> CCListView::ShowWait(const char* text)
{
    // A wait window while the grid is on the screen.
    if (!GetSafeHwnd())
        return nullptr;
    return std::make_unique<WindowNotice<CWaitWindow>>(std::make_unique<CWaitWindow>(text, 0, false));
}

std::unique_ptr<LVWorkNotice> CCListView::ShowProgress(const char* title, int32_t total)
{
    if (!GetSafeHwnd())
        return nullptr;
    return std::make_unique<WindowNotice<CProgressBar>>(
        std::make_unique<CProgressBar>(title, nullptr, total, 0, 0, false));
}

void CCListView::ShowPreviewStatus(const char* text)
{
    // Shown in the main frame's status bar.
    if (auto* frame = dynamic_cast<CGFrame*>(GetMainWindow()); frame && frame->m_hWnd)
        frame->SetMessageText(0, reinterpret_cast<LPARAM>(text));
}
