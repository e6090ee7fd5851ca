// Editing: selection, typing, keys, the clipboard, brace matching, search,
// word positions and indentation.
#include "ui/editor/editor.h"

#include "platform/kernel/globalmem.h"
#include "ui/editor/wordchars.h"
#include "ui/framework/wndutil.h"

#include <algorithm>
#include <cstring>

// Carries out the user's and the host's edits on the document and then repairs the selection.
// Typing, deleting, cutting and pasting mostly meet in ReplaceSelection, which swaps the selected
// text as one undo step and ends in SetSelection. That method clamps caret and anchor, opens folds
// over the caret, repaints and sends SCN_UPDATEUI. The caret and anchor may stand in either order,
// so methods that need a range take the smaller and the larger of the two. Searches, brace
// matching and word measuring read the same document by byte position and leave the selection
// alone.
void CCodeEditor::SetSelection(int caret, int anchor, bool scroll)
{
    m_caret = std::clamp(caret, 0, m_doc.Length());
    m_anchor = std::clamp(anchor, 0, m_doc.Length());
    // The fold is opened before scrolling, because a caret line hidden in a shut fold has no
    // display line to scroll to.
    EnsureLineVisible(m_doc.LineFromPosition(m_caret));
    if (scroll)
        ScrollCaret();
    Redraw();
    if (m_hwnd) {
        SCNotification scn{};
        Notify(scn, SCN_UPDATEUI);
    }
}

// Replaces the selection, or inserts at the caret when it is empty, and leaves an empty selection
// after the new text. If the document refuses the insertion, the caret goes to the start of the
// old range.
void CCodeEditor::ReplaceSelection(const char* text, int length)
{
    // The selected text counts as free room, since it is deleted first. With a limit of 100, 95
    // characters in the document and 5 of them selected, 100 - (95 - 5) = 10 characters may go in.
    // The outer max turns a document already over its limit into a length of 0.
    int start = std::min(m_caret, m_anchor), end = std::max(m_caret, m_anchor);
    // An edit box's text limit cuts what goes in.
    length = std::max(0, std::min(length, m_textLimit - (m_doc.Length() - (end - start))));
    m_doc.BeginUndoAction();
    m_doc.DeleteRange(start, end - start);
    bool inserted = m_doc.InsertText(start, text, length);
    m_doc.EndUndoAction();
    int pos = inserted ? start + length : start;
    SetSelection(pos, pos);
}

// A negative length means text ends at its NUL and is measured here. The text limit is not applied
// on this path.
int CCodeEditor::ReplaceTarget(const char* text, int length)
{
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    const int start = std::min(m_targetStart, m_targetEnd), end = std::max(m_targetStart, m_targetEnd);
    const int caret = m_caret, anchor = m_anchor;
    m_doc.BeginUndoAction();
    m_doc.DeleteRange(start, end - start);
    m_doc.InsertText(start, text, length);
    m_doc.EndUndoAction();
    // The target now spans the new text, so a following call replaces what this one put in.
    m_targetStart = start;
    m_targetEnd = start + length;
    // The selection keeps its place in the text around the target.
    const auto moved = [&](int pos) { return pos <= start ? pos : pos >= end ? pos - (end - start) + length : start; };
    // Caret and anchor are mapped from their old places. When the target 10..15 becomes 2
    // characters, a caret at 20 moves to 17, one at 12 drops to 10, and one at 10 or before stays.
    // The view does not scroll, as the edit may be far from the caret.
    SetSelection(std::min(moved(caret), m_doc.Length()), std::min(moved(anchor), m_doc.Length()), false);
    return length;
}

void CCodeEditor::InsertChar(char ch)
{
    if (m_doc.IsReadOnly())
        return;
    // A fill-up character first accepts the chosen list item and is then typed itself. This must
    // come before start is computed, because completing the word can move the caret.
    if (m_autoc.active && ch && m_autocFillUps.find(ch) != std::string::npos)
        AutoCComplete();
    int start = std::min(m_caret, m_anchor);
    if (m_caret != m_anchor) {
        ReplaceSelection(&ch, 1);
    } else if (m_doc.Length() < m_textLimit) {
        // Coalescing is on only around this one insertion, so that typed characters can join in
        // undo while other edits stay separate.
        m_doc.SetCoalesceTyping(true);
        bool done = m_doc.InsertText(start, &ch, 1);
        m_doc.SetCoalesceTyping(false);
        if (done)
            SetSelection(start + 1, start + 1);
    }
    // An open list follows the typing: a word character narrows it, and another character closes
    // it. After a fill-up the list may already be closed, hence the fresh test.
    if (m_autoc.active) {
        if (IsEditorWordChar(static_cast<unsigned char>(ch)))
            AutoCFilter();
        else
            AutoCCancel();
    }
    NotifyChar(ch);
}

void CCodeEditor::NewLine()
{
    if (m_doc.IsReadOnly())
        return;
    // The list is closed without completing, so Enter reaching this point breaks the line. The
    // parent then hears of both characters, CR before LF.
    AutoCCancel();
    ReplaceSelection("\r\n", 2);
    NotifyChar('\r');
    NotifyChar('\n');
}

void CCodeEditor::DeleteBack()
{
    if (m_caret != m_anchor) {
        ReplaceSelection("", 0);
    } else if (m_caret > 0) {
        // A CR LF pair is deleted as a unit, so that half a line break is never left behind by
        // this key.
        int n = m_caret >= 2 && m_doc.CharAt(m_caret - 1) == '\n' && m_doc.CharAt(m_caret - 2) == '\r' ? 2 : 1;
        if (m_doc.DeleteRange(m_caret - n, n))
            SetSelection(m_caret - n, m_caret - n);
    }
    if (m_autoc.active) {
        // Deleting past the start of the completed word leaves nothing to match, so the list
        // closes; otherwise it is filtered again by the shorter word.
        if (m_caret < m_autoc.startPos)
            AutoCCancel();
        else
            AutoCFilter();
    }
}

void CCodeEditor::DeleteForward()
{
    if (m_caret != m_anchor) {
        ReplaceSelection("", 0);
    } else if (m_caret < m_doc.Length()) {
        int n = m_doc.CharAt(m_caret) == '\r' && m_doc.CharAt(m_caret + 1) == '\n' ? 2 : 1;
        m_doc.DeleteRange(m_caret, n);
        // The caret has not moved, but the call still clamps it, repaints and notifies the parent.
        SetSelection(m_caret, m_caret);
    }
}

// Moves by display lines, so lines hidden in shut folds are stepped over. The column is kept as a
// byte offset and cut at the target line's end: from column 12 to a line of 5 characters, the
// caret lands at column 5.
int CCodeEditor::MovePosition(int pos, int lines)
{
    int line = m_doc.LineFromPosition(pos);
    int column = pos - m_doc.LineStart(line);
    int display = DisplayFromDocLine(line) + lines;
    display = std::clamp(display, 0, std::max(0, DisplayLineCount() - 1));
    int target = DocLineFromDisplay(display);
    return std::min(m_doc.LineStart(target) + column, m_doc.LineEnd(target));
}

// Answers true when the key was used up here. The autocompletion list gets the key first and
// Escape closes a call tip next, so both win over caret movement.
bool CCodeEditor::KeyDown(int vk)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (m_autoc.active && AutoCKey(vk))
        return true;
    if (vk == VK_ESCAPE && m_callTip.active) {
        CallTipCancel();
        return true;
    }
    // With Shift the anchor stays and the selection grows or shrinks; without it both ends go to
    // pos. Positions such as -1 from Left at the start are clamped in SetSelection.
    auto move = [&](int pos) { SetSelection(pos, shift ? m_anchor : pos); };
    int line = m_doc.LineFromPosition(m_caret);
    switch (vk) {
    case VK_LEFT:
        // Left without Shift on a selection only collapses it to its lower end; Right collapses it
        // to the upper one.
        if (!shift && m_caret != m_anchor)
            move(std::min(m_caret, m_anchor));
        else
            move(m_caret >= 2 && m_doc.CharAt(m_caret - 1) == '\n' && m_doc.CharAt(m_caret - 2) == '\r' ? m_caret - 2
                                                                                                        : m_caret - 1);
        return true;
    case VK_RIGHT:
        if (!shift && m_caret != m_anchor)
            move(std::max(m_caret, m_anchor));
        else
            move(m_doc.CharAt(m_caret) == '\r' && m_doc.CharAt(m_caret + 1) == '\n' ? m_caret + 2 : m_caret + 1);
        return true;
    case VK_UP: move(MovePosition(m_caret, -1)); return true;
    case VK_DOWN: move(MovePosition(m_caret, 1)); return true;
    // A page is one line less than the screen shows, so a line of context remains, and at least
    // one line, so that the key still moves in a tiny window.
    case VK_PRIOR: move(MovePosition(m_caret, -std::max(1, LinesOnScreen() - 1))); return true;
    case VK_NEXT: move(MovePosition(m_caret, std::max(1, LinesOnScreen() - 1))); return true;
    case VK_HOME: move(ctrl ? 0 : m_doc.LineStart(line)); return true;
    case VK_END: move(ctrl ? m_doc.Length() : m_doc.LineEnd(line)); return true;
    case VK_BACK: DeleteBack(); return true;
    case VK_DELETE:
        if (shift)
            Cut();
        else
            DeleteForward();
        return true;
    case VK_RETURN: NewLine(); return true;
    case VK_INSERT:
        if (ctrl)
            Copy();
        else if (shift)
            Paste();
        return true;
    default: break;
    }
    if (!ctrl)
        return false;
    switch (vk) {
    // The caret goes to the end and the anchor to 0, and scrolling is off, so selecting everything
    // does not move the view.
    case 'A': SetSelection(m_doc.Length(), 0, false); return true;
    case 'C': Copy(); return true;
    case 'X': Cut(); return true;
    case 'V': Paste(); return true;
    case 'Z': Send(SCI_UNDO); return true;
    case 'Y': Send(SCI_REDO); return true;
    default: return false;
    }
}

void CCodeEditor::Copy()
{
    int start = std::min(m_caret, m_anchor), end = std::max(m_caret, m_anchor);
    if (start != end)
        CopyTextToClipboard(m_hwnd, m_doc.Range(start, end).c_str());
}

void CCodeEditor::Cut()
{
    if (m_doc.IsReadOnly())
        return;
    // Copying must come first, as ReplaceSelection removes the text.
    Copy();
    ReplaceSelection("", 0);
}

void CCodeEditor::Paste()
{
    if (m_doc.IsReadOnly() || !OpenClipboard(m_hwnd))
        return;
    std::string text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(h))) {
            // The text is copied up to its NUL while the memory is locked; p may not be used after
            // GlobalUnlock. The clipboard is closed before the edit, since the edit notifies the
            // parent.
            text = p;
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    if (!text.empty())
        ReplaceSelection(text.data(), static_cast<int>(text.size()));
}

int CCodeEditor::BraceMatch(int pos)
{
    static const char kBraces[] = "()[]{}";
    char ch = m_doc.CharAt(pos);
    // strchr also finds the terminating NUL, so a zero character has to be ruled out first.
    const char* at = ch ? std::strchr(kBraces, ch) : nullptr;
    if (!at)
        return -1;
    int index = static_cast<int>(at - kBraces);
    // Partners sit side by side, opening brace at the even index. For ']' the index is 3, 3 ^ 1 =
    // 2 gives '[', and the odd index makes the search run backwards.
    char partner = kBraces[index ^ 1];
    int direction = index % 2 == 0 ? 1 : -1;
    EnsureStyled(pos + 1);
    int style = m_doc.StyleAt(pos);
    int depth = 1;
    for (int p = pos + direction; p >= 0 && p < m_doc.Length(); p += direction) {
        // Styling runs ahead in steps of 4096 as a forward search needs it. Backwards no more is
        // needed, because the text up to pos was styled above.
        if (direction > 0 && p >= m_doc.EndStyled())
            EnsureStyled(std::min(m_doc.Length(), p + 4096));
        char c = m_doc.CharAt(p);
        // Only braces in the same style count, so a brace in a string or comment styled
        // differently does not upset the depth. In "(a(b)c)" from 0 the depth is 2 at 2, 1 at 4
        // and 0 at 6, the answer.
        if ((c != ch && c != partner) || m_doc.StyleAt(p) != style)
            continue;
        depth += c == ch ? 1 : -1;
        if (depth == 0)
            return p;
    }
    return -1;
}

int CCodeEditor::FindText(int flags, Sci_TextToFind* ft)
{
    if (!ft || !ft->lpstrText)
        return -1;
    const std::string needle = ft->lpstrText;
    const int n = static_cast<int>(needle.size());
    const int length = m_doc.Length();
    int from = std::clamp(static_cast<int>(ft->chrg.cpMin), 0, length);
    int to = ft->chrg.cpMax < 0 ? length : std::clamp(static_cast<int>(ft->chrg.cpMax), 0, length);
    if (n == 0)
        return -1;
    // A range whose start lies after its end asks for a backward search. A negative cpMax means
    // the end of the text, so it searches forward.
    const bool backward = from > to;
    const bool matchCase = flags & SCFIND_MATCHCASE;
    const std::string& text = m_doc.Text();
    auto matches = [&](int p) {
        for (int k = 0; k < n; ++k) {
            unsigned char a = text[p + k], b = needle[k];
            if (matchCase ? a != b : !SameCharNoCase(a, b))
                return false;
        }
        // Word limits are tested against the whole text, even for neighbours outside the searched
        // range.
        if ((flags & (SCFIND_WHOLEWORD | SCFIND_WORDSTART)) && p > 0 &&
            IsEditorWordChar(static_cast<unsigned char>(text[p - 1])))
            return false;
        if ((flags & SCFIND_WHOLEWORD) && p + n < length && IsEditorWordChar(static_cast<unsigned char>(text[p + n])))
            return false;
        return true;
    };
    if (!backward) {
        for (int p = from; p + n <= to; ++p)
            if (matches(p)) {
                ft->chrgText = {p, p + n};
                return p;
            }
    } else {
        // A backward match must end at or before from: with from at 10 and a needle of 3, the
        // first start tried is 7. This also keeps the comparison inside the text.
        for (int p = from - n; p >= to; --p)
            if (matches(p)) {
                ft->chrgText = {p, p + n};
                return p;
            }
    }
    return -1;
}

int CCodeEditor::WordStart(int pos, bool onlyWordChars) const
{
    pos = std::clamp(pos, 0, m_doc.Length());
    auto word = [&](int p) { return IsEditorWordChar(static_cast<unsigned char>(m_doc.CharAt(p))); };
    if (onlyWordChars) {
        while (pos > 0 && word(pos - 1))
            --pos;
        return pos;
    }
    // Without onlyWordChars the run takes the kind of the character before pos, word or not, and
    // stops at line breaks. In "foo  bar" from 5 this gives 3, the start of the blanks, while
    // onlyWordChars gives 5.
    if (pos > 0) {
        bool kind = word(pos - 1);
        while (pos > 0 && word(pos - 1) == kind && m_doc.CharAt(pos - 1) != '\n' && m_doc.CharAt(pos - 1) != '\r')
            --pos;
    }
    return pos;
}

int CCodeEditor::WordEnd(int pos, bool onlyWordChars) const
{
    pos = std::clamp(pos, 0, m_doc.Length());
    auto word = [&](int p) { return IsEditorWordChar(static_cast<unsigned char>(m_doc.CharAt(p))); };
    if (onlyWordChars) {
        while (pos < m_doc.Length() && word(pos))
            ++pos;
        return pos;
    }
    // The kind comes from the character at pos, not the one before it as in WordStart.
    if (pos < m_doc.Length()) {
        bool kind = word(pos);
        while (pos < m_doc.Length() && word(pos) == kind && m_doc.CharAt(pos) != '\n' && m_doc.CharAt(pos) != '\r')
            ++pos;
    }
    return pos;
}

// The name before pos with its dots ("ALIAS.FIELD"), skipping what is not
// part of a name just before pos; copied into buffer when there is one.
int CCodeEditor::DottedWordBefore(int pos, char* buffer) const
{
    int end = std::clamp(pos, 0, m_doc.Length());
    // The skip stays on the line, so a position at a line's start finds no name. In "ALIAS.FIELD =
    // " from 14, end falls back to 11 and start to 0, giving 11.
    while (end > 0 && !IsDottedWordChar(static_cast<unsigned char>(m_doc.CharAt(end - 1))) &&
           m_doc.CharAt(end - 1) != '\n' && m_doc.CharAt(end - 1) != '\r')
        --end;
    int start = end;
    while (start > 0 && IsDottedWordChar(static_cast<unsigned char>(m_doc.CharAt(start - 1))))
        --start;
    // The buffer must hold the name and a NUL; a null buffer only measures, so a caller can ask
    // for the length first.
    if (buffer) {
        std::memcpy(buffer, m_doc.Text().data() + start, end - start);
        buffer[end - start] = '\0';
    }
    return end - start;
}

void CCodeEditor::SetLineIndentation(int line, int indent)
{
    if (line < 0 || line >= m_doc.LineCount() || indent < 0)
        return;
    // Tabs come first and spaces fill the rest: an indent of 10 with a tab width of 8 gives one
    // tab and two spaces.
    std::string blanks(indent / m_tabWidth, '\t');
    blanks.append(indent % m_tabWidth, ' ');
    int start = m_doc.LineStart(line);
    int old = m_doc.LineIndentPosition(line);
    // Unchanged indentation makes no undo step and no notification.
    if (m_doc.Range(start, old) == blanks)
        return;
    int delta = static_cast<int>(blanks.size()) - (old - start);
    m_doc.BeginUndoAction();
    m_doc.DeleteRange(start, old - start);
    m_doc.InsertText(start, blanks.data(), static_cast<int>(blanks.size()));
    m_doc.EndUndoAction();
    // Positions in the line's text or after it move by delta, and those inside the old blanks go
    // to the end of the new ones. On a first line going from 8 blanks to 3, 20 becomes 15 and 4
    // becomes 3.
    auto shift = [&](int p) {
        return p >= old ? p + delta : (p > start ? start + static_cast<int>(blanks.size()) : p);
    };
    SetSelection(shift(m_caret), shift(m_anchor), false);
}

int CCodeEditor::GetTextRange(Sci_TextRange* range)
{
    if (!range || !range->lpstrText)
        return 0;
    int start = std::clamp(static_cast<int>(range->chrg.cpMin), 0, m_doc.Length());
    // An end below the start gives an empty range. The caller's buffer needs one byte more than
    // the returned length, for the NUL.
    int end =
        range->chrg.cpMax < 0 ? m_doc.Length() : std::clamp(static_cast<int>(range->chrg.cpMax), start, m_doc.Length());
    std::memcpy(range->lpstrText, m_doc.Text().data() + start, end - start);
    range->lpstrText[end - start] = '\0';
    return end - start;
}
