// Painting: the margins with line numbers and fold markers, styled text
// with the selection and brace highlights, the call tip and the
// autocompletion list; and the geometry the mouse and scrolling use.
#include "ui/editor/editor.h"

#include "platform/kernel/muldiv.h"
#include "platform/window/scrollinfo.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/imagelist.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

namespace {

constexpr COLORREF kSelectionBack = RGB(192, 192, 192);
constexpr COLORREF kFoldMarginBack = RGB(232, 232, 232);
constexpr int kTextGap = 2;         // blank pixels between the margins and the text
// SetXOffset clamps to the same value, so the view and the bar agree on how far right one can go.
constexpr int kScrollWidth = 2000;  // the horizontal bar's range, in pixels

// Realised fonts with their character widths, shared by every editor.
struct EditorFont {
    HFONT font = nullptr;
    int height = 0;
    int ascent = 0;
    std::array<int, 256> widths{};
};

// The style's font grown or shrunk by the editor's zoom (points).
const EditorFont& FontFor(const CCodeEditor::Style& style, int zoom)
{
    // Nothing is erased from this map, and map references survive later insertions, so callers may
    // hold the returned reference. The font handles belong to the cache and must not be deleted by
    // callers.
    static std::map<std::tuple<std::string, int, bool, bool>, EditorFont> cache;
    // A style without a size counts as 9 points, and zooming out stops at 2: size 10 with zoom -12
    // gives 2.
    const int points = std::max(2, (style.size > 0 ? style.size : 9) + zoom);
    auto key = std::make_tuple(style.font, points, style.bold, style.italic);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    EditorFont made;
    HDC dc = CreateCompatibleDC(nullptr);
    // A negative height asks for the character height without internal leading. At 96 dots per
    // inch, 9 points become -12.
    int pixels = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    made.font = CreateFontA(pixels, 0, 0, 0, style.bold ? FW_BOLD : FW_NORMAL, style.italic, 0, 0, DEFAULT_CHARSET, 0,
                            0, 0, 0, style.font.c_str());
    HGDIOBJ old = SelectObject(dc, made.font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    made.height = tm.tmHeight;
    made.ascent = tm.tmAscent;
    // Widths are taken byte by byte, and layout, hit testing and the popups add them up, so they
    // all share one measure of the text.
    for (int c = 0; c < 256; ++c) {
        char ch = static_cast<char>(c);
        SIZE size{};
        GetTextExtentPoint32A(dc, &ch, 1, &size);
        made.widths[c] = size.cx;
    }
    // The cached font has to be out of the device context before that is deleted, as it goes on
    // being used.
    SelectObject(dc, old);
    DeleteDC(dc);
    return cache.emplace(key, made).first->second;
}

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    RECT r{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Right and bottom lie just outside the frame, as they do for Fill, so both can be given the same
// rectangle.
void Frame(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    DrawLine(dc, left, top, right - 1, top, colour, 1);
    DrawLine(dc, right - 1, top, right - 1, bottom - 1, colour, 1);
    DrawLine(dc, right - 1, bottom - 1, left, bottom - 1, colour, 1);
    DrawLine(dc, left, bottom - 1, left, top, colour, 1);
}

// One fold-margin symbol in a cell of the margin.
void DrawMarker(HDC dc, int symbol, COLORREF fore, COLORREF back, int left, int top, int width, int height)
{
    int cx = left + width / 2;
    int cy = top + height / 2;
    // A cell 14 wide and 16 high gives 5, so a box runs from cx - 5 to cx + 5, 11 pixels across.
    int half = std::min(width, height) / 2 - 2;
    // The range test relies on the four box symbols having consecutive values. For them, back
    // draws the lines and fore fills the inside.
    bool box = symbol >= SC_MARK_BOXPLUS && symbol <= SC_MARK_BOXMINUSCONNECTED;
    switch (symbol) {
    case SC_MARK_VLINE: DrawLine(dc, cx, top, cx, top + height, back, 1); break;
    case SC_MARK_LCORNER:
    case SC_MARK_LCORNERCURVE:
        DrawLine(dc, cx, top, cx, cy - 2, back, 1);
        DrawLine(dc, cx, cy - 2, cx + 2, cy, back, 1);
        DrawLine(dc, cx + 2, cy, left + width - 2, cy, back, 1);
        break;
    case SC_MARK_TCORNER:
    case SC_MARK_TCORNERCURVE:
        DrawLine(dc, cx, top, cx, top + height, back, 1);
        DrawLine(dc, cx, cy - 2, cx + 2, cy, back, 1);
        DrawLine(dc, cx + 2, cy, left + width - 2, cy, back, 1);
        break;
    default: break;
    }
    if (!box)
        return;
    if (symbol == SC_MARK_BOXPLUSCONNECTED || symbol == SC_MARK_BOXMINUSCONNECTED)
        DrawLine(dc, cx, top, cx, cy - half, back, 1);
    // A plain plus box has nothing below it. The minus boxes lead down to their own children, and
    // the connected plus to the rest of the enclosing fold.
    if (symbol != SC_MARK_BOXPLUS)
        DrawLine(dc, cx, cy + half, cx, top + height, back, 1);
    Fill(dc, cx - half, cy - half, cx + half + 1, cy + half + 1, fore);
    Frame(dc, cx - half, cy - half, cx + half + 1, cy + half + 1, back);
    DrawLine(dc, cx - half + 2, cy, cx + half - 2, cy, back, 1);
    if (symbol == SC_MARK_BOXPLUS || symbol == SC_MARK_BOXPLUSCONNECTED)
        DrawLine(dc, cx, cy - half + 2, cx, cy + half - 2, back, 1);
}

}  // namespace

// Zero in m_lineHeight means not yet measured, so a change of styles or zoom takes effect here
// once it is reset to 0. The tallest font of the first 64 styles sets one height for the rows;
// line numbers and call tips are left out, so a large font there does not spread the text.
int CCodeEditor::LineHeight()
{
    if (m_lineHeight == 0) {
        int height = 0;
        for (int s = 0; s < 64; ++s)
            if (s != STYLE_LINENUMBER && s != STYLE_CALLTIP)
                height = std::max(height, FontFor(m_styles[s], m_zoom).height);
        m_lineHeight = std::max(1, height);
        m_charWidth = FontFor(m_styles[STYLE_DEFAULT], m_zoom).widths[' '];
    }
    return m_lineHeight;
}

int CCodeEditor::CharWidth()
{
    // Called for its side effect: it fills in m_charWidth together with the line height.
    LineHeight();
    return std::max(1, m_charWidth);
}

// This is where unscrolled text starts in the window; callers subtract m_xOffset themselves.
int CCodeEditor::TextLeft() const
{
    int left = 0;
    for (const Margin& m : m_margins)
        left += m.width;
    return left + kTextGap + m_marginLeft;
}

// Counts whole rows, so 100 pixels with a height of 16 give 6. Without a window the rectangle
// stays empty and the answer is 1, which keeps scrolling arithmetic valid.
int CCodeEditor::LinesOnScreen()
{
    RECT r{};
    if (m_hwnd)
        GetClientRect(m_hwnd, &r);
    return std::max(1, static_cast<int>(r.bottom - r.top) / LineHeight());
}

// The x of every position of a line, from its start through its end.
static std::vector<int> LineXs(CCodeEditor& ed, const CEditDocument& doc, int line, int tabWidth, int spaceWidth)
{
    int start = doc.LineStart(line), end = doc.LineEnd(line);
    // One entry more than there are characters, so the x of the line's end exists even for an
    // empty line.
    std::vector<int> xs(end - start + 1);
    int x = 0;
    for (int pos = start; pos < end; ++pos) {
        xs[pos - start] = x;
        unsigned char c = doc.CharAt(pos);
        if (c == '\t') {
            int stop = tabWidth * spaceWidth;
            // A tab goes to the next stop, even when x is already on one: with stops 28 pixels
            // apart, 30 and 28 both go to 56.
            x = (x / stop + 1) * stop;
        } else {
            // The width depends on the style stored for the character, so the line must be styled
            // before this runs; callers see to that with EnsureStyled.
            x += FontFor(ed.StyleOf(doc.StyleAt(pos)), ed.Zoom()).widths[c];
        }
    }
    xs[end - start] = x;
    return xs;
}

// The result is in client coordinates with scrolling applied, so it may lie outside the window,
// for instance with a negative y above the top line.
POINT CCodeEditor::PointFromPosition(int pos)
{
    pos = std::clamp(pos, 0, m_doc.Length());
    int line = m_doc.LineFromPosition(pos);
    EnsureStyled(m_doc.LineStart(line + 1));
    std::vector<int> xs = LineXs(*this, m_doc, line, m_tabWidth, CharWidth());
    // A position past the line's end, within its line break, takes the x of the end.
    int offset = std::min(pos - m_doc.LineStart(line), static_cast<int>(xs.size()) - 1);
    return {TextLeft() - m_xOffset + xs[offset], (DisplayFromDocLine(line) - m_topLine) * LineHeight()};
}

int CCodeEditor::PositionFromPoint(int x, int y)
{
    // Points above the window count as the top row, and points below the last row fall on the last
    // shown line.
    int display = m_topLine + std::max(0, y) / LineHeight();
    int line = DocLineFromDisplay(std::min(display, DisplayLineCount() - 1));
    EnsureStyled(m_doc.LineStart(line + 1));
    std::vector<int> xs = LineXs(*this, m_doc, line, m_tabWidth, CharWidth());
    int rel = x - TextLeft() + m_xOffset;
    int n = 0;
    // Moves on once the point is past the middle of a character. For one spanning 0 to 8, rel 4
    // stays before it and rel 5 lands after it.
    while (n + 1 < static_cast<int>(xs.size()) && (xs[n] + xs[n + 1]) / 2 < rel)
        ++n;
    return m_doc.LineStart(line) + n;
}

// The background is not erased because Paint fills the client area itself; erasing first would
// flicker.
void CCodeEditor::Redraw()
{
    if (m_hwnd)
        InvalidateRect(m_hwnd, nullptr, FALSE);
}

void CCodeEditor::SetTopLine(int line)
{
    int top = std::clamp(line, 0, std::max(0, DisplayLineCount() - 1));
    if (top != m_topLine) {
        m_topLine = top;
        Redraw();
    }
    // Needed even when the top line stays the same, since the number of display lines may have
    // changed, as after a fold.
    UpdateScrollBars();
}

void CCodeEditor::ScrollCaret()
{
    int display = DisplayFromDocLine(m_doc.LineFromPosition(m_caret));
    int lines = LinesOnScreen();
    if (display < m_topLine)
        SetTopLine(display);
    else if (display >= m_topLine + lines)
        SetTopLine(display - lines + 1);
    if (!m_hwnd)
        return;
    RECT r{};
    GetClientRect(m_hwnd, &r);
    // Undoes the scrolling and the margin offset in the returned point, leaving the caret's x
    // within the text.
    int x = PointFromPosition(m_caret).x + m_xOffset - TextLeft();
    int visible = r.right - TextLeft();
    // Leaves a third of the width beyond the caret, so that typing on does not scroll at each
    // character. With 600 visible pixels and offset 0, a caret at 900 gives offset 500 and appears
    // at 400.
    if (x < m_xOffset)
        SetXOffset(x - visible / 3);
    else if (x > m_xOffset + visible - CharWidth())
        SetXOffset(x - visible + visible / 3);
}

void CCodeEditor::UpdateScrollBars()
{
    if (!m_hwnd)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range's upper end is inclusive, hence the index of the last row and not the count.
    si.nMax = std::max(0, DisplayLineCount() - 1);
    si.nPage = static_cast<UINT>(LinesOnScreen());
    si.nPos = m_topLine;
    SetScrollInfo(m_hwnd, SB_VERT, &si, TRUE);
    // Lines are not measured for the horizontal bar: it spans a fixed width.
    RECT client{};
    GetClientRect(m_hwnd, &client);
    // The size, mask and minimum set for the vertical bar are reused; the range, page and position
    // are replaced here.
    si.nMax = kScrollWidth;
    si.nPage = static_cast<UINT>(std::max(1, static_cast<int>(client.right) - TextLeft()));
    si.nPos = m_xOffset;
    if (m_hScrollBar)
        SetScrollInfo(m_hwnd, SB_HORZ, &si, TRUE);
    else
        ShowScrollBar(m_hwnd, SB_HORZ, FALSE);
}

void CCodeEditor::SetXOffset(int x)
{
    int offset = std::clamp(x, 0, kScrollWidth);
    if (offset == m_xOffset)
        return;
    m_xOffset = offset;
    UpdateScrollBars();
    Redraw();
}

// Draws back to front: the text background, the margins below the last line, the rows with their
// margins, then the call tip and the list on top. The whole client area is redrawn whatever part
// was invalid, and BeginPaint must be matched by EndPaint.
void CCodeEditor::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hwnd, &ps);
    RECT client{};
    GetClientRect(m_hwnd, &client);
    const int height = LineHeight();
    // The extra row covers a line cut off by the bottom edge: 100 pixels at height 16 give 7.
    const int rows = (client.bottom - client.top) / height + 1;
    const int lastDisplay = std::min(DisplayLineCount() - 1, m_topLine + rows);
    const int lastLine = DocLineFromDisplay(std::max(0, lastDisplay));
    // The rows below read stored styles and fold levels, so styling has to reach past the last
    // line shown before drawing starts.
    EnsureStyled(m_doc.LineStart(lastLine + 1));
    const int textLeft = TextLeft();
    const int selStart = std::min(m_caret, m_anchor), selEnd = std::max(m_caret, m_anchor);
    const Style& def = m_styles[STYLE_DEFAULT];
    Fill(dc, textLeft - kTextGap, 0, client.right, client.bottom, def.back);
    if (CueBannerShown()) {
        // The cue banner of an empty edit box, in grey on the first line.
        const EditorFont& font = FontFor(def, m_zoom);
        HGDIOBJ old = SelectObject(dc, font.font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(128, 128, 128));
        ExtTextOutA(dc, textLeft, (height - font.height) / 2, 0, nullptr, m_cueBanner.c_str(),
                    static_cast<UINT>(m_cueBanner.size()), nullptr);
        SelectObject(dc, old);
    }
    SetBkMode(dc, OPAQUE);

    // The margins below the last line.
    {
        int x = 0;
        int below = std::max(0, DisplayLineCount() - m_topLine) * height;
        for (const Margin& m : m_margins) {
            if (m.width <= 0)
                continue;
            COLORREF back = m.type == SC_MARGIN_NUMBER   ? m_styles[STYLE_LINENUMBER].back
                            : (m.mask & SC_MASK_FOLDERS) ? kFoldMarginBack
                                                         : def.back;
            Fill(dc, x, below, x + m.width, client.bottom, back);
            x += m.width;
        }
    }
    int line = DocLineFromDisplay(m_topLine);
    for (int row = 0; row < rows && line < m_doc.LineCount(); ++row) {
        const int y = row * height;
        const int start = m_doc.LineStart(line), end = m_doc.LineEnd(line);
        // Text, in runs of one style.
        std::vector<int> xs = LineXs(*this, m_doc, line, m_tabWidth, CharWidth());
        // Text scrolled to the left would otherwise run over the margins.
        HRGN clip = CreateRectRgn(textLeft - kTextGap, 0, client.right, client.bottom);
        SelectClipRgn(dc, clip);
        for (int pos = start; pos < end;) {
            auto styleOf = [&](int p) {
                // A highlighted brace takes m_braceStyle in place of its stored style, which also
                // splits it from the run around it.
                if (p == m_braces[0] || p == m_braces[1])
                    return m_braceStyle;
                return static_cast<int>(m_doc.StyleAt(p));
            };
            int style = styleOf(pos);
            bool selected = pos >= selStart && pos < selEnd;
            int runEnd = pos + 1;
            // A run ends where the style or the selection changes, or between tabs and other
            // characters. "ab", a tab and "c" in one style, selected from "b" on, make four runs:
            // "a", "b", the tab and "c".
            while (runEnd < end && styleOf(runEnd) == style && (runEnd >= selStart && runEnd < selEnd) == selected &&
                   (m_doc.CharAt(runEnd) == '\t') == (m_doc.CharAt(pos) == '\t'))
                ++runEnd;
            const Style& st = m_styles[style & 0xFF];
            const EditorFont& font = FontFor(st, m_zoom);
            // Both edges come from the x table that hit testing uses, so a click lands on the
            // character drawn there.
            int left = textLeft - m_xOffset + xs[pos - start];
            int right = textLeft - m_xOffset + xs[runEnd - start];
            COLORREF back = selected ? kSelectionBack : st.back;
            if (m_doc.CharAt(pos) == '\t') {
                // Tabs are filled and not printed, since the font might draw a glyph for them and
                // knows nothing of the tab stops.
                Fill(dc, left, y, right, y + height, back);
            } else if (right > textLeft - kTextGap && left < client.right) {
                HGDIOBJ old = SelectObject(dc, font.font);
                SetTextColor(dc, st.fore);
                SetBkColor(dc, back);
                // The opaque rectangle spans the full row, so a font shorter than the row leaves
                // no gap above or below the text.
                RECT cell{left, y, right, y + height};
                ExtTextOutA(dc, left, y + (height - font.height) / 2, ETO_OPAQUE, &cell, m_doc.Text().data() + pos,
                            runEnd - pos, nullptr);
                SelectObject(dc, old);
            }
            pos = runEnd;
        }
        // A selection running on over the line break shows as a block one character wide. The last
        // line has no break to mark.
        if (selEnd > end && selStart <= end && line + 1 < m_doc.LineCount()) {
            int x = textLeft - m_xOffset + xs.back();
            Fill(dc, x, y, x + CharWidth(), y + height, kSelectionBack);
        }
        if ((m_foldFlags & SC_FOLDFLAG_LINEAFTER_CONTRACTED) && line < static_cast<int>(m_contracted.size()) &&
            m_contracted[line])
            DrawLine(dc, textLeft, y + height - 1, client.right, y + height - 1, RGB(0, 0, 0), 1);
        // The clip must go before the margins are drawn, as they lie outside it. Selecting a
        // region copies it, so it can then be deleted.
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);

        // Margins.
        int x = 0;
        for (int n = 0; n < static_cast<int>(m_margins.size()); ++n) {
            const Margin& m = m_margins[n];
            if (m.width <= 0)
                continue;
            if (m.type == SC_MARGIN_NUMBER) {
                const Style& ls = m_styles[STYLE_LINENUMBER];
                Fill(dc, x, y, x + m.width, y + height, ls.back);
                std::string number = std::to_string(line + 1);
                const EditorFont& font = FontFor(ls, m_zoom);
                int w = 0;
                for (char c : number)
                    w += font.widths[static_cast<unsigned char>(c)];
                HGDIOBJ old = SelectObject(dc, font.font);
                SetTextColor(dc, ls.fore);
                SetBkColor(dc, ls.back);
                // The number is right-aligned with a gap of 3 pixels: in a margin 40 wide, digits
                // 21 wide start at 16.
                ExtTextOutA(dc, x + m.width - w - 3, y + (height - font.height) / 2, 0, nullptr, number.c_str(),
                            static_cast<UINT>(number.size()), nullptr);
                SelectObject(dc, old);
            } else {
                Fill(dc, x, y, x + m.width, y + height, (m.mask & SC_MASK_FOLDERS) ? kFoldMarginBack : def.back);
                if (m.mask & SC_MASK_FOLDERS) {
                    int level = m_doc.GetLevel(line);
                    int number = level & SC_FOLDLEVELNUMBERMASK;
                    bool header = level & SC_FOLDLEVELHEADERFLAG;
                    bool nested = number > SC_FOLDLEVELBASE;
                    // The high half of the level word holds a second level number, read here as
                    // the one in force after this line. It shows whether a fold ends on this line
                    // without looking at the next.
                    int nextNumber = (level >> 16) & SC_FOLDLEVELNUMBERMASK;
                    int marker = -1;
                    // Taking the base as 0, a plain line at depth 2 gets the middle tail if depth
                    // 1 follows, the final tail if depth 0 follows and a plain vertical piece if
                    // the depth stays at 2. Headers choose by being open or shut, and by being
                    // nested or not.
                    if (header)
                        marker = FoldExpanded(line) ? (nested ? SC_MARKNUM_FOLDEROPENMID : SC_MARKNUM_FOLDEROPEN)
                                                    : (nested ? SC_MARKNUM_FOLDEREND : SC_MARKNUM_FOLDER);
                    else if (nested && nextNumber < number)
                        marker = nextNumber > SC_FOLDLEVELBASE ? SC_MARKNUM_FOLDERMIDTAIL : SC_MARKNUM_FOLDERTAIL;
                    else if (nested)
                        marker = SC_MARKNUM_FOLDERSUB;
                    // A line at base level that is no header keeps -1 and shows just the margin's
                    // background.
                    if (marker >= 0)
                        DrawMarker(dc, m_markers[marker].symbol, m_markers[marker].fore, m_markers[marker].back, x, y,
                                   m.width, height);
                }
            }
            x += m.width;
        }
        // The next line shown.
        do
            ++line;
        while (line < m_doc.LineCount() && !LineVisible(line));
    }

    // The call tip, below the line of its position.
    if (m_callTip.active) {
        const Style& ts = m_callTip.useStyle ? m_styles[STYLE_CALLTIP] : m_styles[STYLE_DEFAULT];
        const EditorFont& font = FontFor(ts, m_zoom);
        // Starts with one line, so an empty tip still gets a box one row high.
        std::vector<std::string> lines(1);
        for (char c : m_callTip.text) {
            if (c == '\n')
                lines.emplace_back();
            else
                lines.back() += c;
        }
        // The tip's own tab width is in pixels and is used just with the tip style; otherwise a
        // tab spans eight spaces.
        int tab = m_callTip.useStyle && m_callTip.tabWidth > 0 ? m_callTip.tabWidth : font.widths[' '] * 8;
        auto width = [&](const std::string& s) {
            int w = 0;
            // This must advance as the drawing loop below does, or the text would not fit its box.
            // With tab 40, a width of 45 goes to 80.
            for (unsigned char c : s)
                w = c == '\t' ? (w / tab + 1) * tab : w + font.widths[c];
            return w;
        };
        int boxWidth = 0;
        for (const auto& s : lines)
            boxWidth = std::max(boxWidth, width(s));
        // The padding is 4 pixels on either side and 3 above and below, matching the offsets used
        // when the text is drawn.
        boxWidth += 8;
        int boxHeight = static_cast<int>(lines.size()) * font.height + 6;
        POINT at = PointFromPosition(m_callTip.position);
        // The inner max keeps the upper bound from falling below 0 when the box is wider than the
        // window, which std::clamp does not allow.
        int left = std::clamp(static_cast<int>(at.x), 0, std::max(0, static_cast<int>(client.right) - boxWidth));
        int top = at.y + height;
        // The box moves above the line if it would cross the bottom edge and there is room above;
        // otherwise it stays below and is cut off.
        if (top + boxHeight > client.bottom && at.y - boxHeight >= 0)
            top = at.y - boxHeight;
        COLORREF back = m_callTip.useStyle ? ts.back : m_callTip.back;
        Fill(dc, left, top, left + boxWidth, top + boxHeight, back);
        Frame(dc, left, top, left + boxWidth, top + boxHeight, RGB(128, 128, 128));
        HGDIOBJ old = SelectObject(dc, font.font);
        SetBkMode(dc, TRANSPARENT);
        int offset = 0;
        for (size_t n = 0; n < lines.size(); ++n) {
            int x = left + 4;
            const std::string& s = lines[n];
            for (size_t k = 0; k < s.size(); ++k) {
                unsigned char c = s[k];
                // The highlight bounds count from the start of the whole tip, so the index carries
                // across lines. In "ab", a newline and "cd", the "d" has index 4.
                int at2 = offset + static_cast<int>(k);
                if (c == '\t') {
                    x = left + 4 + ((x - left - 4) / tab + 1) * tab;
                    continue;
                }
                bool hlt = at2 >= m_callTip.hltStart && at2 < m_callTip.hltEnd;
                SetTextColor(dc, hlt ? m_callTip.foreHlt : m_callTip.useStyle ? ts.fore : m_callTip.fore);
                char ch = static_cast<char>(c);
                ExtTextOutA(dc, x, top + 3 + static_cast<int>(n) * font.height, 0, nullptr, &ch, 1, nullptr);
                x += font.widths[c];
            }
            // The added one stands for the newline dropped when the text was split.
            offset += static_cast<int>(s.size()) + 1;
        }
        SelectObject(dc, old);
        SetBkMode(dc, OPAQUE);
    }

    // The autocompletion list, below the word it completes.
    if (m_autoc.active && !m_autoc.items.empty()) {
        const EditorFont& font = FontFor(m_styles[STYLE_DEFAULT], m_zoom);
        // A row has room for a picture 17 pixels high, even with a smaller font.
        const int rowHeight = std::max(font.height, 17) + 2;
        const int visibleRows = std::min(7, static_cast<int>(m_autoc.items.size()));
        int textWidth = 0;
        std::vector<std::pair<std::string, int>> entries;
        // Items outside the visible rows are measured too, so the box keeps its width while the
        // list scrolls.
        for (const std::string& item : m_autoc.items) {
            size_t mark = item.rfind('?');
            int picture = -1;
            std::string word = item;
            // A trailing "?" with digits names a picture: "open?3" shows "open" with picture 3.
            // The last "?" decides, so "a?b?2" gives "a?b" and 2, while "what?" is kept whole.
            if (mark != std::string::npos && mark + 1 < item.size() &&
                item.find_first_not_of("0123456789", mark + 1) == std::string::npos) {
                picture = std::atoi(item.c_str() + mark + 1);
                word = item.substr(0, mark);
            }
            int w = 0;
            for (unsigned char c : word)
                w += font.widths[c];
            textWidth = std::max(textWidth, w);
            entries.emplace_back(word, picture);
        }
        int boxWidth = std::min(textWidth + 17 + 12, 400);
        int boxHeight = visibleRows * rowHeight + 4;
        POINT at = PointFromPosition(m_autoc.startPos);
        // The entry text is drawn at left + 23, so unless the box is clamped it starts 4 pixels
        // right of the word being completed.
        int left = std::clamp(static_cast<int>(at.x) - 19, 0, std::max(0, static_cast<int>(client.right) - boxWidth));
        int top = at.y + height;
        if (top + boxHeight > client.bottom && at.y - boxHeight >= 0)
            top = at.y - boxHeight;
        Fill(dc, left, top, left + boxWidth, top + boxHeight, RGB(255, 255, 255));
        Frame(dc, left, top, left + boxWidth, top + boxHeight, RGB(128, 128, 128));
        CGImageList* images = m_imageStrip ? GetSharedImageList() : nullptr;
        HGDIOBJ old = SelectObject(dc, font.font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        for (int r = 0; r < visibleRows; ++r) {
            // The entries keep the order of the items, so top and selected index both. A list
            // scrolled near its end may leave rows empty.
            int n = m_autoc.top + r;
            if (n >= static_cast<int>(entries.size()))
                break;
            int rowTop = top + 2 + r * rowHeight;
            // Drawn before the picture and the text, so that the highlight lies under them.
            if (n == m_autoc.selected)
                DrawAlphaFrame(dc, left + 2, rowTop, left + boxWidth - 2, rowTop + rowHeight, 2, RGB(49, 106, 197), 60,
                               RGB(49, 106, 197), 200);
            if (images && entries[n].second >= 0)
                images->DrawImageAt(entries[n].second, dc, left + 3, rowTop + (rowHeight - 17) / 2, nullptr, true,
                                    m_imageStrip, 0);
            ExtTextOutA(dc, left + 23, rowTop + (rowHeight - font.height) / 2, 0, nullptr, entries[n].first.c_str(),
                        static_cast<UINT>(entries[n].first.size()), nullptr);
        }
        SelectObject(dc, old);
        SetBkMode(dc, OPAQUE);
    }
    EndPaint(m_hwnd, &ps);
    // The system caret is shared by the windows of a thread, so moving it without the focus could
    // shift another window's caret.
    if (m_hasFocus) {
        POINT caret = PointFromPosition(m_caret);
        SetCaretPos(caret.x, caret.y);
    }
}
