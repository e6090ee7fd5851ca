// The non-client side of the widget panel: the client rectangle inside the
// borders and caption, the window region with cut corners, the caption
// buttons' rectangles, hit testing and painting the frame, caption and
// button glyphs through one off-screen bitmap.
#include <algorithm>
#include <array>

#include "forms/widget/widgetctrl.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/drawprims.h"

namespace {

// Draws the panel's frame and tells where its parts lie, in coordinates measured from the window's
// top left corner. Glyphs are tables of signed amounts, built once on the first WidgetGlyphMask
// call and picked by button kind, state and hover. GetButtonRect is the one source of button
// positions, so painting and hit testing agree. PaintFrame lets PaintFrameTo draw the whole window
// into a bitmap, then copies all but the ClientInside rectangle. That rectangle must match what
// OnNcCalcSize leaves as client area, or the copy would cover the body or leave a gap.
constexpr int kS = CWidgetCtrl::kButtonSize;
constexpr int kCells = kS * kS;
using Mask = std::array<int32_t, kCells>;

// Cells lie row by row at row * kS + col. A position outside the square is dropped; without the
// test, column kS would land in the next row.
void Put(Mask& m, int row, int col, int32_t amount)
{
    if (row >= 0 && row < kS && col >= 0 && col < kS)
        m[static_cast<size_t>(row * kS + col)] = amount;
}

Mask CloseMask()
{
    Mask m{};
    // Each diagonal is two pixels wide: row 4 marks columns 4, 5, 11 and 12, row 8 marks 7 to 9
    // where the strokes cross, and row 12 keeps only 4 and 12 because the loop ends at column 12.
    for (int r = 4; r <= 12; ++r)
        for (int c = 4; c <= 12; ++c)
            if (c - r == 0 || c - r == 1 || c + r == 15 || c + r == 16)
                Put(m, r, c, -153);
    return m;
}

// The pin lying on its side, the needle to the left.
Mask PinMask()
{
    Mask m{};
    for (int c = 1; c <= 5; ++c) {
        Put(m, 7, c, -17);
        Put(m, 9, c, -17);
    }
    for (int c = 1; c <= 6; ++c)
        Put(m, 8, c, -138);
    // Must follow the needle loop: it replaces the -138 left at row 8, column 6 with -121.
    for (int r = 4; r <= 12; ++r)
        Put(m, r, 6, -121);
    for (int c = 7; c <= 14; ++c) {
        Put(m, 5, c, -138);
        Put(m, 11, c, -138);
        Put(m, 10, c, -35);  // the shaded lower side inside the box
    }
    for (int r = 5; r <= 11; ++r)
        Put(m, r, 14, -138);
    Put(m, 10, 14, -138);
    return m;
}

// Swaps rows and columns: the needle tip at row 8, column 1 moves to row 1, column 8, so the pin
// stands with its needle up.
Mask Transposed(const Mask& in)
{
    Mask m{};
    for (int r = 0; r < kS; ++r)
        for (int c = 0; c < kS; ++c)
            m[static_cast<size_t>(c * kS + r)] = in[static_cast<size_t>(r * kS + c)];
    return m;
}

// The triangle pointing down: rows 6 to 10, from columns 4..13 to 8..9.
Mask TriangleDown()
{
    Mask m{};
    for (int r = 6; r <= 10; ++r) {
        // Each row loses one column on both sides: row 6 spans 4 to 13, row 7 spans 5 to 12, row
        // 10 only 8 and 9. The slanted edges and the last row get the weaker -77.
        const int first = 4 + (r - 6), last = 13 - (r - 6);
        for (int c = first; c <= last; ++c)
            Put(m, r, c, (c == first || c == last || r == 10) ? -77 : -138);
    }
    return m;
}

// Mirrors top to bottom, so row 6, the wide side of the triangle, goes to row kS - 7 and the shape
// points up.
Mask Flipped(const Mask& in)
{
    Mask m{};
    for (int r = 0; r < kS; ++r)
        for (int c = 0; c < kS; ++c)
            m[static_cast<size_t>((kS - 1 - r) * kS + c)] = in[static_cast<size_t>(r * kS + c)];
    return m;
}

// Every pixel the glyph leaves at 0 lights up, except the rounded corners.
Mask Hot(const Mask& in)
{
    Mask m = in;
    for (int r = 0; r < kS; ++r)
        for (int c = 0; c < kS; ++c) {
            // Distances to the nearer edge let one test serve all four corners. Each corner loses
            // three pixels, at the top left (0,0), (0,1) and (1,0).
            const int edgeRow = std::min(r, kS - 1 - r), edgeCol = std::min(c, kS - 1 - c);
            const bool corner = (edgeRow == 0 && edgeCol <= 1) || (edgeRow == 1 && edgeCol == 0);
            int32_t& v = m[static_cast<size_t>(r * kS + c)];
            if (v == 0 && !corner)
                v = 255;
        }
    return m;
}

// Slots 0 to 4 hold close, lying pin, standing pin, triangle down and triangle up; slots 5 to 9
// hold their hot forms in the same order. WidgetGlyphMask relies on this order and on the offset
// of 5.
struct MaskSet {
    Mask masks[10];
    MaskSet()
    {
        const Mask close = CloseMask(), pin = PinMask(), down = TriangleDown();
        const Mask normal[5] = {close, pin, Transposed(pin), down, Flipped(down)};
        for (int i = 0; i < 5; ++i) {
            masks[i] = normal[i];
            masks[i + 5] = Hot(normal[i]);
        }
    }
};

COLORREF Role(const CWidgetCtrl* w, int role)
{
    return w->m_colors.GetColor(role);
}

// Gives the slot in m_hot and m_pressed: 0 close, 1 expand, 2 for anything else. FlagIndex and
// ButtonFlag in the input code use the same mapping, so the three must change together.
int ButtonIndex(int code)
{
    return code == kWidgetButtonClose ? 0 : code == kWidgetButtonExpand ? 1 : 2;
}

}  // namespace

// The table is a function static, so the returned pointer stays valid until the program ends and
// the caller must not free it. Kind 0 ignores the state. A hot, expanded triangle (kind 2) gives 3
// + 5 = slot 8.
const int32_t* WidgetGlyphMask(int kind, bool state, bool hot)
{
    static const MaskSet set;
    int index = 0;
    switch (kind) {
    case 0: index = 0; break;
    case 1: index = state ? 2 : 1; break;
    default: index = state ? 3 : 4; break;
    }
    return set.masks[index + (hot ? 5 : 0)].data();
}

// ---- geometry ----

RECT CWidgetCtrl::ClientInside(int width, int height) const
{
    RECT r{m_curBorderCX, m_captionHeight + m_curBorderCY, width - m_curBorderCX, height - m_curBorderCY};
    // A window smaller than its borders and caption yields an empty rectangle, not an inverted
    // one.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// Whichever form the message takes, lParam points at data that begins with the proposed window
// rectangle, so the flag can be ignored. Shrinking that rectangle in place sets the client area.
LRESULT CWidgetCtrl::OnNcCalcSize(BOOL, LPARAM lParam)
{
    if (!lParam)
        return 0;
    RECT* r = reinterpret_cast<RECT*>(lParam);
    r->left += m_curBorderCX;
    r->right -= m_curBorderCX;
    r->top += m_captionHeight + m_curBorderCY;
    r->bottom -= m_curBorderCY;
    r->right = std::max(r->right, r->left);
    r->bottom = std::max(r->bottom, r->top);
    return 0;
}

// A left of -1 means the button is not shown; callers test for left < 0. Pressing shifts the
// rectangle one pixel right and down.
RECT CWidgetCtrl::GetButtonRect(int code, int width, bool pressed) const
{
    const int p = pressed ? 1 : 0;
    const int b = m_curBorderCX;
    const int right = width - b;
    const int y = (m_captionHeight - kS) / 2 + m_curBorderCY + p;
    int x = 0;
    switch (code) {
    case kWidgetButtonClose:
        if (!m_closeable)
            return RECT{-1, -1, -1, -1};
        x = right - kS - b + p;
        break;
    case kWidgetButtonDock:
        if (!m_dockable)
            return RECT{-1, -1, -1, -1};
        x = m_closeable ? right - 2 * kS - b - 2 + p : right - kS - b + p;
        break;
    case kWidgetButtonExpand: {
        const int g = (m_closeable ? 1 : 0) + (m_dockable ? 1 : 0);
        // g counts the buttons to the right of this one, each taking kS plus a 2-pixel gap. With
        // both shown, x is right - 4 - 3 * kS - b; with none, the button takes the close button's
        // place.
        x = right - 2 * g - (g + 1) * kS - b + p;
        break;
    }
    default: return RECT{-1, -1, -1, -1};
    }
    return RECT{x, y, x + kS, y + kS};
}

int CWidgetCtrl::HitTestAt(int x, int y, int width, int height) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return HTNOWHERE;
    if (y <= m_captionHeight) {
        for (int code : {kWidgetButtonClose, kWidgetButtonExpand, kWidgetButtonDock}) {
            const RECT r = GetButtonRect(code, width, false);
            if (r.left >= 0 && x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return code;
        }
    }
    const int bx = m_curBorderCX, by = m_curBorderCY;
    if (bx < x && x < width - bx && by < y && y < height - by) {
        if (y > m_captionHeight)
            return HTCLIENT;
        // HTCAPTION lets Windows drag the floating panel; HTBORDER gives a docked one no move or
        // size handling.
        return m_docked ? HTBORDER : HTCAPTION;
    }
    if (m_docked)
        return HTBORDER;
    // Only points in the border band get this far. The corner zones run c pixels along each edge,
    // so diagonal sizing is easier to grab than the thin border alone would allow.
    const int c = GetSystemMetrics(SM_CXHSCROLL);
    if (x <= c && y < c)
        return HTTOPLEFT;
    if (x >= width - c && y < c)
        return HTTOPRIGHT;
    if (x <= c && y >= height - c)
        return HTBOTTOMLEFT;
    if (x >= width - c && y >= height - c)
        return HTBOTTOMRIGHT;
    if (x <= bx)
        return HTLEFT;
    if (x < width - bx)
        return y < by ? HTTOP : HTBOTTOM;
    return HTRIGHT;
}

// Subtracts the window's origin, not the client's, because the button rectangles count from the
// window corner.
int CWidgetCtrl::HitTestFrame(POINT screen) const
{
    if (!m_hWnd)
        return HTNOWHERE;
    RECT w{};
    ::GetWindowRect(m_hWnd, &w);
    return HitTestAt(screen.x - w.left, screen.y - w.top, w.right - w.left, w.bottom - w.top);
}

// Returns a region the caller owns. An info window keeps square bottom corners.
HRGN CWidgetCtrl::MakeRegion(int width, int height) const
{
    HRGN region = CreateRectRgn(0, 0, width, height);
    auto cut = [&](int left, int top, int right, int bottom) {
        HRGN piece = CreateRectRgn(left, top, right, bottom);
        CombineRgn(region, region, piece, RGN_DIFF);
        DeleteObject(piece);
    };
    // Top corners: the outer 3 pixels of row 0 and rows 1-2 of the outer column.
    cut(0, 0, 3, 1);
    cut(0, 1, 1, 3);
    cut(width - 3, 0, width, 1);
    cut(width - 1, 1, width, 3);
    if (!m_infoWindow) {
        cut(0, height - 1, 3, height);
        cut(0, height - 3, 1, height - 1);
        cut(width - 3, height - 1, width, height);
        cut(width - 1, height - 3, width, height - 1);
    }
    return region;
}

void CWidgetCtrl::SetWindowRegion()
{
    if (!m_hWnd)
        return;
    RECT w{};
    ::GetWindowRect(m_hWnd, &w);
    // After a successful call the system owns the region, so it must not be deleted or reused
    // here.
    SetWindowRgn(m_hWnd, MakeRegion(w.right - w.left, w.bottom - w.top), TRUE);
}

// ---- painting ----

namespace {

// A brush whose 8 x 8 pattern alternates the two colours pixel by pixel.
HBRUSH CreateTwoColourBrush(HDC dc, COLORREF a, COLORREF b)
{
    HDC mem = CreateCompatibleDC(dc);
    // Made from dc, not mem: a new memory DC holds a monochrome bitmap, and a bitmap compatible
    // with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
    HGDIOBJ old = SelectObject(mem, bitmap);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            SetPixel(mem, x, y, ((x + y) & 1) ? b : a);
    SelectObject(mem, old);
    DeleteDC(mem);
    HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);
    return brush;
}

// alpha is the weight of the upper colour, from 0 to 255. With channels 200 over 100 and alpha 50,
// the result is (200 * 50 + 100 * 205) / 255 = 119.
COLORREF Blend(COLORREF over, COLORREF under, int alpha)
{
    auto mix = [&](int shift) {
        const int o = static_cast<int>((over >> shift) & 0xFF), u = static_cast<int>((under >> shift) & 0xFF);
        return static_cast<COLORREF>((o * alpha + u * (255 - alpha)) / 255) << shift;
    };
    return mix(0) | mix(8) | mix(16);
}

int Brightness(COLORREF c)
{
    return static_cast<int>(GetRValue(c)) + GetGValue(c) + GetBValue(c);
}

}  // namespace

// Draws back to front: frame colour, caption band, text, then the buttons. It fills the body area
// too, which PaintFrame later leaves out of the copy.
void CWidgetCtrl::PaintFrameTo(HDC dc, int width, int height)
{
    const COLORREF frame = Role(this, 1);
    const int bx = m_curBorderCX, by = m_curBorderCY;
    FillRectColor(dc, 0, 0, width, height, frame);
    RECT band{bx, by, width - bx, by + m_captionHeight};
    const bool emphasis = m_active || m_captionStyle == 1;
    if (m_captionStyle != 0) {
        const COLORREF fill = m_active ? Role(this, 7) : Role(this, 5);
        FillRectColor(dc, band.left, band.top, band.right - band.left, band.bottom - band.top, fill);
        HBRUSH brush = CreateTwoColourBrush(dc, DarkenColor(frame, 128), frame);
        RECT line{band.left, band.bottom - 1, band.right, band.bottom};
        FillRect(dc, &line, brush);
        DeleteObject(brush);
    } else if (m_active) {
        const COLORREF sel = Role(this, 7);
        DrawGradientRect(dc, sel, &band, 18, 0);
        // These blends soften the band's top corners: b50 is mostly frame colour, b150 mostly the
        // selection colour.
        const COLORREF b50 = Blend(sel, frame, 50), b150 = Blend(sel, frame, 150);
        const int x0 = band.left, y0 = band.top, xr = width - bx - 1;
        SetPixel(dc, x0, y0, frame);
        SetPixel(dc, x0, y0 + 1, b50);
        SetPixel(dc, x0 + 1, y0, b50);
        SetPixel(dc, x0, y0 + 2, b150);
        SetPixel(dc, x0 + 2, y0, frame);
        SetPixel(dc, xr, y0, frame);
        SetPixel(dc, xr, y0 + 1, b50);
        SetPixel(dc, xr - 1, y0, b50);
        SetPixel(dc, xr, y0 + 2, b150);
        SetPixel(dc, xr - 2, y0, b150);
    } else {
        const COLORREF fill = Role(this, 5);
        FillRectColor(dc, band.left, band.top, band.right - band.left, band.bottom - band.top, fill);
    }
    // The caption text.
    m_captionFont.SetBold(emphasis);
    m_captionFont.CreateFont(dc);
    SetTextColor(dc, emphasis ? Role(this, 2) : Role(this, 8));
    SetBkMode(dc, TRANSPARENT);
    // The right side leaves room for three buttons and their two 2-pixel gaps, whichever buttons
    // are shown, so the text doesn't shift when one is switched off.
    RECT text{kS, band.top, band.right - 3 * kS - 4, band.bottom};
    if (text.right > text.left && !m_captionText.IsEmpty())
        DrawTextA(dc, m_captionText.GetText(), -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | (m_captionStyle == 1 ? DT_LEFT : DT_CENTER));
    m_captionFont.ReleaseFont(dc);
    // The buttons.
    const COLORREF bandColour = emphasis ? Role(this, 7) : Role(this, 5);
    // The sum runs from 0 to 765, so 384 is about the middle: grey 127 gives 381 and counts as
    // dark, grey 128 gives 384 and does not.
    const bool darkBand = Brightness(bandColour) < 384;
    struct Button {
        int code;
        int kind;
        bool state;
    };
    const Button buttons[3] = {
        {kWidgetButtonClose, 0, false}, {kWidgetButtonDock, 1, m_docked}, {kWidgetButtonExpand, 2, m_expanded}};
    for (const Button& b : buttons) {
        const int i = ButtonIndex(b.code);
        const bool hot = m_hot[i], pressed = m_pressed[i];
        const RECT r = GetButtonRect(b.code, width, pressed);
        if (r.left < 0)
            continue;
        const int32_t* mask = WidgetGlyphMask(b.kind, b.state, hot);
        // Rows from the bottom up for the shade painter.
        int32_t amounts[kCells];
        for (int row = 0; row < kS; ++row)
            for (int col = 0; col < kS; ++col) {
                int32_t v = mask[row * kS + col];
                // On a dark band the glyph turns from darkening to lightening, -138 becoming 138.
                // A hot glyph keeps its sign because its surroundings are lit up instead.
                if (!hot && darkBand && v < 0)
                    v = -v;
                amounts[(kS - 1 - row) * kS + col] = v;
            }
        ApplyShadeMask(dc, r.left, r.top, amounts, kS, kS);
        if (hot) {
            const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
            DrawAlphaFrame(dc, r.left, r.top, r.right, r.bottom, 2, highlight, 100, highlight, pressed ? 40 : 20);
        }
    }
}

void CWidgetCtrl::PaintFrame()
{
    if (!m_hWnd)
        return;
    RECT w{};
    ::GetWindowRect(m_hWnd, &w);
    const int width = w.right - w.left, height = w.bottom - w.top;
    if (width <= 0 || height <= 0)
        return;
    // This DC covers the whole window with its origin at the window corner, which matches the
    // coordinates PaintFrameTo uses.
    HDC dc = GetWindowDC(m_hWnd);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(mem, bitmap);
    PaintFrameTo(mem, width, height);
    // Everything but the body.
    HRGN clip = CreateRectRgn(0, 0, width, height);
    const RECT inner = ClientInside(width, height);
    HRGN body = CreateRectRgn(inner.left, inner.top, inner.right, inner.bottom);
    CombineRgn(clip, clip, body, RGN_DIFF);
    // The DC keeps its own copy of the clip region, so the region can be deleted further down.
    SelectClipRgn(dc, clip);
    BitBlt(dc, 0, 0, width, height, mem, 0, 0, SRCCOPY);
    SelectClipRgn(dc, nullptr);
    DeleteObject(body);
    DeleteObject(clip);
    // The bitmap must leave the DC before it is deleted, since a selected bitmap can't be.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(m_hWnd, dc);
}

// The update region is ignored and the whole frame is painted each time.
void CWidgetCtrl::OnNcPaint(HRGN)
{
    PaintFrame();
}
