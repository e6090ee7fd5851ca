// The multi-line text window's construction, its paragraphs, the selection,
// editing and the clipboard.
#include "ui/controls/editbox/editbox.h"

#include <algorithm>
#include <cstring>

#include "platform/window/winuser.h"
#include "ui/framework/wndclass.h"
#include "ui/framework/wndutil.h"

// Text lives in heap-owned paragraphs, and a position is a paragraph and character pair. The
// selection is held twice: as m_anchor and m_end, and as a span in each paragraph, which
// SetSelection derives from those two ends and DeleteSelection erases. An edit first removes the
// selection, then changes paragraph text, calls TextChanged to restore the run and the display
// lines, and finishes in EndInsert or AfterEdit, which place the caret and send EN_UPDATE.
// EN_CHANGE is left to the callers of those steps, so one user action can cover several
// insertions.
CG_IMPLEMENT_DYNCREATE(CCEditBox, CGControl)

CEditRunStyle::CEditRunStyle()
{
    font.Set("MS Sans Serif", 9, false, false, false, false, -1);
}

// The runs are expected in text order, so the first one whose end lies past i is the answer. With
// runs covering 0 to 2 and 3 to 6, i = 3 fails 3 < 3 and gets the second run. Null comes back only
// when there are no runs.
const CEditRun* CEditParagraph::RunAt(int i) const
{
    for (const CEditRun& r : runs)
        if (i < r.start + r.length)
            return &r;
    return runs.empty() ? nullptr : &runs.back();
}

CCEditBox::CCEditBox()
{
    Init();
}

// Delegating to the default constructor runs Init before the window is created, so messages that
// arrive during creation find the members set.
CCEditBox::CCEditBox(CGWnd* parent, UINT id, DWORD style) : CCEditBox()
{
    CreateBox(parent, style, id);
}

CCEditBox::~CCEditBox() = default;

void CCEditBox::Init()
{
    // This only sets capacity. The box starts with no paragraph at all, a state the editing
    // methods have to allow for.
    m_paragraphs.reserve(32);
    m_colors.SetColor(1, GetSysColor(COLOR_WINDOW));
    m_textFont.Set("MS Sans Serif", 9, false, false, false, false, -1);
    m_flat = FALSE;
    m_borderStyle = 2;
    m_hotState = 8;
    m_alignment = 1;
    m_readOnly = false;
}

// A style of 0 stands for the default set, so a caller cannot ask for a window with no style bits.
BOOL CCEditBox::CreateBox(CGWnd* parent, DWORD style, UINT id)
{
    if (style == 0)
        style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;
    return Create(parent, style, id, nullptr, CG_WNDCLASS_TEXT);
}

// ---- paragraphs -------------------------------------------------------------------------------------

std::unique_ptr<CEditParagraph> CCEditBox::MakeParagraph(std::string text) const
{
    auto p = std::make_unique<CEditParagraph>();
    p->text = std::move(text);
    // Even empty text gets one run, of length 0. TextChanged relies on that first run being there,
    // since its style is the one that survives an edit.
    CEditRun run;
    run.start = 0;
    run.length = static_cast<int>(p->text.size());
    run.style = std::make_unique<CEditRunStyle>();
    p->runs.push_back(std::move(run));
    p->wrap = m_listWrap;
    // The width leaves 3 pixels on each side, so a client width of 206 wraps at 200. It has to be
    // set before Layout is called, and OnSize repeats the same sum when the window changes.
    p->wrapWidth = GetClientSize().cx - 6;
    Layout(*p);
    return p;
}

// Everything is emptied before the first notice, so an owner that reads the box from either notice
// finds no text. SetText fills the paragraphs only after this returns. The modified flag is not
// touched.
void CCEditBox::Reset()
{
    m_paragraphs.clear();
    m_firstPara = m_firstLine = m_lastPara = 0;
    m_hOffset = m_vOffset = 0;
    m_anchor = m_end = m_caret = m_lastDrag = CEditPos{};
    Notify(EN_UPDATE);
    if (m_hWnd)
        Invalidate(FALSE);
    Notify(EN_CHANGE);
}

// The text is cut at breaks of one or two characters: "a\r\n\r\nb" gives "a", an empty paragraph
// and "b", while "a\n\nb" gives just "a" and "b". InsertText differs here, as it pairs only CR LF.
void CCEditBox::SetText(const char* text)
{
    Reset();
    m_text = text ? text : "";
    const char* p = m_text.GetText();
    std::string current;
    bool open = false;
    while (*p) {
        if (*p == '\r' || *p == '\n') {
            ++p;
            // A second CR or LF right after belongs to the same break.
            if (*p == '\r' || *p == '\n')
                ++p;
            m_paragraphs.push_back(MakeParagraph(std::move(current)));
            // A moved-from string has an unspecified value, so it is cleared before it collects
            // the next paragraph.
            current.clear();
            open = false;
            continue;
        }
        current.push_back(*p++);
        open = true;
    }
    // The flag open is set only by characters after the last break. Text that ends in a break
    // therefore gets no extra empty paragraph, and empty text leaves the box without any.
    if (open)
        m_paragraphs.push_back(MakeParagraph(std::move(current)));
    ComputeLastVisible();
    if (m_hWnd) {
        Invalidate(FALSE);
        UpdateCaret();
    }
}

// m_listWrap is kept for paragraphs made later; the present ones are laid out again with the wrap
// width they already hold. That changes how many lines they have, so the first visible line is
// corrected before the last visible one is computed from it.
void CCEditBox::SetWrap(bool on)
{
    m_listWrap = on;
    for (auto& p : m_paragraphs) {
        p->wrap = on;
        Layout(*p);
    }
    NormalizeTop(m_firstPara, m_firstLine);
    ComputeLastVisible();
    if (m_hWnd)
        Invalidate(FALSE);
}

// ---- selection ----------------------------------------------------------------------------------------

void CCEditBox::SetSelection(int anchorPara, int anchorChar, int endPara, int endChar, bool repaint)
{
    m_anchor = CEditPos{anchorPara, anchorChar};
    m_end = CEditPos{endPara, endChar};
    // Old spans are cleared everywhere first. One left behind outside the new range would be
    // erased by the next DeleteSelection.
    for (auto& p : m_paragraphs)
        p->selStart = p->selLength = 0;
    if (!(m_anchor == m_end) && !m_paragraphs.empty()) {
        CEditPos from = m_anchor, to = m_end;
        if (to.para < from.para || (to.para == from.para && to.ch < from.ch))
            std::swap(from, to);
        const int last = std::min(to.para, ParagraphCount() - 1);
        for (int i = std::max(0, from.para); i <= last; ++i) {
            CEditParagraph& p = *m_paragraphs[static_cast<size_t>(i)];
            const int size = static_cast<int>(p.text.size());
            // The first paragraph is selected from its start character, the last up to its end
            // character, and those between in full. For "Hello", "abc", "xyz" and a selection from
            // (0,3) to (2,1), the spans are 3 with length 2, 0 with length 3, and 0 with length 1.
            const int start = i == from.para ? std::clamp(from.ch, 0, size) : 0;
            const int end = i == to.para ? std::clamp(to.ch, 0, size) : size;
            p.selStart = start;
            p.selLength = std::max(0, end - start);
        }
    }
    if (repaint && m_hWnd)
        Invalidate(FALSE);
}

void CCEditBox::SelectAll()
{
    if (m_paragraphs.empty())
        return;
    const int last = ParagraphCount() - 1;
    SetSelection(0, 0, last, static_cast<int>(m_paragraphs.back()->text.size()), true);
}

// The caller must pass the earlier position first; GetSelectedText swaps its ends for that.
// Characters past a paragraph's end are clamped.
CString CCEditBox::TextBetween(CEditPos from, CEditPos to) const
{
    std::string out;
    const int last = std::min(to.para, ParagraphCount() - 1);
    for (int i = std::max(0, from.para); i <= last; ++i) {
        const std::string& t = m_paragraphs[static_cast<size_t>(i)]->text;
        const int size = static_cast<int>(t.size());
        const int start = i == from.para ? std::clamp(from.ch, 0, size) : 0;
        const int end = i == to.para ? std::clamp(to.ch, 0, size) : size;
        // The break goes before each paragraph but the first, so the result has no trailing CR LF,
        // and an empty paragraph still adds its break.
        if (i > from.para)
            out += "\r\n";
        if (end > start)
            out.append(t, static_cast<size_t>(start), static_cast<size_t>(end - start));
    }
    return CString(out.c_str());
}

CString CCEditBox::GetWholeText() const
{
    if (m_paragraphs.empty())
        return CString("");
    return TextBetween(CEditPos{0, 0},
                       CEditPos{ParagraphCount() - 1, static_cast<int>(m_paragraphs.back()->text.size())});
}

CString CCEditBox::GetSelectedText() const
{
    if (!HasSelection())
        return CString("");
    CEditPos from = m_anchor, to = m_end;
    if (to.para < from.para || (to.para == from.para && to.ch < from.ch))
        std::swap(from, to);
    return TextBetween(from, to);
}

// ---- editing --------------------------------------------------------------------------------------------

CEditPos CCEditBox::DeleteSelection()
{
    CEditPos from = m_anchor, to = m_end;
    if (to.para < from.para || (to.para == from.para && to.ch < from.ch))
        std::swap(from, to);
    if (m_paragraphs.empty())
        return CEditPos{};
    from.para = std::clamp(from.para, 0, ParagraphCount() - 1);
    from.ch = std::clamp(from.ch, 0, static_cast<int>(m_paragraphs[static_cast<size_t>(from.para)]->text.size()));
    // Without a selection the clamped anchor is the answer, so BeginInsert can use this method to
    // find the insertion point in both cases.
    if (!HasSelection())
        return from;
    // Going from the last paragraph to the first keeps the indexes still to be visited valid when
    // one is removed. Removed paragraphs lie after from.para, so the returned position stays valid
    // too. The first and last paragraphs are not joined: cutting (0,3) to (1,1) out of "Hello" and
    // "xyz" leaves "Hel" and "yz".
    for (int i = ParagraphCount() - 1; i >= 0; --i) {
        CEditParagraph& p = *m_paragraphs[static_cast<size_t>(i)];
        if (p.selLength <= 0)
            continue;
        p.text.erase(static_cast<size_t>(p.selStart), static_cast<size_t>(p.selLength));
        p.selStart = p.selLength = 0;
        // A paragraph left empty goes, unless the insertion point is in it.
        if (p.text.empty() && i != from.para) {
            m_paragraphs.erase(m_paragraphs.begin() + i);
            continue;
        }
        TextChanged(p);
    }
    m_anchor = m_end = from;
    return from;
}

// InsertChar and InsertText index the paragraph at the returned position without a check, so this
// must leave at least one paragraph behind.
CEditPos CCEditBox::BeginInsert()
{
    CEditPos at = DeleteSelection();
    if (m_paragraphs.empty()) {
        m_paragraphs.push_back(MakeParagraph(std::string()));
        at = CEditPos{};
    }
    return at;
}

void CCEditBox::EndInsert(CEditPos at)
{
    m_anchor = m_end = at;
    ComputeLastVisible();
    if (m_hWnd)
        Invalidate(FALSE);
    MoveCaretTo(at);
    Notify(EN_UPDATE);
    m_modified = true;
}

// The position comes from the anchor by way of DeleteSelection, not from m_caret, so code that
// moves the caret has to keep the anchor in step.
void CCEditBox::InsertChar(unsigned char ch)
{
    if (m_readOnly)
        return;
    CEditPos at = BeginInsert();
    CEditParagraph& p = *m_paragraphs[static_cast<size_t>(at.para)];
    at.ch = std::clamp(at.ch, 0, static_cast<int>(p.text.size()));
    p.text.insert(p.text.begin() + at.ch, static_cast<char>(ch));
    TextChanged(p);
    ++at.ch;
    EndInsert(at);
}

// Inserting "X\nY" between "ab" and "cd" first gives "abXcd", then splits it into "abX" and "cd",
// and ends with "abX" and "Ycd", the caret at (1,1). CR LF counts as one break, but two LFs make
// two.
void CCEditBox::InsertText(const char* text)
{
    if (m_readOnly || !text)
        return;
    CEditPos at = BeginInsert();
    for (const char* c = text; *c; ++c) {
        // The paragraph is looked up again for each character, because a break moves the insertion
        // point into a new one.
        CEditParagraph& p = *m_paragraphs[static_cast<size_t>(at.para)];
        at.ch = std::clamp(at.ch, 0, static_cast<int>(p.text.size()));
        if (*c == '\r' || *c == '\n') {
            if (*c == '\r' && c[1] == '\n')
                ++c;
            // A break splits the paragraph at the insertion point.
            std::string tail = p.text.substr(static_cast<size_t>(at.ch));
            p.text.erase(static_cast<size_t>(at.ch));
            TextChanged(p);
            m_paragraphs.insert(m_paragraphs.begin() + at.para + 1, MakeParagraph(std::move(tail)));
            at = CEditPos{at.para + 1, 0};
            continue;
        }
        if (*c == '\t') {
            // A tab is stored as m_tabWidth blanks, not as a tab character. With a width of 0, the
            // initial value, or below, nothing is inserted.
            p.text.insert(static_cast<size_t>(at.ch), static_cast<size_t>(std::max(0, m_tabWidth)), ' ');
            at.ch += std::max(0, m_tabWidth);
        } else {
            p.text.insert(p.text.begin() + at.ch, *c);
            ++at.ch;
        }
        TextChanged(p);
    }
    EndInsert(at);
}

void CCEditBox::Copy()
{
    if (!HasSelection())
        return;  // an empty selection leaves the clipboard as it is
    CopyTextToClipboard(m_hWnd, GetSelectedText().GetText());
}

void CCEditBox::Cut()
{
    if (!HasSelection())
        return;
    Copy();
    // In a read-only box Cut acts as Copy: the clipboard is filled and the text stays.
    if (m_readOnly)
        return;
    DeleteSelection();
    ComputeLastVisible();
    if (m_hWnd)
        Invalidate(FALSE);
    // DeleteSelection has set m_anchor to the earlier end of what was removed, so the caret goes
    // there.
    MoveCaretTo(m_anchor);
    Notify(EN_UPDATE);
    m_modified = true;
    Notify(EN_CHANGE);
}

void CCEditBox::Paste()
{
    if (m_readOnly)
        return;
    const std::string text = ReadClipboardText(m_hWnd);
    // An empty clipboard text returns before InsertText, which would otherwise delete the
    // selection and put nothing in its place.
    if (text.empty())
        return;
    InsertText(text.c_str());
    Notify(EN_CHANGE);
}

// This closes an edit that may have removed paragraphs. The first visible line may no longer
// exist, so NormalizeTop has to run before ComputeLastVisible, which starts from it.
void CCEditBox::AfterEdit(CEditPos pos)
{
    m_anchor = m_end = pos;
    SetSelection(pos.para, pos.ch, pos.para, pos.ch, false);
    NormalizeTop(m_firstPara, m_firstLine);
    ComputeLastVisible();
    if (m_hWnd)
        Invalidate(FALSE);
    MoveCaretTo(pos);
    Notify(EN_UPDATE);
    m_modified = true;
}

void CCEditBox::TextChanged(CEditParagraph& p) const
{
    // Edited text takes the first run's style over its whole length.
    p.runs.resize(1);
    p.runs.front().length = static_cast<int>(p.text.size());
    Layout(p);
}

// Paragraph para + 1 must exist; DeleteAtCaret checks that. The reference p survives the erase
// because the vector moves only the owning pointers, not the paragraphs.
void CCEditBox::JoinWithNext(int para)
{
    CEditParagraph& p = *m_paragraphs[static_cast<size_t>(para)];
    p.text += m_paragraphs[static_cast<size_t>(para) + 1]->text;
    m_paragraphs.erase(m_paragraphs.begin() + para + 1);
    TextChanged(p);
}

// An empty box would give std::clamp an upper bound of -1 below its lower bound of 0, which is
// undefined, so callers check for paragraphs first.
CEditPos CCEditBox::CaretInText() const
{
    CEditPos at = m_caret;
    at.para = std::clamp(at.para, 0, ParagraphCount() - 1);
    at.ch = std::clamp(at.ch, 0, static_cast<int>(m_paragraphs[static_cast<size_t>(at.para)]->text.size()));
    return at;
}

void CCEditBox::DeleteBackward()
{
    DeleteAtCaret(true);
}

void CCEditBox::DeleteForward()
{
    DeleteAtCaret(false);
}

void CCEditBox::DeleteAtCaret(bool backward)
{
    if (m_readOnly || m_paragraphs.empty())
        return;
    if (HasSelection()) {
        AfterEdit(DeleteSelection());
        return;
    }
    CEditPos at = CaretInText();
    CEditParagraph& p = *m_paragraphs[static_cast<size_t>(at.para)];
    const int size = static_cast<int>(p.text.size());
    // Backspace needs a character before the caret, Delete one at it. Stepping back first lets
    // both erase at at.ch: in "abc" with the caret at 2, Backspace removes "b" and ends at 1,
    // Delete removes "c" and stays at 2.
    if (backward ? at.ch > 0 : at.ch < size) {
        // A character of the paragraph.
        if (backward)
            --at.ch;
        p.text.erase(static_cast<size_t>(at.ch), 1);
        TextChanged(p);
    } else if (backward ? at.para > 0 : at.para + 1 < ParagraphCount()) {
        // The edge between two paragraphs: they join.
        const int first = backward ? at.para - 1 : at.para;
        // The length is read before the join because it marks the seam: "ab" and "cd" become
        // "abcd" with the caret at 2.
        const int joined = static_cast<int>(m_paragraphs[static_cast<size_t>(first)]->text.size());
        JoinWithNext(first);
        at = CEditPos{first, joined};
    } else {
        return;
    }
    AfterEdit(at);
}

// The new position is worked out first, and then the selection is either stretched from its anchor
// or collapsed there. A key that cannot move, such as Up on the first line, still collapses the
// selection unless extend is set; an unknown key leaves it alone.
void CCEditBox::MoveCaretByKey(UINT key, bool extend)
{
    if (m_paragraphs.empty())
        return;
    CEditPos at = CaretInText();
    const CEditParagraph& p = *m_paragraphs[static_cast<size_t>(at.para)];
    const int size = static_cast<int>(p.text.size());
    const int line = LineOf(p, at.ch);
    const CEditLine& l = p.lines[static_cast<size_t>(line)];
    switch (key) {
    case VK_LEFT:
        if (at.ch > 0)
            --at.ch;
        else if (at.para > 0)
            at = CEditPos{at.para - 1, static_cast<int>(m_paragraphs[static_cast<size_t>(at.para) - 1]->text.size())};
        break;
    case VK_RIGHT:
        if (at.ch < size)
            ++at.ch;
        else if (at.para + 1 < ParagraphCount())
            at = CEditPos{at.para + 1, 0};
        break;
    // Home and End go by the display line, not the paragraph. On a wrapped line that starts at 10
    // with length 8 they give 10 and 18.
    case VK_HOME: at.ch = l.start; break;
    case VK_END: at.ch = l.start + l.length; break;
    case VK_UP:
    case VK_DOWN: {
        // The same offset in the display line above or below.
        const int offset = at.ch - l.start;
        int para = at.para, target = line + (key == VK_UP ? -1 : 1);
        // Line -1 means the last display line of the paragraph above; a line past the end means
        // the first one of the paragraph below.
        if (target < 0) {
            if (para == 0)
                break;
            --para;
            target = static_cast<int>(m_paragraphs[static_cast<size_t>(para)]->lines.size()) - 1;
        } else if (target >= static_cast<int>(p.lines.size())) {
            if (para + 1 >= ParagraphCount())
                break;
            ++para;
            target = 0;
        }
        const CEditLine& t = m_paragraphs[static_cast<size_t>(para)]->lines[static_cast<size_t>(target)];
        // A shorter line stops the caret at its end: offset 12 on a line starting at 20 with
        // length 5 gives 25. The offset is taken afresh on each key, so the next move starts from
        // there.
        at = CEditPos{para, t.start + std::min(offset, t.length)};
        break;
    }
    default: return;
    }
    if (extend) {
        m_end = at;
        SetSelection(m_anchor.para, m_anchor.ch, at.para, at.ch, true);
    } else {
        m_anchor = m_end = at;
        SetSelection(at.para, at.ch, at.para, at.ch, true);
    }
    MoveCaretTo(at);
}
