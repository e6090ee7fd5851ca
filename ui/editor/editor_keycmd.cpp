// The key commands of the component as messages, for hosts that translate
// keys themselves: caret moves by character, word and line (with or without
// extending the selection), scrolling by a line, indenting and unindenting
// the selected lines, cancelling the popups.
#include "ui/editor/editor.h"

#include "ui/editor/wordchars.h"

#include <algorithm>

// Returns true for a command it knows, even if nothing changed, as when the document is read-only;
// false leaves the message to the caller.
bool CCodeEditor::KeyCommand(UINT msg)
{
    const int length = m_doc.Length();
    auto word = [&](int p) { return IsEditorWordChar(static_cast<unsigned char>(m_doc.CharAt(p))); };
    auto blank = [&](int p) { return m_doc.CharAt(p) == ' ' || m_doc.CharAt(p) == '\t'; };
    // A CR LF pair counts as one step in both directions, so the caret does not stop between the
    // two bytes.
    auto charLeft = [&](int p) {
        return p >= 2 && m_doc.CharAt(p - 1) == '\n' && m_doc.CharAt(p - 2) == '\r' ? p - 2 : std::max(p - 1, 0);
    };
    auto charRight = [&](int p) {
        return m_doc.CharAt(p) == '\r' && m_doc.CharAt(p + 1) == '\n' ? p + 2 : std::min(p + 1, length);
    };
    // Skips blanks first, then a run of word characters or one other character: in "foo  bar"
    // position 5 goes to 0.
    auto wordLeft = [&](int p) {
        while (p > 0 && blank(p - 1))
            --p;
        if (p > 0 && word(p - 1)) {
            while (p > 0 && word(p - 1))
                --p;
        } else if (p > 0) {
            p = charLeft(p);
        }
        return p;
    };
    // Works in the opposite order, the word first and then the blanks after it: in "foo  bar"
    // position 0 goes to 5.
    auto wordRight = [&](int p) {
        if (p < length && word(p)) {
            while (p < length && word(p))
                ++p;
        } else if (p < length) {
            p = charRight(p);
        }
        while (p < length && blank(p))
            ++p;
        return p;
    };
    // Extending keeps the anchor where it is; otherwise the anchor follows the caret and the
    // selection is dropped.
    auto move = [&](int pos, bool extend) { SetSelection(pos, extend ? m_anchor : pos); };
    switch (msg) {
    case SCI_LINEDOWN: move(MovePosition(m_caret, 1), false); return true;
    case SCI_LINEDOWNEXTEND:
    case SCI_LINEDOWNRECTEXTEND: move(MovePosition(m_caret, 1), true); return true;
    case SCI_LINEUP: move(MovePosition(m_caret, -1), false); return true;
    case SCI_LINEUPEXTEND:
    case SCI_LINEUPRECTEXTEND: move(MovePosition(m_caret, -1), true); return true;
    // With a selection, a plain move goes to its left edge instead of stepping one character from
    // the caret.
    case SCI_CHARLEFT: move(m_caret != m_anchor ? std::min(m_caret, m_anchor) : charLeft(m_caret), false); return true;
    case SCI_CHARLEFTEXTEND:
    case SCI_CHARLEFTRECTEXTEND: move(charLeft(m_caret), true); return true;
    case SCI_CHARRIGHT:
        move(m_caret != m_anchor ? std::max(m_caret, m_anchor) : charRight(m_caret), false);
        return true;
    case SCI_CHARRIGHTEXTEND:
    case SCI_CHARRIGHTRECTEXTEND: move(charRight(m_caret), true); return true;
    case SCI_WORDLEFT: move(wordLeft(m_caret), false); return true;
    case SCI_WORDLEFTEXTEND: move(wordLeft(m_caret), true); return true;
    case SCI_WORDRIGHT: move(wordRight(m_caret), false); return true;
    case SCI_WORDRIGHTEXTEND: move(wordRight(m_caret), true); return true;
    // Scrolling moves the view and leaves the caret alone; SetTopLine clamps the result at both
    // ends.
    case SCI_LINESCROLLDOWN: SetTopLine(m_topLine + 1); return true;
    case SCI_LINESCROLLUP: SetTopLine(m_topLine - 1); return true;
    case SCI_CANCEL:
        AutoCCancel();
        CallTipCancel();
        return true;
    case SCI_TAB:
    case SCI_BACKTAB: {
        if (m_doc.IsReadOnly())
            return true;
        const int first = m_doc.LineFromPosition(std::min(m_caret, m_anchor));
        const int last = m_doc.LineFromPosition(std::max(m_caret, m_anchor));
        // Within one line a tab is typed as a character, while SCI_BACKTAB still goes on to the
        // indentation loop.
        if (msg == SCI_TAB && first == last) {
            InsertChar('\t');
            return true;
        }
        // Whole lines in and out by one tab width, one undo step.
        m_doc.BeginUndoAction();
        for (int line = first; line <= last; ++line) {
            const int indent = m_doc.LineIndentation(line, m_tabWidth);
            // With a tab width of 4, an indent of 5 becomes 8 going in and 4 going out, and 8
            // becomes 12 or 4. The max matters for width 1 and indent 0, where the formula gives
            // -1.
            const int to = msg == SCI_TAB ? (indent / m_tabWidth + 1) * m_tabWidth
                                          : std::max(0, (indent - 1) / m_tabWidth * m_tabWidth);
            if (to != indent)
                SetLineIndentation(line, to);
        }
        m_doc.EndUndoAction();
        return true;
    }
    default: return false;
    }
}
