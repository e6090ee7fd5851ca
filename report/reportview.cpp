// The computed report window: construction around its report, the run's
// messages and the progress display, the waiting animation, frozen panes,
// keys and the insertion tools.
#include "report/reportview.h"

#include <algorithm>

#include "platform/kernel/msgbox.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/trynew.h"
#include "platform/window/scrollinfo.h"
#include "script/evaluate.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/wndclass.h"

namespace {
const char* TextOf(LPARAM text)
{
    return reinterpret_cast<const char*>(text);
}

bool KeyDown(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}
}  // namespace

CBlankovarView::CBlankovarView(const char* connect) : CBlankovarView(std::make_unique<CBlankovarDocument>(connect)) {}

CBlankovarView::CBlankovarView(std::unique_ptr<CBlankovarDocument> report) : CCListView(std::move(report))
{
    Report().SetRunView(this);
    m_uiThread = GetCurrentThreadId();
    // The program's waiting cursor (resource 30993) where it has one, else
    // the system's.
    m_waitCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(30993));
    if (!m_waitCursor)
        m_waitCursor = LoadCursorA(nullptr, IDC_WAIT);
    // Cells show their hints (reportview_cursor.cpp).
    EnableToolTips(TRUE);
    SetReadOnly(true);
}

CBlankovarView::CBlankovarView(const char* connect, CVariableDict* globals)
    : CBlankovarView(std::make_unique<CBlankovarDocument>(connect, globals))
{}

CBlankovarView::~CBlankovarView()
{
    // A run still going is stopped first: nothing may touch the window
    // after this.
    if (GetGenerationThread()) {
        RequestStop();
        WaitForGeneration(INFINITE);
        SetGenerationThread(nullptr);
    }
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
    Report().SetRunView(nullptr);
    StopAnimation();
    if (m_ownerCallback)
        m_ownerCallback(m_ownerArgument, this);
}

BOOL CBlankovarView::CreateInHostWindow(HWND parent, DWORD style, UINT id)
{
    m_controlId = static_cast<int>(id);
    return DoCreateWindowEx(0, CG_WNDCLASS_VIEW, nullptr, style, 0, 0, 0, 0, parent, id, nullptr);
}

void CBlankovarView::SetStopEvent(HANDLE event)
{
    std::lock_guard<std::mutex> guard(m_stopEventLock);
    if (m_stopEvent && m_stopEvent != event)
        CloseHandle(m_stopEvent);
    m_stopEvent = event;
}

void CBlankovarView::SignalStopEvent()
{
    std::lock_guard<std::mutex> guard(m_stopEventLock);
    if (m_stopEvent)
        SetEvent(m_stopEvent);
}

LRESULT CBlankovarView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_forwardInput) {
        switch (message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
        case WM_MOUSEWHEEL: PostMessageA(m_forwardInput, message, wParam, lParam); return 0;
        default: break;
        }
    }
    return CCListView::WindowProc(message, wParam, lParam);
}

void CBlankovarView::PostNcDestroy()
{
    // The hint belongs to the window thread: it goes with the window, not
    // with a deferred deletion on another thread.
    EnableToolTips(FALSE);
    if (!m_deleteWithWindow)
        return;
    // The window thread never waits for a run: a view whose generation
    // still goes is deleted by a worker once the thread has ended.
    if (HasGenerationEnded())
        delete this;
    else
        DeleteViewWhenStopped(this);
}

LRESULT CBlankovarView::OnRunMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (GetSafeHwnd() && IsWindow(GetSafeHwnd()))
        return SendMessageA(GetSafeHwnd(), message, wParam, lParam);
    switch (message) {
    case kMsgAnimationStep: return OnAnimationStep(wParam, lParam);
    case kMsgProgressBegin: return OnProgressBegin(wParam, lParam);
    case kMsgProgressStep: return OnProgressStep(wParam, lParam);
    case kMsgProgressEnd: return OnProgressEnd(wParam, lParam);
    case kMsgWaitText: return SetWaitText(wParam, lParam);
    case kMsgWaitStep: return OnWaitStep(wParam, lParam);
    case kMsgWaitEnd: return OnWaitEnd(wParam, lParam);
    default: return 0;
    }
}

void CBlankovarView::InvalidateProgress(bool bar, bool caption)
{
    if (bar)
        ++m_barRepaints;
    if (caption)
        ++m_captionRepaints;
    // The progress screen is repainted whenever the thread pumps its
    // messages; while drawing is off only the immediate update is left out.
    if (bar)
        InvalidateProgressBar(false, false);
    if (caption) {
        InvalidateProgressBar(true, false);
        InvalidateProgressTitle();
    }
}

LRESULT CBlankovarView::OnProgressBegin(WPARAM total, LPARAM caption)
{
    m_progressOn = true;
    m_progressTotal = static_cast<int32_t>(total);
    m_progressPercent = 0;
    if (caption)
        m_progressCaption = TextOf(caption);
    InvalidateProgress(true, true);
    return 0;
}

LRESULT CBlankovarView::OnProgressStep(WPARAM current, LPARAM caption)
{
    const int64_t value = static_cast<int64_t>(current);
    const int32_t percent =
        m_progressTotal > 0 ? static_cast<int32_t>(value * 100 / static_cast<int64_t>(m_progressTotal)) : 0;
    const bool barChanged = percent != m_progressPercent;
    m_progressPercent = percent;
    bool captionChanged = false;
    if (caption && m_progressCaption.CompareExact(TextOf(caption)) != 0) {
        m_progressCaption = TextOf(caption);
        captionChanged = true;
    }
    InvalidateProgress(barChanged, captionChanged);
    return 0;
}

LRESULT CBlankovarView::OnProgressEnd(WPARAM, LPARAM)
{
    m_progressOn = false;
    InvalidateProgress(true, true);
    return 0;
}

LRESULT CBlankovarView::SetWaitText(WPARAM, LPARAM text)
{
    m_waitText = text ? TextOf(text) : "";
    InvalidateProgress(false, true);
    return 0;
}

LRESULT CBlankovarView::OnWaitStep(WPARAM wParam, LPARAM text)
{
    return SetWaitText(wParam, text);
}

LRESULT CBlankovarView::OnWaitEnd(WPARAM, LPARAM)
{
    m_waitText.Empty();
    InvalidateProgress(false, true);
    return 0;
}

LRESULT CBlankovarView::OnAnimationStep(WPARAM, LPARAM)
{
    m_animationFrame = (m_animationFrame + 1) % kAnimationFrames;
    if (GetSafeHwnd()) {
        // The square in the middle of the client area; painted at once
        // unless drawing is off, else when the thread is idle.
        const SIZE client = ViewClientSize();
        const int32_t a = GetAnimationHalfSize();
        RECT square{client.cx / 2 - a, client.cy / 2 - a, client.cx / 2 + a, client.cy / 2 + a};
        InvalidateClientRect(&square, false);
        if (Report().m_drawing)
            UpdateView();
    }
    return 0;
}

void CBlankovarView::StartAnimation()
{
    m_timerRunning = true;
    if (GetSafeHwnd())
        SetTimer(GetSafeHwnd(), kAnimationTimer, kAnimationPeriod, nullptr);
}

void CBlankovarView::StopAnimation()
{
    if (m_timerRunning && GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kAnimationTimer);
    m_timerRunning = false;
}

void CBlankovarView::OnTimer(WPARAM id, LPARAM lParam)
{
    if (id == kAnimationTimer) {
        OnRunMessage(kMsgAnimationStep, 0, 0);
        return;
    }
    CCListView::OnTimer(id, lParam);
}

// ---- frozen panes ----

LRESULT CBlankovarView::FreezeColumns(WPARAM, LPARAM)
{
    m_frozenScrollX = m_scrollX;
    return 0;
}

LRESULT CBlankovarView::FreezeRows(WPARAM, LPARAM)
{
    m_frozenScrollY = m_scrollY;
    return 0;
}

LRESULT CBlankovarView::DrawFrozenColumns(WPARAM dc, LPARAM size)
{
    DrawFrozenPane(reinterpret_cast<HDC>(dc), SIZE{LOWORD(size), HIWORD(size)}, m_frozenScrollX, m_scrollY);
    return 0;
}

LRESULT CBlankovarView::DrawFrozenRows(WPARAM dc, LPARAM size)
{
    DrawFrozenPane(reinterpret_cast<HDC>(dc), SIZE{LOWORD(size), HIWORD(size)}, m_scrollX, m_frozenScrollY);
    return 0;
}

void CBlankovarView::DrawFrozenPane(HDC dc, SIZE pane, int32_t scrollX, int32_t scrollY)
{
    if (!dc || pane.cx <= 0 || pane.cy <= 0)
        return;
    // The report as it stood at the frozen position, on a darker background,
    // clipped to the pane.
    const int32_t savedX = m_scrollX, savedY = m_scrollY;
    m_scrollX = scrollX;
    m_scrollY = scrollY;
    m_darkBackground = true;
    HRGN clip = CreateRectRgn(0, 0, pane.cx, pane.cy);
    SelectClipRgn(dc, clip);
    const RECT update{0, 0, pane.cx, pane.cy};
    if (IsReady() && !m_printingNow)
        DrawReport(dc, pane, update);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    m_darkBackground = false;
    m_scrollX = savedX;
    m_scrollY = savedY;
}

// ---- keys ----

int CBlankovarView::AskStop()
{
    return MessageBoxA(GetSafeHwnd(), kStopQuestion, kStopTitle, MB_YESNO | MB_ICONQUESTION);
}

void CBlankovarView::OnEscapeDuringRun()
{
    if (AskStop() != IDYES)
        return;
    const bool running = GetGenerationThread() && !HasGenerationEnded();
    if (running) {
        if (Report().m_evaluator)
            Report().m_evaluator->RequestStop();
        RequestStop();
        // Ready only when the thread has ended (IsReady).
        Report().m_stopping = true;
    } else {
        Report().m_ready = true;
    }
    UpdateScrollBars();
    Report().m_drawing = true;
    StopAnimation();
    SetModified(false);
    InvalidateClientRect(nullptr, true);
}

LRESULT CBlankovarView::OnKeyDown(WPARAM key, LPARAM)
{
    if (!IsReady()) {
        if (key == VK_ESCAPE && !Report().m_stopping)
            OnEscapeDuringRun();
        return 0;
    }
    const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT), alt = KeyDown(VK_MENU);
    const bool plain = !ctrl && !shift && !alt;
    switch (key) {
    case VK_RETURN:
        if (plain)
            OnEnterValue();
        break;
    case VK_ESCAPE: SetStylePasteMode(false); break;
    case VK_PRIOR:
    case VK_NEXT:
        if (plain)
            PostScroll(true, key == VK_PRIOR ? 6 : 5);
        break;
    case VK_UP:
    case VK_DOWN:
        if (plain)
            PostScroll(true, key == VK_UP ? 0 : 1);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (plain)
            PostScroll(false, key == VK_LEFT ? 0 : 1);
        break;
    case VK_HOME:
    case VK_END:
        // To the first (last) row and back to the left (right) edge, with
        // Ctrl or without.
        if (!shift && !alt) {
            PostScroll(true, key == VK_HOME ? 7 : 8);
            PostScroll(false, key == VK_HOME ? 7 : 8);
        }
        break;
    case VK_INSERT:
        if (ctrl)
            OnCopy();
        else if (shift)
            OnPaste();
        break;
    case VK_F3: FindNextOrAsk(); break;
    case VK_DELETE:
        if (shift && !ctrl)
            OnCut();
        else if (!ctrl && !shift)
            OnDelete();
        break;
    default:
        if (!ctrl)
            break;
        switch (key) {
        case 'A': OnSelectAllCommand(); break;
        case 'C': OnCopy(); break;
        case 'V': OnPaste(); break;
        case 'X': OnCut(); break;
        case 'Z': OnUndoCommand(); break;
        case 'Y': OnRedoCommand(); break;
        case 'F': OnFind(); break;
        case 'G': FindNextOrAsk(); break;
        default: break;
        }
        break;
    }
    return 0;
}

// ---- insertion tools and status texts ----

void CBlankovarView::FinishToolDrag(int32_t tool, const RECT& screen)
{
    if (!IsReady())
        return;
    if (screen.right - screen.left >= 4 || screen.bottom - screen.top >= 4) {
        RECT client = screen;
        if (GetSafeHwnd()) {
            POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
            ScreenToClient(GetSafeHwnd(), &corners[0]);
            ScreenToClient(GetSafeHwnd(), &corners[1]);
            client = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        }
        RECT doc = client;
        ViewToDocRect(&doc);
        if (doc.left > doc.right)
            std::swap(doc.left, doc.right);
        if (doc.top > doc.bottom)
            std::swap(doc.top, doc.bottom);
        Report().m_drawing = false;
        PushUndo();
        if (tool == kToolPageBreak) {
            Doc().m_pageBreaks.Insert(false, doc.top, -1, -1, nullptr, -1, -1, nullptr, "", "");
        } else {
            const CellId id = AddCell(doc);
            if (CCell* cell = GetCell(id)) {
                if (tool == kToolBarcode)
                    cell->SetContentKind(kCellBarcode);
                if (tool == kToolPlainText)
                    cell->m_flags |= 1u << 27;
                else if (tool == kToolEvaluatedText)
                    cell->m_flags &= ~(1u << 27);
                ClearSelection();
                for (int32_t side = 0; side < 4; ++side)
                    SetCellBorderStyle(id, side, 1);
                SelectCell(id, false, true);
            }
        }
        Report().m_drawing = true;
        SetModified(true);
    }
    m_tool = 0;
    UpdateScrollBars();
    InvalidateClientRect(nullptr, true);
}

CString CBlankovarView::GeometryText(bool object, const RECT& doc) const
{
    return GeometryStatusText(Doc().m_metric, object ? "Координаты объекта: (" : "Координаты области (", true, doc);
}
