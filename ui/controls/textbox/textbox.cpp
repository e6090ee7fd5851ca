// The text box's construction and plain-text editing: insertion, deletion,
// the selection and caret moves, the clipboard and the undo list.
#include "ui/controls/textbox/textbox.h"

#include "core/text/charclass.h"
#include "core/text/datetime.h"
#include "platform/kernel/locale.h"
#include "ui/controls/textbox/textchars.h"
#include "ui/framework/wndclass.h"
#include "ui/framework/wndutil.h"

#include <algorithm>

CG_IMPLEMENT_DYNCREATE(CCTextBox, CGControl)

CCTextBox::CCTextBox()
{
    ResetDefaults();
}

// The delegated constructor sets the defaults before the window exists, so messages sent during
// creation meet initialized fields. The result of CreateBox is dropped here; a caller who needs it
// must create the box in a separate step.
CCTextBox::CCTextBox(CGWnd* parent, UINT id, DWORD style) : CCTextBox()
{
    CreateBox(parent, style, id);
}

CCTextBox::~CCTextBox()
{
    ClearUndo();
}

BOOL CCTextBox::CreateBox(CGWnd* parent, DWORD style, UINT id)
{
    if (style == 0)
        style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
    return Create(parent, style, id, nullptr, CG_WNDCLASS_TEXT);
}

bool& CCTextBox::OverwriteMode()
{
    // One flag serves every text box in the process, so switching it in one box switches it for
    // all.
    static bool overwrite = false;
    return overwrite;
}

void CCTextBox::ResetDefaults()
{
    m_readOnly = false;
    m_modified = false;
    m_dragAndDrop = true;
    m_flat = FALSE;
    m_softFrame = false;
    m_cornerImages = 0;
    m_undo.clear();
    m_undoIndex = -1;
    m_undoLimit = 10;
    // A negative limit means the length is unlimited; 0 would allow no text.
    m_maxLength = -1;
    m_undoState = 0;
    char sep = '.';
    m_dateOrder = GetLocaleDateOrder(&sep);
    m_dateSeparator = sep;
    // The regional settings' decimal separator (the process locale is never used).
    char decimal[4] = "";
    // The returned count includes the terminating null, so "," gives 2. A count of 1 is an empty
    // separator and 0 a failure; both fall back to a point.
    m_decimalSeparator =
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, sizeof decimal) > 1 ? decimal[0] : '.';
    m_selRect = RECT{};
    m_formatType = kTextBoxText;
    m_formatWidth = -1;
    m_formatPrecision = -1;
    m_hintText.Empty();
    m_emptyValueText.Empty();
    m_hintWithFocus = false;
    m_marginX = m_marginY = 3;
    m_intValue = 0;
    m_numberValue = 0;
    m_dateValue.SetEmpty();
    m_hideSelection = true;
    m_passwordChar = ' ';
    m_templateActive = false;
    m_maskDigits = m_maskLetters = m_maskWordChars = m_maskUpper = m_maskLower = m_maskSelectOnFocus = false;
    m_template.Empty();
    m_inputMask.Empty();
    m_text.clear();
    m_caret = m_anchor = m_selStart = m_selLength = 0;
    m_selecting = false;
    m_lastHomeEndShift = false;
    m_tabWidth = 0;
    m_caretX = m_scroll = 0;
    m_autoHeight = false;
    m_dragPending = false;
    m_colors.SetColor(1, kCGDefaultColor);  // the system window colour
    EnableToolTips(TRUE);
}

// ---- text -----------------------------------------------------------------------------------------

void CCTextBox::ClearText(bool silent)
{
    m_caret = m_selStart = m_selLength = m_anchor = m_caretX = m_scroll = 0;
    m_selecting = false;
    // With a template the empty text is not an empty string: slot characters become spaces and
    // literals stay, so "99/99" turns into two spaces, the slash and two spaces.
    if (m_templateActive) {
        m_text = m_template.GetText();
        for (size_t i = 0; i < m_text.size(); ++i)
            if (strchr(" #9AX", m_text[i]))
                m_text[i] = ' ';
    } else {
        m_text.clear();
    }
    // A silent clear reports through OnValueSet alone. Otherwise EN_UPDATE goes out before the
    // view is refreshed and EN_CHANGE after it.
    if (silent) {
        UpdateView(false, false);
        OnValueSet();
    } else {
        Notify(EN_UPDATE);
        UpdateView(true, true);
        NotifyChange();
    }
}

void CCTextBox::SetText(const char* text, bool redraw)
{
    ClearText(true);
    // Each character goes through InsertChar, so filters, case masks, the template and the length
    // limit apply to text set by code as well. A null pointer counts as empty text.
    for (const char* p = text ? text : ""; *p; ++p)
        InsertChar(static_cast<unsigned char>(*p), false, true, false);
    // Here -1 is clamped to 0, which puts the caret at the start; the end would be -2.
    SetCaretIndex(-1);
    UpdateView(redraw, redraw);
}

// The whole text makes a single undo step, because the characters are inserted without saving
// their own. A tab becomes m_tabWidth spaces, so with the default width of 0 it vanishes.
// EN_CHANGE is left to the caller, as Paste does.
void CCTextBox::InsertText(const char* text, bool saveUndo)
{
    if (saveUndo)
        SaveUndoStep();
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\t') {
            for (int i = 0; i < m_tabWidth; ++i)
                InsertChar(' ', false, false, false);
        } else {
            InsertChar(static_cast<unsigned char>(*p), false, false, false);
        }
    }
    UpdateSelection();
    UpdateView(true, true);
}

bool CCTextBox::PassesMaskFilters(unsigned char ch) const
{
    // A space passes whichever filters are set. For other characters the filters add up: one must
    // satisfy every filter that is on.
    if (ch == ' ')
        return true;
    if (m_maskDigits && !(ch >= '0' && ch <= '9'))
        return false;
    if (m_maskLetters && !IsLetterChar(ch))
        return false;
    if (m_maskWordChars && !IsWordChar(ch))
        return false;
    return true;
}

void CCTextBox::InsertChar(unsigned char ch, bool saveUndo, bool silent, bool overwrite)
{
    if (m_readOnly)
        return;
    if (saveUndo)
        SaveUndoStep();
    // Integer, number and logical boxes have their own insertion rules and leave here, before the
    // mask filters and the template come into play.
    if (m_formatType != kTextBoxText && m_formatType != kTextBoxDate && m_formatType != kTextBoxDateTime) {
        InsertValueChar(ch, overwrite);
        return;
    }
    // Filtering comes before the selection is deleted, so a refused character leaves the selected
    // text alone.
    if (!PassesMaskFilters(ch))
        return;
    // The deletion saves no step of its own: any step wanted was saved above, and a single undo
    // then brings back both the selection and the text before the insertion.
    if (m_selLength != 0)
        DeleteSelection(false);
    if (m_maskUpper && IsLetterChar(ch))
        ch = static_cast<unsigned char>(ToUpperChar(ch));
    if (m_maskLower && IsLetterChar(ch))
        ch = static_cast<unsigned char>(ToLowerChar(ch));
    if (m_templateActive)
        InsertTemplateChar(ch, silent);
    else
        InsertPlain(ch, silent, overwrite);
    m_modified = true;
}

void CCTextBox::InsertPlain(unsigned char ch, bool silent, bool overwrite)
{
    // With a limit of 5, inserting X at 2 in "abcde" gives "abXcde", cut to "abXcd": the tail
    // gives way. At position 5 nothing is inserted and EN_MAXTEXT is sent. During SetText
    // m_selStart stays 0, so there the cut, not this test, enforces a positive limit.
    if (m_maxLength < 0 || m_selStart < m_maxLength) {
        if (overwrite && m_caret < TextLength())
            m_text[static_cast<size_t>(m_caret)] = static_cast<char>(ch);
        else
            m_text.insert(static_cast<size_t>(m_caret), 1, static_cast<char>(ch));
        ++m_caret;
        if (m_maxLength >= 0 && TextLength() > m_maxLength)
            m_text.resize(static_cast<size_t>(m_maxLength));
        ClampCaret();
        if (!silent)
            Notify(EN_UPDATE);
    } else if (!silent) {
        Notify(EN_MAXTEXT);
    }
}

int CCTextBox::DeleteSelection(bool saveUndo)
{
    if (m_readOnly)
        return 0;
    if (saveUndo)
        SaveUndoStep();
    // Without a selection one character is deleted, the one at m_selStart: "12345" with m_selStart
    // 2 loses the 3. At the end of the text the range is empty and nothing is erased, yet the
    // notification still goes out.
    const int n = std::max(m_selLength, 1);
    const int start = std::clamp(m_selStart, 0, TextLength());
    const int end = std::min(start + n, TextLength());
    if (m_formatType == kTextBoxNumber) {
        // A number keeps its separator even when the deleted range covers it: removing "2.3" from
        // "12.34" leaves "14", and the separator goes back in at the start to give "1.4". If there
        // is none, find returns npos, which is never below end.
        bool holdsSeparator = m_text.find(m_decimalSeparator, static_cast<size_t>(start)) < static_cast<size_t>(end);
        m_text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
        if (holdsSeparator)
            m_text.insert(static_cast<size_t>(start), 1, m_decimalSeparator);
        m_caret = start;
        ClampCaret();
    } else if (m_templateActive) {
        const char* t = m_template.GetText();
        const int tl = m_template.GetLength();
        // Template text keeps its length: only slots are blanked, the literals between them stay,
        // and the caret is placed by NextMaskSlot from the start of the range.
        for (int i = start; i < end; ++i)
            if (i < tl && strchr("#9AX", t[i]))
                m_text[static_cast<size_t>(i)] = ' ';
        m_caret = NextMaskSlot(start, true);
    } else {
        m_text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
        m_caret = start;
        ClampCaret();
    }
    m_selLength = 0;
    m_selStart = m_caret;
    // This must be off before UpdateSelection, which would otherwise build a new selection from
    // the old anchor to the caret.
    m_selecting = false;
    Notify(EN_UPDATE);
    UpdateSelection();
    m_modified = true;
    return 1;
}

void CCTextBox::DeleteChar()
{
    // Leaving here when nothing lies right of the caret avoids an undo step and an EN_CHANGE for a
    // deletion that does nothing.
    if (m_selLength == 0 && m_caret >= TextLength())
        return;
    const int oldStart = m_selStart, oldLength = m_selLength;
    DeleteSelection(true);
    UpdateView(true, oldStart != m_selStart || oldLength != m_selLength);
    NotifyChange();
}

void CCTextBox::NotifyChange()
{
    Notify(EN_CHANGE);
}

// ---- selection and caret ----------------------------------------------------------------------------

void CCTextBox::ClampCaret()
{
    int limit = TextLength();
    if (m_maxLength >= 0)
        limit = std::min(limit, m_maxLength);
    m_caret = std::clamp(m_caret, 0, limit);
}

void CCTextBox::UpdateSelection()
{
    // The selection spans anchor and caret in either order: anchor 7 and caret 3 give start 3,
    // length 4. When not selecting it collapses to the caret, and the area it was drawn in is
    // invalidated so the highlight goes away.
    if (m_selecting) {
        m_selStart = std::min(m_anchor, m_caret);
        m_selLength = std::abs(m_caret - m_anchor);
    } else {
        if (m_hWnd && !IsRectEmpty(&m_selRect))
            InvalidateRect(m_hWnd, &m_selRect, FALSE);
        m_selLength = 0;
        m_selStart = m_caret;
    }
}

void CCTextBox::UpdateSelectMode(bool force, bool selecting, bool ignoreButton)
{
    if (force) {
        m_selecting = selecting;
        if (selecting)
            m_anchor = m_caret;
        return;
    }
    // Selecting lasts as long as Shift, or the left button unless ignored, is down. The anchor is
    // set only at the moment this begins, so later caret moves extend from the same point; the
    // call must therefore come before the caret moves.
    bool now = (!ignoreButton && (GetKeyState(VK_LBUTTON) & 0x8000)) || (GetKeyState(VK_SHIFT) & 0x8000);
    if (now && !m_selecting)
        m_anchor = m_caret;
    m_selecting = now;
}

void CCTextBox::SetSelection(int start, int length, bool redraw)
{
    m_caret = start;
    ClampCaret();
    // The anchor is set at the start and the caret at the end, each clamped to the text. A
    // negative length selects backwards: start 5, length -2 gives start 3, length 2 with the caret
    // at 3. Selecting stays on afterwards.
    m_selecting = true;
    m_anchor = m_caret;
    m_caret = start + length;
    ClampCaret();
    UpdateSelection();
    if (redraw)
        UpdateView(true, true);
}

void CCTextBox::SetCaretIndex(int index)
{
    // Of the negative values only -2 has a meaning, the end of the text; the others are clamped to
    // 0. If selecting is on, the move extends the selection.
    m_caret = index == -2 ? TextLength() : index;
    ClampCaret();
    UpdateSelection();
    UpdateView(false, false);
}

void CCTextBox::MoveCaret(int n)
{
    m_caret += n;
    ClampCaret();
    // In a template the caret must not stop on a literal, so the slot search continues in the
    // direction of the move. The selection is not updated here; that is left to the caller.
    if (m_templateActive) {
        int slot = NextMaskSlot(m_caret, n > 0);
        m_caret = slot;
    }
}

void CCTextBox::MoveCaretHome()
{
    const int old = m_caret;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    m_caret = 0;
    UpdateSelection();
    // The selection counts as unchanged only if the caret was already at 0 and Shift is as it was
    // at the last Home or End. Pressing Home again without Shift can drop a selection although the
    // caret stays put.
    UpdateView(true, !(old == m_caret && shift == m_lastHomeEndShift));
    m_lastHomeEndShift = shift;
}

void CCTextBox::MoveCaretToEnd()
{
    const int old = m_caret;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    m_caret = TextLength();
    ClampCaret();
    UpdateSelection();
    UpdateView(true, !(old == m_caret && shift == m_lastHomeEndShift));
    m_lastHomeEndShift = shift;
}

void CCTextBox::EndSelecting(bool redraw)
{
    m_selecting = false;
    UpdateSelection();
    UpdateView(redraw, false);
}

void CCTextBox::SelectWordAtCaret()
{
    const int n = TextLength();
    // Past the last character there is no word to look at, so the whole text is selected.
    if (m_caret >= n) {
        SetSelection(0, n, false);
        return;
    }
    auto word = [&](int i) { return IsNameChar(static_cast<unsigned char>(m_text[static_cast<size_t>(i)])); };
    int from = m_caret, to = m_caret + 1;
    // In "ab-cd", caret 3 selects "cd", while caret 2, on the dash, selects just the dash.
    if (word(m_caret)) {
        while (from > 0 && word(from - 1))
            --from;
        while (to < n && word(to))
            ++to;
    }
    SetSelection(from, to - from, false);
}

// ---- clipboard --------------------------------------------------------------------------------------

void CCTextBox::Copy()
{
    // A password box never hands its real text out.
    if (IsPassword() || m_selLength == 0)
        return;
    CopyTextToClipboard(m_hWnd,
                        m_text.substr(static_cast<size_t>(m_selStart), static_cast<size_t>(m_selLength)).c_str());
}

void CCTextBox::Cut()
{
    if (IsPassword() || m_readOnly)
        return;
    // Clearing the flag leaves m_selStart and m_selLength as they are, so Copy below still finds
    // the selection. The copy has to come first because the deletion resets both.
    m_selecting = false;
    const int oldLength = m_selLength;
    if (oldLength == 0)
        return;
    Copy();
    DeleteSelection(true);
    UpdateView(true, oldLength != m_selLength);
    NotifyChange();
}

void CCTextBox::Paste()
{
    m_selecting = false;
    if (m_readOnly)
        return;
    const std::string text = ReadClipboardText(m_hWnd);
    if (text.empty())
        return;
    // The selection needs no deletion here: the first character accepted by InsertChar replaces
    // it. An empty clipboard has already returned, leaving text and selection untouched.
    InsertText(text.c_str(), true);
    NotifyChange();
}

void CCTextBox::PastePrimary()
{
    std::string text;
    if (m_readOnly || !GetPrimarySelectionText(&text) || text.empty())
        return;
    m_selecting = false;
    // Unlike Paste, this drops the selection without deleting its text, so the insertion adds at
    // the caret and replaces nothing.
    m_selLength = 0;
    m_selStart = m_caret;
    InsertText(text.c_str(), true);
    NotifyChange();
}

void CCTextBox::OfferSelection()
{
    if (IsPassword() || m_selLength == 0)
        return;
    SetPrimarySelectionText(m_text.substr(static_cast<size_t>(m_selStart), static_cast<size_t>(m_selLength)).c_str());
}

void CCTextBox::UnescapeSelection()
{
    if (m_readOnly)
        return;
    m_text = UnescapeHexRange(m_text, m_selStart, m_selStart + std::max(m_selLength, 0));
    m_selecting = false;
    // The replaced text may have another length, so the caret is brought back into range before
    // the selection is derived from it.
    ClampCaret();
    UpdateSelection();
    UpdateView(true, true);
}

void CCTextBox::SetMaxLength(int n)
{
    m_maxLength = n < 0 ? -1 : n;
    // A new limit cuts longer text at once, and the caret and selection are then fitted to what is
    // left.
    if (m_maxLength >= 0 && TextLength() > m_maxLength)
        m_text.resize(static_cast<size_t>(m_maxLength));
    ClampCaret();
    UpdateSelection();
    UpdateView(true, true);
}

void CCTextBox::SetModified(bool modified)
{
    m_modified = modified;
    // Marking the text unmodified also drops the undo list, so that state becomes the new starting
    // point and cannot be undone past.
    if (!modified)
        ClearUndo();
}

// ---- undo ---------------------------------------------------------------------------------------------

void CCTextBox::ClearUndo()
{
    m_undo.clear();
    m_undoIndex = -1;
}

void CCTextBox::SaveUndoStep()
{
    if (m_undoLimit < 1)
        return;
    // Steps after the current index belong to undone edits, and a new edit discards them. At the
    // limit the oldest step goes: with 10 stored, the next one pushes out the first.
    if (m_undoIndex >= 0 && m_undoIndex < static_cast<int>(m_undo.size()))
        m_undo.resize(static_cast<size_t>(m_undoIndex + 1));
    if (static_cast<int>(m_undo.size()) >= m_undoLimit)
        m_undo.erase(m_undo.begin());
    m_undo.push_back(UndoStep{m_text, m_caretX, m_scroll, m_caret, m_selLength, m_selStart});
    m_undoIndex = static_cast<int>(m_undo.size()) - 1;
    // State 0 means an edit came last, 1 an undo and 2 a redo; Undo and Redo read m_undoIndex
    // according to it.
    m_undoState = 0;
}

void CCTextBox::RestoreStep(const UndoStep& step)
{
    // The step is a reference into m_undo, so all its fields are copied before the first
    // notification, whose handler might change the list. Callers clear m_selecting beforehand, or
    // the old anchor would shape the selection.
    m_text = step.text;
    m_caretX = step.caretX;
    m_scroll = step.scroll;
    m_caret = step.caret;
    m_selLength = step.selLength;
    m_selStart = step.selStart;
    m_modified = true;
    Notify(EN_UPDATE);
    UpdateSelection();
    UpdateView(true, true);
    NotifyChange();
}

int CCTextBox::Undo()
{
    if (m_undo.empty())
        return 0;
    m_selecting = false;
    // The first undo after an edit stores the current text too, so that Redo can return to it.
    // Typing a and b into an empty box stores "" and "a"; Undo adds "ab" at index 2, steps down to
    // 1 and restores "a".
    if (m_undoState == 0)
        SaveUndoStep();
    if (m_undoState != 1)
        --m_undoIndex;
    const int count = static_cast<int>(m_undo.size());
    const int index = std::clamp(m_undoIndex, 0, count - 1);
    // After an undo the index lies one below the step shown, so a following undo uses it without
    // decrementing, and -1 is clamped so that the oldest step is restored again.
    m_undoIndex = index - 1;
    RestoreStep(m_undo[static_cast<size_t>(index)]);
    m_undoState = 1;
    return 1;
}

int CCTextBox::Redo()
{
    if (m_undo.empty() || (m_undoState != 1 && m_undoState != 2))
        return 0;
    m_selecting = false;
    // After an undo the index is one below the step shown, so the next step is 2 further; after a
    // redo it is the step shown, so 1 is enough. With "", "a", "ab" stored and "a" restored by
    // Undo, the index goes from 0 to 2 and gives "ab". Beyond the end the last step is restored
    // again.
    m_undoIndex += m_undoState == 1 ? 2 : 1;
    m_undoIndex = std::clamp(m_undoIndex, 0, static_cast<int>(m_undo.size()) - 1);
    RestoreStep(m_undo[static_cast<size_t>(m_undoIndex)]);
    m_undoState = 2;
    return 1;
}
