// The window class "Scintilla": creation, input, focus and the caret,
// scrolling, mouse dwell, and the notifications to the parent.
#include "ui/editor/editor.h"

#include "platform/window/scrollinfo.h"

#include <algorithm>
#include <strings.h>
#include <unordered_map>

namespace {

constexpr UINT_PTR kDwellTimer = 0x5C1;

// The map owns the editors: an entry is made at WM_NCCREATE and deleted at WM_NCDESTROY. Being a
// local static, it is built at its first use.
std::unordered_map<HWND, CCodeEditor*>& Editors()
{
    static std::unordered_map<HWND, CCodeEditor*> editors;
    return editors;
}

LRESULT CALLBACK EditorWndProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    auto& editors = Editors();
    auto it = editors.find(hwnd);
    if (it == editors.end()) {
        // Windows can send messages to a window before WM_NCCREATE; there is no editor for them
        // yet, so they get the default handling.
        if (msg != WM_NCCREATE)
            return DefWindowProcA(hwnd, msg, w, l);
        it = editors.emplace(hwnd, new CCodeEditor(hwnd)).first;
        char className[16] = {};
        GetClassNameA(hwnd, className, sizeof className);
        it->second->SetEditBoxWords(strcasecmp(className, "SCINTILLA_A") == 0);
    }
    CCodeEditor* editor = it->second;
    if (msg == WM_NCDESTROY) {
        // The entry goes before the object does, so that EditorFromWindow cannot return a pointer
        // to a deleted editor. The pointer was copied out of the map beforehand, as erasing
        // invalidates the iterator.
        editors.erase(hwnd);
        delete editor;
        return DefWindowProcA(hwnd, msg, w, l);
    }
    return editor->WndProc(msg, w, l);
}

}  // namespace

CCodeEditor* EditorFromWindow(HWND hwnd)
{
    auto it = Editors().find(hwnd);
    return it == Editors().end() ? nullptr : it->second;
}

namespace {
bool g_classesRegistered = false;
}

void UnregisterEditorClass()
{
    if (!g_classesRegistered)
        return;
    // The windows of both classes must be gone by now, because Windows refuses to unregister a
    // class that still has one.
    UnregisterClassA("Scintilla", nullptr);
    UnregisterClassA("SCINTILLA_A", nullptr);
    g_classesRegistered = false;
}

bool RegisterEditorClass()
{
    // A reference, so the assignments below set the shared flag. If the second class fails to
    // register, the flag ends up false and the next call removes the first class and tries again.
    bool& registered = g_classesRegistered;
    if (registered)
        return true;
    // Classes left by an earlier load of a library that holds this code
    // point into code that is gone: ours take their place.
    UnregisterClassA("Scintilla", nullptr);
    UnregisterClassA("SCINTILLA_A", nullptr);
    WNDCLASSA wc{};
    // Without CS_DBLCLKS Windows sends no WM_LBUTTONDBLCLK, and a double click would not select a
    // word.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = EditorWndProc;
    wc.lpszClassName = "Scintilla";
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    registered = RegisterClassA(&wc) != 0;
    // The edit box's class: the same component under the ANSI class name.
    wc.lpszClassName = "SCINTILLA_A";
    registered = registered && RegisterClassA(&wc) != 0;
    return registered;
}

// Sends a notification to the parent and returns once it has been handled, which is why callers
// can keep the structure on their stack. The hook, if set, sees it first and stops it by returning
// true.
void CCodeEditor::Notify(SCNotification& scn, UINT code)
{
    if (!m_hwnd)
        return;
    HWND parent = GetParent(m_hwnd);
    if (!parent)
        return;
    scn.nmhdr.hwndFrom = m_hwnd;
    scn.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hwnd));
    scn.nmhdr.code = code;
    if (m_notifyHook && m_notifyHook(m_notifyContext, scn))
        return;
    SendMessageA(parent, WM_NOTIFY, scn.nmhdr.idFrom, reinterpret_cast<LPARAM>(&scn));
}

void CCodeEditor::NotifyChar(char ch)
{
    SCNotification scn{};
    // Going through unsigned char keeps letters above 127 positive: 0xCF arrives as 207, not as
    // -49.
    scn.ch = static_cast<unsigned char>(ch);
    Notify(scn, SCN_CHARADDED);
}

// Stops a pending dwell, and reports the end of one that had started. It reports m_mouse, so it
// must run before the new mouse position is stored.
void CCodeEditor::DwellEnd()
{
    if (m_hwnd)
        KillTimer(m_hwnd, kDwellTimer);
    if (!m_dwelling)
        return;
    // Cleared before the parent is told, so a nested call made while the parent reacts sends no
    // second notification.
    m_dwelling = false;
    SCNotification scn{};
    scn.position = PositionFromPoint(m_mouse.x, m_mouse.y);
    scn.x = m_mouse.x;
    scn.y = m_mouse.y;
    Notify(scn, SCN_DWELLEND);
}

void CCodeEditor::MouseDown(int x, int y, bool shift, bool doubleClick)
{
    DwellEnd();
    AutoCCancel();
    // A click in a margin: fold or tell the parent.
    int left = 0;
    // The margins lie side by side from the left edge: with widths 40 and 20, x = 45 hits margin
    // 1. A margin of width 0 cannot be hit.
    for (int n = 0; n < static_cast<int>(m_margins.size()); ++n) {
        const Margin& m = m_margins[n];
        if (x >= left && x < left + m.width) {
            int line = m_doc.LineFromPosition(PositionFromPoint(TextLeft(), y));
            // Folding comes before the sensitive flag, so a fold margin with automatic folding
            // does not notify the parent even if it is sensitive.
            if ((m.mask & SC_MASK_FOLDERS) && (m_automaticFold & SC_AUTOMATICFOLD_CLICK)) {
                ToggleFold(line);
            } else if (m.sensitive) {
                SCNotification scn{};
                scn.position = m_doc.LineStart(line);
                scn.margin = n;
                Notify(scn, SCN_MARGINCLICK);
            } else {
                // Selects the whole line, with the caret at the start of the next one; Shift keeps
                // the old anchor and extends the selection.
                SetSelection(m_doc.LineStart(line + 1), shift ? m_anchor : m_doc.LineStart(line));
            }
            return;
        }
        left += m.width;
    }
    int pos = PositionFromPoint(x, y);
    if (doubleClick) {
        SetSelection(WordEnd(pos, true), WordStart(pos, true));
        return;
    }
    SetSelection(pos, shift ? m_anchor : pos);
    m_selecting = true;
    // With the mouse captured, moves outside the window still arrive and the drag goes on until
    // the button is released.
    SetCapture(m_hwnd);
}

void CCodeEditor::MouseMove(int x, int y, bool buttonDown)
{
    if (m_selecting && buttonDown) {
        SetSelection(PositionFromPoint(x, y), m_anchor);
        return;
    }
    // Windows also sends WM_MOUSEMOVE when the mouse has not moved, for example after a window
    // change below it; such a message must not end a dwell.
    if (x == m_mouse.x && y == m_mouse.y)
        return;
    DwellEnd();
    m_mouse = {x, y};
    if (m_dwellTime < SC_TIME_FOREVER && m_hwnd) {
        // Setting a timer with the same id restarts it, so it fires when the mouse has rested for
        // the whole dwell time.
        SetTimer(m_hwnd, kDwellTimer, static_cast<UINT>(m_dwellTime), nullptr);
        // A leave request is used up when WM_MOUSELEAVE is delivered, hence a new one with each
        // move.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hwnd, 0};
        TrackMouseEvent(&track);
    }
}

LRESULT CCodeEditor::WndProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg >= 2000 && msg < 5000)
        return Send(msg, w, l);
    // EditMessage is asked before the switch; a message it answers does not reach the cases below.
    if (LRESULT answer = 0; EditMessage(msg, w, l, &answer))
        return answer;
    switch (msg) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        m_lineHeight = 0;
        UpdateScrollBars();
        Redraw();
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTTAB;
    case WM_SETFOCUS:
        m_hasFocus = true;
        // The system caret is shared by the windows of a thread, so it is created on gaining focus
        // and destroyed on losing it.
        CreateCaret(m_hwnd, nullptr, 1, LineHeight());
        {
            POINT caret = PointFromPosition(m_caret);
            SetCaretPos(caret.x, caret.y);
        }
        ShowCaret(m_hwnd);
        return 0;
    case WM_KILLFOCUS:
        m_hasFocus = false;
        AutoCCancel();
        DestroyCaret();
        return 0;
    case WM_CHAR: {
        unsigned char ch = static_cast<unsigned char>(w);
        // Ctrl with a letter yields a control character that must not land in the text. With Alt
        // also down the character passes, since AltGr counts as Ctrl and Alt together.
        if (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 && ch < 32)
            return 0;
        if (ch == '\r' || ch == '\n' || ch == 8 || ch == 27)
            return 0;
        if (ch == '\t' && m_autoc.active)
            return 0;
        DwellEnd();
        InsertChar(static_cast<char>(ch));
        return 0;
    }
    case WM_KEYDOWN:
        DwellEnd();
        if (KeyDown(static_cast<int>(w)))
            return 0;
        return DefWindowProcA(m_hwnd, msg, w, l);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(m_hwnd);
        MouseDown(GET_X_LPARAM(l), GET_Y_LPARAM(l), (w & MK_SHIFT) != 0, msg == WM_LBUTTONDBLCLK);
        return 0;
    case WM_LBUTTONUP:
        if (m_selecting) {
            m_selecting = false;
            ReleaseCapture();
        }
        return 0;
    case WM_MOUSEMOVE: MouseMove(GET_X_LPARAM(l), GET_Y_LPARAM(l), (w & MK_LBUTTON) != 0); return 0;
    case WM_MOUSELEAVE:
        DwellEnd();
        // An impossible position, so that coming back at the very point of leaving still counts as
        // a move and starts the timer.
        m_mouse = {-1, -1};
        return 0;
    case WM_TIMER:
        if (w == kDwellTimer) {
            // Windows timers repeat; stopping it here gives one dwell for each rest of the mouse.
            KillTimer(m_hwnd, kDwellTimer);
            if (!m_dwelling && m_mouse.x >= TextLeft()) {
                m_dwelling = true;
                SCNotification scn{};
                scn.position = PositionFromPoint(m_mouse.x, m_mouse.y);
                scn.x = m_mouse.x;
                scn.y = m_mouse.y;
                Notify(scn, SCN_DWELLSTART);
            }
            return 0;
        }
        break;
    // Three lines for a full notch of 120. Multiplying first keeps finer wheels working: a delta
    // of 40 gives 3 * 40 / 120 = 1 line.
    case WM_MOUSEWHEEL: SetTopLine(m_topLine - 3 * GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA); return 0;
    case WM_HSCROLL: {
        int page = std::max(CharWidth(), LinesOnScreen() * CharWidth());
        switch (LOWORD(w)) {
        case SB_LINELEFT: SetXOffset(m_xOffset - CharWidth()); break;
        case SB_LINERIGHT: SetXOffset(m_xOffset + CharWidth()); break;
        case SB_PAGELEFT: SetXOffset(m_xOffset - page); break;
        case SB_PAGERIGHT: SetXOffset(m_xOffset + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetXOffset(HIWORD(w)); break;
        default: break;
        }
        return 0;
    }
    case WM_VSCROLL: {
        int lines = LinesOnScreen();
        switch (LOWORD(w)) {
        case SB_LINEUP: SetTopLine(m_topLine - 1); break;
        case SB_LINEDOWN: SetTopLine(m_topLine + 1); break;
        case SB_PAGEUP: SetTopLine(m_topLine - lines); break;
        case SB_PAGEDOWN: SetTopLine(m_topLine + lines); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTopLine(HIWORD(w)); break;
        default: break;
        }
        return 0;
    }
    default: break;
    }
    return DefWindowProcA(m_hwnd, msg, w, l);
}
