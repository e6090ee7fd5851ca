// The edit-control messages of the component: the edit box of forms
// (class "SCINTILLA_A") sends EM_* and WM_* text messages; they map onto the
// component's own text, selection, undo, read-only and margin operations.
// Tab stops become the tab width, margins pad the text area, the text limit
// holds back insertions, the cue banner is drawn while the text is empty.
#include "ui/editor/editor.h"

#include "platform/kernel/codepage.h"
#include "platform/window/ctlcommon.h"
#include "platform/window/editmsg.h"
#include "ui/editor/wordchars.h"

#include <algorithm>
#include <cstring>

namespace {

// Lets the component answer as a Windows edit control. EditMessage translates each message into
// the document, selection, scrolling and clipboard methods, or into an SCI_* message through Send,
// stores the answer in result and returns true; for an unknown message it returns false and leaves
// result untouched. Answers made of two numbers go through PackWords, which limits each half to
// 0..65535 instead of letting it wrap. Margins, text limit and cue banner are only stored here and
// take effect when the editor edits or paints.
LRESULT PackWords(int low, int high)
{
    return static_cast<LRESULT>(
        MAKELONG(static_cast<WORD>(std::clamp(low, 0, 0xFFFF)), static_cast<WORD>(std::clamp(high, 0, 0xFFFF))));
}

}  // namespace

// Finds a start first and then measures forward from it, so a word that pos cuts in two is
// returned whole. The start is the run touching pos on its left, else the nearest word before pos,
// or, with after set, the next run behind it.
int CCodeEditor::WordRun(int pos, bool after, char* buffer) const
{
    const int length = m_doc.Length();
    pos = std::clamp(pos, 0, length);
    auto word = [&](int p) { return IsEditorWordChar(static_cast<unsigned char>(m_doc.CharAt(p))); };
    auto wordOrDot = [&](int p) { return word(p) || m_doc.CharAt(p) == '.'; };
    int start = pos;
    int dots = 0;
    bool limited = true;
    auto backOverRun = [&](int from) {
        start = from;
        while (start > 0 && wordOrDot(start - 1)) {
            --start;
            if (m_doc.CharAt(start) == '.')
                ++dots;
        }
    };
    if (pos > 0 && wordOrDot(pos - 1)) {
        backOverRun(pos);
    } else if (!after) {
        // This walk crosses line breaks and dots as well as blanks. With no word before pos the
        // start is 0, so a word opening the text is still found from position 0.
        int p = pos;
        while (p > 0 && !word(p - 1))
            --p;
        if (p > 0)
            backOverRun(p);
        else
            start = 0;
    } else {
        while (start < length && !wordOrDot(start))
            ++start;
        // A run found ahead of pos has no dots counted behind it, so all of its dots are taken.
        limited = false;
    }
    int end = start;
    int passed = 0;
    while (end < length) {
        if (word(end)) {
            // Otherwise only as many dots are passed as were met walking back. In "a.bc.d" from 3,
            // the walk back meets one dot, so the run goes on through "bc", stops at the second
            // dot and gives "a.bc".
            ++end;
        } else if (m_doc.CharAt(end) == '.' && (!limited || passed < dots)) {
            ++passed;
            ++end;
        } else {
            break;
        }
    }
    // No NUL is written; the returned length tells how much of the buffer is filled.
    if (buffer)
        std::memcpy(buffer, m_doc.Text().data() + start, static_cast<size_t>(end - start));
    return end - start;
}

bool CCodeEditor::CueBannerShown() const
{
    // Focus hides the banner unless it was set to stay; any text hides it in either case.
    return !m_cueBanner.empty() && m_doc.Length() == 0 && (!m_hasFocus || m_cueBannerFocused);
}

bool CCodeEditor::EditMessage(UINT msg, WPARAM w, LPARAM l, LRESULT* result)
{
    const int iw = static_cast<int>(w);
    const int caretLine = m_doc.LineFromPosition(m_caret);
    LRESULT r = 0;
    switch (msg) {
    case WM_SETTEXT: r = Send(SCI_SETTEXT, 0, l); break;
    case WM_GETTEXTLENGTH: r = m_doc.Length(); break;
    case WM_GETTEXT: {
        char* out = reinterpret_cast<char*>(l);
        if (!out || w == 0)
            break;
        // The size given counts the NUL: with 5, at most 4 characters are copied, and the answer
        // leaves the NUL out.
        const int n = std::min(m_doc.Length(), iw - 1);
        std::memcpy(out, m_doc.Text().data(), static_cast<size_t>(n));
        out[n] = '\0';
        r = n;
        break;
    }
    case WM_CUT: Cut(); break;
    case WM_COPY: Copy(); break;
    case WM_PASTE: Paste(); break;
    case WM_CLEAR:
        if (!m_doc.IsReadOnly())
            ReplaceSelection("", 0);
        break;
    case EM_GETSEL: {
        const int start = std::min(m_caret, m_anchor), end = std::max(m_caret, m_anchor);
        if (w)
            *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(start);
        if (l)
            *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(end);
        // The two pointers receive the full positions; the packed answer stops at 65535 in each
        // half, so long texts need the pointers.
        r = PackWords(start, end);
        break;
    }
    case EM_SETSEL: {
        const int length = m_doc.Length();
        int start = static_cast<int>(w), end = static_cast<int>(l);
        if (start < 0) {
            start = end = m_caret;  // -1 takes the selection away
        } else {
            // An end of -1 stands for the end of the text, so 0 and -1 select everything. The
            // caret is put at end and the anchor at start.
            if (end < 0)
                end = length;
            start = std::min(start, length);
            end = std::min(end, length);
        }
        SetSelection(end, start);
        break;
    }
    case EM_SCROLLCARET:
        ScrollCaret();
        r = 1;
        break;
    case EM_REPLACESEL: {
        // A null text counts as empty and so deletes the selection.
        const char* text = l ? reinterpret_cast<const char*>(l) : "";
        if (!m_doc.IsReadOnly())
            ReplaceSelection(text, static_cast<int>(std::strlen(text)));
        break;
    }
    case EM_GETLINECOUNT: r = m_doc.LineCount(); break;
    case EM_LINEFROMCHAR:
        // A negative position asks for the line where the selection starts, whereas the line index
        // and length below take the caret's line.
        r = iw < 0 ? m_doc.LineFromPosition(std::min(m_caret, m_anchor))
                   : m_doc.LineFromPosition(std::min(iw, m_doc.Length()));
        break;
    case EM_LINEINDEX: {
        const int line = iw < 0 ? caretLine : iw;
        r = line < m_doc.LineCount() ? m_doc.LineStart(line) : -1;
        break;
    }
    case EM_LINELENGTH: {
        // The parameter is a character position, not a line number; the length leaves out the line
        // break.
        const int line = iw < 0 ? caretLine : m_doc.LineFromPosition(std::min(iw, m_doc.Length()));
        r = m_doc.LineEnd(line) - m_doc.LineStart(line);
        break;
    }
    case EM_GETLINE: {
        char* out = reinterpret_cast<char*>(l);
        if (!out || iw < 0 || iw >= m_doc.LineCount())
            break;
        // The caller passes the buffer's size in its first word, so it must be read before the
        // copy overwrites it. No NUL is added.
        const size_t room = winsys::BufferSizeWord(out);
        const int start = m_doc.LineStart(iw);
        const int n = std::min(m_doc.LineEnd(iw) - start, static_cast<int>(room));
        std::memcpy(out, m_doc.Text().data() + start, static_cast<size_t>(n));
        r = n;
        break;
    }
    // m_topLine counts display lines, which differ from document lines once a fold is shut.
    case EM_GETFIRSTVISIBLELINE: r = DocLineFromDisplay(m_topLine); break;
    case EM_LINESCROLL:
        SetTopLine(m_topLine + static_cast<int>(l));
        SetXOffset(m_xOffset + iw * CharWidth());
        r = 1;
        break;
    case EM_SETREADONLY:
        m_doc.SetReadOnly(w != 0);
        r = 1;
        break;
    case EM_CANUNDO: r = m_doc.CanUndo(); break;
    case EM_UNDO:
    // The answer is 1 only when there was something to undo.
    case WM_UNDO: r = Send(SCI_CANUNDO) ? (Send(SCI_UNDO), 1) : 0; break;
    case EM_EMPTYUNDOBUFFER: m_doc.EmptyUndoBuffer(); break;
    case EM_GETMODIFY: r = m_doc.IsModified(); break;
    case EM_SETMODIFY:
        if (w)
            m_doc.MarkModified();
        else
            m_doc.SetSavePoint();
        break;
    // Zero or less restores the default limit. Text already present is not cut; the limit is
    // consulted when something is inserted.
    case EM_LIMITTEXT: m_textLimit = iw > 0 ? iw : 0x7FFFFFFE; break;
    case EM_GETLIMITTEXT: r = m_textLimit; break;
    case EM_SETTABSTOPS:
        // One stop sets the tab width in characters; none the default.
        Send(SCI_SETTABWIDTH, w >= 1 && l ? static_cast<WPARAM>(*reinterpret_cast<const int*>(l)) : 8);
        r = 1;
        break;
    case EM_SETMARGINS:
        // This value has the bits of both margins set, so it must be caught before they are
        // tested; the margins then stay as they are.
        if (w == EC_USEFONTINFO)
            break;
        if (w & EC_LEFTMARGIN)
            m_marginLeft = LOWORD(l);
        if (w & EC_RIGHTMARGIN)
            m_marginRight = HIWORD(l);
        UpdateScrollBars();
        Redraw();
        break;
    case EM_GETMARGINS: r = PackWords(m_marginLeft, m_marginRight); break;
    case EM_SETCUEBANNER: {
        m_cueBannerFocused = w != 0;
        m_cueBanner.clear();
        if (const auto* wide = reinterpret_cast<const WCHAR*>(l); wide && *wide) {
            // With -1 as the length the count includes the NUL: "abc" gives 4, the string is sized
            // to 4 for the conversion and then trimmed to 3. A count of 1 is an empty text and
            // leaves no banner.
            const int n = WideCharToMultiByte(1251, 0, wide, -1, nullptr, 0, nullptr, nullptr);
            if (n > 1) {
                m_cueBanner.resize(static_cast<size_t>(n));
                WideCharToMultiByte(1251, 0, wide, -1, m_cueBanner.data(), n, nullptr, nullptr);
                m_cueBanner.resize(static_cast<size_t>(n - 1));
            }
        }
        Redraw();
        r = 1;
        break;
    }
    case EM_GETCUEBANNER: {
        auto* out = reinterpret_cast<WCHAR*>(w);
        const int room = static_cast<int>(l);
        if (!out || room <= 0)
            break;
        // One place is kept for the NUL, which is written by hand because the explicit length
        // leaves it out of the conversion.
        int n = MultiByteToWideChar(1251, 0, m_cueBanner.c_str(), static_cast<int>(m_cueBanner.size()), out, room - 1);
        out[std::max(n, 0)] = 0;
        r = 1;
        break;
    }
    case EM_CHARFROMPOS: {
        // The casts to short keep the sign, so a point left of or above the client area stays
        // negative.
        const int pos = PositionFromPoint(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
        r = PackWords(pos, m_doc.LineFromPosition(pos));
        break;
    }
    case EM_POSFROMCHAR: {
        if (iw < 0 || iw > m_doc.Length()) {
            r = -1;
            break;
        }
        const POINT pt = PointFromPosition(iw);
        r = PackWords(pt.x, pt.y);
        break;
    }
    case EM_SHOWBALLOONTIP:
    case EM_HIDEBALLOONTIP: r = 0; break;  // no balloon tips: reported as not done
    default: return false;
    }
    *result = r;
    return true;
}
