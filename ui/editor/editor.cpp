// The component's messages: document, styles, margins, markers, lexer,
// folding and selection queries.
#include "ui/editor/editor.h"

#include "ui/editor/wordchars.h"

#include <algorithm>
#include <cstring>

namespace {

const char* Text(LPARAM l)
{
    return reinterpret_cast<const char*>(l);
}

}  // namespace

CCodeEditor::CCodeEditor(HWND hwnd) : m_hwnd(hwnd)
{
    for (auto& style : m_styles)
        style = Style{};
    m_margins[0].type = SC_MARGIN_NUMBER;
    // Margin 1 shows the markers other than the folding ones, whose numbers are 25 to 31.
    m_margins[1].mask = ~SC_MASK_FOLDERS;
    m_margins[1].width = 16;
    for (int n = 25; n < 32; ++n)
        m_markers[n].symbol = SC_MARK_EMPTY;
    // The callback captures this, so the destructor takes it away again before the members go.
    m_doc.onChange = [this](const CEditDocument::Change& change) { OnDocumentChange(change); };
}

CCodeEditor::~CCodeEditor()
{
    m_doc.onChange = nullptr;
}

// Styles on demand: lexes from the line holding the end of the styled text through the line
// holding pos, so the lexer gets whole lines. Send calls it before it reads a character's style or
// a line's fold level.
void CCodeEditor::EnsureStyled(int pos)
{
    pos = std::min(pos, m_doc.Length());
    if (m_doc.EndStyled() >= pos && m_doc.EndStyled() > 0)
        return;
    int line = m_doc.LineFromPosition(m_doc.EndStyled());
    int start = m_doc.LineStart(line);
    // With the styled end at 5 in a line that starts at 4, and pos in a line whose successor
    // starts at 12, characters 4 to 11 are lexed.
    int end = m_doc.LineStart(m_doc.LineFromPosition(pos) + 1);
    // Without a lexer the whole text counts as styled, which saves later calls the work.
    if (!m_lexer) {
        m_doc.SetEndStyled(m_doc.Length());
        return;
    }
    const CWordList* lists[kKeywordListCount];
    for (int n = 0; n < kKeywordListCount; ++n)
        lists[n] = &m_keywords[n];
    CLexAccessor styler(m_doc, m_properties);
    // The lexer picks up in the state of the character before start, so that a comment or string
    // open across lines goes on.
    int initStyle = start > 0 ? m_doc.StyleAt(start - 1) : 0;
    if (end > start)
        m_lexer->colourise(start, end - start, initStyle, lists, styler);
    m_styledCount += end - start;
    if (m_lexer->fold && styler.GetPropertyInt("fold", 0))
        m_lexer->fold(start, end - start, initStyle, lists, styler);
    // At least 1, because the test at the top takes 0 as not styled yet and would let an empty
    // document through at each call.
    m_doc.SetEndStyled(std::max(end, 1));
    SyncLineFlags();
}

// Runs inside the document's edit, after the text changed but before the caller of the edit has
// put the selection right, so m_caret and m_anchor may still lie past the end of the text.
void CCodeEditor::OnDocumentChange(const CEditDocument::Change& change)
{
    // Lines come and go with the text; a changed line shows its fold.
    int line = m_doc.LineFromPosition(change.position);
    // The flag arrays may lag behind the line count, so they are first brought to the count before
    // the change; the insert or erase then brings them to the new one. With 12 lines after 2 were
    // added, that is 10, then 12.
    const size_t before = static_cast<size_t>(m_doc.LineCount() - change.linesAdded);
    m_hidden.resize(before, 0);
    m_contracted.resize(before, 0);
    if (change.linesAdded > 0) {
        m_hidden.insert(m_hidden.begin() + line + 1, change.linesAdded, 0);
        m_contracted.insert(m_contracted.begin() + line + 1, change.linesAdded, 0);
    } else if (change.linesAdded < 0) {
        // linesAdded is negative here, so subtracting it moves forward: -2 covers the two entries
        // behind line.
        auto first = m_contracted.begin() + line + 1, last = first - change.linesAdded;
        // Has to be worked out before the erase, which drops the flags it looks at and makes the
        // iterators invalid.
        bool headerGone = m_contracted[line] || std::find(first, last, 1) != last;
        m_hidden.erase(m_hidden.begin() + line + 1, m_hidden.begin() + line + 1 - change.linesAdded);
        m_contracted.erase(first, last);
        // The lines of a shut fold whose header went away are shown again.
        if (headerGone) {
            m_contracted[line] = 0;
            // Walks the unbroken run of hidden lines and stops at the first visible one.
            for (size_t l = line + 1; l < m_hidden.size() && m_hidden[l]; ++l)
                m_hidden[l] = 0;
        }
    }
    SyncLineFlags();
    if (m_automaticFold & SC_AUTOMATICFOLD_CHANGE)
        EnsureLineVisible(line);
    // The stored brace positions belong to the text before the change.
    if (m_braces[0] >= 0 || m_braces[1] >= 0) {
        m_braces[0] = m_braces[1] = -1;
    }
    // A notification goes out only if the event mask asks for this kind of change.
    if (m_modEventMask & change.flags & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) {
        SCNotification scn{};
        scn.position = change.position;
        scn.modificationType = change.flags;
        // The pointer is good only while the notification runs; a receiver that needs the text
        // later has to copy it.
        scn.text = change.text;
        scn.length = change.length;
        scn.linesAdded = change.linesAdded;
        Notify(scn, SCN_MODIFIED);
    }
    Redraw();
}

// A case that breaks out of the switch reaches the end, where the line height is dropped for a new
// measurement and the window redrawn; a case that returns skips both, so it has to call Redraw
// itself where the look changes.
LRESULT CCodeEditor::Send(UINT msg, WPARAM w, LPARAM l)
{
    // The int copies serve positions and numbers; strings and buffers are taken from w and l
    // uncut, as a pointer does not fit an int in a 64-bit build.
    const int iw = static_cast<int>(w);
    const int il = static_cast<int>(l);
    if (KeyCommand(msg))
        return 0;
    switch (msg) {
    // ---- text ---------------------------------------------------------------
    case SCI_SETTEXT:
        // Delete and insert form one undo step, so a single undo brings back the old text; a null
        // pointer just empties the document.
        m_doc.BeginUndoAction();
        m_doc.DeleteRange(0, m_doc.Length());
        if (l)
            m_doc.InsertText(0, Text(l), static_cast<int>(std::strlen(Text(l))));
        m_doc.EndUndoAction();
        SetSelection(0, 0, false);
        SetTopLine(0);
        return 1;
    case SCI_CLEARALL:
        m_doc.DeleteRange(0, m_doc.Length());
        SetSelection(0, 0);
        return 0;
    case SCI_ADDTEXT:
        // The length comes from w, so the text may hold zero bytes; the caret moves only if the
        // insert succeeded.
        if (l && m_doc.InsertText(m_caret, Text(l), iw))
            SetSelection(m_caret + iw, m_caret + iw);
        return 0;
    case SCI_INSERTTEXT: {
        if (!l)
            return 0;
        int pos = iw < 0 ? m_caret : iw;
        int n = static_cast<int>(std::strlen(Text(l)));
        if (m_doc.InsertText(pos, Text(l), n)) {
            // Caret and anchor keep their place in the text: with 3 characters put in at 4, a
            // caret at 10 goes to 13, and one at 4 goes to 7.
            int caret = m_caret >= pos ? m_caret + n : m_caret;
            int anchor = m_anchor >= pos ? m_anchor + n : m_anchor;
            SetSelection(caret, anchor, false);
        }
        return 0;
    }
    case SCI_REPLACESEL:
        if (l)
            ReplaceSelection(Text(l), static_cast<int>(std::strlen(Text(l))));
        return 0;
    // The target: a range replaced without touching the selection, which
    // moves with the text around it.
    case SCI_SETTARGETSTART: m_targetStart = std::clamp(iw, 0, m_doc.Length()); return 0;
    case SCI_SETTARGETEND: m_targetEnd = std::clamp(iw, 0, m_doc.Length()); return 0;
    case SCI_GETTARGETSTART: return m_targetStart;
    case SCI_GETTARGETEND: return m_targetEnd;
    case SCI_REPLACETARGET: return ReplaceTarget(l ? Text(l) : "", l ? iw : 0);
    case SCI_GETLENGTH:
    case SCI_GETTEXTLENGTH: return m_doc.Length();
    case SCI_GETTEXT: {
        // Without a buffer the answer is the size to allocate, zero byte included.
        if (!l)
            return m_doc.Length() + 1;
        if (iw <= 0)
            return 0;
        // w counts the zero byte: a buffer of 5 gets four characters of a longer text, and the
        // answer is 4.
        int n = std::min(iw - 1, m_doc.Length());
        std::memcpy(reinterpret_cast<char*>(l), m_doc.Text().data(), n);
        reinterpret_cast<char*>(l)[n] = '\0';
        return n;
    }
    case SCI_GETCHARAT: return static_cast<unsigned char>(m_doc.CharAt(iw));
    // Styled through the character asked for, hence the position behind it.
    case SCI_GETSTYLEAT: EnsureStyled(iw + 1); return m_doc.StyleAt(iw);
    case SCI_GETTEXTRANGE: return GetTextRange(reinterpret_cast<Sci_TextRange*>(l));
    case SCI_GETSELTEXT: {
        // The answer counts the zero byte, so a call without a buffer tells how much to allocate
        // for the next.
        int start = std::min(m_caret, m_anchor), end = std::max(m_caret, m_anchor);
        if (l) {
            std::memcpy(reinterpret_cast<char*>(l), m_doc.Text().data() + start, end - start);
            reinterpret_cast<char*>(l)[end - start] = '\0';
        }
        return end - start + 1;
    }
    case SCI_GETLINE: {
        // The line comes with its end characters and without a zero byte; a caller that needs one
        // has to add it.
        int start = m_doc.LineStart(iw), end = m_doc.LineStart(iw + 1);
        if (iw >= m_doc.LineCount())
            return 0;
        if (l)
            std::memcpy(reinterpret_cast<char*>(l), m_doc.Text().data() + start, end - start);
        return end - start;
    }
    case SCI_SETREADONLY: m_doc.SetReadOnly(w != 0); return 0;
    // ---- clipboard and deletion ---------------------------------------------
    case SCI_CUT: Cut(); return 0;
    case SCI_COPY: Copy(); return 0;
    case SCI_PASTE: Paste(); return 0;
    case SCI_CLEAR: DeleteForward(); return 0;
    case SCI_DELETERANGE: {
        // Positions outside the text are cut to it; the selection keeps its
        // place in the text around the range.
        const int start = std::clamp(iw, 0, m_doc.Length());
        const int end = std::clamp(il < 0 ? start : start + il, start, m_doc.Length());
        // Read-only is checked here because the selection would otherwise be shifted for a delete
        // that DeleteRange refuses.
        if (end == start || m_doc.IsReadOnly())
            return 0;
        // For the range 5 to 9, position 3 stays, 7 falls back to 5 and 12 becomes 8.
        auto shift = [&](int pos) { return pos <= start ? pos : pos >= end ? pos - (end - start) : start; };
        const int caret = shift(m_caret), anchor = shift(m_anchor);
        m_doc.DeleteRange(start, end - start);
        SetSelection(caret, anchor, false);
        return 0;
    }
    // ---- undo -----------------------------------------------------------------
    case SCI_UNDO:
        // Undo gives no position back, so the caret stays where it was, cut to the new length, and
        // the selection is dropped.
        if (m_doc.Undo())
            SetSelection(std::min(m_caret, m_doc.Length()), std::min(m_caret, m_doc.Length()));
        return 0;
    case SCI_REDO:
        if (m_doc.Redo())
            SetSelection(std::min(m_caret, m_doc.Length()), std::min(m_caret, m_doc.Length()));
        return 0;
    case SCI_CANUNDO: return m_doc.CanUndo();
    case SCI_CANREDO: return m_doc.CanRedo();
    case SCI_EMPTYUNDOBUFFER: m_doc.EmptyUndoBuffer(); return 0;
    case SCI_SETSAVEPOINT: m_doc.SetSavePoint(); return 0;
    case SCI_GETMODIFY: return m_doc.IsModified();
    // ---- positions and selection ---------------------------------------------
    case SCI_GETCURRENTPOS: return m_caret;
    case SCI_GETANCHOR: return m_anchor;
    case SCI_SETCURRENTPOS: SetSelection(iw, m_anchor, false); return 0;
    case SCI_SETANCHOR: SetSelection(m_caret, iw, false); return 0;
    case SCI_GOTOPOS: SetSelection(iw, iw); return 0;
    case SCI_GOTOLINE: SetSelection(m_doc.LineStart(iw), m_doc.LineStart(iw)); return 0;
    case SCI_SETSEL: {
        // A negative l means the end of the text, a negative w no selection: the anchor joins the
        // caret.
        int caret = il < 0 ? m_doc.Length() : il;
        SetSelection(caret, iw < 0 ? caret : iw);
        return 0;
    }
    case SCI_SELECTALL: SetSelection(m_doc.Length(), 0, false); return 0;
    // The end never falls before the new start. In a selection from 3 to 8, a start of 5 gives 5
    // to 8 and a start of 10 an empty selection at 10.
    case SCI_SETSELECTIONSTART: SetSelection(std::max(iw, std::max(m_caret, m_anchor)), iw, false); return 0;
    case SCI_SETSELECTIONEND: SetSelection(iw, std::min(iw, std::min(m_caret, m_anchor)), false); return 0;
    case SCI_GETSELECTIONSTART: return std::min(m_caret, m_anchor);
    case SCI_GETSELECTIONEND: return std::max(m_caret, m_anchor);
    case SCI_LINEFROMPOSITION: return m_doc.LineFromPosition(iw);
    case SCI_POSITIONFROMLINE:
        // A negative line means the caret's line; a line past the last gives -1, not the text
        // length that LineStart would return.
        return iw < 0                    ? m_doc.LineStart(m_doc.LineFromPosition(m_caret))
               : iw >= m_doc.LineCount() ? -1
                                         : m_doc.LineStart(iw);
    case SCI_GETLINEENDPOSITION: return m_doc.LineEnd(iw);
    case SCI_GETLINECOUNT: return m_doc.LineCount();
    case SCI_GETCOLUMN: {
        int line = m_doc.LineFromPosition(iw), column = 0;
        for (int pos = m_doc.LineStart(line); pos < iw; ++pos)
            column = m_doc.CharAt(pos) == '\t' ? (column / m_tabWidth + 1) * m_tabWidth : column + 1;
        return column;
    }
    case SCI_WORDSTARTPOSITION: return WordStart(iw, l != 0);
    case SCI_WORDENDPOSITION: return WordEnd(iw, l != 0);
    case SCI_GETDOTTEDWORDBEFORE:
        return m_editBoxWords ? WordRun(iw, false, reinterpret_cast<char*>(l))
                              : DottedWordBefore(iw, reinterpret_cast<char*>(l));
    case SCI_BEGINUNDOACTION: m_doc.BeginUndoAction(); return 0;
    case SCI_ENDUNDOACTION: m_doc.EndUndoAction(); return 0;
    case SCI_GETWORDRUNAFTER: return WordRun(iw, true, reinterpret_cast<char*>(l));
    case SCI_SETHSCROLLBAR:
        m_hScrollBar = w != 0;
        UpdateScrollBars();
        return 0;
    case SCI_GETHSCROLLBAR: return m_hScrollBar;
    case SCI_SETMARGINLEFT:
        m_marginLeft = std::max(0, il);
        Redraw();
        return 0;
    case SCI_GETMARGINLEFT: return m_marginLeft;
    case SCI_SETMARGINRIGHT:
        m_marginRight = std::max(0, il);
        Redraw();
        return 0;
    case SCI_GETMARGINRIGHT: return m_marginRight;
    case SCI_FINDTEXT: return FindText(iw, reinterpret_cast<Sci_TextToFind*>(l));
    case SCI_BRACEMATCH: return BraceMatch(iw);
    case SCI_BRACEHIGHLIGHT:
        m_braces[0] = iw;
        m_braces[1] = il;
        m_braceStyle = STYLE_BRACELIGHT;
        Redraw();
        return 0;
    case SCI_BRACEBADLIGHT:
        m_braces[0] = iw;
        m_braces[1] = -1;
        m_braceStyle = STYLE_BRACEBAD;
        Redraw();
        return 0;
    case SCI_ZOOMIN:
    case SCI_ZOOMOUT:
    case SCI_SETZOOM: {
        // A zoom outside -10 to 20 is refused, not cut to the limit, and the old one stays.
        const int zoom = msg == SCI_ZOOMIN ? m_zoom + 1 : msg == SCI_ZOOMOUT ? m_zoom - 1 : iw;
        if (zoom < -10 || zoom > 20 || zoom == m_zoom)
            return 0;
        m_zoom = zoom;
        break;  // the line height is measured again
    }
    case SCI_GETZOOM: return m_zoom;
    case SCI_SETTABWIDTH:
        // At least 1, because the column arithmetic divides by it.
        m_tabWidth = std::max(1, iw);
        Redraw();
        return 0;
    case SCI_GETTABWIDTH: return m_tabWidth;
    case SCI_SETLINEINDENTATION: SetLineIndentation(iw, il); return 0;
    case SCI_GETLINEINDENTATION: return m_doc.LineIndentation(iw, m_tabWidth);
    case SCI_GETLINEINDENTPOSITION: return m_doc.LineIndentPosition(iw);
    case SCI_SCROLLCARET: ScrollCaret(); return 0;
    case SCI_GETFIRSTVISIBLELINE: return m_topLine;
    case SCI_LINESCROLL: SetTopLine(m_topLine + il); return 0;
    case SCI_LINESONSCREEN: return LinesOnScreen();
    case SCI_POINTXFROMPOSITION: return PointFromPosition(il).x;
    case SCI_POINTYFROMPOSITION: return PointFromPosition(il).y;
    case SCI_POSITIONFROMPOINT: return PositionFromPoint(iw, il);
    // ---- styles ---------------------------------------------------------------
    case SCI_STYLESETFORE: m_styles[iw & 0xFF].fore = static_cast<COLORREF>(l); break;
    case SCI_STYLESETBACK: m_styles[iw & 0xFF].back = static_cast<COLORREF>(l); break;
    case SCI_STYLESETBOLD: m_styles[iw & 0xFF].bold = l != 0; break;
    case SCI_STYLESETITALIC: m_styles[iw & 0xFF].italic = l != 0; break;
    case SCI_STYLESETSIZE: m_styles[iw & 0xFF].size = il; break;
    case SCI_STYLESETFONT: m_styles[iw & 0xFF].font = l ? Text(l) : ""; break;
    case SCI_STYLEGETFORE: return m_styles[iw & 0xFF].fore;
    case SCI_STYLEGETBACK: return m_styles[iw & 0xFF].back;
    case SCI_STYLEGETBOLD: return m_styles[iw & 0xFF].bold;
    case SCI_STYLEGETITALIC: return m_styles[iw & 0xFF].italic;
    case SCI_STYLEGETSIZE: return m_styles[iw & 0xFF].size;
    case SCI_STYLECLEARALL:
        // Overwrites each style with the default one, so STYLE_DEFAULT has to be set before this
        // message and the other styles after it.
        for (auto& style : m_styles)
            style = m_styles[STYLE_DEFAULT];
        break;
    case SCI_SETSTYLEBITS: m_styleBits = iw; return 0;
    case SCI_GETSTYLEBITS: return m_styleBits;
    case SCI_GETENDSTYLED: return m_doc.EndStyled();
    case SCI_STARTSTYLING: m_doc.StartStyling(iw); return 0;
    case SCI_SETSTYLING: m_doc.SetStyling(iw, il); return 0;
    // ---- margins and markers --------------------------------------------------
    case SCI_SETMARGINTYPEN:
        // Only margins 0 to 4 are accepted; other numbers are ignored, and the getters answer 0
        // for them.
        if (iw >= 0 && iw < 5)
            m_margins[iw].type = il;
        break;
    case SCI_GETMARGINTYPEN: return iw >= 0 && iw < 5 ? m_margins[iw].type : 0;
    case SCI_SETMARGINWIDTHN:
        if (iw >= 0 && iw < 5)
            m_margins[iw].width = std::max(0, il);
        break;
    case SCI_GETMARGINWIDTHN: return iw >= 0 && iw < 5 ? m_margins[iw].width : 0;
    case SCI_SETMARGINMASKN:
        if (iw >= 0 && iw < 5)
            m_margins[iw].mask = static_cast<uint32_t>(l);
        break;
    case SCI_GETMARGINMASKN: return iw >= 0 && iw < 5 ? static_cast<LRESULT>(m_margins[iw].mask) : 0;
    case SCI_SETMARGINSENSITIVEN:
        if (iw >= 0 && iw < 5)
            m_margins[iw].sensitive = l != 0;
        return 0;
    case SCI_GETMARGINSENSITIVEN: return iw >= 0 && iw < 5 && m_margins[iw].sensitive;
    case SCI_SETMARGINCURSORN:
        if (iw >= 0 && iw < 5)
            m_margins[iw].cursor = il;
        return 0;
    case SCI_MARKERDEFINE: m_markers[iw & 31].symbol = il; break;
    case SCI_MARKERSETFORE: m_markers[iw & 31].fore = static_cast<COLORREF>(l); break;
    case SCI_MARKERSETBACK: m_markers[iw & 31].back = static_cast<COLORREF>(l); break;
    // ---- lexer ------------------------------------------------------------------
    case SCI_SETLEXER:
        m_lexerNumber = iw;
        m_lexer = FindLexerModule(iw);
        // Moving the mark to 0 gives up the old lexer's work, and EnsureStyled lexes from the top
        // when it is next called. New properties and keyword lists do the same.
        m_doc.SetEndStyled(0);
        break;
    case SCI_SETLEXERLANGUAGE:
        m_lexer = FindLexerModuleByName(Text(l));
        m_lexerNumber = m_lexer ? m_lexer->number : 1;
        m_doc.SetEndStyled(0);
        break;
    case SCI_GETLEXER: return m_lexerNumber;
    case SCI_SETPROPERTY:
        if (w && l) {
            m_properties[Text(w)] = Text(l);
            m_doc.SetEndStyled(0);
        }
        return 0;
    case SCI_GETPROPERTY: {
        auto it = w ? m_properties.find(Text(w)) : m_properties.end();
        std::string value = it == m_properties.end() ? "" : it->second;
        // The answer leaves out the zero byte that is copied along, so the buffer needs one more
        // than it says.
        if (l)
            std::memcpy(reinterpret_cast<char*>(l), value.c_str(), value.size() + 1);
        return static_cast<LRESULT>(value.size());
    }
    case SCI_GETPROPERTYINT: {
        CLexAccessor acc(m_doc, m_properties);
        return acc.GetPropertyInt(w ? Text(w) : "", il);
    }
    case SCI_SETKEYWORDS:
        if (iw >= 0 && iw < kKeywordListCount) {
            m_keywords[iw].Set(Text(l));
            m_doc.SetEndStyled(0);
        }
        break;
    case SCI_COLOURISE:
        // The mark only moves back: at 100 with a start of 40 it becomes 40, but at 20 it stays,
        // or the text from 20 to 40 would be skipped.
        m_doc.SetEndStyled(std::min(m_doc.EndStyled(), std::max(0, iw)));
        EnsureStyled(il < 0 ? m_doc.Length() : il);
        break;
    // ---- folding ----------------------------------------------------------------
    case SCI_SETFOLDLEVEL: m_doc.SetLevel(iw, il); break;
    // Levels can come from the lexer's fold pass, so the line has to be styled to its end before
    // its level is read.
    case SCI_GETFOLDLEVEL: EnsureStyled(m_doc.LineStart(iw + 1)); return m_doc.GetLevel(iw);
    case SCI_GETLASTCHILD: return LastChild(iw, il);
    case SCI_GETFOLDPARENT: return FoldParent(iw);
    case SCI_SHOWLINES: ShowLines(iw, il, true); break;
    case SCI_HIDELINES: ShowLines(iw, il, false); break;
    case SCI_GETLINEVISIBLE: return LineVisible(iw);
    case SCI_SETFOLDEXPANDED:
        // The bound below is the document's line count, so m_contracted must have caught up with
        // it before it is indexed.
        SyncLineFlags();
        // Sets the flag alone; showing and hiding the lines is left to other messages.
        if (iw >= 0 && iw < m_doc.LineCount())
            m_contracted[iw] = w == 0;
        break;
    case SCI_GETFOLDEXPANDED: return FoldExpanded(iw);
    case SCI_TOGGLEFOLD: ToggleFold(iw); break;
    case SCI_ENSUREVISIBLE: EnsureLineVisible(iw); break;
    case SCI_SETFOLDFLAGS: m_foldFlags = iw; break;
    case SCI_SETAUTOMATICFOLD: m_automaticFold = iw; return 0;
    case SCI_GETAUTOMATICFOLD: return m_automaticFold;
    // ---- notifications ----------------------------------------------------------
    case SCI_SETMODEVENTMASK: m_modEventMask = iw; return 0;
    case SCI_GETMODEVENTMASK: return m_modEventMask;
    case SCI_SETMOUSEDWELLTIME: m_dwellTime = iw; return 0;
    case SCI_GETMOUSEDWELLTIME: return m_dwellTime;
    // ---- autocompletion and call tips ---------------------------------------------
    case SCI_AUTOCSHOW: AutoCShow(iw, Text(l)); return 0;
    case SCI_AUTOCCANCEL: AutoCCancel(); return 0;
    case SCI_AUTOCACTIVE: return m_autoc.active;
    case SCI_AUTOCPOSSTART: return m_autoc.startPos;
    case SCI_AUTOCCOMPLETE: AutoCComplete(); return 0;
    case SCI_AUTOCSELECT:
        // The first item that StartsWithNoCase accepts wins; without one the selection stays as it
        // was.
        if (m_autoc.active && l)
            for (size_t n = 0; n < m_autoc.items.size(); ++n)
                if (StartsWithNoCase(m_autoc.items[n], Text(l))) {
                    m_autoc.selected = static_cast<int>(n);
                    break;
                }
        Redraw();
        return 0;
    case SCI_AUTOCGETCURRENT: return m_autoc.active ? m_autoc.selected : -1;
    case SCI_AUTOCSETFILLUPS: m_autocFillUps = l ? Text(l) : ""; return 0;
    case SCI_AUTOCSETCHOOSESINGLE: m_autocChooseSingle = w != 0; return 0;
    case SCI_AUTOCSETIGNORECASE: m_autocIgnoreCase = w != 0; return 0;
    case SCI_REGISTERIMAGE: m_imageStrip = iw; return 0;
    case SCI_CALLTIPSHOW: CallTipShow(iw, Text(l)); return 0;
    case SCI_CALLTIPCANCEL: CallTipCancel(); return 0;
    case SCI_CALLTIPACTIVE: return m_callTip.active;
    case SCI_CALLTIPPOSSTART: return m_callTip.position;
    case SCI_CALLTIPSETHLT:
        m_callTip.hltStart = iw;
        m_callTip.hltEnd = il;
        Redraw();
        return 0;
    case SCI_CALLTIPSETBACK: m_callTip.back = static_cast<COLORREF>(w); return 0;
    case SCI_CALLTIPSETFORE: m_callTip.fore = static_cast<COLORREF>(w); return 0;
    case SCI_CALLTIPSETFOREHLT: m_callTip.foreHlt = static_cast<COLORREF>(w); return 0;
    case SCI_CALLTIPUSESTYLE:
        m_callTip.useStyle = true;
        m_callTip.tabWidth = iw;
        return 0;
    default: return 0;
    }
    // Zero marks the height as not measured; style and zoom changes come through here because they
    // can change the font.
    m_lineHeight = 0;
    Redraw();
    return 0;
}
