// The drop source and the drag settings.
#include "ui/framework/oledropsource.h"

#include "platform/kernel/profile.h"
#include "platform/window/display.h"
#include "platform/window/winmsg.h"
#include "ui/framework/wnd.h"

// Decides when a press becomes a drag and how the drag ends. OnBeginDrag runs first: it notes
// which button is held and waits for the pointer to leave m_startRect or for the delay to pass.
// During the drag, OnQueryContinueDrag and OnGiveFeedback rely on the button masks and
// m_dragStarted it left behind. The distances and delays are shared by the whole program and read
// from the profile on first use.
CG_IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)

namespace {

CGDragSettings ReadDragSettings()
{
    CGDragSettings s;
    s.minDist = static_cast<int>(GetProfileIntA("windows", "DragMinDist", 2));
    s.delay = static_cast<int>(GetProfileIntA("windows", "DragDelay", 200));
    s.scrollInset = static_cast<int>(GetProfileIntA("windows", "DragScrollInset", 11));
    s.scrollDelay = static_cast<int>(GetProfileIntA("windows", "DragScrollDelay", 50));
    s.scrollInterval = static_cast<int>(GetProfileIntA("windows", "DragScrollInterval", 50));
    return s;
}

CGDragSettings& Settings()
{
    static CGDragSettings settings = ReadDragSettings();
    return settings;
}

bool IsButtonChange(UINT m)
{
    return m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_RBUTTONDOWN || m == WM_RBUTTONUP ||
           m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK;
}

}  // namespace

const CGDragSettings& GetDragSettings()
{
    return Settings();
}

void ReloadDragSettings()
{
    // Assigned in place, so references handed out by GetDragSettings stay valid and show the new
    // values.
    Settings() = ReadDragSettings();
}

COleDropSource::COleDropSource()
{
    GetDragSettings();  // read once, when the first object is built
}

const CGInterfaceMap* COleDropSource::GetInterfaceMap() const
{
    static const CGInterfaceMapEntry entries[] = {
        {&IID_IDropSource, CGMemberOffset(this, &m_xDropSource)},
        {nullptr, 0},
    };
    static const CGInterfaceMap map = {CCmdTarget::GetThisInterfaceMap(), entries};
    return &map;
}

HRESULT COleDropSource::OnQueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    // Cancelling is tested first, so Escape or the other button wins even when the drop button is
    // released at the same moment.
    if (escapePressed || (keyState & m_cancelButton)) {
        m_dragStarted = FALSE;
        return DRAGDROP_S_CANCEL;
    }
    if (keyState & m_dropButton)
        return S_OK;
    return m_dragStarted ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}

HRESULT COleDropSource::OnGiveFeedback(DROPEFFECT)
{
    // Before the drag has started, S_OK leaves the cursor as it is.
    return m_dragStarted ? DRAGDROP_S_USEDEFAULTCURSORS : S_OK;
}

BOOL COleDropSource::OnBeginDrag(CGWnd* window)
{
    m_dragStarted = FALSE;
    // A negative key state means the button is down. The button that began the press drops on
    // release, and the other one cancels.
    if (GetKeyState(VK_LBUTTON) < 0) {
        m_dropButton = MK_LBUTTON;
        m_cancelButton = MK_RBUTTON;
    } else if (GetKeyState(VK_RBUTTON) < 0) {
        m_dropButton = MK_RBUTTON;
        m_cancelButton = MK_LBUTTON;
    }
    HWND hWnd = CGWnd::SafeHwnd(window);
    if (m_immediate) {
        m_dragStarted = TRUE;
        return TRUE;
    }
    if (!hWnd)
        return FALSE;
    // The press is the message being handled (or the last one taken).
    const DWORD pressed = GetMessageTime();
    // The test in the loop is strictly greater, so the timer runs one millisecond longer: a delay
    // of 200 wakes the wait at 201.
    const DWORD delay = static_cast<DWORD>(GetDragSettings().delay);
    ::SetCapture(hWnd);
    // A thread timer wakes the wait once the delay is over.
    const UINT_PTR timer = SetTimer(nullptr, 0, delay + 1, nullptr);
    while (!m_dragStarted) {
        // Losing the capture to another window ends the wait without a drag.
        if (::GetCapture() != hWnd)
            break;
        MSG msg{};
        // Mouse and key messages are taken out and not dispatched, so the window does not see them
        // during the wait.
        bool took = PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MBUTTONDBLCLK, PM_REMOVE) ||
                    PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_UNICHAR, PM_REMOVE);
        if (took) {
            // Escape or a press, release or double click of the left or right button means a
            // click, not a drag; m_dragStarted stays FALSE.
            if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || IsButtonChange(msg.message))
                break;
            if (!PtInRect(&m_startRect, msg.pt))
                m_dragStarted = TRUE;
        }
        if (GetWindowClock() - pressed > delay)
            m_dragStarted = TRUE;
        if (!took && !m_dragStarted) {
            // The timer message is looked at before removal, so that one meant for a window stays
            // in the queue.
            if (timer && PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE) && !msg.hwnd &&
                msg.wParam == timer) {
                PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE);
                continue;
            }
            WaitMessage();
        }
    }
    if (timer)
        KillTimer(nullptr, timer);
    // Released only if still held here, so that a capture taken by another window is left alone.
    if (::GetCapture() == hWnd)
        ReleaseCapture();
    return m_dragStarted;
}
