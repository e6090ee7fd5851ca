// The "EDIT" class: single-line and multi-line text boxes with a caret,
// selection by keys and mouse, one level of undo, the clipboard, a text
// limit, password characters and read-only boxes. A multi-line box keeps
// its lines separated by "\r\n" and scrolls vertically (WS_VSCROLL shows
// the bar); a single-line box scrolls sideways to keep the caret in view.
// A box with a password character never hands its text to the clipboard.
#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/window/ctlcommon.h"
#include "platform/window/scrollinfo.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace winsys {

namespace {

// Blank pixels kept at the left and right edge. PosFromChar adds it, CharFromPos takes it off
// again and Paint starts each line from it, so the three must agree or clicks and caret drift away
// from the drawn letters.
constexpr int kMargin = 2;

// One instance per window, attached at WM_NCCREATE and deleted at WM_NCDESTROY. Positions are byte
// offsets into text, one byte per character.
struct EditState {
    // Only the handle is stored; the box never deletes the font.
    HFONT font = nullptr;
    std::string text;
    // The fixed end of the selection, while caret is the end that moves. Either may be the larger,
    // and equal values mean no selection. Code that needs them in order goes through SelStart and
    // SelEnd.
    size_t anchor = 0;
    size_t caret = 0;
    bool modified = false;
    // The most bytes ReplaceSelection and WM_SETTEXT leave in text. EM_LIMITTEXT with 0 brings
    // this default back.
    size_t limit = 0x7FFFFFFE;
    // Zero means the text is shown as it is; any other value is drawn for every character and
    // blocks copying.
    char passwordChar = 0;
    bool focused = false;
    // Pixels by which the text is shifted left. It applies to multi-line boxes too, for lines
    // wider than the client area.
    int xOffset = 0;
    // Zero-based index of the line at the top of the view; used by multi-line boxes only.
    int firstLine = 0;
    // True while a mouse drag that began in this box extends the selection.
    bool selecting = false;
    bool canUndo = false;
    // The text and selection from before the last undoable edit. They mean something only while
    // canUndo is set.
    std::string undoText;
    size_t undoAnchor = 0, undoCaret = 0;
};

// Lower case for the 1251 code page. Latin capitals and 0xC0 to 0xDF move up by 32, so 0xC0
// becomes 0xE0; bytes from 0xE0 on are lower case already. The pair 0xA8 and 0xB8 lies outside
// that pattern and is mapped by hand.
unsigned char Lower1251(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || c >= 0xC0)
        return c >= 0xE0 ? c : static_cast<unsigned char>(c + 32);
    return c == 0xA8 ? 0xB8 : c;
}

bool Multi(HWND h)
{
    return (StyleOf(h) & ES_MULTILINE) != 0;
}

size_t SelStart(const EditState* s)
{
    return std::min(s->anchor, s->caret);
}
size_t SelEnd(const EditState* s)
{
    return std::max(s->anchor, s->caret);
}

// Where each line begins; a line ends before "\r\n" (or "\n").
std::vector<size_t> LineStarts(const std::string& t)
{
    // The list starts with 0, so even empty text has one line and LineOf always finds an entry. A
    // text ending in a line break gets a last, empty line.
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n')
            starts.push_back(i + 1);
    return starts;
}
size_t LineEnd(const std::string& t, const std::vector<size_t>& starts, size_t line)
{
    size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : t.size();
    if (end > starts[line] && end <= t.size() && end > 0 && line + 1 < starts.size() && t[end - 1] == '\r')
        --end;
    return end;
}
size_t LineOf(const std::vector<size_t>& starts, size_t index)
{
    return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), index) - starts.begin()) - 1;
}

// The text as shown: password characters in place of the letters.
std::string Shown(const EditState* s, size_t from, size_t to)
{
    // One mask character per byte keeps offsets and widths in step, so measuring, hit testing and
    // painting work the same for password boxes.
    if (s->passwordChar)
        return std::string(to - from, s->passwordChar);
    return s->text.substr(from, to - from);
}

int LineHeight(HWND h, EditState* s)
{
    return FontLineHeight(h, s->font);
}

int TextWidth(HDC dc, const std::string& t)
{
    if (t.empty())
        return 0;
    SIZE size{};
    GetTextExtentPoint32A(dc, t.data(), static_cast<int>(t.size()), &size);
    return size.cx;
}

int VisibleLines(HWND h, EditState* s)
{
    RECT r;
    GetClientRect(h, &r);
    // At least one line, so that Page Up and Page Down still move in a box lower than one line of
    // text.
    return std::max(1, (r.bottom - r.top) / LineHeight(h, s));
}

// The client point of a character position (its left edge, line top).
POINT PosFromChar(HWND h, EditState* s, size_t index)
{
    const auto starts = LineStarts(s->text);
    index = std::min(index, s->text.size());
    const size_t line = Multi(h) ? LineOf(starts, index) : 0;
    const size_t start = Multi(h) ? starts[line] : 0;
    HDC dc = GetDC(h);
    // The width depends on the font selected in the DC, so the control's font goes in before
    // measuring, and the old one goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, ControlFont(s->font));
    const int x = TextWidth(dc, Shown(s, start, index));
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    // Single-line text sits one pixel below the top edge, the same offset Paint uses.
    const int y = Multi(h) ? (static_cast<int>(line) - s->firstLine) * LineHeight(h, s) : 1;
    return POINT{kMargin + x - s->xOffset, y};
}

// The character position nearest to a client point.
size_t CharFromPos(HWND h, EditState* s, POINT p)
{
    const auto starts = LineStarts(s->text);
    size_t line = 0;
    if (Multi(h)) {
        // A point above the client area counts as one line above the view. Plain division would
        // round a small negative y to 0 and stay on the first visible line, so dragging upwards
        // would not scroll.
        const int at = s->firstLine + (p.y >= 0 ? p.y / LineHeight(h, s) : -1);
        line = static_cast<size_t>(std::clamp(at, 0, static_cast<int>(starts.size()) - 1));
    }
    const size_t start = Multi(h) ? starts[line] : 0;
    // LineEnd stops before the line break, so a click to the right of the text never lands between
    // '\r' and '\n'.
    const size_t end = Multi(h) ? LineEnd(s->text, starts, line) : s->text.size();
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, ControlFont(s->font));
    // Undoes the margin and the sideways scroll, giving a distance from the start of the line.
    const int target = p.x - kMargin + s->xOffset;
    size_t best = start;
    int prev = 0;
    for (size_t i = start + 1; i <= end; ++i) {
        const int w = TextWidth(dc, Shown(s, start, i));
        // A character's left half belongs to the position before it, its right half to the one
        // after. With characters 10 pixels wide, target 14 passes the first midpoint, 5, but not
        // the second, 15, and gives start + 1; target 15 gives start + 2.
        if (target < (prev + w) / 2)
            break;
        best = i;
        prev = w;
    }
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return best;
}

void UpdateScrollBar(HWND h, EditState* s)
{
    if (!Multi(h) || !(StyleOf(h) & WS_VSCROLL))
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range is inclusive, hence the minus one: 20 lines give 0 to 19. With a page of 5,
    // WM_VSCROLL lets the top line go no further than 15.
    si.nMax = static_cast<int>(LineStarts(s->text).size()) - 1;
    si.nPage = static_cast<UINT>(VisibleLines(h, s));
    si.nPos = s->firstLine;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

void PlaceCaret(HWND h, EditState* s)
{
    // The caret is created on WM_SETFOCUS and destroyed on WM_KILLFOCUS, so without focus there is
    // none of ours to move.
    if (!s->focused)
        return;
    const POINT p = PosFromChar(h, s, s->caret);
    SetCaretPos(p.x, p.y);
}

// Scrolls so that the caret is in view.
void ScrollToCaret(HWND h, EditState* s)
{
    RECT r;
    GetClientRect(h, &r);
    const int width = r.right - r.left - 2 * kMargin;
    if (Multi(h)) {
        const auto starts = LineStarts(s->text);
        const int line = static_cast<int>(LineOf(starts, s->caret));
        const int visible = VisibleLines(h, s);
        if (line < s->firstLine)
            s->firstLine = line;
        else if (line >= s->firstLine + visible)
            s->firstLine = line - visible + 1;
    }
    const POINT p = PosFromChar(h, s, s->caret);
    // Takes the scroll back out, leaving the caret's distance from the start of its line.
    const int x = p.x - kMargin + s->xOffset;
    // A quarter of the width is left as slack so that the view does not shift on every key. With
    // width 100 and offset 0, a caret at 130 sets the offset to 55 and appears at 75; moving back
    // to 40 then sets it to 15.
    if (x < s->xOffset)
        s->xOffset = std::max(0, x - width / 4);
    else if (x > s->xOffset + width)
        s->xOffset = x - width + width / 4;
    UpdateScrollBar(h, s);
    InvalidateRect(h, nullptr, TRUE);
    PlaceCaret(h, s);
}

// Both ends are cut to the text length, so callers may pass values that are too large. The order
// is kept: the caret may come before the anchor, and the view follows the caret.
void SetSelection(HWND h, EditState* s, size_t anchor, size_t caret)
{
    s->anchor = std::min(anchor, s->text.size());
    s->caret = std::min(caret, s->text.size());
    ScrollToCaret(h, s);
}

// Replaces the selection; false when nothing could be put in.
bool ReplaceSelection(HWND h, EditState* s, std::string insert, bool undoable)
{
    const DWORD style = StyleOf(h);
    if (style & ES_UPPERCASE)
        for (char& c : insert)
            c = static_cast<char>(Cp1251Upper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE)
        for (char& c : insert)
            c = static_cast<char>(Lower1251(static_cast<unsigned char>(c)));
    if (!Multi(h)) {
        // A single line takes the text up to its first line break.
        const size_t br = insert.find_first_of("\r\n");
        if (br != std::string::npos)
            insert.resize(br);
    }
    // Case mapping and the cut at a line break come first, so the limit is measured against the
    // text that would really go in.
    const size_t start = SelStart(s), end = SelEnd(s);
    // The selected text is about to go, so it does not count. With limit 10, 8 bytes of text and 3
    // selected, 5 may be inserted. The inner min keeps the unsigned subtraction at 0 when the
    // limit was lowered below the present length.
    const size_t room = s->limit - std::min(s->limit, s->text.size() - (end - start));
    bool truncated = false;
    if (insert.size() > room) {
        insert.resize(room);
        truncated = true;
    }
    // Nothing to insert and nothing to delete: the undo copy, the modified flag and the parent are
    // left alone, except that a full box still reports EN_MAXTEXT.
    if (insert.empty() && start == end) {
        if (truncated)
            NotifyParent(h, EN_MAXTEXT);
        return false;
    }
    // The copy must be taken before the text is replaced, and it overwrites the previous one,
    // which is why there is a single level of undo.
    if (undoable) {
        s->undoText = s->text;
        s->undoAnchor = s->anchor;
        s->undoCaret = s->caret;
        s->canUndo = true;
    }
    s->text.replace(start, end - start, insert);
    s->anchor = s->caret = start + insert.size();
    s->modified = true;
    ScrollToCaret(h, s);
    // The text, selection and scroll position are final by now, so a parent that queries or
    // changes the box from its handler sees a consistent state. The state is not read again after
    // this point.
    NotifyParent(h, EN_UPDATE);
    NotifyParent(h, EN_CHANGE);
    if (truncated)
        NotifyParent(h, EN_MAXTEXT);
    return true;
}

// Cutting is this call followed by an empty ReplaceSelection, made only on true. A password box,
// an empty selection or a clipboard that cannot be opened therefore leaves the text in place.
bool CopyToClipboard(HWND h, EditState* s)
{
    if (s->passwordChar || SelStart(s) == SelEnd(s))
        return false;
    const std::string part = s->text.substr(SelStart(s), SelEnd(s) - SelStart(s));
    if (!OpenClipboard(h))
        return false;
    EmptyClipboard();
    // The clipboard needs a movable block, and CF_TEXT ends with a zero, hence the extra byte.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, part.size() + 1);
    if (block) {
        char* p = static_cast<char*>(GlobalLock(block));
        std::memcpy(p, part.c_str(), part.size() + 1);
        GlobalUnlock(block);
        // After a successful call the block belongs to the system and must not be freed here.
        SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
    return block != nullptr;
}

void Paste(HWND h, EditState* s)
{
    if (StyleOf(h) & ES_READONLY)
        return;
    if (!OpenClipboard(h))
        return;
    std::string text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            // The block belongs to the clipboard, so the text is copied up to its zero before the
            // clipboard is closed. ReplaceSelection, which notifies the parent, runs only after
            // closing.
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    // An empty or missing clipboard text must not reach ReplaceSelection, which would take it as a
    // request to delete the selection.
    if (!text.empty())
        ReplaceSelection(h, s, text, true);
}

void Undo(HWND h, EditState* s)
{
    if (!s->canUndo || (StyleOf(h) & ES_READONLY))
        return;
    // Swapping rather than copying makes a second undo bring the edit back. After typing c behind
    // "ab", the first undo shows "ab" and the next "abc"; canUndo stays set for that.
    std::swap(s->text, s->undoText);
    std::swap(s->anchor, s->undoAnchor);
    std::swap(s->caret, s->undoCaret);
    s->anchor = std::min(s->anchor, s->text.size());
    s->caret = std::min(s->caret, s->text.size());
    s->modified = true;
    ScrollToCaret(h, s);
    NotifyParent(h, EN_UPDATE);
    NotifyParent(h, EN_CHANGE);
}

bool IsWordChar(char c)
{
    // isalnum is undefined for negative values, and char may be signed, so the byte is widened as
    // unsigned. Bytes from 0xC0 and the pair 0xA8 and 0xB8 are the 1251 letters that Lower1251
    // handles.
    const auto b = static_cast<unsigned char>(c);
    return std::isalnum(b) || b >= 0xC0 || b == 0xA8 || b == 0xB8 || c == '_';
}

// Skips separators, then the word before them. In "one two", position 7 goes to 4, and 4 goes to
// 0. Line breaks count as separators, so the step can cross to an earlier line.
size_t WordLeft(const std::string& t, size_t i)
{
    while (i > 0 && !IsWordChar(t[i - 1]))
        --i;
    while (i > 0 && IsWordChar(t[i - 1]))
        --i;
    return i;
}
// Skips the rest of the word, then the separators after it, to reach the next word: in "one two",
// 0 goes to 4. It stops in front of a line break.
size_t WordRight(const std::string& t, size_t i)
{
    while (i < t.size() && IsWordChar(t[i]))
        ++i;
    while (i < t.size() && !IsWordChar(t[i]) && t[i] != '\r' && t[i] != '\n')
        ++i;
    return i;
}

// A caret step over a line break moves over both of its characters.
size_t StepLeft(const std::string& t, size_t i)
{
    if (i >= 2 && t[i - 1] == '\n' && t[i - 2] == '\r')
        return i - 2;
    return i ? i - 1 : 0;
}
// At the end of the text it returns the same position; Delete relies on that to do nothing there.
size_t StepRight(const std::string& t, size_t i)
{
    if (i + 1 < t.size() && t[i] == '\r' && t[i + 1] == '\n')
        return i + 2;
    return std::min(i + 1, t.size());
}

// Movement keys only compute the new position and fall through to SetSelection at the end; editing
// keys return early because ReplaceSelection has already placed the caret.
void KeyDown(HWND h, EditState* s, WPARAM vk)
{
    // The top bit of GetKeyState means the key is down, which makes the value negative.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool readOnly = (StyleOf(h) & ES_READONLY) != 0;
    const auto starts = LineStarts(s->text);
    size_t to = s->caret;
    switch (vk) {
    case VK_LEFT:
        // Without Shift an existing selection collapses to its edge and the caret takes no further
        // step. With 2 to 6 selected, Left goes to 2 and Right to 6.
        if (!shift && SelStart(s) != SelEnd(s))
            to = SelStart(s);
        else
            to = ctrl ? WordLeft(s->text, s->caret) : StepLeft(s->text, s->caret);
        break;
    case VK_RIGHT:
        if (!shift && SelStart(s) != SelEnd(s))
            to = SelEnd(s);
        else
            to = ctrl ? WordRight(s->text, s->caret) : StepRight(s->text, s->caret);
        break;
    case VK_HOME: to = (ctrl || !Multi(h)) ? 0 : starts[LineOf(starts, s->caret)]; break;
    case VK_END: to = (ctrl || !Multi(h)) ? s->text.size() : LineEnd(s->text, starts, LineOf(starts, s->caret)); break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        if (!Multi(h))
            return;
        const int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : VisibleLines(h, s);
        const int dir = (vk == VK_UP || vk == VK_PRIOR) ? -1 : 1;
        const int line =
            std::clamp(static_cast<int>(LineOf(starts, s->caret)) + dir * step, 0, static_cast<int>(starts.size()) - 1);
        // Keeps the caret's pixel column, not its character count, so it moves straight up or down
        // in a proportional font.
        POINT p = PosFromChar(h, s, s->caret);
        p.y = (line - s->firstLine) * LineHeight(h, s);
        // The point may lie above or below the view: find the line directly.
        const int saved = s->firstLine;
        // With the target line made the top one for a moment, y = 0 hits exactly that line. The
        // real value must be restored before SetSelection, whose scrolling starts from the view
        // the user sees.
        s->firstLine = line;
        p.y = 0;
        to = CharFromPos(h, s, p);
        s->firstLine = saved;
        break;
    }
    case VK_DELETE:
        if (readOnly)
            return;
        if (shift) {
            if (CopyToClipboard(h, s))
                ReplaceSelection(h, s, std::string(), true);
            return;
        }
        // With no selection, the caret moves over the next character to make one, so a line break
        // goes as a whole. ReplaceSelection then saves this selection, and undo shows the restored
        // character selected.
        if (SelStart(s) == SelEnd(s))
            s->caret = StepRight(s->text, s->caret);
        ReplaceSelection(h, s, std::string(), true);
        return;
    case VK_INSERT:
        if (ctrl)
            CopyToClipboard(h, s);
        else if (shift)
            Paste(h, s);
        return;
    default: return;
    }
    SetSelection(h, s, shift ? s->anchor : to, to);
}

// Control codes are handled first; what is left must be a printable byte. Tab and Enter have their
// own cases because the test for codes below 32 would drop them.
void Char(HWND h, EditState* s, WPARAM ch)
{
    const DWORD style = StyleOf(h);
    const bool readOnly = (style & ES_READONLY) != 0;
    switch (ch) {
    case 1: SetSelection(h, s, 0, s->text.size()); return;  // Ctrl+A
    case 3: CopyToClipboard(h, s); return;                  // Ctrl+C
    case 0x16: Paste(h, s); return;                         // Ctrl+V
    case 0x18:                                              // Ctrl+X
        if (!readOnly && CopyToClipboard(h, s))
            ReplaceSelection(h, s, std::string(), true);
        return;
    case 0x1A: Undo(h, s); return;  // Ctrl+Z
    case 8:
        if (readOnly)
            return;
        // The anchor steps back over one character, or over both bytes of a line break, and the
        // selection is deleted. At position 0 it stays empty and ReplaceSelection does nothing.
        if (SelStart(s) == SelEnd(s))
            s->anchor = StepLeft(s->text, s->caret);
        ReplaceSelection(h, s, std::string(), true);
        return;
    case '\r':
        // Enter arrives as a lone '\r' and is stored as the pair that the line functions and caret
        // steps expect.
        if (!readOnly && Multi(h))
            ReplaceSelection(h, s, "\r\n", true);
        return;
    case '\t':
        if (!readOnly && Multi(h))
            ReplaceSelection(h, s, "\t", true);
        return;
    default: break;
    }
    if (ch < 32 || ch > 255 || readOnly)
        return;
    if ((style & ES_NUMBER) && !(ch >= '0' && ch <= '9')) {
        MessageBeep(0);
        return;
    }
    ReplaceSelection(h, s, std::string(1, static_cast<char>(ch)), true);
}

void Paint(HWND h, EditState* s)
{
    ControlPaint paint(h);
    HDC dc = paint.dc;
    if (!dc)
        return;
    const RECT& client = paint.client;
    const DWORD style = StyleOf(h);
    // Read-only and disabled boxes share the static colours and the button face; only a disabled
    // box also gets grey text.
    const bool grey = (style & ES_READONLY) || !IsWindowEnabled(h);
    HBRUSH back = ControlColors(h, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, grey ? COLOR_BTNFACE : COLOR_WINDOW);
    // WM_ERASEBKGND does nothing, so the whole client area has to be filled here.
    FillRect(dc, &client, back);
    HGDIOBJ old = SelectObject(dc, ControlFont(s->font));
    SetBkMode(dc, TRANSPARENT);
    // Read after ControlColors, so a text colour set in the DC during that call is used.
    const COLORREF textColour = IsWindowEnabled(h) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    const int lineHeight = LineHeight(h, s);
    const auto starts = LineStarts(s->text);
    const size_t selStart = SelStart(s), selEnd = SelEnd(s);
    // The selection is hidden without focus unless ES_NOHIDESEL is set, which is why both focus
    // messages repaint the box.
    const bool showSel = selStart != selEnd && (s->focused || (style & ES_NOHIDESEL));
    const size_t first = Multi(h) ? static_cast<size_t>(s->firstLine) : 0;
    const size_t count = Multi(h) ? starts.size() : 1;
    for (size_t line = first; line < count; ++line) {
        const int y = Multi(h) ? static_cast<int>(line - first) * lineHeight : 1;
        if (y > client.bottom)
            break;
        const size_t a = Multi(h) ? starts[line] : 0;
        const size_t b = Multi(h) ? LineEnd(s->text, starts, line) : s->text.size();
        int x = kMargin - s->xOffset;
        // Before, inside and after the selection.
        const size_t cuts[4] = {a, std::clamp(selStart, a, b), std::clamp(selEnd, a, b), b};
        for (int part = 0; part < 3; ++part) {
            const std::string piece = Shown(s, cuts[part], cuts[part + 1]);
            const int w = TextWidth(dc, piece);
            const bool selected = showSel && part == 1;
            if (selected) {
                RECT r{x, y, x + w, y + lineHeight};
                FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                SetTextColor(dc, textColour);
            }
            if (!piece.empty())
                TextOutA(dc, x, y, piece.data(), static_cast<int>(piece.size()));
            x += w;
        }
    }
    SelectObject(dc, old);
}

UINT DlgCode(HWND h, LPARAM l)
{
    UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // A single-line box does not ask for all keys, so a dialog keeps Enter for its default button.
    if (Multi(h)) {
        code |= DLGC_WANTALLKEYS;
        // In a dialog, Tab and Esc go on to the dialog, and Enter too unless
        // the box wants it (Ctrl+Tab types a tab).
        if (const MSG* msg = reinterpret_cast<const MSG*>(l); msg && msg->message == WM_KEYDOWN) {
            const WPARAM vk = msg->wParam;
            if ((vk == VK_TAB && GetKeyState(VK_CONTROL) >= 0) || vk == VK_ESCAPE ||
                (vk == VK_RETURN && !(StyleOf(h) & ES_WANTRETURN)))
                code &= ~DLGC_WANTALLKEYS;
        }
    }
    return code;
}

}  // namespace

LRESULT EditProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Messages that come before WM_NCCREATE or after WM_NCDESTROY find no state and get default
    // handling; past this check s may be used freely, except in WM_NCCREATE, which sets it.
    EditState* s = ControlState<EditState>(h);
    if (!s && m != WM_NCCREATE)
        return DefWindowProcA(h, m, w, l);
    switch (m) {
    case WM_NCCREATE: {
        s = AttachControlState<EditState>(h);
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(l);
        if (static_cast<DWORD>(cs->style) & ES_PASSWORD)
            s->passwordChar = '*';
        // The window name may be an integer resource id rather than a pointer, and must not be
        // read as a string then.
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            s->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCDESTROY:
        // The caret must not outlive its window. The state is freed next, so s is not used beyond
        // that.
        if (s->focused)
            DestroyCaret();
        DeleteControlState<EditState>(h);
        return DefWindowProcA(h, m, w, l);
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(w);
        if (s->focused) {
            // The caret is as tall as a line, so a new font needs a new caret. A freshly created
            // one is hidden and has to be placed and shown.
            CreateCaret(h, nullptr, 1, LineHeight(h, s));
            PlaceCaret(h, s);
            ShowCaret(h);
        }
        if (l)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(l);
        s->text = text ? text : "";
        if (s->text.size() > s->limit)
            s->text.resize(s->limit);
        // The old positions and undo copy belong to the replaced text, so they are reset before
        // ScrollToCaret uses them.
        s->anchor = s->caret = 0;
        s->xOffset = 0;
        s->firstLine = 0;
        s->modified = false;
        s->canUndo = false;
        ScrollToCaret(h, s);
        // As in Windows, a multi-line box does not report text set by this message.
        if (!Multi(h)) {
            NotifyParent(h, EN_UPDATE);
            NotifyParent(h, EN_CHANGE);
        }
        return TRUE;
    }
    case WM_GETTEXT: return CopyBounded(s->text, reinterpret_cast<char*>(l), static_cast<size_t>(w));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s->text.size());
    case WM_GETDLGCODE: return DlgCode(h, l);
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: Paint(h, s); return 0;
    case WM_SIZE: ScrollToCaret(h, s); return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SETFOCUS:
        s->focused = true;
        CreateCaret(h, nullptr, 1, LineHeight(h, s));
        PlaceCaret(h, s);
        ShowCaret(h);
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        s->selecting = false;
        DestroyCaret();
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, EN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN: KeyDown(h, s, w); return 0;
    case WM_CHAR: Char(h, s, w); return 0;
    case WM_LBUTTONDOWN: {
        // SetFocus delivers WM_SETFOCUS before it returns, so the caret exists by the time
        // SetSelection places it.
        if (GetFocus() != h)
            SetFocus(h);
        const size_t at = CharFromPos(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
        SetSelection(h, s, (w & MK_SHIFT) ? s->anchor : at, at);
        s->selecting = true;
        // Capture keeps mouse moves coming outside the window. The coordinates may then be
        // negative, which lets a drag scroll the text.
        SetCapture(h);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->selecting) {
            const size_t at = CharFromPos(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
            if (at != s->caret)
                SetSelection(h, s, s->anchor, at);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->selecting) {
            s->selecting = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED: s->selecting = false; return 0;
    case WM_LBUTTONDBLCLK: {
        const size_t at = CharFromPos(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
        // Grows both ways over word characters. Between two non-word characters both ends stay put
        // and the selection is empty.
        size_t a = at, b = at;
        while (a > 0 && IsWordChar(s->text[a - 1]))
            --a;
        while (b < s->text.size() && IsWordChar(s->text[b]))
            ++b;
        SetSelection(h, s, a, b);
        return 0;
    }
    case WM_VSCROLL: {
        if (!Multi(h))
            return 0;
        const int lines = static_cast<int>(LineStarts(s->text).size());
        const int visible = VisibleLines(h, s);
        int top = s->firstLine;
        switch (LOWORD(w)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= visible; break;
        case SB_PAGEDOWN: top += visible; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = static_cast<short>(HIWORD(w)); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = lines; break;
        default: break;
        }
        // The last page stays full where possible: 20 lines with 5 visible stop at 15. When all
        // lines fit, the inner max keeps the upper bound at 0. The text moves but the caret's
        // position in it does not.
        s->firstLine = std::clamp(top, 0, std::max(0, lines - visible));
        UpdateScrollBar(h, s);
        InvalidateRect(h, nullptr, TRUE);
        PlaceCaret(h, s);
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (Multi(h))
            SendMessageA(h, WM_VSCROLL, GET_WHEEL_DELTA_WPARAM(w) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        return 0;
    case WM_CUT:
        if (!(StyleOf(h) & ES_READONLY) && CopyToClipboard(h, s))
            ReplaceSelection(h, s, std::string(), true);
        return 0;
    case WM_COPY: CopyToClipboard(h, s); return 0;
    case WM_PASTE: Paste(h, s); return 0;
    case WM_CLEAR:
        if (!(StyleOf(h) & ES_READONLY))
            ReplaceSelection(h, s, std::string(), true);
        return 0;
    case WM_UNDO:
    case EM_UNDO: {
        const bool could = s->canUndo;
        Undo(h, s);
        return could;
    }
    case EM_CANUNDO: return s->canUndo;
    case EM_EMPTYUNDOBUFFER:
        s->canUndo = false;
        s->undoText.clear();
        return 0;
    case EM_GETSEL: {
        const size_t a = SelStart(s), b = SelEnd(s);
        if (w)
            *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(a);
        if (l)
            *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(b);
        // Each half of the result holds 16 bits, so larger positions are capped at 0xFFFF; the two
        // pointers receive the full values.
        return MAKELRESULT(std::min<size_t>(a, 0xFFFF), std::min<size_t>(b, 0xFFFF));
    }
    case EM_SETSEL: {
        // -1 as the start removes the selection; an end of -1 means the end.
        const auto start = static_cast<int>(w), end = static_cast<int>(l);
        if (start == -1) {
            SetSelection(h, s, s->caret, s->caret);
            return 0;
        }
        // The start becomes the anchor and the end the caret, so 0 and -1 select everything with
        // the caret at the end. SetSelection cuts values past the text.
        const size_t a = static_cast<size_t>(std::max(start, 0));
        const size_t b = end < 0 ? s->text.size() : static_cast<size_t>(end);
        SetSelection(h, s, a, b);
        return 0;
    }
    case EM_REPLACESEL:
        if (l)
            ReplaceSelection(h, s, reinterpret_cast<const char*>(l), w != 0);
        return 0;
    case EM_GETMODIFY: return s->modified;
    case EM_SETMODIFY: s->modified = w != 0; return 0;
    // Existing text is not shortened; a lower limit only leaves ReplaceSelection no room for more.
    case EM_LIMITTEXT: s->limit = w ? static_cast<size_t>(w) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s->limit);
    case EM_SETPASSWORDCHAR:
        if (!Multi(h)) {
            s->passwordChar = static_cast<char>(w);
            DWORD style = StyleOf(h);
            style = w ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD);
            SetWindowLongA(h, GWL_STYLE, static_cast<LONG_PTR>(style));
            // Masked and plain characters differ in width, so the sideways scroll and the caret
            // have to be worked out again.
            ScrollToCaret(h, s);
        }
        return 0;
    case EM_GETPASSWORDCHAR: return static_cast<BYTE>(s->passwordChar);
    case EM_SETREADONLY: {
        DWORD style = StyleOf(h);
        style = w ? (style | ES_READONLY) : (style & ~ES_READONLY);
        SetWindowLongA(h, GWL_STYLE, static_cast<LONG_PTR>(style));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case EM_GETLINECOUNT: return Multi(h) ? static_cast<LRESULT>(LineStarts(s->text).size()) : 1;
    case EM_GETFIRSTVISIBLELINE: return Multi(h) ? s->firstLine : 0;
    case EM_LINEINDEX: {
        if (!Multi(h))
            return 0;
        const auto starts = LineStarts(s->text);
        const auto line = static_cast<int>(w);
        // A negative line number asks for the caret's line; a number past the last line gives -1.
        const size_t index = line < 0 ? LineOf(starts, s->caret) : static_cast<size_t>(line);
        return index < starts.size() ? static_cast<LRESULT>(starts[index]) : -1;
    }
    case EM_LINEFROMCHAR: {
        if (!Multi(h))
            return 0;
        const auto starts = LineStarts(s->text);
        const auto index = static_cast<int>(w);
        return static_cast<LRESULT>(LineOf(starts, index < 0 ? s->caret : static_cast<size_t>(index)));
    }
    case EM_LINELENGTH: {
        if (!Multi(h))
            return static_cast<LRESULT>(s->text.size());
        const auto starts = LineStarts(s->text);
        const auto index = static_cast<int>(w);
        // The argument is a character position, not a line number. In "ab\r\ncd", position 1 gives
        // 2, the length of its line without the break.
        const size_t line = LineOf(starts, index < 0 ? s->caret : std::min(static_cast<size_t>(index), s->text.size()));
        return static_cast<LRESULT>(LineEnd(s->text, starts, line) - starts[line]);
    }
    case EM_GETLINE: {
        // The buffer's size is in its first WORD; the line is copied without
        // a terminating zero, never beyond that size.
        char* buffer = reinterpret_cast<char*>(l);
        if (!buffer)
            return 0;
        // Read first, because the copy below overwrites the same bytes.
        const size_t size = BufferSizeWord(buffer);
        const auto starts = LineStarts(s->text);
        const size_t line = Multi(h) ? static_cast<size_t>(w) : 0;
        if (line >= starts.size())
            return 0;
        const size_t a = Multi(h) ? starts[line] : 0;
        const size_t b = Multi(h) ? LineEnd(s->text, starts, line) : s->text.size();
        const size_t n = std::min(b - a, size);
        std::memcpy(buffer, s->text.data() + a, n);
        return static_cast<LRESULT>(n);
    }
    case EM_SCROLLCARET: ScrollToCaret(h, s); return TRUE;
    case EM_POSFROMCHAR: {
        // A position equal to the length is valid: it is the point just after the last character.
        if (static_cast<size_t>(w) > s->text.size())
            return -1;
        const POINT p = PosFromChar(h, s, static_cast<size_t>(w));
        return MAKELRESULT(p.x, p.y);
    }
    case EM_CHARFROMPOS: {
        const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        const size_t at = CharFromPos(h, s, p);
        const size_t line = Multi(h) ? LineOf(LineStarts(s->text), at) : 0;
        return MAKELRESULT(at, line);
    }
    case EM_GETRECT: {
        if (auto* r = reinterpret_cast<RECT*>(l)) {
            GetClientRect(h, r);
            r->left += kMargin;
            r->right -= kMargin;
        }
        return 0;
    }
    default: return DefWindowProcA(h, m, w, l);
    }
}

}  // namespace winsys
