// The multi-line text window's messages, mouse, keys, focus and scrolling.
#include <algorithm>
#include <cstring>

#include "platform/window/scrollinfo.h"
#include "ui/controls/editbox/editbox.h"

namespace {

// Window messages are turned into calls on the text, selection and scroll state. A button press
// sets the anchor and raises m_pressCount, moves stretch the selection while that count is above
// zero, and the release lowers it again. Vertical scrolling changes the first visible paragraph
// and line, horizontal scrolling an offset that is 0 or negative; both then shift the drawn pixels
// and place the caret anew. Where a base class call or a notice may end the object's life,
// IsLiveObject is asked before members are used again.
constexpr int kMargin = 3;
constexpr int kHorizontalStep = 15;

// GetKeyState sets the high bit of its 16-bit result while a key is down, which makes the value
// negative. It reports the state that belongs to the message being handled, not the key's state at
// this moment.
bool KeyDown(int vk)
{
    return GetKeyState(vk) < 0;
}

// Scrolls the client area inside its outer pixel; the frame strips along
// the edges are painted again, as the scroll moved frame pixels inwards.
void ScrollInside(HWND hWnd, SIZE size, int dx, int dy)
{
    RECT inner{1, 1, size.cx - 1, size.cy - 1};
    ::ScrollWindow(hWnd, dx, dy, &inner, &inner);
    // In a client area of 100 by 50 the scroll moves pixels 1 to 98 across, while the strips cover
    // the outer 3 pixels on each side. ScrollWindow itself invalidates only the area it uncovers,
    // so the strips have to be added by hand.
    const RECT strips[] = {
        {0, 0, size.cx, kMargin},
        {0, size.cy - kMargin, size.cx, size.cy},
        {0, 0, kMargin, size.cy},
        {size.cx - kMargin, 0, size.cx, size.cy},
    };
    for (const RECT& r : strips)
        InvalidateRect(hWnd, &r, FALSE);
}

}  // namespace

// ---- messages ---------------------------------------------------------------------------------------------

LRESULT CCEditBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT: SetText(reinterpret_cast<const char*>(lParam)); return 1;
    // The length counts two characters for each break, to match what WM_GETTEXT copies: "ab" and
    // "c" give 5.
    case WM_GETTEXTLENGTH: return GetWholeText().GetLength();
    case WM_GETTEXT: {
        // The text, paragraphs joined by CR LF, cut to the buffer; answers
        // the characters copied.
        char* out = reinterpret_cast<char*>(lParam);
        // A size of 0 has to be turned away here, since the unsigned wParam - 1 below would wrap
        // to a huge count.
        if (wParam == 0 || !out)
            return 0;
        const CString text = GetWholeText();
        // One place is kept for the terminating zero: a buffer of 4 takes "abc" out of "abcdef",
        // and the answer is 3.
        const size_t n = std::min(static_cast<size_t>(text.GetLength()), static_cast<size_t>(wParam) - 1);
        std::memcpy(out, text.GetText(), n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    // WM_CLEAR empties the whole box, whatever is selected.
    case WM_CLEAR: SetText(""); return 0;
    case WM_COPY: Copy(); return 0;
    case WM_CUT: Cut(); return 0;
    case WM_PASTE: Paste(); return 0;
    case EM_GETSEL: return -1;
    case EM_SETSEL:
        if (m_hWnd)
            Invalidate(FALSE);
        return 0;
    case EM_GETRECT:
        if (auto* r = reinterpret_cast<RECT*>(lParam)) {
            const SIZE size = GetClientSize();
            *r = RECT{kMargin, kMargin, size.cx - kMargin, size.cy - kMargin};
        }
        return 0;
    case EM_GETMODIFY: return m_modified ? 1 : 0;
    case EM_SETMODIFY: m_modified = wParam != 0; return 0;
    case EM_GETLINECOUNT: return 1;
    case EM_SETREADONLY: m_readOnly = wParam != 0; return 1;
    case EM_GETMARGINS: return kMargin;
    case EM_GETLIMITTEXT: return m_limit;
    case EM_FMTLINES:
    case EM_CHARFROMPOS: return static_cast<LRESULT>(wParam);
    case EM_LINEINDEX:
    case EM_GETHANDLE:
    case EM_GETTHUMB:
    case EM_LINELENGTH:
    case EM_REPLACESEL:
    case EM_GETLINE:
    case EM_LIMITTEXT:
    case EM_LINEFROMCHAR:
    case EM_GETFIRSTVISIBLELINE:
    case EM_GETWORDBREAKPROC:
    case EM_POSFROMCHAR: return 0;
    default: return CGControl::WindowProc(message, wParam, lParam);
    }
}

// Inside a dialog these flags make the dialog manager hand over arrows, Tab and the other keys,
// which it would otherwise use to move between controls.
UINT CCEditBox::OnGetDlgCode(LPARAM)
{
    return DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
}

// Letters are compared as virtual key codes, which are the capitals whatever the Shift or Caps
// Lock state. TRUE means the key was taken, even when the command had nothing to do, for instance
// a copy without a selection.
BOOL CCEditBox::ProcessShortcutKey(WPARAM key)
{
    const bool ctrl = KeyDown(VK_CONTROL);
    const bool shift = KeyDown(VK_SHIFT);
    if (ctrl && key == 'A') {
        SelectAll();
        return TRUE;
    }
    // This test stands before the one for Shift+Insert, so Insert with both Ctrl and Shift down
    // copies.
    if ((ctrl && key == 'C') || (ctrl && key == VK_INSERT)) {
        Copy();
        return TRUE;
    }
    if ((ctrl && key == 'X') || (shift && key == VK_DELETE)) {
        Cut();
        return TRUE;
    }
    if ((ctrl && key == 'V') || (shift && key == VK_INSERT)) {
        Paste();
        return TRUE;
    }
    return FALSE;
}

// ---- focus and size -----------------------------------------------------------------------------------

void CCEditBox::OnSetFocus(HWND previous)
{
    CGControl::OnSetFocus(previous);
    if (!IsLiveObject(this))
        return;
    UpdateCaret();
    Invalidate(FALSE);
    Notify(EN_SETFOCUS);
}

void CCEditBox::OnKillFocus(HWND next)
{
    // The key-up of a Shift still held now goes to another window, so the count is cleared here
    // and not left standing.
    m_shiftCount = 0;
    CGControl::OnKillFocus(next);
    if (!IsLiveObject(this))
        return;
    if (m_hWnd) {
        HideCaret(m_hWnd);
        Invalidate(FALSE);
    }
    Notify(EN_KILLFOCUS);
}

void CCEditBox::OnSize(UINT type, int cx, int cy)
{
    CGControl::OnSize(type, cx, cy);
    for (auto& p : m_paragraphs) {
        const int width = cx - 6;
        // The width is stored for unwrapped paragraphs as well, so that SetWrap can later lay them
        // out without asking for the window size. Only wrapped ones need a new layout now.
        if (p->wrapWidth != width) {
            p->wrapWidth = width;
            if (p->wrap)
                Layout(*p);
        }
    }
    // New line breaks can leave m_firstLine past the paragraph's end, so it is corrected before
    // the last visible paragraph is found.
    NormalizeTop(m_firstPara, m_firstLine);
    ComputeLastVisible();
}

// ---- hover ---------------------------------------------------------------------------------------------

BOOL CCEditBox::OnMouseEnter(UINT flags, int x, int y)
{
    const UINT held = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL;
    // A pointer that arrives with a button, Shift or Ctrl held does not make the box hot. The
    // state changes in both looks, but only the flat one is repainted for it.
    if ((flags & held) == 0 && m_hotState == 8) {
        m_hotState = 1;
        if (m_flat) {
            Invalidate(FALSE);
            return TRUE;
        }
    }
    return HitTest(x, y);
}

BOOL CCEditBox::OnMouseLeave(int, int)
{
    if (m_hotState == 1) {
        m_hotState = 8;
        if (m_flat)
            Invalidate(FALSE);
    }
    return TRUE;
}

BOOL CCEditBox::HitTest(int x, int y)
{
    const SIZE size = GetClientSize();
    // The right and bottom edges are outside: with a width of 200, x runs from 0 to 199.
    return x >= 0 && x < size.cx && y >= 0 && y < size.cy;
}

// ---- mouse -----------------------------------------------------------------------------------------------

void CCEditBox::OnLButtonDown(UINT flags, int x, int y)
{
    if (!m_enabled)
        return;
    // The repaint asked for here removes the old highlight. The second SetSelection passes false
    // because its range is empty and has nothing to show.
    if (HasSelection())
        SetSelection(m_caret.para, m_caret.ch, m_caret.para, m_caret.ch, true);
    const CEditPos at = PositionFromPoint(x, y);
    m_anchor = m_end = m_lastDrag = at;
    SetSelection(at.para, at.ch, at.para, at.ch, false);
    MoveCaretTo(at);
    CGControl::OnLButtonDown(flags, x, y);
    if (!IsLiveObject(this))
        return;
    // With the mouse captured, moves outside the window still arrive, which the edge scrolling in
    // OnMouseMove depends on.
    SafeSetCapture();
    ++m_pressCount;
}

void CCEditBox::OnMouseMove(UINT flags, int x, int y)
{
    CGControl::OnMouseMove(flags, x, y);
    // The button flag alone is not enough: m_pressCount shows that the press began in this box and
    // was not dragged in from elsewhere.
    if (!IsLiveObject(this) || !(flags & MK_LBUTTON) || !m_enabled || m_pressCount <= 0)
        return;
    const CEditPos at = PositionFromPoint(x, y);
    if (!(at == m_caret)) {
        m_end = at;
        SetSelection(m_anchor.para, m_anchor.ch, at.para, at.ch, true);
        MoveCaretTo(at);
    }
    m_lastDrag = at;
    // On or past an edge: one scroll step that way, and the move again while
    // the button stays down, so that dragging outside keeps scrolling.
    const SIZE size = GetClientSize();
    bool moved = false;
    if (x >= size.cx - 1)
        moved |= ScrollHorizontal(SB_LINERIGHT);
    else if (x <= 1 && m_hOffset < 0)
        moved |= ScrollHorizontal(SB_LINELEFT);
    if (y >= size.cy - 1)
        moved |= ScrollVertical(SB_LINEDOWN);
    else if (y <= 1 && (m_firstPara > 0 || m_firstLine > 0))
        moved |= ScrollVertical(SB_LINEUP);
    // The scroll has moved the text under a pointer that stands still, so the position is worked
    // out again and the selection follows it. Posting the move, instead of looping, lets other
    // messages in between the steps.
    if (moved) {
        const CEditPos now = PositionFromPoint(x, y);
        m_end = now;
        SetSelection(m_anchor.para, m_anchor.ch, now.para, now.ch, true);
        MoveCaretTo(now);
        // The flags describe the button when the message was made, so its present state is asked
        // for. The WORD casts keep the low 16 bits, which carry a negative coordinate such as -5
        // as 0xFFFB.
        if (GetAsyncKeyState(VK_LBUTTON) < 0)
            PostMessageA(m_hWnd, WM_MOUSEMOVE, flags, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
}

void CCEditBox::OnLButtonUp(UINT flags, int x, int y)
{
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    // A release can arrive without a press in this box, so the count stops at zero.
    if (m_pressCount > 0)
        --m_pressCount;
    CGControl::OnLButtonUp(flags, x, y);
}

// A release over the frame ends the press in the same way as one in the client area; otherwise the
// count would stay up and later moves would go on selecting.
void CCEditBox::OnNcLButtonUp(UINT hit, int x, int y)
{
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    if (m_pressCount > 0)
        --m_pressCount;
    CGControl::OnNcLButtonUp(hit, x, y);
}

void CCEditBox::OnLButtonDblClk(UINT flags, int x, int y)
{
    CGControl::OnLButtonDblClk(flags, x, y);
}

void CCEditBox::OnMouseWheel(WPARAM wParam, LPARAM)
{
    // The cast brings back the sign: 0xFF88 is -120. Only the sign is used, so each message
    // scrolls one step however large the turn.
    const short delta = static_cast<short>(HIWORD(wParam));
    if (delta < 0)
        OnVScroll(SB_LINEDOWN, 0, nullptr);
    else if (delta > 0)
        OnVScroll(SB_LINEUP, 0, nullptr);
}

// ---- keys ----------------------------------------------------------------------------------------------

void CCEditBox::OnChar(WPARAM wParam, LPARAM lParam)
{
    if (!m_enabled)
        return;
    const unsigned char ch = static_cast<unsigned char>(wParam);
    if (ch == '\t') {
        for (int i = 0; i < m_tabWidth; ++i)
            InsertChar(' ');
    } else if (ch >= ' ' && ch != 0x7F) {
        InsertChar(ch);
    }
    // The owner may destroy the box while handling this notice, hence the check that follows.
    Notify(EN_CHANGE);
    if (IsLiveObject(this))
        CGControl::OnChar(wParam, lParam);
}

LRESULT CCEditBox::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (!m_enabled)
        return 0;
    switch (wParam) {
    case VK_SHIFT:
        // Bit 30 tells whether the key was already down before this message.
        if (!(lParam & (1 << 30)))  // not for auto-repeat
            ++m_shiftCount;
        break;
    case VK_BACK:
        DeleteBackward();
        Notify(EN_CHANGE);
        return 0;
    case VK_DELETE:
        if (KeyDown(VK_SHIFT))
            break;  // Shift+Delete cuts
        DeleteForward();
        Notify(EN_CHANGE);
        return 0;
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: MoveCaretByKey(static_cast<UINT>(wParam), KeyDown(VK_SHIFT)); return 0;
    default: break;
    }
    if (!IsLiveObject(this))
        return 0;
    return CGControl::OnKeyDown(wParam, lParam);
}

LRESULT CCEditBox::OnKeyUp(WPARAM wParam, LPARAM lParam)
{
    // OnKillFocus may have cleared the count while Shift was held, so a key-up must not take it
    // below zero.
    if (wParam == VK_SHIFT && m_shiftCount > 0)
        --m_shiftCount;
    return CGControl::OnKeyUp(wParam, lParam);
}

// ---- scrolling ---------------------------------------------------------------------------------------------

bool CCEditBox::ScrollVertical(UINT code)
{
    if (m_paragraphs.empty())
        return false;
    int para = m_firstPara, line = m_firstLine;
    const int room = ClientHeight() - 2 * kMargin;
    auto lineHeight = [&](int p, int l) {
        const CEditParagraph& q = *m_paragraphs[static_cast<size_t>(p)];
        return l >= 0 && l < static_cast<int>(q.lines.size()) ? q.lines[static_cast<size_t>(l)].height : 0;
    };
    bool whole = false;  // a move of a whole page or to an end
    switch (code) {
    // In line mode a step is one display line, otherwise a whole paragraph shown from its first
    // line. Results outside the text, such as line -1, are left to the NormalizeTop call after the
    // switch.
    case SB_LINEUP:
        if (m_lineScroll)
            --line;
        else {
            --para;
            line = 0;
        }
        break;
    case SB_LINEDOWN:
        if (m_lineScroll)
            ++line;
        else {
            ++para;
            line = 0;
        }
        break;
    case SB_PAGEDOWN:
        whole = true;
        if (!m_lineScroll) {
            para = m_lastPara;
            line = 0;
        } else {
            // Heights are added up until they fill the visible room: with 100 pixels and lines of
            // 20 the top moves down five lines. The height is read before stepping, as these are
            // the lines that leave at the top.
            for (int passed = 0; passed < room && para < ParagraphCount();) {
                passed += lineHeight(para, line);
                ++line;
                NormalizeTop(para, line);
                if (para == ParagraphCount() - 1 && line >= static_cast<int>(m_paragraphs.back()->lines.size()) - 1)
                    break;
            }
        }
        break;
    case SB_PAGEUP:
        whole = true;
        // Going up, the height is read after the step, because it is the uncovered line that
        // counts. In paragraph mode 100 pixels of room and paragraphs of 60 give two steps, as 60
        // is short of the room and 120 is not.
        for (int passed = 0; passed < room && (para > 0 || line > 0);) {
            if (m_lineScroll) {
                --line;
                NormalizeTop(para, line);
                passed += lineHeight(para, line);
            } else {
                --para;
                line = 0;
                passed += m_paragraphs[static_cast<size_t>(para)]->height;
            }
        }
        break;
    case SB_TOP:
        whole = true;
        para = line = 0;
        break;
    case SB_BOTTOM:
        whole = true;
        para = ParagraphCount() - 1;
        line = static_cast<int>(m_paragraphs.back()->lines.size()) - 1;
        break;
    default: return false;
    }
    NormalizeTop(para, line);
    if (para == m_firstPara && line == m_firstLine)
        return false;
    // The old offset must be read before ComputeLastVisible; the difference afterwards is the
    // distance in pixels that the drawn text is shifted.
    const int before = m_vOffset;
    m_firstPara = para;
    m_firstLine = line;
    ComputeLastVisible();
    if (m_hWnd) {
        // Page and end moves repaint everything, while a single step shifts what is already drawn.
        if (whole)
            Invalidate(FALSE);
        else
            ScrollInside(m_hWnd, GetClientSize(), 0, m_vOffset - before);
        UpdateCaret();
    }
    return true;
}

// The offset is what gets added to the text's x position, so scrolling right lowers it: from 0,
// SB_LINERIGHT gives -15 and the pixels move 15 to the left.
bool CCEditBox::ScrollHorizontal(UINT code)
{
    const int width = GetClientSize().cx;
    int offset = m_hOffset;
    switch (code) {
    case SB_LINELEFT: offset += kHorizontalStep; break;
    case SB_LINERIGHT: offset -= kHorizontalStep; break;
    case SB_PAGELEFT: offset += width; break;
    case SB_PAGERIGHT: offset -= width; break;
    case SB_LEFT: offset = 0; break;
    default: return false;
    }
    // Capping at 0 keeps the text from moving away from the left margin. From -15, a page left in
    // a window 200 wide gives 185, is cut to 0, and shifts by just 15.
    offset = std::min(0, offset);
    if (offset == m_hOffset)
        return false;
    const int change = offset - m_hOffset;
    m_hOffset = offset;
    if (m_hWnd) {
        ScrollInside(m_hWnd, GetClientSize(), change, 0);
        UpdateCaret();
    }
    return true;
}

// The thumb position is not used; codes that ScrollVertical does not list change nothing. The
// wheel comes through here too, and so obeys the enabled check.
void CCEditBox::OnVScroll(UINT code, int, HWND)
{
    if (m_enabled)
        ScrollVertical(code);
}

void CCEditBox::OnHScroll(UINT code, int, HWND)
{
    ScrollHorizontal(code);
}
