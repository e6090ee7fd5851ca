// Text output and measurement: ExtTextOut, TextOut, TabbedTextOut, the
// extent functions and DrawText. Glyphs are placed at the whole-pixel
// advances the measuring functions answer, so a measured text and a drawn
// text always have the same width.
#include "platform/gdi/gdiobj.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace gdi;

namespace {

// A negative count means that the text ends at its null character; a null text has length 0
// whatever the count.
int Length(LPCSTR text, int count)
{
    if (!text)
        return 0;
    return count < 0 ? static_cast<int>(std::strlen(text)) : count;
}

// Converts a device distance back to logical units and rounds it: 15 pixels at a scale of 1.5 are
// 10 units. Positions are not handled here, as no origin is taken into account.
LONG ToLogX(DC* dc, double v)
{
    return static_cast<LONG>(std::lround(v / dc->ScaleX()));
}
LONG ToLogY(DC* dc, double v)
{
    return static_cast<LONG>(std::lround(v / dc->ScaleY()));
}

// Hinting is switched off for shapes and metrics, so that cairo does not adjust glyphs by itself
// while the advances come from the caller. The caller owns the result.
cairo_font_options_t* MakeTextOptions(cairo_antialias_t antialias)
{
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, antialias);
    return o;
}

// Unhinted glyphs, grey antialiased or not; made once.
const cairo_font_options_t* TextOptions(bool antialiased)
{
    static cairo_font_options_t* const grey = MakeTextOptions(CAIRO_ANTIALIAS_GRAY);
    static cairo_font_options_t* const none = MakeTextOptions(CAIRO_ANTIALIAS_NONE);
    return antialiased ? grey : none;
}

// Draws glyphs with their left edge at device x and baseline at device y,
// advancing by `advances` (device pixels), optionally clipped to `clip`,
// turned or mirrored by the DC's world transform.
void DrawRun(DC* dc, const FontInstance* fi, double x, double y, LPCSTR text, int n, const std::vector<int>& advances,
             const RECT* clip)
{
    cairo_t* cr = CairoFor(dc, dc->textLayer);
    if (clip) {
        cairo_rectangle(cr, clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
        cairo_clip(cr);
    }
    const LOGFONTA& lf = dc->st.font->log;
    cairo_translate(cr, x, y);
    if (dc->HasWorld()) {
        const XFORM& f = dc->st.xform;
        cairo_matrix_t turn;
        cairo_matrix_init(&turn, f.eM11, f.eM12, f.eM21, f.eM22, 0, 0);
        cairo_transform(cr, &turn);
    }
    if (lf.lfEscapement)
        cairo_rotate(cr, -lf.lfEscapement * M_PI / 1800.0);
    cairo_set_font_face(cr, fi->face);
    cairo_set_font_matrix(cr, &fi->matrix);
    cairo_set_font_options(cr, TextOptions(lf.lfQuality != 3 /* NONANTIALIASED */));
    SetSource(cr, dc->st.textColor);
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(static_cast<size_t>(n));
    double pen = 0;
    for (int i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        // Control characters draw no glyph but still take their advance, so drawn and measured
        // positions agree.
        if (b >= 0x20)
            glyphs.push_back(cairo_glyph_t{fi->glyphs[b], pen, 0});
        pen += advances[static_cast<size_t>(i)];
    }
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    if (lf.lfUnderline) {
        // After the loop `pen` is the length of the whole run, which is the width of both lines.
        cairo_rectangle(cr, 0, fi->underlinePos, pen, fi->underlineSize);
        cairo_fill(cr);
    }
    if (lf.lfStrikeOut) {
        cairo_rectangle(cr, 0, fi->strikePos, pen, fi->strikeSize);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
}

// The background under text: the fill of a solid brush of that colour.
void FillDeviceColour(DC* dc, RECT r, COLORREF colour)
{
    // A temporary brush on the stack is enough, because the fill takes a pointer; it is never
    // registered and has no handle.
    Brush solid;
    solid.log.lbStyle = BS_SOLID;
    solid.log.lbColor = colour;
    FillDeviceRect(dc, r, &solid, 0xF0);
}

}  // namespace

// Fills the opaque rectangle, works out the advance of each character, finds the baseline from the
// alignment, paints the background and then calls DrawRun(). Offsets are kept relative to the
// reference point until the end, so that the world transform and the escapement can turn them
// about it.
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int* dx)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    int n = text ? static_cast<int>(count) : 0;
    RECT devRect{};
    if (rect)
        devRect = dc->ToDeviceRect(rect->left, rect->top, rect->right, rect->bottom);
    if (rect && (options & ETO_OPAQUE))
        FillDeviceColour(dc, devRect, dc->st.bkColor);
    // Comes after the fill, so a call without text still works as a way to paint a rectangle in
    // the background colour.
    if (n <= 0)
        return TRUE;
    const FontInstance* fi = RealizeFont(dc);
    if (!fi)
        return FALSE;
    std::vector<int> advances(static_cast<size_t>(n));
    int total = 0;
    // Given logical advances are scaled as running positions, so that the
    // rounding of single characters does not add up along the text.
    long long logical = 0;
    for (int i = 0; i < n; ++i) {
        int a = fi->widths[static_cast<unsigned char>(text[i])];
        if (dx) {
            logical += dx[i];
            // At a scale of 1.5, logical advances of 1, 1, 1 reach 1.5, 3 and 4.5, rounded to 2, 3
            // and 5, so the steps are 2, 1 and 2. Rounding each by itself would give 2 + 2 + 2 =
            // 6.
            a = static_cast<int>(std::lround(static_cast<double>(logical) * dc->ScaleX())) - total;
        }
        advances[static_cast<size_t>(i)] = a;
        total += a;
    }
    UINT align = dc->st.textAlign;
    // With TA_UPDATECP the DC's current position replaces the x and y passed in.
    if (align & TA_UPDATECP) {
        x = dc->st.pos.x;
        y = dc->st.pos.y;
    }
    POINT p = dc->ToDevice(x, y);
    // Offsets from the reference point before the world transform turns
    // them.
    int leftOff = 0;
    // TA_CENTER contains the bit of TA_RIGHT, so both bits are masked out and compared together;
    // testing for TA_RIGHT alone would also match centred text.
    switch (align & TA_CENTER) {
    case TA_RIGHT: leftOff = -total; break;
    case TA_CENTER: leftOff = -total / 2; break;
    default: break;
    }
    // The distance from the reference point down to the baseline. With top alignment the baseline
    // lies one ascent below the point, with bottom alignment one descent above it.
    int baseOff = fi->tm.tmAscent;
    // TA_BASELINE includes the bit of TA_BOTTOM, so it has to be tested first and in full.
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseOff = 0;
    else if (align & TA_BOTTOM)
        baseOff = -fi->tm.tmDescent;
    if (align & TA_UPDATECP) {
        // The position moves past the text (for left and right alignment).
        if ((align & TA_CENTER) == TA_LEFT)
            dc->st.pos.x = x + ToLogX(dc, total);
        else if ((align & TA_CENTER) == TA_RIGHT)
            dc->st.pos.x = x - ToLogX(dc, total);
    }
    const LOGFONTA& lf = dc->st.font->log;
    // The background box is skipped when the opaque rectangle has already been painted, and for
    // text with an escapement, as the fill handles upright rectangles.
    if (dc->st.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)) && lf.lfEscapement == 0) {
        const POINT a = dc->TurnOffset(leftOff, baseOff - fi->tm.tmAscent);
        const POINT b = dc->TurnOffset(leftOff + total, baseOff + fi->tm.tmDescent);
        // Two opposite corners are turned by the world transform and sorted, since a turn or
        // mirror can swap them. The box is `total` wide and one ascent plus one descent high.
        RECT cell{p.x + std::min(a.x, b.x), p.y + std::min(a.y, b.y), p.x + std::max(a.x, b.x),
                  p.y + std::max(a.y, b.y)};
        if (rect && (options & ETO_CLIPPED))
            IntersectRectRaw(&cell, cell, devRect);
        FillDeviceColour(dc, cell, dc->st.bkColor);
    }
    // An escapement turns the text box about the reference point too.
    if (lf.lfEscapement) {
        const double angle = lf.lfEscapement * M_PI / 1800.0;
        // With an escapement of 900 this reduces to ox = baseOff and oy = -leftOff. Left and top
        // aligned text with an ascent of 12 thus starts 12 pixels to the right of the reference
        // point and runs upwards from there.
        const double ox = leftOff * std::cos(angle) + baseOff * std::sin(angle);
        const double oy = -leftOff * std::sin(angle) + baseOff * std::cos(angle);
        leftOff = static_cast<int>(std::lround(ox));
        baseOff = static_cast<int>(std::lround(oy));
    }
    const POINT origin = dc->TurnOffset(leftOff, baseOff);
    const int left = p.x + origin.x, baseline = p.y + origin.y;
    DrawRun(dc, fi, left, baseline, text, n, advances, rect && (options & ETO_CLIPPED) ? &devRect : nullptr);
    return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count)
{
    if (!text || count < 0)
        return FALSE;
    return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

// Measures text with the widths that ExtTextOutA() uses when it is given no advances. `dx`
// receives the running extent after each character, `fit` the number of characters within
// `maxExtent`; a negative limit lets all of them fit.
BOOL GetTextExtentExPointA(HDC hdc, LPCSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* size)
{
    DC* dc = DCFrom(hdc);
    if (!dc || count < 0 || (!text && count > 0))
        return FALSE;
    const FontInstance* fi = RealizeFont(dc);
    if (!fi)
        return FALSE;
    int total = 0, fitted = 0;
    for (int i = 0; i < count; ++i) {
        total += fi->widths[static_cast<unsigned char>(text[i])];
        // The running total is converted, not each single width, so rounding errors do not add up.
        LONG logical = ToLogX(dc, total);
        if (dx)
            dx[i] = logical;
        if (maxExtent < 0 || logical <= maxExtent)
            fitted = i + 1;
    }
    if (fit)
        *fit = fitted;
    if (size)
        *size = SIZE{ToLogX(dc, total), ToLogY(dc, fi->tm.tmHeight)};
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size)
{
    if (!size)
        return FALSE;
    return GetTextExtentExPointA(dc, text, count, -1, nullptr, nullptr, size);
}

namespace {

// Position of the next tab stop after logical x (relative to `origin`).
int NextTab(int x, int origin, int tabCount, const int* stops, int defaultStep)
{
    int rel = x - origin;
    if (tabCount <= 0 || !stops)
        return origin + (rel / defaultStep + 1) * defaultStep;
    // A single stop is a repeating distance, whereas several stops are a list of positions: with
    // stops 40 and 120, x = 40 goes to 120.
    if (tabCount == 1) {
        int step = stops[0] > 0 ? stops[0] : defaultStep;
        return origin + (rel / step + 1) * step;
    }
    for (int i = 0; i < tabCount; ++i)
        if (std::abs(stops[i]) > rel)
            return origin + std::abs(stops[i]);
    // Beyond the last stop: one character cell further.
    return x + defaultStep / 8;
}

// Cuts the text at its tabs, measures each piece and optionally draws it. Measuring and drawing
// share this loop, which keeps the two widths equal. Answers the width in the low word and the
// line height in the high word.
LONG Tabbed(HDC hdc, int x, int y, LPCSTR text, int count, int tabCount, const int* stops, int origin, bool draw)
{
    int n = Length(text, count);
    TEXTMETRICA tm{};
    if (!GetTextMetricsA(hdc, &tm))
        return 0;
    int step = tm.tmAveCharWidth * 8;
    // Keeps the step above zero, since NextTab() divides by it.
    if (step <= 0)
        step = 8;
    int pos = x, start = 0;
    // The loop runs one past the end, so that the last piece is handled like one that ends at a
    // tab, but without moving on to a further stop.
    for (int i = 0; i <= n; ++i) {
        if (i < n && text[i] != '\t')
            continue;
        SIZE s{};
        GetTextExtentPoint32A(hdc, text + start, i - start, &s);
        if (draw && i > start)
            ExtTextOutA(hdc, pos, y, 0, nullptr, text + start, static_cast<UINT>(i - start), nullptr);
        pos += s.cx;
        if (i < n)
            pos = NextTab(pos, origin, tabCount, stops, step);
        start = i + 1;
    }
    return MAKELONG(pos - x, tm.tmHeight);
}

}  // namespace

LONG TabbedTextOutA(HDC dc, int x, int y, LPCSTR text, int count, int tabCount, const int* stops, int origin)
{
    if (!DCFrom(dc) || !text)
        return 0;
    return Tabbed(dc, x, y, text, count, tabCount, stops, origin, true);
}

DWORD GetTabbedTextExtentA(HDC dc, LPCSTR text, int count, int tabCount, const int* stops)
{
    if (!DCFrom(dc) || !text)
        return 0;
    return static_cast<DWORD>(Tabbed(dc, 0, 0, text, count, tabCount, stops, 0, false));
}

// --- DrawText ------------------------------------------------------------------

namespace {

// One output line after '&' processing. `prefix` indexes `text` as stored here, so it has to be
// adjusted whenever the text is split or shortened.
struct Line {
    std::string text;
    int prefix = -1;  // index of the character underlined by '&', -1 for none
};

// Holds what is needed to measure a line of DrawTextA() in the same way as it will be drawn.
// `tabStep` is passed as a single, repeating tab stop, both here and in the drawing call.
struct TextMeasure {
    HDC dc;
    UINT format;
    int tabStep;
    int Width(const std::string& s) const
    {
        // The tabbed extent comes back packed with the height, so the width is taken from the low
        // word.
        if (format & DT_EXPANDTABS)
            return LOWORD(GetTabbedTextExtentA(dc, s.c_str(), static_cast<int>(s.size()), 1, &tabStep));
        SIZE z{};
        GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &z);
        return z.cx;
    }
};

// Removes '&' prefixes ("&&" is one '&') and tells which character was marked.
Line StripPrefix(std::string s, UINT format)
{
    Line l;
    if (format & DT_NOPREFIX) {
        l.text = std::move(s);
        return l;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != '&')
                l.prefix = static_cast<int>(l.text.size());
        } else if (s[i] == '&') {
            continue;
        }
        l.text += s[i];
    }
    return l;
}

// Splits a paragraph into lines no wider than `width` at spaces (and inside
// words that do not fit on their own with DT_EDITCONTROL).
void Wrap(const std::string& para, int width, const TextMeasure& m, std::vector<std::string>* out)
{
    size_t start = 0;
    while (true) {
        if (start >= para.size()) {
            // An empty paragraph still produces one empty line, so blank lines in the text keep
            // their height.
            if (start == 0)
                out->push_back(std::string());
            return;
        }
        std::string rest = para.substr(start);
        if (m.Width(rest) <= width) {
            out->push_back(rest);
            return;
        }
        // The longest prefix that fits, ending before a space.
        size_t best = std::string::npos;
        for (size_t i = 1; i <= rest.size(); ++i) {
            if (i < rest.size() && rest[i] != ' ' && rest[i] != '\t')
                continue;
            if (m.Width(rest.substr(0, i)) > width)
                break;
            best = i;
        }
        size_t taken;
        // Not even the first word fits. It gets a line of its own and sticks out, unless
        // DT_EDITCONTROL asks for it to be cut.
        if (best == std::string::npos) {
            size_t wordEnd = rest.find(' ');
            if (wordEnd == std::string::npos)
                wordEnd = rest.size();
            if (m.format & DT_EDITCONTROL) {
                // Takes at least one character, however narrow the width; with none, `start` would
                // not advance and the loop would not end.
                size_t fit = 1;
                while (fit < wordEnd && m.Width(rest.substr(0, fit + 1)) <= width)
                    ++fit;
                wordEnd = fit;
            }
            out->push_back(rest.substr(0, wordEnd));
            taken = wordEnd;
        } else {
            std::string line = rest.substr(0, best);
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            out->push_back(line);
            taken = best;
        }
        start += taken;
        // Spaces at a break belong to neither line, and trailing ones do not start another line.
        while (start < para.size() && para[start] == ' ')
            ++start;
        if (start >= para.size())
            return;
    }
}

// Shortens a line to fit `width`, ending it with "...".
std::string Ellipsize(const std::string& s, int width, const TextMeasure& m)
{
    if (m.Width(s) <= width)
        return s;
    for (size_t n = s.size(); n-- > 0;) {
        std::string t = s.substr(0, n) + "...";
        if (m.Width(t) <= width || n == 0)
            return t;
    }
    return "...";
}

}  // namespace

// Splits the text into lines, shortens them if asked, and then either answers the size for
// DT_CALCRECT or draws line by line. The steps share `m`, so wrapping, alignment and underlining
// rest on the same widths.
int DrawTextA(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !text || !rect)
        return 0;
    int n = Length(text, count);
    TEXTMETRICA tm{};
    if (!GetTextMetricsA(hdc, &tm))
        return 0;
    int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    int tabChars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
    if (format & DT_TABSTOP)
        format &= ~0xFF00u;  // bits 8-15 held the tab size
    // The tab step in logical units: 8 characters of average width 6 give 48. Both factors are at
    // least 1, so the step is never 0.
    TextMeasure m{hdc, format, std::max(1, tabChars) * std::max<LONG>(1, tm.tmAveCharWidth)};
    int width = rect->right - rect->left;

    // Paragraphs, then lines.
    std::string all(text, static_cast<size_t>(n));
    std::vector<Line> lines;
    auto addParagraph = [&](const std::string& p) {
        Line stripped = StripPrefix(p, format);
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
            std::vector<std::string> parts;
            Wrap(stripped.text, width, m, &parts);
            // The prefix mark stays with the line holding that character.
            size_t offset = 0;
            for (auto& part : parts) {
                Line l;
                // Wrap() may have dropped spaces between parts, so each part is searched for from
                // the end of the previous one. "one &two" is stripped to "one two" with prefix 4;
                // if it wraps, "two" is found at 4 and its prefix becomes 0.
                size_t at = stripped.text.find(part, offset);
                if (at == std::string::npos)
                    at = offset;
                if (stripped.prefix >= static_cast<int>(at) && stripped.prefix < static_cast<int>(at + part.size()))
                    l.prefix = stripped.prefix - static_cast<int>(at);
                l.text = part;
                offset = at + part.size();
                lines.push_back(l);
            }
        } else {
            lines.push_back(stripped);
        }
    };
    // Line breaks are removed, not replaced by spaces, when a single line is wanted.
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char c : all)
            if (c != '\r' && c != '\n')
                one += c;
        addParagraph(one);
    } else {
        size_t start = 0;
        for (size_t i = 0; i <= all.size(); ++i) {
            if (i < all.size() && all[i] != '\r' && all[i] != '\n')
                continue;
            addParagraph(all.substr(start, i - start));
            // A carriage return followed by a line feed counts as one break.
            if (i + 1 < all.size() && all[i] == '\r' && all[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        // A final line break ends the last line and does not open another: "a\n" is split into "a"
        // and an empty paragraph, which is taken away again.
        if (!all.empty() && (all.back() == '\n' || all.back() == '\r'))
            lines.pop_back();
    }
    if (n == 0)
        lines.clear();
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
        for (Line& l : lines) {
            std::string e = Ellipsize(l.text, width, m);
            // The last three characters are the dots, so the rest of `e` is what was kept. If
            // "Save As" becomes "Sav...", 3 characters remain and a mark at 5 is dropped.
            if (e != l.text && l.prefix >= static_cast<int>(e.size()) - 3)
                l.prefix = -1;
            l.text = e;
        }

    int textHeight = static_cast<int>(lines.size()) * lineHeight;
    int maxWidth = 0;
    for (const Line& l : lines)
        maxWidth = std::max(maxWidth, m.Width(l.text));

    // Nothing is drawn in this case. The left and top edges stay, and the right edge is set to the
    // widest line, whether that makes the rectangle wider or narrower.
    if (format & DT_CALCRECT) {
        if (!lines.empty() || (format & DT_SINGLELINE))
            rect->right = rect->left + maxWidth;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }

    int top = rect->top;
    bool single = format & DT_SINGLELINE;
    // Vertical placement applies to single lines. A text 16 high in a rectangle 40 high starts 12
    // below its top.
    if (single && (format & DT_VCENTER))
        top = rect->top + (rect->bottom - rect->top - textHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = rect->bottom - textHeight;

    // The positions below are the top left corners of lines, so the DC's own alignment is set
    // aside. It is restored after the loop; a return added in between would leave it changed.
    UINT savedAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP);
    bool clip = !(format & DT_NOCLIP);
    int y = top;
    for (const Line& l : lines) {
        int w = m.Width(l.text);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (width - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        if (!(format & DT_PREFIXONLY)) {
            if (format & DT_EXPANDTABS) {
                if (clip) {
                    // TabbedTextOutA() has no clip argument, so the DC's clip is narrowed and then
                    // put back with SaveDC() and RestoreDC(). The other branch passes the
                    // rectangle to ExtTextOutA() instead.
                    SaveDC(hdc);
                    IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
                }
                // The tab origin is the start of the line, which matches Width(), where both
                // position and origin are 0.
                TabbedTextOutA(hdc, x, y, l.text.c_str(), static_cast<int>(l.text.size()), 1, &m.tabStep, x);
                if (clip)
                    RestoreDC(hdc, -1);
            } else {
                ExtTextOutA(hdc, x, y, clip ? ETO_CLIPPED : 0, rect, l.text.c_str(), static_cast<UINT>(l.text.size()),
                            nullptr);
            }
        }
        // Stands apart from the text output, so DT_PREFIXONLY still draws the underline although
        // the text itself is left out.
        if (l.prefix >= 0 && !(format & DT_HIDEPREFIX)) {
            // The underline starts after the text before the marked character and is as wide as
            // that character. For "Save As" with prefix 5 these are the widths of "Save " and "A".
            int before = m.Width(l.text.substr(0, static_cast<size_t>(l.prefix)));
            int cw = m.Width(l.text.substr(static_cast<size_t>(l.prefix), 1));
            const FontInstance* fi = RealizeFont(dc);
            POINT a = dc->ToDevice(x + before, y), b = dc->ToDevice(x + before + cw, y);
            int uy = a.y + fi->tm.tmAscent + static_cast<int>(fi->underlinePos);
            Brush solid;
            solid.log.lbStyle = BS_SOLID;
            solid.log.lbColor = dc->st.textColor;
            RECT u{std::min(a.x, b.x), uy, std::max(a.x, b.x), uy + 1};
            if (clip) {
                RECT dr = dc->ToDeviceRect(rect->left, rect->top, rect->right, rect->bottom);
                IntersectRectRaw(&u, u, dr);
            }
            FillDeviceRect(dc, u, &solid, 0xF0);
        }
        y += lineHeight;
    }
    SetTextAlign(hdc, savedAlign);
    // For a vertically placed line the answer is the distance from the top of the rectangle to the
    // bottom of the text: 12 + 16 = 28 in the example above.
    if (single && (format & (DT_VCENTER | DT_BOTTOM)))
        return top - rect->top + textHeight;
    return textHeight;
}
