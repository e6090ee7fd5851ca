// The framework window procedure and the fixed switch from standard window
// messages to the handlers of CGWnd.
#include "ui/framework/wnd.h"

#include "platform/window/scrollinfo.h"
#include "ui/framework/app.h"
#include "ui/framework/formslink.h"
#include "ui/framework/scrollbar/scrollctrl.h"
#include "ui/framework/wnd_dispatch.h"

namespace {

// Both ends of the range count, so WM_MOUSEWHEEL falls in it along with the moves and button
// messages. OnWndMsg uses this test to pick what it redirects, and ForwardMouseMessage uses it to
// decide whether the point needs converting.
bool IsClientMouseMessage(UINT m)
{
    return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST;
}
bool IsNcMouseMessage(UINT m)
{
    return m >= WM_NCMOUSEMOVE && m <= 0x00ADu;
}

// The word is widened without a sign, so a packed width of 40000 comes back as 40000. The sx and
// sy values in OnWndMsg read the same words as signed.
int Lo(LPARAM v)
{
    return static_cast<int>(LOWORD(v));
}
int Hi(LPARAM v)
{
    return static_cast<int>(HIWORD(v));
}

}  // namespace

// The 32-bit position of a scroll request: the tracking position while the
// thumb is dragged, else the current one.
int ScrollRequestPosition(HWND self, UINT message, UINT request, HWND control)
{
    // cbSize must be set before the call. The other fields start at zero, so a bar that fills
    // nothing in gives position 0.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    // A scroll bar control keeps its own range and is asked through SB_CTL. With no control, or
    // with the window itself named as the control, the window's standard bar is read, and the
    // message tells which of the two.
    if (control && control != self)
        GetScrollInfo(control, SB_CTL, &si);
    else
        GetScrollInfo(self, message == WM_HSCROLL ? SB_HORZ : SB_VERT, &si);
    // The scroll message has only 16 bits for the position: 70000 would arrive in its high word as
    // 4464. That is why the value comes from SCROLLINFO and not from wParam.
    return (request == SB_THUMBTRACK || request == SB_THUMBPOSITION) ? si.nTrackPos : si.nPos;
}

// Entry point from the system: it finds the CGWnd for the handle and hands over to CallWindowProc,
// which guards the object's state around WindowProc. WindowProc then tries OnWndMsg and falls back
// to DefWindowProc.
LRESULT CGWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Answered before the object lookup, so the reply is 1 whether or not a CGWnd is attached to
    // the handle.
    if (message == CGM_PROBE)
        return 1;
    // The thread object hears of the destruction before the window's own OnDestroy runs. The
    // lookup below comes afterwards and so sees any change this call made.
    if (message == WM_DESTROY)
        if (CGWinThread* thread = GetCurrentThreadApp())
            thread->OnWindowDestroyed(hWnd);
    CGWnd* wnd = CGWnd::FromHandle(hWnd);
    if (!wnd)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    return CGWnd::CallWindowProc(wnd, hWnd, message, wParam, lParam);
}

// Runs one message through the object and keeps m_currentMsg correct across nesting. Handlers can
// delete the object, so IsLiveObject is asked again before each use of wnd after WindowProc
// returns.
LRESULT CGWnd::CallWindowProc(CGWnd* wnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsLiveObject(wnd))
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    // The copy lives on this call's stack, so each level of nested sends holds the record of the
    // level above it. It is put back only if the object still lives and still has the same handle.
    const MSG previous = wnd->m_currentMsg;
    RECT oldRect{};
    BOOL wasVisible = FALSE;
    // Position and visibility are taken before the handler runs, because the handler may move or
    // show the dialog. AutoCenterDialog needs the state from before to compare with.
    if (message == WM_INITDIALOG) {
        GetWindowRect(hWnd, &oldRect);
        wasVisible = (static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)) & WS_VISIBLE) != 0;
    }
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    if (message == WM_INITDIALOG && IsLiveObject(wnd))
        AutoCenterDialog(wnd, wasVisible, oldRect);
    // A nested message replaced the record: the caller's message comes back.
    if (IsLiveObject(wnd) && wnd->m_hWnd == hWnd)
        wnd->m_currentMsg = previous;
    return result;
}

// Records the message for Default, then offers it to OnWndMsg. TRUE from there means the result is
// final; FALSE leads to the default procedure unless the message was stopped.
LRESULT CGWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    m_currentMsg.hwnd = m_hWnd;
    m_currentMsg.message = message;
    m_currentMsg.wParam = wParam;
    m_currentMsg.lParam = lParam;
    LRESULT result = 0;
    // Cleared for every message. OnWndMsg sets it only after the beforeMessage callback has
    // returned, so a nested message sent from inside that callback cannot wipe out the stop.
    m_messageStopped = FALSE;
    // The result is a local variable, so it can still be returned when the handler has deleted
    // this object.
    if (OnWndMsg(message, wParam, lParam, &result))
        return result;
    // A message the forms engine stopped goes no further (a vetoed close
    // leaves the window open); a window object that went has nothing to
    // pass it to.
    if (!IsLiveObject(this) || m_messageStopped)
        return 0;
    return DefWindowProc(message, wParam, lParam);
}

// Without a window handle there is nothing to call and the answer is 0. A window procedure saved
// in m_prevWndProc takes precedence over the system default, and it has to go through
// CallWindowProcA because the saved value may be a handle rather than a plain function address.
LRESULT CGWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd)
        return 0;
    if (m_prevWndProc)
        return ::CallWindowProcA(m_prevWndProc, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Replays the message from m_currentMsg, so a handler needs no arguments to pass it on as it
// arrived. This depends on CallWindowProc restoring the record after nested messages.
LRESULT CGWnd::Default()
{
    return DefWindowProc(m_currentMsg.message, m_currentMsg.wParam, m_currentMsg.lParam);
}

// Sends the message on to m_mouseTarget and waits for its answer; with no target the answer is 0.
LRESULT CGWnd::ForwardMouseMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND target = m_mouseTarget;
    // The point is moved from this window's client area to the target's by way of the screen. With
    // this client area at screen (100,100) and the target's at (90,80), point (10,20) becomes
    // (110,120) and then (20,40). Nonclient messages already carry screen coordinates and go on
    // unchanged.
    if (IsClientMouseMessage(message) && m_hWnd && target) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(m_hWnd, &pt);
        ScreenToClient(target, &pt);
        lParam = MAKELPARAM(pt.x, pt.y);
    }
    return target ? SendMessageA(target, message, wParam, lParam) : 0;
}

// Returns TRUE when the message is dealt with and FALSE when WindowProc should decide what
// follows. After TRUE no default processing takes place, so a handler that wants it must call
// Default itself. Cases that don't set result answer 0.
BOOL CGWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* resultOut)
{
    LRESULT dummy = 0;
    LRESULT& result = resultOut ? *resultOut : dummy;
    result = 0;

    // Zero means there is no such message. Without the test for it, WM_NULL, which is also 0,
    // would match.
    const UINT sysKey = GetInternalSysKeyMessage();
    if (sysKey && message == sysKey) {
        OnInternalSysKeyDown(wParam, lParam);
        return TRUE;
    }
    // This comes before the forms callbacks, so redirected mouse messages reach neither them nor
    // the handlers here. They count as handled even when there is no target, and the target's
    // answer is dropped.
    if (m_redirectMouse && (IsClientMouseMessage(message) || IsNcMouseMessage(message))) {
        ForwardMouseMessage(message, wParam, lParam);
        return TRUE;
    }

    // The forms engine sees the message first and may stop it.
    const CGFormsLink* forms = GetFormsLink();
    // FALSE alone would send the message to the default procedure; the flag makes WindowProc
    // return 0 instead. The callback may have deleted this object, so the flag is written only
    // while it lives.
    if (forms && forms->beforeMessage && !forms->beforeMessage(this, message, wParam, lParam)) {
        if (IsLiveObject(this))
            m_messageStopped = TRUE;
        return FALSE;
    }

    const HWND wndW = reinterpret_cast<HWND>(wParam);
    const HWND wndL = reinterpret_cast<HWND>(lParam);
    // Signed, because screen points left of or above the primary monitor are negative: a low word
    // of 0xFFF6 is -10.
    const int sx = GET_X_LPARAM(lParam);
    const int sy = GET_Y_LPARAM(lParam);

    switch (message) {
    case WM_CREATE: result = OnCreate(reinterpret_cast<CREATESTRUCTA*>(lParam)); break;
    case WM_DESTROY: OnDestroy(); break;
    case WM_MOVE: OnMove(Lo(lParam), Hi(lParam)); break;
    case WM_SIZE: {
        // The embedded bars take their room first; OnSize still gets the
        // full size.
        const MSG saved = m_currentMsg;
        // The new size is stored before the layout and OnSize, so both can read it. The layout may
        // leave another message in m_currentMsg; restoring the saved copy lets a Default call
        // inside OnSize replay WM_SIZE.
        m_clientSize = SIZE{Lo(lParam), Hi(lParam)};
        LayoutScrollBars(FALSE);
        m_currentMsg = saved;
        OnSize(static_cast<UINT>(wParam), Lo(lParam), Hi(lParam));
        // Updated only after OnSize, so that during the handler m_prevClientSize still holds the
        // size before this change. OnSize may also have deleted the object.
        if (IsLiveObject(this))
            m_prevClientSize = m_clientSize;
        break;
    }
    case WM_ACTIVATE: OnActivate(LOWORD(wParam), wndL, HIWORD(wParam) != 0); break;
    case WM_SETFOCUS:
        // Both flags are set before the handler runs, so code called from OnSetFocus already sees
        // the window as focused.
        m_hasFocus = m_hasFocusSelf = TRUE;
        OnSetFocus(wndW);
        break;
    case WM_KILLFOCUS:
        // wParam names the window that gains the focus. The flags stay set only if that is this
        // same window.
        m_hasFocus = m_hasFocusSelf = (wndW == m_hWnd);
        OnKillFocus(wndW);
        break;
    case WM_ENABLE:
        // A control enabled or disabled by the window call rather than the
        // object's (a dialog locking a box) draws its new state too.
        if ((GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD) && (m_enabled != FALSE) != (wParam != 0)) {
            // The flag changes before OnEnableChanged, which can then rely on it. When m_enabled
            // already matches the message, this step is skipped; OnEnable below is called in both
            // cases.
            m_enabled = wParam != 0;
            OnEnableChanged();
        }
        OnEnable(wParam != 0);
        break;
    case WM_PAINT: OnPaint(); break;
    case WM_CLOSE: OnClose(); break;
    case WM_QUERYENDSESSION: result = OnQueryEndSession(lParam); break;
    case WM_QUERYOPEN: result = OnQueryOpen(); break;
    case WM_ERASEBKGND: result = OnEraseBkgnd(reinterpret_cast<HDC>(wParam)); break;
    case WM_SYSCOLORCHANGE: OnSysColorChange(); break;
    case WM_ENDSESSION: OnEndSession(wParam != 0, lParam); break;
    case WM_SHOWWINDOW: OnShowWindow(wParam != 0, lParam); break;
    case WM_WININICHANGE: OnWinIniChange(wParam, lParam); break;
    case WM_DEVMODECHANGE: OnDevModeChange(lParam); break;
    case WM_ACTIVATEAPP: OnActivateApp(wParam != 0, lParam); break;
    case WM_FONTCHANGE: OnFontChange(); break;
    case WM_TIMECHANGE: OnTimeChange(); break;
    case WM_CANCELMODE: OnCancelMode(); break;
    case WM_SETCURSOR: result = OnSetCursor(wndW, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_MOUSEACTIVATE: result = OnMouseActivate(wndW, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_CHILDACTIVATE: OnChildActivate(); break;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); break;
    case WM_ICONERASEBKGND: OnIconEraseBkgnd(reinterpret_cast<HDC>(wParam)); break;
    case WM_SPOOLERSTATUS: OnSpoolerStatus(static_cast<UINT>(wParam), LOWORD(lParam)); break;
    case WM_DRAWITEM: OnDrawItem(wParam, lParam); break;
    case WM_MEASUREITEM: OnMeasureItem(wParam, lParam); break;
    case WM_DELETEITEM: OnDeleteItem(wParam, lParam); break;
    case WM_VKEYTOITEM: result = OnVKeyToItem(LOWORD(wParam), wndL, HIWORD(wParam)); break;
    case WM_CHARTOITEM: result = OnCharToItem(LOWORD(wParam), wndL, HIWORD(wParam)); break;
    case WM_QUERYDRAGICON: result = reinterpret_cast<LRESULT>(OnQueryDragIcon()); break;
    case WM_COMPAREITEM: result = OnCompareItem(wParam, lParam); break;
    case WM_COMPACTING: OnCompacting(static_cast<UINT>(wParam)); break;
    case WM_WINDOWPOSCHANGING: OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam)); break;
    case WM_WINDOWPOSCHANGED: OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam)); break;
    case WM_COPYDATA: result = OnCopyData(wndW, lParam); break;
    // A notification that OnNotify declines returns FALSE at once, so it goes to the default
    // procedure and the afterMessage callback is not called. Its answer is discarded then.
    case WM_NOTIFY: {
        LRESULT answer = 0;
        if (!OnNotify(wParam, lParam, &answer))
            return FALSE;
        result = answer;
        break;
    }
    case WM_TCARD: OnTCard(wParam, lParam); break;
    case WM_HELP: result = OnHelpInfo(lParam); break;
    case WM_CONTEXTMENU: OnContextMenu(wndW, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_STYLECHANGING: OnStyleChanging(wParam, lParam); break;
    case WM_STYLECHANGED: OnStyleChanged(wParam, lParam); break;
    case WM_NCCREATE: result = OnNcCreate(reinterpret_cast<CREATESTRUCTA*>(lParam)); break;
    case WM_NCDESTROY: OnNcDestroy(); break;
    case WM_NCCALCSIZE: result = OnNcCalcSize(wParam != 0, lParam); break;
    case WM_NCHITTEST: result = OnNcHitTest(LOWORD(lParam), HIWORD(lParam)); break;
    case WM_NCPAINT: OnNcPaint(reinterpret_cast<HRGN>(wParam)); break;
    case WM_NCACTIVATE: result = OnNcActivate(wParam != 0); break;
    case WM_GETDLGCODE: result = OnGetDlgCode(lParam); break;
    case WM_NCMOUSEMOVE: OnNcMouseMove(static_cast<UINT>(wParam), sx, sy); break;
    case WM_NCLBUTTONDOWN: OnNcLButtonDown(static_cast<UINT>(wParam), sx, sy); break;
    case WM_NCLBUTTONUP: OnNcLButtonUp(static_cast<UINT>(wParam), sx, sy); break;
    case WM_NCLBUTTONDBLCLK: OnNcLButtonDblClk(static_cast<UINT>(wParam), sx, sy); break;
    case WM_NCRBUTTONDOWN: OnNcRButtonDown(static_cast<UINT>(wParam), sx, sy); break;
    case WM_NCRBUTTONUP: OnNcRButtonUp(static_cast<UINT>(wParam), sx, sy); break;
    case WM_NCRBUTTONDBLCLK: OnNcRButtonDblClk(static_cast<UINT>(wParam), sx, sy); break;
    case WM_NCMBUTTONDOWN: OnNcMButtonDown(static_cast<UINT>(wParam), sx, sy); break;
    case WM_NCMBUTTONUP: OnNcMButtonUp(static_cast<UINT>(wParam), sx, sy); break;
    case WM_NCMBUTTONDBLCLK: OnNcMButtonDblClk(static_cast<UINT>(wParam), sx, sy); break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
        // With redirection on, this window's key handlers are skipped and the result stays 0,
        // since a posted message brings no answer back.
        if (m_redirectKeys) {
            // Posted: the target may be busy.
            PostMessageA(m_keyTarget, message, wParam, lParam);
            break;
        }
        switch (message) {
        case WM_KEYDOWN: result = OnKeyDown(wParam, lParam); break;
        case WM_KEYUP: result = OnKeyUp(wParam, lParam); break;
        case WM_CHAR: OnChar(wParam, lParam); break;
        case WM_DEADCHAR: OnDeadChar(wParam, lParam); break;
        case WM_SYSKEYDOWN: OnSysKeyDown(wParam, lParam); break;
        case WM_SYSKEYUP: OnSysKeyUp(wParam, lParam); break;
        case WM_SYSCHAR: OnSysChar(wParam, lParam); break;
        // Only WM_SYSDEADCHAR can get here; the outer labels admit just these eight messages.
        default: OnSysDeadChar(wParam, lParam); break;
        }
        break;
    case WM_INITDIALOG: result = OnInitDialogMsg(); break;
    // As with WM_NOTIFY, a command nobody took goes on to the default procedure without
    // afterMessage. A command that was taken answers 1.
    case WM_COMMAND:
        if (!OnCommand(wParam, lParam))
            return FALSE;
        result = 1;
        break;
    case WM_SYSCOMMAND: OnSysCommand(wParam, lParam); break;
    case WM_TIMER: OnTimer(wParam, lParam); break;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const UINT request = LOWORD(wParam);
        // lParam is null for the window's own bars and names the control otherwise, which is how
        // the position is read from the right bar.
        const int pos = ScrollRequestPosition(m_hWnd, message, request, wndL);
        if (message == WM_HSCROLL)
            OnHScroll(request, pos, wndL);
        else
            OnVScroll(request, pos, wndL);
        break;
    }
    case WM_INITMENU: OnInitMenu(reinterpret_cast<HMENU>(wParam)); break;
    case WM_INITMENUPOPUP: OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), LOWORD(lParam), HIWORD(lParam) != 0); break;
    case WM_MENUSELECT: OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam)); break;
    case WM_MENUCHAR: result = OnMenuChar(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam)); break;
    case WM_ENTERIDLE: OnEnterIdle(wParam, lParam); break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // The seven messages have consecutive numbers, so the subtraction gives a control type
        // from 0 for a message box through 1 for an edit box to 6 for a static. The brush handle
        // returned is the message's result.
        result =
            reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<HDC>(wParam), wndL, message - WM_CTLCOLORMSGBOX));
        break;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wParam), sx, sy); break;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wParam), sx, sy); break;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wParam), sx, sy); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<UINT>(wParam), sx, sy); break;
    case WM_RBUTTONDOWN: OnRButtonDown(static_cast<UINT>(wParam), sx, sy); break;
    case WM_RBUTTONUP: OnRButtonUp(static_cast<UINT>(wParam), sx, sy); break;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(static_cast<UINT>(wParam), sx, sy); break;
    case WM_MBUTTONDOWN: OnMButtonDown(static_cast<UINT>(wParam), sx, sy); break;
    case WM_MBUTTONUP: OnMButtonUp(static_cast<UINT>(wParam), sx, sy); break;
    case WM_MBUTTONDBLCLK: OnMButtonDblClk(static_cast<UINT>(wParam), sx, sy); break;
    case WM_MOUSEWHEEL:
        if (m_redirectKeys) {
            // Over the usable client area the wheel stays here; outside it
            // goes to the keyboard target.
            POINT pt{};
            // The test uses the current pointer position, not the one in the message. With a
            // client size of 200 by 100, a pointer at client (250,50) is outside, so the message
            // is posted and OnMouseWheel is not called.
            GetCursorPos(&pt);
            ScreenToClient(m_hWnd, &pt);
            if (pt.x < 0 || pt.y < 0 || pt.x > m_clientSize.cx || pt.y > m_clientSize.cy) {
                PostMessageA(m_keyTarget, message, wParam, lParam);
                break;
            }
        }
        OnMouseWheel(wParam, lParam);
        break;
    case WM_PARENTNOTIFY: OnParentNotify(LOWORD(wParam), HIWORD(wParam), lParam); break;
    case WM_ENTERMENULOOP: OnEnterMenuLoop(wParam != 0); break;
    case WM_EXITMENULOOP: OnExitMenuLoop(wParam != 0); break;
    case WM_SIZING: OnSizing(static_cast<UINT>(wParam), reinterpret_cast<RECT*>(lParam)); break;
    case WM_CAPTURECHANGED: OnCaptureChanged(wndL); break;
    case WM_MOVING: OnMoving(wParam, reinterpret_cast<RECT*>(lParam)); break;
    case WM_DEVICECHANGE: result = OnDeviceChange(wParam, lParam); break;
    // lParam is the child being activated and wParam the one losing activation, so the first
    // argument is true when this window is the one becoming active.
    case WM_MDIACTIVATE: OnMDIActivate(wndL == m_hWnd, wndL, wndW); break;
    case WM_DROPFILES: OnDropFiles(wParam); break;
    case WM_RENDERFORMAT: OnRenderFormat(static_cast<UINT>(wParam)); break;
    case WM_RENDERALLFORMATS: OnRenderAllFormats(); break;
    case WM_DESTROYCLIPBOARD: OnDestroyClipboard(); break;
    case WM_DRAWCLIPBOARD: OnDrawClipboard(); break;
    case WM_PAINTCLIPBOARD: OnPaintClipboard(wParam, lParam); break;
    case WM_VSCROLLCLIPBOARD: OnVScrollClipboard(wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_SIZECLIPBOARD: OnSizeClipboard(wParam, lParam); break;
    case WM_ASKCBFORMATNAME: OnAskCbFormatName(wParam, lParam); break;
    case WM_CHANGECBCHAIN: OnChangeCbChain(wParam, lParam); break;
    case WM_HSCROLLCLIPBOARD: OnHScrollClipboard(wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_QUERYNEWPALETTE: result = OnQueryNewPalette(); break;
    case WM_PALETTEISCHANGING: OnPaletteIsChanging(wndW); break;
    case WM_PALETTECHANGED: OnPaletteChanged(wndW); break;
    case CGM_SCROLLBARWIDTH: result = EmbeddedBarExtent(wParam != 0, TRUE); break;
    case CGM_SCROLLBARHEIGHT: result = EmbeddedBarExtent(wParam != 0, FALSE); break;
    case CGM_SCROLLBARLAYOUT: LayoutScrollBars(TRUE); break;
    // OnWndMsg returns TRUE here too, so the result of OnMessageMapMsg is the final answer and
    // WindowProc adds no default call for messages not listed above.
    default: result = OnMessageMapMsg(message, wParam, lParam); break;
    }
    // Reached only by messages that were dealt with in the switch; redirected, stopped and
    // declined ones have already returned. The handler may have deleted the object, so it is
    // checked before its pointer is handed out.
    if (forms && forms->afterMessage && IsLiveObject(this))
        forms->afterMessage(this, message, wParam, lParam);
    return TRUE;
}

// Sends WM_NOTIFY to the first receiver that has a window: the owner object, then the parent
// object, then the parent known to the system. A result of 0 can mean either that no receiver was
// found or that the receiver answered 0.
LRESULT CGWnd::NotifyOwner(int code)
{
    HWND to = nullptr;
    if (IsLiveObject(m_owner) && m_owner->m_hWnd)
        to = m_owner->m_hWnd;
    else if (IsLiveObject(m_parent) && m_parent->m_hWnd)
        to = m_parent->m_hWnd;
    else if (m_hWnd && IsWindow(m_hWnd))
        to = ::GetParent(m_hWnd);
    if (!to)
        return 0;
    // The live window's identifier is preferred; m_controlId stands in when the window is not
    // there, in which case the header may carry a null handle.
    const int id = m_hWnd && IsWindow(m_hWnd) ? GetDlgCtrlID(m_hWnd) : m_controlId;
    // The header sits on the stack, which works because SendMessageA returns only after the
    // receiver is done. Posting it would leave a dangling pointer. A negative code is carried as
    // unsigned: -2 becomes 0xFFFFFFFE.
    NMHDR hdr{m_hWnd, static_cast<UINT_PTR>(id), static_cast<UINT>(code)};
    return ::SendMessageA(to, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&hdr));
}

// Chooses the receiver as NotifyOwner does, but without falling back to the system's parent
// window. A control with neither a live owner nor a live parent object that has a window gets 0
// and nothing is sent.
LRESULT CGWnd::SendToOwner(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND to = nullptr;
    if (IsLiveObject(m_owner) && m_owner->m_hWnd)
        to = m_owner->m_hWnd;
    else if (IsLiveObject(m_parent) && m_parent->m_hWnd)
        to = m_parent->m_hWnd;
    return to ? ::SendMessageA(to, message, wParam, lParam) : 0;
}

// Looks at a message before it is dispatched. TRUE means a scroll bar has claimed it; otherwise
// the answer is FALSE, even when the message has been changed.
BOOL CGWnd::PreTranslateMessage(MSG* msg)
{
    if (!msg)
        return FALSE;
    // The horizontal bar is asked first, and if it claims the message the vertical one is not
    // asked.
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_SIZE) {
        // Auto-hidden bars watch the mouse near their edge.
        for (CScrollCtrl* bar : {m_hScrollBar, m_vScrollBar})
            if (IsLiveObject(bar) && bar->IsAutoHide() && bar->FilterParentMessage(msg))
                return TRUE;
    }
    // The wheel message is retargeted by changing msg->hwnd in place, so the caller must dispatch
    // this same structure afterwards. While a window of this thread has the mouse captured, the
    // target is left alone. It is also left alone when the window under the pointer has no CGWnd.
    if (m_wheelRedirect && msg->message == WM_MOUSEWHEEL && !GetCapture()) {
        POINT pt{};
        GetCursorPos(&pt);
        HWND under = WindowFromPoint(pt);
        if (under && CGWnd::FromHandle(under))
            msg->hwnd = under;
    }
    return FALSE;
}
