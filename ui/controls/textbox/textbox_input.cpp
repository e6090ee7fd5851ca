// The text box's input: keys, characters, the mouse, focus, the context
// menu and the edit-control messages.
#include "ui/controls/textbox/textbox.h"

#include "core/base/object.h"
#include "platform/kernel/msgbox.h"
#include "ui/controls/textbox/textchars.h"
#include "ui/framework/app.h"
#include "ui/framework/menuitems.h"

#include <algorithm>
#include <cstring>

namespace {

// GetKeyState gives the key's state as of the message being handled, and its high bit means the
// key is held down.
bool Down(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}

}  // namespace

// ---- keys ---------------------------------------------------------------------------------------------

BOOL CCTextBox::HandleEditKey(WPARAM key)
{
    const bool ctrl = Down(VK_CONTROL), shift = Down(VK_SHIFT), alt = Down(VK_MENU);
    // AltGr arrives as Ctrl with Alt, so without this check typing a character by AltGr could set
    // off a Ctrl shortcut.
    if (alt)
        return FALSE;
    if ((key == VK_INSERT && ctrl && !shift) || (key == 'C' && ctrl && !shift)) {
        Copy();
    } else if ((key == VK_INSERT && shift && !ctrl) || (key == 'V' && ctrl && !shift)) {
        Paste();
    } else if ((key == VK_DELETE && shift) || (key == 'X' && ctrl && !shift)) {
        Cut();
    } else if (key == 'A' && ctrl && !shift) {
        SelectAll(false);
        UpdateView(true, true);
        OfferSelection();
    } else if (key == 'Z' && ctrl && !shift) {
        Undo();
    } else if (key == 'Y' && ctrl && !shift) {
        Redo();
    } else {
        if (key == 'T' && ctrl && shift)
            UnescapeSelection();  // the key still goes on
        return FALSE;
    }
    return TRUE;
}

// Carries out the caret and deletion keys. OnKeyDown calls UpdateSelectMode first, so the moves
// here already know whether they extend the selection.
void CCTextBox::HandleNavKey(WPARAM key)
{
    // Kept so that UpdateView can be told whether the key changed the selection.
    const int oldStart = m_selStart, oldLength = m_selLength;
    switch (key) {
    case VK_BACK:
        if (m_caret > 0 || m_selLength != 0) {
            // With nothing selected, Backspace first steps the caret back over the character to be
            // removed; with a selection, the selection itself goes and the caret must not be moved
            // beforehand.
            if (m_selLength == 0) {
                MoveCaret(-1);
                UpdateSelection();
            }
            DeleteSelection(true);
        }
        UpdateView(true, oldStart != m_selStart || oldLength != m_selLength);
        NotifyChange();
        break;
    case VK_END: MoveCaretToEnd(); break;
    case VK_HOME: MoveCaretHome(); break;
    case VK_LEFT:
    case VK_RIGHT: {
        const bool left = key == VK_LEFT;
        if (Down(VK_CONTROL)) {
            int target = left ? FindWordStart(m_text, m_caret) : FindWordEnd(m_text, m_caret);
            // MoveCaret takes a distance, not a position: from 7 to a word start at 4 it gets -3.
            MoveCaret(target - m_caret);
        } else {
            MoveCaret(left ? -1 : 1);
        }
        UpdateSelection();
        UpdateView(true, oldStart != m_selStart || oldLength != m_selLength);
        break;
    }
    case VK_DELETE: DeleteChar(); break;
    default: break;
    }
    if (m_selecting)
        OfferSelection();
}

// Shortcuts are tried first, then the navigation keys, and the rest goes to the base class. A
// disabled box swallows the key.
LRESULT CCTextBox::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (!m_enabled)
        return 0;
    if (HandleEditKey(wParam))
        return 1;
    switch (wParam) {
    case VK_BACK:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_DELETE:
        UpdateSelectMode(false, false, false);
        HandleNavKey(wParam);
        return 0;
    // The text is parsed before the base class sees Enter, so whatever reacts to the key finds the
    // new value.
    case VK_RETURN: ParseValue(); return CGControl::OnKeyDown(wParam, lParam);
    case VK_INSERT:
        // Bit 30 of lParam is set while a key repeats, so holding Insert down switches the
        // overwrite mode once instead of flickering between the two. With Ctrl or Shift the key is
        // a shortcut, not a mode switch.
        if (!Down(VK_CONTROL) && !Down(VK_SHIFT) && !(lParam & 0x40000000)) {
            OverwriteMode() = !OverwriteMode();
            return 0;
        }
        return CGControl::OnKeyDown(wParam, lParam);
    default: return CGControl::OnKeyDown(wParam, lParam);
    }
}

LRESULT CCTextBox::OnKeyUp(WPARAM wParam, LPARAM lParam)
{
    return m_enabled ? CGControl::OnKeyUp(wParam, lParam) : 0;
}

// Receives typed characters. Tab becomes blanks, other control characters go to the base class
// because OnKeyDown has dealt with their keys, and everything else goes to InsertChar.
void CCTextBox::OnChar(WPARAM wParam, LPARAM lParam)
{
    if (!m_enabled)
        return;
    const unsigned char ch = static_cast<unsigned char>(wParam);
    if (ch == '\t') {
        // A Tab that puts no blanks in changes nothing, the selection
        // included (a Tab refused by the form reaches the box).
        if (m_tabWidth <= 0)
            return;
        // One undo step is saved before the loop, so that the blanks of one Tab are undone
        // together.
        SaveUndoStep();
        for (int i = 0; i < m_tabWidth; ++i)
            InsertChar(' ', false, false, false);
    } else if (ch < 32) {
        CGControl::OnChar(wParam, lParam);
        return;
    } else {
        // Cleared before the insertion, so that if it is set below, it was this very key that
        // jumped to the decimals.
        m_selectedByJump = false;
        InsertChar(ch, true, false, OverwriteMode());
    }
    // The separator key's selection of the decimals stays for the next key.
    if (m_selectedByJump)
        UpdateView(true, true);
    else
        EndSelecting(true);
    m_selectedByJump = false;
    NotifyChange();
}

// Tells the dialog which keys the box wants. lParam is null for a general question and points to
// the message when a certain key is being asked about.
UINT CCTextBox::OnGetDlgCode(LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    // Enter is not among the keys asked for below, so a dialog may give it to its default button
    // and the box would not get it as a key. The text is therefore parsed here, before the button
    // acts.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        ParseValue();
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
}

// ---- mouse --------------------------------------------------------------------------------------------

bool CCTextBox::PlaceCaret(int index, bool ignoreButton)
{
    const int oldStart = m_selStart, oldLength = m_selLength;
    UpdateSelectMode(false, false, ignoreButton);
    m_caret = index;
    ClampCaret();
    UpdateSelection();
    return oldStart != m_selStart || oldLength != m_selLength;
}

void CCTextBox::OnLButtonDown(UINT flags, int x, int y)
{
    if (!m_enabled)
        return;
    const int i = CharIndexFromX(x, y);
    // A press inside the selection may be the start of a drag, so the caret and the selection are
    // left alone until the button goes up. The end is exclusive: start 2 and length 3 cover the
    // indexes 2 to 4.
    if (m_dragAndDrop && m_selLength > 0 && i >= m_selStart && i < m_selStart + m_selLength) {
        m_dragStart = POINT{x, y};
        m_dragPending = true;
    } else {
        m_dragPending = false;
        UpdateView(true, PlaceCaret(i, true));
    }
    CGControl::OnLButtonDown(flags, x, y);
    // The base class handler has run by now and the button may already be up; capture taken then
    // would have no release to end it.
    if (m_hWnd && Down(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON))
        SafeSetCapture();
}

void CCTextBox::OnMouseMove(UINT flags, int x, int y)
{
    if (!m_enabled)
        return;
    // Dragging with the button down extends the selection, unless the press began inside one; that
    // case goes to the base class.
    if ((flags & MK_LBUTTON) && !m_dragPending) {
        if (PlaceCaret(CharIndexFromX(x, y), false))
            UpdateView(true, true);
        return;
    }
    CGControl::OnMouseMove(flags, x, y);
}

void CCTextBox::OnLButtonUp(UINT flags, int x, int y)
{
    if (!m_enabled)
        return;
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    if (m_dragPending) {
        // A click inside the selection: the caret goes where it was made.
        m_dragPending = false;
        if (PlaceCaret(CharIndexFromX(x, y), true))
            UpdateView(true, true);
    }
    OfferSelection();
    CGControl::OnLButtonUp(flags, x, y);
}

// The clicks before this message have already put the caret at the mouse, so the word can be taken
// from the caret.
void CCTextBox::OnLButtonDblClk(UINT flags, int x, int y)
{
    if (!m_enabled)
        return;
    SelectWordAtCaret();
    UpdateView(true, true);
    OfferSelection();
    CGControl::OnLButtonDblClk(flags, x, y);
}

void CCTextBox::OnMButtonDown(UINT flags, int x, int y)
{
    if (!m_enabled)
        return;
    m_caret = CharIndexFromX(x, y);
    ClampCaret();
    PastePrimary();
    CGControl::OnMButtonDown(flags, x, y);
}

BOOL CCTextBox::OnMouseEnter(UINT, int x, int y)
{
    if (m_flat) {
        Invalidate(FALSE);
        return TRUE;
    }
    return HitTest(x, y);
}

BOOL CCTextBox::OnMouseLeave(int, int)
{
    if (m_flat)
        Invalidate(FALSE);
    return TRUE;
}

// True inside the text area, the same rectangle that EM_GETRECT reports. The left and top edges
// belong to it, the right and bottom ones do not.
BOOL CCTextBox::HitTest(int x, int y)
{
    return x >= m_marginX && x < m_marginX + GetTextAreaWidth() && y >= m_marginY && y < GetClientSize().cy - m_marginY;
}

// ---- focus and size ---------------------------------------------------------------------------------

void CCTextBox::OnSetFocus(HWND previous)
{
    if (!m_enabled)
        return;
    if (m_maskSelectOnFocus) {
        SelectAll(false);
        UpdateView(false, false);
    }
    UpdateCaret();
    Invalidate(FALSE);
    Notify(EN_SETFOCUS);
    CGControl::OnSetFocus(previous);
}

void CCTextBox::OnKillFocus(HWND next)
{
    if (m_hWnd)
        HideCaret(m_hWnd);
    // Parsing comes before EN_KILLFOCUS, so a parent that reads the value on that notification
    // gets what was just typed. If the text is refused, it gets the earlier value.
    ParseValue();
    Invalidate(FALSE);
    Notify(EN_KILLFOCUS);
    CGWnd::OnKillFocus(next);
}

void CCTextBox::OnSize(UINT type, int cx, int cy)
{
    CGControl::OnSize(type, cx, cy);
    AdjustHeight();
    UpdateView(true, true);
}

void CCTextBox::OnFontChanged()
{
    AdjustHeight();
    UpdateCaret();
}

void CCTextBox::AdjustHeight()
{
    if (!m_autoHeight || !m_hWnd)
        return;
    // One line of text with both margins and two more pixels: a font height of 16, no leading and
    // a margin of 2 give 16 + 0 + 4 + 2 = 22.
    const int height = m_textFont.m_metrics.tmHeight + m_textFont.m_metrics.tmExternalLeading + 2 * m_marginY + 2;
    // SetHeight can bring OnSize back here; leaving a height that already fits alone ends that
    // circle.
    if (GetClientSize().cy != height)
        SetHeight(height);
}

// ---- context menu -------------------------------------------------------------------------------------

void CCTextBox::ShowContextMenu(int x, int y)
{
    CGMenuItems& items = MenuItems();
    items.Clear();
    AddContextMenuHead(items);
    const int count = static_cast<int>(m_undo.size());
    const bool noSelection = m_selLength == 0;
    auto add = [&](const char* text, int id, bool disabled) {
        CGMenuItemSpec spec;
        spec.text = text;
        spec.id = id;
        spec.grayed = spec.disabled = disabled;
        items.AddItem(spec);
    };
    auto separator = [&] {
        CGMenuItemSpec spec;
        spec.separator = true;
        spec.id = 0;
        items.AddItem(spec);
    };
    add("Отменить", kTextCmdUndo, count <= 0 || m_undoIndex < 0);
    // m_undoIndex points at the step Undo would take. With three steps, index 2 leaves nothing to
    // redo, index -1 leaves nothing to undo, and index 0 offers both.
    add("Повторить", kTextCmdRedo, m_undoIndex >= count - 1 || count <= 0);
    separator();
    // A password box offers neither Cut nor Copy.
    add("Вырезать", kTextCmdCut, noSelection || IsPassword());
    add("Копировать", kTextCmdCopy, noSelection || IsPassword());
    add("Вставить", kTextCmdPaste, !IsClipboardFormatAvailable(CF_TEXT));
    add("Удалить", kTextCmdDelete, noSelection);
    separator();
    // Grayed when everything is selected already, which also covers an empty box, since there 0 >=
    // 0 holds.
    add("Выделить все", kTextCmdSelectAll, m_selStart == 0 && m_selLength >= TextLength());
    // The menu is placed in screen coordinates, while the mouse message gives them relative to the
    // box.
    POINT pt{x, y};
    ClientToScreen(m_hWnd, &pt);
    SetMenuPosition(pt.x, pt.y);
    TrackPopupMenu();
}

void CCTextBox::OnRButtonDown(UINT, int x, int y)
{
    if (!m_enabled)
        return;
    ShowContextMenu(x, y);
}

void CCTextBox::OnContextCommand(int id)
{
    switch (id) {
    case kTextCmdUndo: Undo(); break;
    case kTextCmdRedo: Redo(); break;
    case kTextCmdCut: Cut(); break;
    case kTextCmdCopy: Copy(); break;
    case kTextCmdPaste: Paste(); break;
    case kTextCmdDelete: DeleteChar(); break;
    case kTextCmdSelectAll: SelectAll(true); break;
    default: break;
    }
}

// ---- the edit-control messages ------------------------------------------------------------------------

LRESULT CCTextBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT: {
        // WM_SETTEXT comes from the program, not the user, so read-only is set aside while the
        // text is replaced.
        const bool readOnly = m_readOnly;
        m_readOnly = false;
        SetText(reinterpret_cast<const char*>(lParam), true);
        m_readOnly = readOnly;
        return 1;
    }
    case WM_GETTEXT: {
        char* out = reinterpret_cast<char*>(lParam);
        if (wParam == 0 || !out)
            return 0;
        // wParam counts the closing NUL as well. A buffer of 5 and the text "123456" give four
        // characters, the NUL and a result of 4. The check for 0 above keeps this subtraction from
        // wrapping round.
        const size_t n = std::min(m_text.size(), static_cast<size_t>(wParam) - 1);
        std::memcpy(out, m_text.data(), n);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
    case EM_LINELENGTH: return TextLength();
    case EM_GETSEL: {
        const int end = m_selStart + m_selLength;
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(m_selStart);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
        // The result has 16 bits for each end; a larger position cannot be packed, so -1 is
        // returned and the caller must use the two pointers.
        return end >= 0x10000 ? -1 : MAKELRESULT(m_selStart, end);
    }
    case EM_SETSEL:
        // The message carries start and end, while SetSelection wants start and length: 2 and 5
        // become 2 and 3.
        SetSelection(static_cast<int>(wParam), static_cast<int>(lParam) - static_cast<int>(wParam), true);
        return 0;
    case EM_GETRECT:
        if (RECT* r = reinterpret_cast<RECT*>(lParam))
            *r = RECT{m_marginX, m_marginY, m_marginX + GetTextAreaWidth(), GetClientSize().cy - m_marginY};
        return 0;
    case EM_GETMODIFY: return m_modified ? 1 : 0;
    case EM_SETMODIFY: SetModified(wParam != 0); return 0;
    case EM_GETLINECOUNT: return 1;
    case EM_REPLACESEL: InsertText(reinterpret_cast<const char*>(lParam), wParam != 0); return 0;
    case EM_GETLINE: {
        // The caller's size is the buffer's first WORD; a NUL follows when it fits.
        char* out = reinterpret_cast<char*>(lParam);
        if (!out)
            return 0;
        WORD size;
        // The size must be read before the copy, which overwrites it. It is copied out byte by
        // byte because a char buffer need not be aligned for a WORD.
        std::memcpy(&size, out, sizeof size);
        const size_t n = std::min(m_text.size(), static_cast<size_t>(size));
        std::memcpy(out, m_text.data(), n);
        if (n < size)
            out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    // Zero means no limit in this message; the box keeps that as -1, and NextMaskSlot treats a
    // negative limit as unset.
    case EM_LIMITTEXT: SetMaxLength(wParam == 0 ? -1 : static_cast<int>(wParam)); return 0;
    case EM_GETLIMITTEXT: return m_maxLength;
    case EM_CANUNDO: return m_undoIndex >= 0 ? 1 : 0;
    case EM_UNDO:
    case WM_UNDO: Undo(); return 1;
    case EM_FMTLINES: return static_cast<LRESULT>(wParam);
    case EM_SETPASSWORDCHAR:
        m_passwordChar = wParam ? static_cast<char>(wParam) : ' ';
        Invalidate(FALSE);
        return 0;
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(m_passwordChar);
    case EM_EMPTYUNDOBUFFER: ClearUndo(); return 0;
    case EM_SETREADONLY: m_readOnly = wParam != 0; return 0;
    case EM_GETMARGINS: return m_marginX;
    case EM_POSFROMCHAR: return MAKELRESULT(XFromCharIndex(static_cast<int>(wParam)), m_marginY);
    case EM_CHARFROMPOS: {
        const POINT* p = reinterpret_cast<const POINT*>(lParam);
        return p ? CharIndexFromX(p->x, p->y) : 0;
    }
    case EM_LINEINDEX:
    case EM_GETHANDLE:
    case EM_GETTHUMB:
    case EM_LINEFROMCHAR:
    case EM_GETFIRSTVISIBLELINE:
    case EM_GETWORDBREAKPROC: return 0;
    case WM_CUT: Cut(); return 1;
    case WM_COPY: Copy(); return 1;
    case WM_PASTE: Paste(); return 1;
    case WM_CLEAR: ClearText(true); return 1;
    case EM_SETUNDOLIMIT:
        ClearUndo();
        m_undoLimit = static_cast<int>(wParam);
        return static_cast<LRESULT>(wParam);
    case EM_REDO: Redo(); return 1;
    case EM_CANREDO: return m_undoIndex < static_cast<int>(m_undo.size()) && !m_undo.empty() ? 1 : 0;
    case WM_COMMAND:
        // The context menu's choices arrive as commands. Only the box's own range of ids is taken;
        // other commands go on to the base class.
        if (wParam >= kTextCmdUndo && wParam <= kTextCmdSelectAll) {
            OnContextCommand(static_cast<int>(wParam));
            return 0;
        }
        break;
    default: break;
    }
    return CGControl::WindowProc(message, wParam, lParam);
}

// ---- refused input --------------------------------------------------------------------------------

BOOL CCTextBox::CheckValue()
{
    CString message;
    if (m_showingRefusal || !RefusesTypedText(&message))
        return TRUE;
    ShowRefusal(message);
    return FALSE;
}

void CCTextBox::ShowRefusal(const CString& message)
{
    if (m_showingRefusal)
        return;
    m_showingRefusal = true;
    ShowMessageBox(message.GetText(), "Ошибка ввода", MB_OK | MB_ICONEXCLAMATION, this);
    // The message box runs its own message loop, in which the text box may be deleted. No member
    // may be touched until this check has passed.
    if (!IsLiveObject(this))
        return;
    m_showingRefusal = false;
    // The object can outlive its window, so the handle is checked too. Focus goes back to the
    // refused text, all of it selected, ready to be typed over.
    if (m_hWnd && IsWindow(m_hWnd)) {
        ::SetFocus(m_hWnd);
        SelectAll(true);
    }
}
