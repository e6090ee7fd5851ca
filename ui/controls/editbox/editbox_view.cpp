// The multi-line text window on the screen: layout of paragraphs into
// display lines, the visible part, the caret, hit testing and painting.
#include <algorithm>

#include "platform/gdi/wingdi.h"
#include "ui/controls/editbox/editbox.h"
#include "ui/framework/colorset.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"

namespace {

// Inset in pixels between the client edge and the text. Painting and the caret add it and hit
// testing takes it off again, so they have to use the same value or clicks land beside the
// characters drawn.
constexpr int kMargin = 3;

// Word characters of wrapping: Latin and Cyrillic letters, digits, '#',
// '.', '@' and '_'.
bool IsWrapWordChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0xC0 || c == 0xA8 ||
           c == 0xB8 || c == '#' || c == '.' || c == '@' || c == '_';
}

// Widths and character height of every run of a paragraph, kept while it
// is measured or drawn.
struct RunMetrics {
    // Indexed by the character's byte as an unsigned value. A plain char above 127 may be
    // negative, hence the casts wherever this is read.
    int widths[256];
    int height;
};

// Gives one entry per run in the order of p.runs, so a result of RunIndex indexes both. It selects
// each run's font and asks GDI for 256 widths, which is costly; callers measure a paragraph once
// and then look widths up per character.
std::vector<RunMetrics> MeasureRuns(const CEditParagraph& p)
{
    std::vector<RunMetrics> out(p.runs.size());
    for (size_t i = 0; i < p.runs.size(); ++i) {
        CGScreenFontDC dc(p.runs[i].style->font);
        ABC abc[256] = {};
        GetCharABCWidthsA(dc.Get(), 0, 255, abc);
        // The advance is the sum of all three parts, since A and C can be negative: A = -1, B = 8,
        // C = 1 moves the pen 8 pixels. abcB is unsigned, and the cast keeps the sum signed.
        for (int c = 0; c < 256; ++c)
            out[i].widths[c] = abc[c].abcA + static_cast<int>(abc[c].abcB) + abc[c].abcC;
        TEXTMETRICA tm{};
        GetTextMetricsA(dc.Get(), &tm);
        out[i].height = tm.tmHeight;
    }
    return out;
}

// Picks the first run that ends after ch. With runs covering 0-4 and 5-9, ch = 5 fails 5 < 5 and
// passes 5 < 10, giving run 1. A position at or past the end falls to the last run. Without runs
// the answer 0 is not a usable index.
size_t RunIndex(const CEditParagraph& p, int ch)
{
    for (size_t i = 0; i < p.runs.size(); ++i)
        if (ch < p.runs[i].start + p.runs[i].length)
            return i;
    return p.runs.empty() ? 0 : p.runs.size() - 1;
}

}  // namespace

// Clips the range to the text before adding widths: start = -2 with count = 5 ends at 3 and
// measures characters 0 to 2.
int CCEditBox::TextWidth(const CEditParagraph& p, int start, int count) const
{
    if (count <= 0 || p.runs.empty())
        return 0;
    const std::vector<RunMetrics> metrics = MeasureRuns(p);
    int width = 0;
    const int end = std::min(start + count, static_cast<int>(p.text.size()));
    for (int i = std::max(0, start); i < end; ++i)
        width += metrics[RunIndex(p, i)].widths[static_cast<unsigned char>(p.text[static_cast<size_t>(i)])];
    return width;
}

// Rebuilds the lines and height of the paragraph from its text, runs and wrap width. Scrolling,
// hit testing, the caret and painting read these results without checking their age, so a change
// to any of the inputs needs a new layout first.
void CCEditBox::Layout(CEditParagraph& p) const
{
    p.lines.clear();
    const std::vector<RunMetrics> metrics = MeasureRuns(p);
    const int n = static_cast<int>(p.text.size());
    int tallest = 0;
    for (const RunMetrics& m : metrics)
        tallest = std::max(tallest, m.height);
    // An empty paragraph still gets one line as tall as its tallest run font, so it takes up room
    // and can hold the caret.
    if (!p.wrap || n == 0) {
        p.lines.push_back(CEditLine{0, n, tallest});
        p.height = tallest;
        return;
    }
    auto widthOf = [&](int i) {
        return metrics[RunIndex(p, i)].widths[static_cast<unsigned char>(p.text[static_cast<size_t>(i)])];
    };
    auto heightOf = [&](int i) { return metrics[RunIndex(p, i)].height; };
    // A zero or negative width counts as one pixel, which puts each character wider than that on
    // its own line.
    const int wrapWidth = std::max(1, p.wrapWidth);
    int lineStart = 0, lineWidth = 0, lineHeight = 0;
    int i = 0;
    while (i < n) {
        int j = i + 1;
        // A token is a whole stretch of word characters or one single other character. Spaces are
        // thus tokens of their own, and a space that does not fit starts the next line.
        if (IsWrapWordChar(static_cast<unsigned char>(p.text[static_cast<size_t>(i)])))
            while (j < n && IsWrapWordChar(static_cast<unsigned char>(p.text[static_cast<size_t>(j)])))
                ++j;
        // A token longer than the wrap width is cut where it reaches it.
        int tokenWidth = 0, tokenHeight = 0, k = i;
        for (; k < j; ++k) {
            const int w = widthOf(k);
            // The first character is taken whatever its width, so k always passes i and the outer
            // loop ends. With characters of 7 pixels and a wrap width of 30, four fit (28) and the
            // fifth (35) stops the token.
            if (k > i && tokenWidth + w > wrapWidth)
                break;
            tokenWidth += w;
            tokenHeight = std::max(tokenHeight, heightOf(k));
        }
        // Breaks before the token: at a wrap width of 50, a line of 42 plus a token of 14 makes
        // 56, so the token opens the next line. The second condition prevents an empty line when
        // the first token alone is too wide.
        if (lineWidth + tokenWidth > wrapWidth && i > lineStart) {
            p.lines.push_back(CEditLine{lineStart, i - lineStart, lineHeight});
            lineStart = i;
            lineWidth = lineHeight = 0;
        }
        lineWidth += tokenWidth;
        lineHeight = std::max(lineHeight, tokenHeight);
        // Continues from k and not j, so the rest of a cut word is measured as a new token.
        i = k;
    }
    // The loop stores a line only when another follows, so the last one is added here.
    p.lines.push_back(CEditLine{lineStart, n - lineStart, lineHeight ? lineHeight : tallest});
    p.height = 0;
    for (const CEditLine& l : p.lines)
        p.height += l.height;
}

int CCEditBox::ClientHeight() const
{
    return GetClientSize().cy;
}

int CCEditBox::LineOf(const CEditParagraph& p, int ch)
{
    for (size_t i = 0; i < p.lines.size(); ++i)
        if (ch < p.lines[i].start + p.lines[i].length)
            return static_cast<int>(i);
    return p.lines.empty() ? 0 : static_cast<int>(p.lines.size()) - 1;
}

// Brings a scrolled top position back into range by carrying lines over paragraph borders. With
// paragraphs of 3 and 2 lines, (1, -1) becomes (0, 2) and (0, 4) becomes (1, 1).
void CCEditBox::NormalizeTop(int& para, int& line) const
{
    const int count = ParagraphCount();
    if (count == 0) {
        para = line = 0;
        return;
    }
    para = std::clamp(para, 0, count - 1);
    while (line < 0 && para > 0) {
        --para;
        line += static_cast<int>(m_paragraphs[static_cast<size_t>(para)]->lines.size());
    }
    while (para < count - 1 && line >= static_cast<int>(m_paragraphs[static_cast<size_t>(para)]->lines.size())) {
        line -= static_cast<int>(m_paragraphs[static_cast<size_t>(para)]->lines.size());
        ++para;
    }
    const int lines = static_cast<int>(m_paragraphs[static_cast<size_t>(para)]->lines.size());
    // Catches what is left over before the first or after the last line. The inner max keeps the
    // upper bound from going below 0 for a paragraph without lines, as std::clamp requires.
    line = std::clamp(line, 0, std::max(0, lines - 1));
}

// Minus the height of everything above the line, so 0 at the top. With lines of 16 pixels and a
// first paragraph of two, (1, 2) gives -(32 + 32) = -64. The difference of two such offsets is the
// distance between their lines.
int CCEditBox::VerticalOffsetOf(int para, int line) const
{
    int above = 0;
    for (int i = 0; i < para && i < ParagraphCount(); ++i)
        above += m_paragraphs[static_cast<size_t>(i)]->height;
    if (para < ParagraphCount()) {
        const CEditParagraph& p = *m_paragraphs[static_cast<size_t>(para)];
        for (int l = 0; l < line && l < static_cast<int>(p.lines.size()); ++l)
            above += p.lines[static_cast<size_t>(l)].height;
    }
    return -above;
}

// Derives m_vOffset and m_lastPara from the first visible line, so it has to follow any change of
// that line or of the layout.
void CCEditBox::ComputeLastVisible()
{
    m_vOffset = VerticalOffsetOf(m_firstPara, m_firstLine);
    const int room = ClientHeight() - 2 * kMargin;
    int used = 0;
    m_lastPara = m_firstPara;
    for (int i = m_firstPara; i < ParagraphCount(); ++i) {
        const CEditParagraph& p = *m_paragraphs[static_cast<size_t>(i)];
        const int first = i == m_firstPara ? m_firstLine : 0;
        for (int l = first; l < static_cast<int>(p.lines.size()); ++l) {
            // Set before the height test, so a paragraph whose line is only partly visible still
            // counts as the last visible one.
            m_lastPara = i;
            used += p.lines[static_cast<size_t>(l)].height;
            if (used >= room)
                return;
        }
    }
}

// Turns client pixels into a text position. A point above the first visible line takes that line,
// and one below the text takes the last line.
CEditPos CCEditBox::PositionFromPoint(int x, int y) const
{
    if (m_paragraphs.empty())
        return CEditPos{};
    // Down the display lines from the first visible one until y - 3.
    int top = 0;
    int para = m_firstPara, line = m_firstLine;
    for (int i = m_firstPara; i < ParagraphCount(); ++i) {
        const CEditParagraph& p = *m_paragraphs[static_cast<size_t>(i)];
        const int first = i == m_firstPara ? m_firstLine : 0;
        bool found = false;
        for (int l = first; l < static_cast<int>(p.lines.size()); ++l) {
            para = i;
            line = l;
            if (y - kMargin < top + p.lines[static_cast<size_t>(l)].height) {
                found = true;
                break;
            }
            top += p.lines[static_cast<size_t>(l)].height;
        }
        if (found)
            break;
    }
    const CEditParagraph& p = *m_paragraphs[static_cast<size_t>(para)];
    if (p.lines.empty())
        return CEditPos{para, 0};
    const CEditLine& l = p.lines[static_cast<size_t>(line)];
    const std::vector<RunMetrics> metrics = MeasureRuns(p);
    // Characters whose accumulated width stays below the point.
    const int limit = x - m_hOffset - kMargin;
    int width = 0, ch = l.start;
    for (; ch < l.start + l.length; ++ch) {
        const int w = metrics[RunIndex(p, ch)].widths[static_cast<unsigned char>(p.text[static_cast<size_t>(ch)])];
        // Stops at the character that reaches the point, without rounding to the nearer edge:
        // widths of 8 and a limit of 20 give 8, 16, then 24, so the position is two characters
        // into the line.
        if (width + w >= limit)
            break;
        width += w;
    }
    return CEditPos{para, ch};
}

void CCEditBox::UpdateCaret()
{
    if (!m_hWnd)
        return;
    // Has to come before m_caretRect is overwritten below, as it repaints the place the caret is
    // leaving.
    InvalidateRect(m_hWnd, &m_caretRect, FALSE);
    const bool focused = GetFocus() == m_hWnd;
    if (focused)
        DestroyCaret();
    int x = kMargin + m_hOffset, y = kMargin;
    if (!m_paragraphs.empty()) {
        // The stored position may lie outside the current text, so it is clamped in locals;
        // m_caret itself stays unchanged.
        const int para = std::clamp(m_caret.para, 0, ParagraphCount() - 1);
        const CEditParagraph& p = *m_paragraphs[static_cast<size_t>(para)];
        const int ch = std::clamp(m_caret.ch, 0, static_cast<int>(p.text.size()));
        const int line = LineOf(p, ch);
        const int lineStart = p.lines.empty() ? 0 : p.lines[static_cast<size_t>(line)].start;
        x += TextWidth(p, lineStart, ch - lineStart);
        // Heights from the first visible line to the caret's, negative above.
        y += VerticalOffsetOf(m_firstPara, m_firstLine) - VerticalOffsetOf(para, line);
    }
    m_caretPixel = POINT{x, y};
    // Taken from the control's own text font, not from the run at the caret, so the caret keeps
    // one height across styles.
    const int height = MeasureTextWithFont(&m_textFont.m_logFont, nullptr, nullptr).cy;
    m_caretRect = RECT{x, y, x + 2, y + height};
    if (focused && m_enabled) {
        CreateCaret(m_hWnd, nullptr, 2, height);
        SetCaretPos(x, y);
        ShowCaret(m_hWnd);
    }
}

void CCEditBox::MoveCaretTo(CEditPos pos)
{
    m_caret = pos;
    UpdateCaret();
}

// Paints the whole client area into an offscreen bitmap and copies it over in one go, which avoids
// flicker. The two rectangles passed in are not used.
void CCEditBox::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (m_paintSuspended || !dc)
        return;
    const SIZE size = GetClientSize();
    CGOffscreenDC off(dc->GetSafeHdc(), size.cx, size.cy);
    if (!off.IsValid())
        return;
    HDC mem = off.Get();
    FillClientBackground(mem);
    // Each character fills its own cell with the background colour, which is what shows selections
    // and run backgrounds.
    SetBkMode(mem, OPAQUE);
    int y = kMargin;
    for (int i = m_firstPara; i < ParagraphCount() && y < size.cy; ++i) {
        CEditParagraph& p = *m_paragraphs[static_cast<size_t>(i)];
        const std::vector<RunMetrics> metrics = MeasureRuns(p);
        const int first = i == m_firstPara ? m_firstLine : 0;
        for (int l = first; l < static_cast<int>(p.lines.size()) && y < size.cy; ++l) {
            const CEditLine& line = p.lines[static_cast<size_t>(l)];
            int x = m_hOffset + kMargin;
            for (int ch = line.start; ch < line.start + line.length; ++ch) {
                const size_t r = RunIndex(p, ch);
                CEditRunStyle& style = *p.runs[r].style;
                const unsigned char c = static_cast<unsigned char>(p.text[static_cast<size_t>(ch)]);
                const int w = metrics[r].widths[c];
                // Characters outside the window are skipped, but x still advances below so that
                // later ones keep their place.
                if (x + w > 0 && x < size.cx) {
                    const bool selected = ch >= p.selStart && ch < p.selStart + p.selLength;
                    style.font.CreateFont(mem);
                    // The run keeps the DC's colours and gives them back.
                    const COLORREF oldText =
                        SetTextColor(mem, selected ? RGB(255, 255, 255) : ResolveColor(style.text));
                    const COLORREF oldBack = SetBkColor(mem, selected ? RGB(0, 0, 0) : ResolveColor(style.back));
                    TextOutA(mem, x, y, reinterpret_cast<const char*>(&c), 1);
                    SetTextColor(mem, oldText);
                    SetBkColor(mem, oldBack);
                    style.font.ReleaseFont(mem);
                }
                x += w;
            }
            y += line.height;
        }
    }
    // Drawn after the text, so characters scrolled into the margin do not cover the border.
    int frame = 5;
    if (m_flat)
        frame = (m_hotState == 1 || GetFocus() == m_hWnd) ? 2 : (m_flatFrame ? 3 : 0);
    DrawClientBorder(mem, frame);
    off.CopyTo(dc->GetSafeHdc());
}
