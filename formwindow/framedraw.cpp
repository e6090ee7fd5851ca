// The frame a form draws for itself (formwindow/framedraw.h).
#include "formwindow/framedraw.h"

#include "ui/framework/imagelist.h"

#include <cstring>

#include "ui/framework/colorfuncs.h"
#include "ui/framework/wnd.h"

namespace {

// The right and bottom edges are outside, so two rectangles that share an edge don't both claim a
// pixel, and an empty rectangle contains no point.
bool FrameInside(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

int FrameButtonCount(const FormFrameFlags& f)
{
    return (f.minButton ? 1 : 0) + (f.maxButton ? 1 : 0) + (f.closable ? 1 : 0);
}

void FrameFill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Draws with the pen selected into the DC. LineTo leaves out the end point, so callers pass one
// pixel past the last one they want, hence the `+ 1` in the glyph code below.
void FrameLine(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// The caption bar of the given size on `dc` at 0, 0: a gradient in 16
// steps from the middle towards each side when active, else flat; a light
// line along the right half of the top and a dark line along the bottom.
void PaintCaptionBar(HDC dc, int width, int height, bool active, const FormFrameColours& colours)
{
    const RECT all{0, 0, width, height};
    if (!active) {
        FrameFill(dc, all, colours.caption);
    } else {
        const COLORREF middle = LightenColor(colours.caption, 48);
        const int half = width / 2;
        for (int step = 0; step < 16; ++step) {
            // Dividing by 15 rather than 16 makes the mix run from exactly 0 at the first step to
            // exactly 1 at the last.
            const COLORREF c = MixColor(colours.caption, step / 15.0, middle);
            // Multiplying before dividing lets neighbouring bands share their edges, with no gap
            // from rounding. For width 101, half is 50: step 0 covers 0 to 3, step 1 covers 3 to 6
            // and step 15 covers 46 to 50.
            const int from = half * step / 16;
            const int to = half * (step + 1) / 16;
            FrameFill(dc, RECT{half - to, 0, half - from, height}, c);
            // The last band on the right also takes the column that halving an odd width loses:
            // for width 101 it ends at 50 + 50 + 1 = 101.
            FrameFill(dc, RECT{half + from, 0, half + to + (step == 15 ? width - 2 * half : 0), height}, c);
        }
    }
    HPEN light = CreatePen(PS_SOLID, 1, colours.light);
    HGDIOBJ old = SelectObject(dc, light);
    FrameLine(dc, width / 2, 0, width, 0);
    HPEN dark = CreatePen(PS_SOLID, 1, colours.dark);
    SelectObject(dc, dark);
    FrameLine(dc, 0, height - 1, width, height - 1);
    // GDI doesn't delete a pen that is still selected, so the DC's own pen goes back before both
    // are deleted.
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
}

// One caption button's glyph in its 17 x 17 square.
void PaintCaptionGlyph(HDC dc, int part, RECT r, bool hover, bool pressed, bool restore, COLORREF ink)
{
    // The rectangle is a copy, so the shift moves the hover frame and the glyph together and
    // leaves the caller's square alone.
    if (pressed)
        OffsetRect(&r, 1, 1);
    if (hover) {
        HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        FrameRect(dc, &r, frame);
        DeleteObject(frame);
    }
    HPEN pen = CreatePen(PS_SOLID, hover ? 2 : 1, ink);
    HGDIOBJ old = SelectObject(dc, pen);
    // In a 17-pixel square the glyph spans offsets 4 to 12 inclusive, 9 pixels with a margin of 4
    // on every side.
    const int l = r.left + 4, t = r.top + 4, ri = r.right - 5, b = r.bottom - 5;
    switch (part) {
    case kCaptionClose:
        FrameLine(dc, l, t, ri + 1, b + 1);
        FrameLine(dc, ri, t, l - 1, b + 1);
        break;
    case kCaptionMaximise:
        // Two overlapping windows: the back one shows just its top and right edges, and the front
        // one is a full outline set 3 pixels lower and ending 3 pixels further left.
        if (restore) {
            FrameLine(dc, l + 3, t, ri + 1, t);
            FrameLine(dc, ri, t, ri, b - 2);
            FrameLine(dc, l, t + 3, ri - 3, t + 3);
            FrameLine(dc, l, t + 3, l, b + 1);
            FrameLine(dc, l, b, ri - 2, b);
            FrameLine(dc, ri - 3, t + 3, ri - 3, b + 1);
        } else {
            FrameLine(dc, l, t, ri + 1, t);
            FrameLine(dc, l, t + 1, ri + 1, t + 1);
            FrameLine(dc, l, t, l, b + 1);
            FrameLine(dc, ri, t, ri, b + 1);
            FrameLine(dc, l, b, ri + 1, b);
        }
        break;
    case kCaptionMinimise:
        if (restore) {
            FrameLine(dc, l, t + 3, ri + 1, t + 3);
            FrameLine(dc, l, t + 3, l, b + 1);
            FrameLine(dc, ri, t + 3, ri, b + 1);
            FrameLine(dc, l, b, ri + 1, b);
        } else {
            FrameLine(dc, l, b, ri + 1, b);
            FrameLine(dc, l, b - 1, ri + 1, b - 1);
        }
        break;
    default: break;
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Text and buttons of the caption, in window coordinates.
void DrawCaptionParts(CGWnd* window, HDC dc, const FormFrameFlags& flags, const FormFrameMetrics& m, int width,
                      bool active, const char* caption, const FormCaptionState& state, COLORREF ink)
{
    // The same floor of 5 as in FormCaptionButtonRect; the two must agree, or the text would no
    // longer start right after the picture's square.
    const int frame = m.frameX < 5 ? 5 : m.frameX;
    // The text runs from the picture's square to the minimise square, and both places stay
    // reserved even when nothing is drawn there. With a width of 300 and a frame of 5 that is 22
    // to 240. In a narrow window the right end falls below the left, and the text is skipped.
    RECT text{frame + kCaptionGlyph, 0, FormCaptionButtonRect(m, kCaptionMinimise, width).left, m.caption};
    if (caption && *caption && text.right > text.left) {
        CGFontInfo font;
        // Boldness is set on a local copy of the window's caption font, so the active state
        // changes nothing in the window's own font.
        font.CopyFrom(window->m_captionFont);
        font.SetBold(active);
        font.CreateFont(dc);
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColour = SetTextColor(dc, ink);
        DrawTextA(dc, caption, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        SetTextColor(dc, oldColour);
        SetBkMode(dc, oldMode);
        font.ReleaseFont(dc);
    }
    if (state.images && state.image >= 0) {
        const RECT picture = FormCaptionButtonRect(m, kCaptionImage, width);
        state.images->DrawImage(state.image, dc, picture.left, picture.top, nullptr, false, state.imageSet,
                                state.imageStyle, false, 0);
    }
    // Indexed by FormCaptionPart, so the order must follow that enum. Entry 0 is the picture,
    // which is drawn above and which the loop skips.
    const bool shown[4] = {false, flags.minButton, flags.maxButton, flags.closable};
    for (int part = kCaptionMinimise; part <= kCaptionClose; ++part) {
        if (!shown[part])
            continue;
        const bool restore =
            (part == kCaptionMaximise && state.maximised) || (part == kCaptionMinimise && state.minimised);
        PaintCaptionGlyph(dc, part, FormCaptionButtonRect(m, part, width), state.hover[part], state.pressed[part],
                          restore, ink);
    }
}

// A band of the sizing frame: light outer line, dark inner line, a
// gradient of the caption colour between them.
void PaintFrameBand(HDC dc, RECT band, bool vertical, const FormFrameColours& colours, bool outerFirst)
{
    GradientFillRect(dc, colours.caption, &band, vertical ? 0 : 1, 32);
    HPEN light = CreatePen(PS_SOLID, 1, colours.light);
    HPEN dark = CreatePen(PS_SOLID, 1, colours.dark);
    // The first line is the band's left or top edge, the second its right or bottom. The left band
    // passes true, the right and bottom bands false, which puts the light line on the window's
    // outer side in all three.
    HGDIOBJ old = SelectObject(dc, outerFirst ? light : dark);
    if (vertical)
        FrameLine(dc, band.left, band.top, band.left, band.bottom);
    else
        FrameLine(dc, band.left, band.top, band.right, band.top);
    SelectObject(dc, outerFirst ? dark : light);
    if (vertical)
        FrameLine(dc, band.right - 1, band.top, band.right - 1, band.bottom);
    else
        FrameLine(dc, band.left, band.bottom - 1, band.right, band.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
}

// Text and glyphs contrast with the caption colour.
COLORREF CaptionInk(const FormFrameColours& colours)
{
    // The mean is an integer division, so a sum of 383 gives 127 and still counts as dark, with
    // white ink; 384 gives 128 and black ink. PaintFormFrame applies the same threshold.
    const int brightness = (GetRValue(colours.caption) + GetGValue(colours.caption) + GetBValue(colours.caption)) / 3;
    return brightness > 127 ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

}  // namespace

// Draws over whatever the caption already shows, without filling the bar first. The ink comes from
// the window's own colour 1, whereas PaintFormFrame takes its background as an argument, so the
// inks are sure to match when both get the same colour.
void DrawFormCaptionContents(CGWnd* window, HDC dc, const FormFrameFlags& flags, int windowWidth, bool active,
                             const char* caption, const FormCaptionState& state)
{
    if (!window || !dc)
        return;
    const COLORREF background = window->m_colors.GetColor(1);
    DrawCaptionParts(window, dc, flags, GetFormFrameMetrics(flags), windowWidth, active, caption, state,
                     CaptionInk(FormFrameColoursFor(background)));
}

FormFrameMetrics GetFormFrameMetrics(const FormFrameFlags& flags)
{
    FormFrameMetrics m;
    m.caption = flags.titlebar ? GetSystemMetrics(SM_CYCAPTION) : 0;
    // A thick frame wins over a border when both flags are set. The sizable flag plays no part
    // here; it matters to HitTestFormFrame.
    if (flags.thickFrame) {
        m.frameX = GetSystemMetrics(SM_CXFRAME);
        m.frameY = GetSystemMetrics(SM_CYFRAME);
    } else if (flags.border) {
        m.frameX = m.frameY = 1;
    }
    return m;
}

// The top inset is the caption height alone, so without a title bar the client area starts at y 0.
// For 300 x 200 with a frame of 4 and a caption of 23 the result is 4, 23, 296, 196. A window
// smaller than its frame gives an empty rectangle instead of an inverted one.
RECT FormClientRect(const FormFrameMetrics& m, int width, int height)
{
    RECT r{m.frameX, m.caption, width - m.frameX, height - m.frameY};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// Painting and hit testing both take their squares from here, so a button is hit where it is
// drawn. Places are fixed from the right edge with 2 pixels between them: at width 300 and a frame
// of 5, close starts at 278, maximise at 259 and minimise at 240. A hidden button leaves its place
// empty; the others don't move up. An unknown part gives an empty rectangle, which contains no
// point.
RECT FormCaptionButtonRect(const FormFrameMetrics& m, int part, int windowWidth)
{
    const int s = kCaptionGlyph;
    const int frame = m.frameX < 5 ? 5 : m.frameX;
    const int top = (m.caption - s) / 2;
    int left = 0;
    switch (part) {
    case kCaptionImage: left = frame; break;
    case kCaptionMinimise: left = windowWidth - 3 * s - frame - 4; break;
    case kCaptionMaximise: left = windowWidth - 2 * s - frame - 2; break;
    case kCaptionClose: left = windowWidth - s - frame; break;
    default: return RECT{0, 0, 0, 0};
    }
    return RECT{left, top, left + s, top + s};
}

// The order of the tests decides overlaps: client area, then buttons, then caption, then corners,
// then sides. Buttons come before the corners because the corner squares reach into the caption
// and would otherwise take clicks meant for the close button.
int HitTestFormFrame(const FormFrameFlags& flags, int x, int y, int width, int height)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return HTNOWHERE;
    const FormFrameMetrics m = GetFormFrameMetrics(flags);
    if (FrameInside(FormClientRect(m, width, height), x, y))
        return HTCLIENT;
    if (flags.titlebar) {
        if (flags.closable && FrameInside(FormCaptionButtonRect(m, kCaptionClose, width), x, y))
            return HTCLOSE;
        if (flags.maxButton && FrameInside(FormCaptionButtonRect(m, kCaptionMaximise, width), x, y))
            return HTMAXBUTTON;
        if (flags.minButton && FrameInside(FormCaptionButtonRect(m, kCaptionMinimise, width), x, y))
            return HTMINBUTTON;
    }
    // Points inside the frame thickness on all sides are caption. The topmost frameY rows of the
    // title bar fail this test and go on to the edge tests, which is how a sizable form can be
    // dragged by its top.
    if (x >= m.frameX && x < width - m.frameX && y >= m.frameY && y < height - m.frameY)
        return flags.titlebar && y < m.caption ? HTCAPTION : HTNOWHERE;
    if (!flags.sizable)
        return HTBORDER;
    // Corners extend a scroll bar's width along both edges, further than a usual frame is thick,
    // which makes them easier to grab. They must be tested before the sides they overlap.
    const int k = GetSystemMetrics(SM_CXHSCROLL);
    if (x <= k && y < k)
        return HTTOPLEFT;
    if (x >= width - k && y < k)
        return HTTOPRIGHT;
    if (x <= k && y >= height - k)
        return HTBOTTOMLEFT;
    if (x >= width - k && y >= height - k)
        return HTBOTTOMRIGHT;
    if (x < m.frameX)
        return HTLEFT;
    if (x >= width - m.frameX)
        return HTRIGHT;
    // With the corners, left and right ruled out, what is left is the top or bottom band, so one
    // comparison separates them.
    return y > m.frameY ? HTBOTTOM : HTTOP;
}

// Both frame sides are counted from the system metrics even when the form has no thick frame. With
// a title bar, three buttons, SM_CXSIZE 36 and SM_CXFRAME 4, the width is 50 + 108 + 8 = 166.
SIZE FormMinimumTrackSize(const FormFrameFlags& flags)
{
    SIZE s;
    s.cx = (flags.titlebar ? 50 : 0) + GetSystemMetrics(SM_CXSIZE) * FrameButtonCount(flags) +
           2 * GetSystemMetrics(SM_CXFRAME);
    s.cy = (flags.titlebar ? GetSystemMetrics(SM_CYSMCAPTION) : 0) + 2 * GetSystemMetrics(SM_CYFRAME);
    return s;
}

void ApplyFormSizingMinimum(const FormFrameFlags& flags, UINT edge, RECT* rect)
{
    if (!rect)
        return;
    const SIZE minimum = FormMinimumTrackSize(flags);
    // The edge opposite the dragged one stays put, so the window doesn't slide under the mouse.
    // With a minimum of 166 and a rectangle from 100 to 200, dragging the left edge gives 34 to
    // 200, and dragging the right gives 100 to 266. Height is handled separately below, so a
    // corner drag can correct both.
    if (rect->right - rect->left < minimum.cx) {
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
            rect->left = rect->right - minimum.cx;
        else
            rect->right = rect->left + minimum.cx;
    }
    if (rect->bottom - rect->top < minimum.cy) {
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
            rect->top = rect->bottom - minimum.cy;
        else
            rect->bottom = rect->top + minimum.cy;
    }
}

// Both edge colours are derived from the new caption colour, not from the background, so they
// stand out against the bar they border.
FormFrameColours FormFrameColoursFor(COLORREF background)
{
    const int brightness = (GetRValue(background) + GetGValue(background) + GetBValue(background)) / 3;
    FormFrameColours c;
    if (brightness > 127) {
        c.caption = DarkenColor(background, 64);
        c.dark = DarkenColor(c.caption, 64);
        c.light = LightenColor(c.caption, 128);
    } else {
        c.caption = LightenColor(background, 64);
        c.dark = DarkenColor(c.caption, 128);
        c.light = LightenColor(c.caption, 64);
    }
    return c;
}

void PaintFormFrame(CGWnd* window, HDC dc, const FormFrameFlags& flags, bool active, COLORREF background,
                    const char* caption, const FormCaptionState& state)
{
    if (!window || !dc)
        return;
    RECT outer{};
    // Just the size is used: a window DC has its origin at the window's top-left corner, wherever
    // the window is on the screen.
    GetWindowRect(window->GetSafeHwnd(), &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const FormFrameMetrics m = GetFormFrameMetrics(flags);
    const FormFrameColours colours = FormFrameColoursFor(background);
    // Text and glyphs in the caption's contrasting edge colour.
    const COLORREF ink =
        (GetRValue(colours.caption) + GetGValue(colours.caption) + GetBValue(colours.caption)) / 3 > 127
            ? RGB(0, 0, 0)
            : RGB(255, 255, 255);

    // The bar is 2 pixels smaller than the caption band both ways, so these limits keep the
    // bitmap's size above zero.
    if (flags.titlebar && m.caption > 2 && width > 2) {
        const int barWidth = width - 2;
        const int barHeight = m.caption - 2;
        // The gradient is built in memory and copied in one step, so its 32 separate fills don't
        // show on screen.
        if (active) {
            HDC memory = CreateCompatibleDC(dc);
            // Made compatible with the window's DC, not the memory DC: a new memory DC holds a
            // monochrome bitmap, and one compatible with it would lose the colours.
            HBITMAP bitmap = CreateCompatibleBitmap(dc, barWidth, barHeight);
            HGDIOBJ old = SelectObject(memory, bitmap);
            PaintCaptionBar(memory, barWidth, barHeight, true, colours);
            BitBlt(dc, 1, 1, barWidth, barHeight, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteObject(bitmap);
            DeleteDC(memory);
        } else {
            // PaintCaptionBar draws from 0, 0, so the origin is moved by the one-pixel edge for
            // this call. It is then set to 0, 0 and not to its earlier value, so the caller must
            // pass a DC whose viewport origin is 0, 0.
            SetViewportOrgEx(dc, 1, 1, nullptr);
            PaintCaptionBar(dc, barWidth, barHeight, false, colours);
            SetViewportOrgEx(dc, 0, 0, nullptr);
        }
        // The caption band's outer pixels belong to the frame.
        HPEN edge = CreatePen(PS_SOLID, 1, colours.light);
        HGDIOBJ oldPen = SelectObject(dc, edge);
        FrameLine(dc, 0, 0, width, 0);
        FrameLine(dc, 0, 0, 0, m.caption);
        SelectObject(dc, oldPen);
        DeleteObject(edge);
        HPEN darkEdge = CreatePen(PS_SOLID, 1, colours.dark);
        oldPen = SelectObject(dc, darkEdge);
        FrameLine(dc, width - 1, 0, width - 1, m.caption);
        SelectObject(dc, oldPen);
        DeleteObject(darkEdge);
        // Comes after the bar and its edges, which would otherwise paint over the text and
        // buttons.
        DrawCaptionParts(window, dc, flags, m, width, active, caption, state, ink);
    }
    if (flags.thickFrame) {
        // The side bands start below the caption and the bottom band fits between them, so no band
        // covers another or the title bar.
        PaintFrameBand(dc, RECT{0, m.caption, m.frameX, height}, true, colours, true);
        PaintFrameBand(dc, RECT{width - m.frameX, m.caption, width, height}, true, colours, false);
        PaintFrameBand(dc, RECT{m.frameX, height - m.frameY, width - m.frameX, height}, false, colours, false);
    } else if (m.frameX > 0) {
        const RECT all{0, 0, width, height};
        // A window whose border style is 0 is drawn with style 3.
        window->DrawBorder(dc, &all, window->m_borderStyle ? window->m_borderStyle : 3);
    }
}
