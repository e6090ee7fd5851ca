// The non-client area: where its parts lie (shared by painting and hit
// testing), DrawEdge and DrawFrameControl, and the default WM_NCPAINT that
// draws frames, edges, captions and the standard scroll bars in the classic
// look.
#include "platform/window/ncpaint.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/winstate.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace winsys {

// Cuts the parts off a rectangle from the outside inwards: frame, caption, menu bar, client edge,
// static edge, scroll bars. What is left is the client area, so the order of the steps is the
// nesting on screen. All results are relative to the window's upper left corner.
NonClientLayout LayOutNonClient(DWORD style, DWORD exStyle, int width, int height, int menuHeight)
{
    NonClientLayout l;
    RECT r{0, 0, width, height};
    auto deflate = [&](int d) { InflateRect(&r, -d, -d); };
    // A window gets one kind of frame, the thick one before the others. WS_CAPTION contains the
    // WS_DLGFRAME bit, so a window with a caption but no thick frame takes the dialog frame.
    if (style & WS_THICKFRAME) {
        l.frame = NonClientLayout::kThick;
        deflate(GetSystemMetrics(SM_CXFRAME));
    } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        l.frame = NonClientLayout::kDialog;
        deflate(GetSystemMetrics(SM_CXDLGFRAME));
    } else if (style & WS_BORDER) {
        l.frame = NonClientLayout::kBorder;
        deflate(GetSystemMetrics(SM_CXBORDER));
    }
    // Both bits of WS_CAPTION must be set, as WS_BORDER and WS_DLGFRAME are each one of them.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        bool tool = (exStyle & WS_EX_TOOLWINDOW) != 0;
        int h = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
        l.caption = RECT{r.left, r.top, r.right, r.top + h - 1};  // a line of the face colour below it
        r.top += h;
        if (style & WS_SYSMENU) {
            // For a normal caption 19 high whose right side is at 200, the boxes are 14 high and
            // 16 wide: close spans 182 to 198, maximize 164 to 180 and minimize 148 to 164.
            // Minimize and maximize touch, while close stands 2 pixels apart.
            int bh = h - 5, bw = tool ? bh : bh + 2;
            RECT b{l.caption.right - 2 - bw, l.caption.top + 2, l.caption.right - 2, l.caption.top + 2 + bh};
            l.close = b;
            // Either style reserves both places; DrawCaption greys the box whose style is missing.
            if (!tool && (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
                OffsetRect(&b, -(bw + 2), 0);
                l.maximize = b;
                OffsetRect(&b, -bw, 0);
                l.minimize = b;
            }
        }
    }
    if (menuHeight > 0 && !(style & WS_CHILD)) {
        // The bar is cut to the height that is left, so a low window does not push it past the
        // bottom.
        const int h = std::min<int>(menuHeight, std::max<LONG>(r.bottom - r.top, 0));
        l.menuBar = RECT{r.left, r.top, r.right, r.top + h};
        r.top += h;
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        l.clientEdge = r;
        deflate(GetSystemMetrics(SM_CXEDGE));
    }
    if (exStyle & WS_EX_STATICEDGE) {
        l.staticEdge = r;
        deflate(GetSystemMetrics(SM_CXBORDER));
    }
    int vw = (style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    int hh = (style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    // Bars never take more than the space that is left, which may already be negative in a window
    // smaller than its frame.
    vw = std::min<int>(vw, std::max<LONG>(r.right - r.left, 0));
    hh = std::min<int>(hh, std::max<LONG>(r.bottom - r.top, 0));
    // With both bars the corner belongs to neither. In a remaining area of 100 by 80 with bars of
    // 16, the vertical bar is 84 to 100 across and 0 to 64 down, the horizontal one 0 to 84 across
    // and 64 to 80 down, and the size box fills the rest.
    if (vw)
        l.vscroll = RECT{r.right - vw, r.top, r.right, r.bottom - hh};
    if (hh)
        l.hscroll = RECT{r.left, r.bottom - hh, r.right - vw, r.bottom};
    if (vw && hh)
        l.sizeBox = RECT{r.right - vw, r.bottom - hh, r.right, r.bottom};
    r.right -= vw;
    r.bottom -= hh;
    // Deflating a tiny window can turn the rectangle inside out; the client area then becomes
    // empty instead of negative.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    l.client = r;
    return l;
}

// Offsets run along the bar from its upper or left end. For a bar 100 long and 16 thick, range 0
// to 99, page 10 and position 45, the track is 68 long and the thumb 68 * 10 / 100 = 6, raised to
// 8. The last position is 90, so the thumb starts (68 - 8) * 45 / 90 = 30 into the track and
// covers 46 to 54.
ScrollBarLayout LayOutScrollBar(const RECT& bar, bool vertical, const SCROLLINFO* info)
{
    ScrollBarLayout s;
    int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    int thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    // On a short bar the arrows share the length: 20 long and 16 thick gives two arrows of 10 and
    // no track.
    int arrow = std::min(thickness, length / 2);
    auto span = [&](int from, int to) {
        return vertical ? RECT{bar.left, bar.top + from, bar.right, bar.top + to}
                        : RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
    };
    s.arrow1 = span(0, arrow);
    s.arrow2 = span(length - arrow, length);
    s.track = span(arrow, length - arrow);
    int track = length - 2 * arrow;
    // The early returns leave the arrows and the track set but the thumb and the enabled flag
    // untouched; DrawScrollBar then draws inactive arrows.
    if (!info || info->nMax <= info->nMin)
        return s;
    // Both ends of the range count, so 0 to 99 is 100 positions.
    int range = info->nMax - info->nMin + 1;
    if (info->nPage >= static_cast<UINT>(range))
        return s;  // everything fits: nothing to scroll
    // The product is taken in 64 bits, as a large page times the track length can overflow an int.
    // Without a page the thumb is as long as the bar is thick.
    int thumb = info->nPage ? static_cast<int>(static_cast<long long>(track) * info->nPage / range) : thickness;
    thumb = std::max(thumb, std::min(thickness, 8));
    // A track too short for the smallest thumb shows none, and the bar counts as disabled.
    if (thumb > track)
        return s;
    // The highest position is the one that shows the last full page; without a page it is nMax
    // itself.
    int last = info->nMax - std::max(static_cast<int>(info->nPage) - 1, 0);
    int spanPos = last - info->nMin;
    // A position outside the range is clamped, so the thumb cannot leave the track.
    int at = spanPos > 0 ? static_cast<int>(static_cast<long long>(track - thumb) *
                                            (std::clamp(info->nPos, info->nMin, last) - info->nMin) / spanPos)
                         : 0;
    s.thumb = span(arrow + at, arrow + at + thumb);
    s.enabled = true;
    // This is the distance the thumb can travel, not the length of the track: offsets 0 to
    // trackLength stand for the positions first to last.
    s.trackLength = track - thumb;
    s.first = info->nMin;
    s.last = last;
    return s;
}

}  // namespace winsys

namespace {

// A solid fill without making a brush: the opaque background of an empty
// ExtTextOut.
void Solid(HDC dc, const RECT& r, COLORREF colour)
{
    if (IsRectEmpty(&r))
        return;
    // The device context gets its background colour back, so callers can mix fills with drawing of
    // their own.
    COLORREF old = SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void SysFill(HDC dc, const RECT& r, int index)
{
    Solid(dc, r, GetSysColor(index));
}

// One pixel wide frame: the top and left lines in one colour, the bottom
// and right ones in the other.
void Lines(HDC dc, const RECT& r, UINT flags, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left lines stop one pixel short, while the bottom and right ones run the full
    // length. The upper right and lower left corners thus take the bottom right colour.
    if (flags & BF_TOP)
        Solid(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    if (flags & BF_LEFT)
        Solid(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    if (flags & BF_BOTTOM)
        Solid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    if (flags & BF_RIGHT)
        Solid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// Filled triangle pointing in one direction, centred in r.
void Arrow(HDC dc, const RECT& r, int direction, COLORREF colour)
{
    int w = r.right - r.left, h = r.bottom - r.top;
    // A box of 14 by 14 gives 3 rows, 1, 3 and 5 pixels wide, as row i reaches i pixels to each
    // side of the middle. Even a tiny box gets 2 rows.
    int n = std::max(2, std::min(w, h) / 4);  // rows of the triangle
    int cx = r.left + w / 2, cy = r.top + h / 2;
    for (int i = 0; i < n; ++i) {
        int half = i;
        switch (direction) {
        // Row 0 is the tip in each direction; the later rows are laid from it towards the base.
        case DFCS_SCROLLUP:
            Solid(dc, RECT{cx - half, cy - n / 2 + i, cx + half + 1, cy - n / 2 + i + 1}, colour);
            break;
        case DFCS_SCROLLDOWN:
        case DFCS_SCROLLCOMBOBOX:
            Solid(dc, RECT{cx - half, cy + n / 2 - i, cx + half + 1, cy + n / 2 - i + 1}, colour);
            break;
        case DFCS_SCROLLLEFT:
            Solid(dc, RECT{cx - n / 2 + i, cy - half, cx - n / 2 + i + 1, cy + half + 1}, colour);
            break;
        case DFCS_SCROLLRIGHT:
            Solid(dc, RECT{cx + n / 2 - i, cy - half, cx + n / 2 - i + 1, cy + half + 1}, colour);
            break;
        }
    }
}

void CaptionGlyph(HDC dc, const RECT& r, UINT kind, COLORREF colour)
{
    int w = r.right - r.left, h = r.bottom - r.top;
    // The glyph is drawn in a centred square of at least 5 pixels, whatever the shape of the box.
    int s = std::max(5, std::min(w, h) - 3);  // glyph square
    int x = r.left + (w - s) / 2, y = r.top + (h - s) / 2;
    switch (kind) {
    case DFCS_CAPTIONCLOSE:
        // Each row adds a piece of both diagonals, 2 pixels wide.
        for (int i = 0; i < s; ++i) {
            Solid(dc, RECT{x + i, y + i, x + i + 2, y + i + 1}, colour);
            Solid(dc, RECT{x + s - 2 - i, y + i, x + s - i, y + i + 1}, colour);
        }
        break;
    case DFCS_CAPTIONMIN: Solid(dc, RECT{x + 1, y + s - 2, x + s - 2, y + s}, colour); break;
    case DFCS_CAPTIONMAX:
        Solid(dc, RECT{x, y, x + s, y + 2}, colour);
        Lines(dc, RECT{x, y, x + s, y + s}, BF_RECT, colour, colour);
        break;
    case DFCS_CAPTIONRESTORE: {
        // Two overlapping windows, each two thirds of the square: for a square of 9 they are 6
        // wide and shifted by 3.
        int t = s * 2 / 3;
        Solid(dc, RECT{x + s - t, y, x + s, y + 2}, colour);
        Lines(dc, RECT{x + s - t, y, x + s, y + t}, BF_RECT, colour, colour);
        // The face colour wipes the part of the rear window that the front one covers, so this
        // fill must come between the two outlines.
        SysFill(dc, RECT{x, y + s - t, x + t, y + s}, COLOR_BTNFACE);
        Solid(dc, RECT{x, y + s - t, x + t, y + s - t + 2}, colour);
        Lines(dc, RECT{x, y + s - t, x + t, y + s}, BF_RECT, colour, colour);
        break;
    }
    case DFCS_CAPTIONHELP:
        Solid(dc, RECT{x + s / 2 - 1, y + s - 2, x + s / 2 + 1, y + s}, colour);
        Solid(dc, RECT{x + s / 2 - 1, y + s / 2, x + s / 2 + 1, y + s - 3}, colour);
        Lines(dc, RECT{x + 1, y, x + s - 1, y + s / 2}, BF_TOP | BF_RIGHT, colour, colour);
        break;
    }
}

HFONT CaptionFont(bool small)
{
    // Each font is made at first use and kept for the process. Callers share the handle: they
    // select it out again after drawing and must not delete it.
    static HFONT normal = nullptr, tool = nullptr;
    HFONT& f = small ? tool : normal;
    if (!f) {
        LOGFONTA lf{};
        // A negative height asks for the height of the characters, without the internal leading.
        lf.lfHeight = small ? -10 : -11;
        lf.lfWeight = FW_BOLD;
        lf.lfCharSet = RUSSIAN_CHARSET;
        std::strcpy(lf.lfFaceName, "Tahoma");
        f = CreateFontIndirectA(&lf);
    }
    return f;
}

// A standard scroll bar: arrows, the dotted track and the thumb.
void DrawScrollBar(HDC dc, const RECT& bar, bool vertical, const SCROLLINFO* info)
{
    winsys::ScrollBarLayout s = winsys::LayOutScrollBar(bar, vertical, info);
    UINT inactive = s.enabled ? 0u : static_cast<UINT>(DFCS_INACTIVE);
    // Copies, because DrawFrameControl takes a pointer to a rectangle it may change.
    RECT a1 = s.arrow1, a2 = s.arrow2;
    DrawFrameControl(dc, &a1, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
    DrawFrameControl(dc, &a2, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
    // The classic track: a checkerboard of the highlight and face colours.
    static HBRUSH checker = [] {
        const WORD rows[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
        // The brush is made once and kept. A pattern brush holds its own copy of the pattern, so
        // the bitmap can go at once.
        HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
        HBRUSH b = CreatePatternBrush(bits);
        DeleteObject(bits);
        return b;
    }();
    // A monochrome pattern has no colours of its own: FillRect takes them from the text and
    // background colours of the device context, which are set for this fill and then put back.
    COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &s.track, checker);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    if (!IsRectEmpty(&s.thumb)) {
        RECT t = s.thumb;
        DrawFrameControl(dc, &t, DFC_BUTTON, DFCS_BUTTONPUSH);
    }
}

void DrawCaption(HDC dc, HWND hWnd, const winsys::NonClientLayout& l, DWORD style, DWORD exStyle, bool active)
{
    RECT c = l.caption;
    TRIVERTEX v[2] = {};
    COLORREF from = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    COLORREF to = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
    // Gradient colours have 16 bits a channel, so the 8-bit value goes into the high byte: 0x80
    // becomes 0x8000.
    v[0] = TRIVERTEX{c.left,
                     c.top,
                     static_cast<COLOR16>(GetRValue(from) << 8),
                     static_cast<COLOR16>(GetGValue(from) << 8),
                     static_cast<COLOR16>(GetBValue(from) << 8),
                     0};
    v[1] = TRIVERTEX{c.right,
                     c.bottom,
                     static_cast<COLOR16>(GetRValue(to) << 8),
                     static_cast<COLOR16>(GetGValue(to) << 8),
                     static_cast<COLOR16>(GetBValue(to) << 8),
                     0};
    // The mesh names the two corners by their index in v: upper left and lower right.
    GRADIENT_RECT mesh{0, 1};
    GradientFill(dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_H);
    // The line that LayOutNonClient left free between the caption and what follows it.
    SysFill(dc, RECT{c.left, c.bottom, c.right, c.bottom + 1}, COLOR_BTNFACE);
    // The window's own text, not WM_GETTEXT, as Windows does.
    std::string text;
    if (winsys::WindowPtr w = winsys::Find(hWnd)) {
        // The text is copied under the lock, and the drawing below works on the copy without
        // holding it.
        std::lock_guard g(winsys::Lock());
        text = w->text;
    }
    int n = static_cast<int>(text.size());
    RECT t{c.left + 4, c.top, c.right - 4, c.bottom};
    // The text ends 2 pixels before the leftmost box present: with a minimize box at 148 it stops
    // at 146. Text too long for that gets an ellipsis.
    for (const RECT* b : {&l.close, &l.maximize, &l.minimize})
        if (!IsRectEmpty(b))
            t.right = std::min(t.right, b->left - 2);
    if (n > 0 && t.right > t.left) {
        HGDIOBJ old = SelectObject(dc, CaptionFont((exStyle & WS_EX_TOOLWINDOW) != 0));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        DrawTextA(dc, text.c_str(), n, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(dc, old);
    }
    if (!IsRectEmpty(&l.close)) {
        RECT b = l.close;
        DrawFrameControl(dc, &b, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    }
    if (!IsRectEmpty(&l.maximize)) {
        RECT b = l.maximize;
        DrawFrameControl(dc, &b, DFC_CAPTION,
                         ((style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
                             ((style & WS_MAXIMIZEBOX) ? 0u : static_cast<UINT>(DFCS_INACTIVE)));
        // The layout sets minimize together with maximize, so the test above covers both. A
        // minimized window shows the restore glyph here.
        b = l.minimize;
        DrawFrameControl(dc, &b, DFC_CAPTION,
                         ((style & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN) |
                             ((style & WS_MINIMIZEBOX) ? 0u : static_cast<UINT>(DFCS_INACTIVE)));
    }
}

}  // namespace

// For code that measures a caption in the font it is drawn with, as the message box does. The font
// stays shared and must not be deleted by the caller.
HFONT winsys::WindowCaptionFont(bool small)
{
    return CaptionFont(small);
}

// Draws up to two rings of one pixel, the outer one first, each inside the one before. If an edge
// asks for both raised and sunken in the same ring, raised wins. The caller's rectangle changes
// only with BF_ADJUST, which hands back the inside of the edge.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags)
{
    if (!dc || !rect)
        return FALSE;
    RECT r = *rect;
    COLORREF light = GetSysColor(COLOR_3DLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
    COLORREF hilite = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    // One colour for all four roles makes every ring a plain line, whichever branch below draws
    // it.
    if (flags & BF_MONO)
        light = hilite = shadow = dark = GetSysColor(COLOR_WINDOWFRAME);
    bool flat = (flags & BF_FLAT) != 0;
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        if (flat)
            Lines(dc, r, flags, shadow, shadow);
        else if (edge & BDR_RAISEDOUTER)
            Lines(dc, r, flags, (flags & BF_SOFT) ? hilite : light, dark);
        else
            Lines(dc, r, flags, shadow, hilite);
        InflateRect(&r, -1, -1);
    }
    // BF_SOFT swaps the two light colours between the rings: the highlight goes to the outer ring
    // and the softer light to the inner one.
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        if (flat)
            Lines(dc, r, flags, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
        else if (edge & BDR_RAISEDINNER)
            Lines(dc, r, flags, (flags & BF_SOFT) ? light : hilite, shadow);
        else
            Lines(dc, r, flags, dark, light);
        InflateRect(&r, -1, -1);
    }
    if (flags & BF_MIDDLE)
        SysFill(dc, r, COLOR_BTNFACE);
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state)
{
    if (!dc || !rect)
        return FALSE;
    RECT r = *rect;
    // Unsupported controls are refused before anything is drawn, so a caller that gets FALSE still
    // has its surface unchanged.
    if (type != DFC_CAPTION && type != DFC_SCROLL && type != DFC_BUTTON)
        return FALSE;
    if (type == DFC_BUTTON && (state & 0x1F) != DFCS_BUTTONPUSH)
        return FALSE;
    // A checked control looks the same as a pressed one.
    bool pushed = (state & (DFCS_PUSHED | DFCS_CHECKED)) != 0;
    if (state & DFCS_FLAT)
        Lines(dc, r, BF_RECT, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW)), InflateRect(&r, -1, -1);
    else
        DrawEdge(dc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST | (pushed ? 0u : BF_SOFT));
    // The edge has shrunk r to the inside, so this fill does not cover it.
    SysFill(dc, r, COLOR_BTNFACE);
    // A pressed glyph moves one pixel right and down. This comes after the fill, so the face
    // itself stays in place.
    if (pushed)
        OffsetRect(&r, 1, 1);
    COLORREF ink = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    // A push button gets no glyph here, only its edge and face; DrawScrollBar uses that for the
    // thumb.
    if (type == DFC_SCROLL)
        Arrow(dc, r, static_cast<int>(state & 0x1F), ink);
    else if (type == DFC_CAPTION)
        CaptionGlyph(dc, r, state & 0x1F, ink);
    return TRUE;
}

namespace winsys {

// Paints everything outside the client area, with the same layout that hit testing uses. Frame,
// caption, menu bar, edges and scroll bars are drawn from their own rectangles; an empty rectangle
// means the window lacks that part.
void DrawNonClient(HWND hWnd)
{
    WindowPtr w = Find(hWnd);
    if (!w)
        return;
    DWORD style, exStyle;
    RECT window;
    bool active;
    {
        // The fields are copied under the lock so that style, size and active state belong
        // together; the drawing then runs without it.
        std::lock_guard g(Lock());
        style = w->style;
        exStyle = w->exStyle;
        window = w->window;
        active = w->ncActive;
    }
    NonClientLayout l =
        LayOutNonClient(style, exStyle, window.right - window.left, window.bottom - window.top, MenuBarHeight(hWnd));
    RECT all{0, 0, window.right - window.left, window.bottom - window.top};
    if (EqualRect(&l.client, &all))
        return;  // no frame at all
    HDC dc = GetWindowDC(hWnd);
    if (!dc)
        return;
    // With the client area clipped out, nothing drawn below can touch the window's content.
    ExcludeClipRect(dc, l.client.left, l.client.top, l.client.right, l.client.bottom);
    RECT r = all;
    switch (l.frame) {
    case NonClientLayout::kThick: {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        // The raised edge took 2 pixels of the frame and the border colour fills the rest ring by
        // ring: a frame of 4 leaves 2 rings.
        int band = GetSystemMetrics(SM_CXFRAME) - 2;
        COLORREF c = GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
        for (int i = 0; i < band; ++i) {
            Lines(dc, r, BF_RECT, c, c);
            InflateRect(&r, -1, -1);
        }
        break;
    }
    case NonClientLayout::kDialog: {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        COLORREF c = GetSysColor(COLOR_BTNFACE);
        // The same filling for the dialog frame, but in the face colour whether the window is
        // active or not.
        for (int i = 0; i < GetSystemMetrics(SM_CXDLGFRAME) - 2; ++i) {
            Lines(dc, r, BF_RECT, c, c);
            InflateRect(&r, -1, -1);
        }
        break;
    }
    case NonClientLayout::kBorder: {
        COLORREF c = GetSysColor(COLOR_WINDOWFRAME);
        Lines(dc, r, BF_RECT, c, c);
        break;
    }
    default: break;
    }
    if (!IsRectEmpty(&l.caption))
        DrawCaption(dc, hWnd, l, style, exStyle, active);
    if (!IsRectEmpty(&l.menuBar))
        DrawMenuBarItems(hWnd, dc, l.menuBar);
    if (!IsRectEmpty(&l.clientEdge)) {
        RECT e = l.clientEdge;
        DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
    }
    if (!IsRectEmpty(&l.staticEdge)) {
        RECT e = l.staticEdge;
        DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
    }
    // Both bars use this structure in turn. When GetScrollInfo fails, null is passed instead, so
    // the second bar cannot show the values of the first.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    if (!IsRectEmpty(&l.vscroll))
        DrawScrollBar(dc, l.vscroll, true, GetScrollInfo(hWnd, SB_VERT, &si) ? &si : nullptr);
    if (!IsRectEmpty(&l.hscroll))
        DrawScrollBar(dc, l.hscroll, false, GetScrollInfo(hWnd, SB_HORZ, &si) ? &si : nullptr);
    // Without both scroll bars the size box is empty and the fill does nothing.
    SysFill(dc, l.sizeBox, COLOR_BTNFACE);
    ReleaseDC(hWnd, dc);
}

}  // namespace winsys
