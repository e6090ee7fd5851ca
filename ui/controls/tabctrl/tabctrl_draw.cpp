// Painting the tab strip off-screen: the tabs (the hot and the selected
// one last), the ghost of a dragged tab, the buttons and the base line.
#include "platform/window/ctlcommon.h"
#include "ui/controls/tabctrl/tabctrl.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"

#include <algorithm>

namespace {

// Composes the whole strip in a memory bitmap and copies it to the window in one step, so no
// half-painted state shows. OnDraw sets the order, DrawTab paints one tab within the rectangle
// from GetTabRect, and the buttons and base line follow. Tab shades come from Scaled, which
// multiplies each colour channel by a percentage and caps it: at 120 percent 200 becomes 240,
// while 230 would reach 276 and stays at 255.
COLORREF Scaled(COLORREF c, int percent)
{
    auto ch = [&](int v) { return std::clamp(v * percent / 100, 0, 255); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

}  // namespace

void CTabCtrl::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    const SIZE size = GetClientSize();
    CGOffscreenDC off(dc->GetSafeHdc(), size.cx, size.cy);
    if (!off.IsValid())
        return;
    HDC mem = off.Get();
    FillSolidRect(mem, 0, 0, size.cx, size.cy, m_colors.GetColor(7));
    for (int i = 0; i < GetTabCount(); ++i)
        if (i != m_hot && i != m_selected)
            DrawTab(mem, i);
    if (m_hot >= 0 && m_hot != m_selected)
        DrawTab(mem, m_hot);
    if (m_selected >= 0)
        DrawTab(mem, m_selected);
    RECT drag{};
    // A shift of up to 2 pixels shows no ghost, so a slightly unsteady click does not look like a
    // drag.
    if (m_dragIndex >= 0 && std::abs(m_dragCurrentX - m_dragStartX) > 2 && GetTabRect(m_dragIndex, &drag)) {
        // A translucent copy of the dragged tab, shifted with the mouse.
        const int w = drag.right - drag.left, h = drag.bottom - drag.top;
        CGOffscreenDC ghost(mem, w, h);
        if (ghost.IsValid()) {
            // The copy is taken from the finished tabs in the memory bitmap, so it has to follow
            // their drawing.
            BitBlt(ghost.Get(), 0, 0, w, h, mem, drag.left, drag.top, SRCCOPY);
            // An alpha of 128 out of 255 is about half, applied evenly because the last member
            // asks for no per-pixel alpha.
            BLENDFUNCTION blend{AC_SRC_OVER, 0, 128, 0};
            AlphaBlend(mem, drag.left + m_dragCurrentX - m_dragStartX, drag.top, w, h, ghost.Get(), 0, 0, w, h, blend);
        }
    }
    // Drawn after the ghost, so the buttons stay on top when a tab is dragged across them.
    DrawButtons(mem);
    // The base line, open under the selected tab.
    const int y = m_placement == 0 ? m_stripHeight + 2 : 2;
    // White, the constructor's value for this slot, stands for the system's shadow colour.
    const COLORREF line =
        m_colors.GetColor(5) == RGB(255, 255, 255) ? GetSysColor(COLOR_BTNSHADOW) : m_colors.GetColor(5);
    RECT sel{};
    if (GetTabRect(m_selected, &sel)) {
        FillSolidRect(mem, 0, y, sel.left, 1, line);
        FillSolidRect(mem, sel.right, y, size.cx - sel.right, 1, line);
    } else {
        FillSolidRect(mem, 0, y, size.cx, 1, line);
    }
    off.CopyTo(dc->GetSafeHdc());
}

void CTabCtrl::DrawTab(HDC dc, int index)
{
    RECT r{};
    // This also drops tabs that begin beyond the button area, whose width comes out negative.
    if (!GetTabRect(index, &r) || r.right - r.left < 30)
        return;
    CTabRecord& tab = *m_tabs[index];
    // The shape below has the tab's full width, so the clip keeps a cut-off tab out of the button
    // area: a tab of 100 starting at 300 stops at 378 if the area begins there.
    HRGN clip = CreateRectRgnIndirect(&r);
    SelectClipRgn(dc, clip);
    const COLORREF base = tab.selected ? m_colors.GetColor(7) : m_colors.GetColor(1);
    const COLORREF frame = GetSysColor(COLOR_BTNSHADOW);
    RECT shape{r.left, r.top, r.left + tab.width, r.bottom + (tab.selected ? 1 : 0)};
    if (m_style == 0) {
        // With the default percentages 80 and 120 a plain tab runs from 100 to 80, a hot one from
        // 120 to 80, and the selected one from 100 to 100, which is an even colour.
        GradientFillTwo(dc, &shape, Scaled(base, tab.hot && !tab.selected ? m_gradient[1] : 100),
                        Scaled(base, m_gradient[0] + (tab.selected ? 20 : 0)), true);
        Draw3dRect(dc, &shape, frame, frame);
    } else {
        DrawGradientBox(dc, &shape, base, frame, GBOX_TOPLEFT | GBOX_TOPRIGHT, true, 20, 0, true, false);
        if (tab.selected)
            FillSolidRect(dc, shape.left + 2, shape.top + 1, shape.right - shape.left - 4, 2,
                          GetSysColor(COLOR_HIGHLIGHT));
    }
    // CalcTabWidth and SetTabWidth change the width alone, so the inner rectangles are renewed
    // before use.
    LayoutTab(tab);
    CGImageList* images = m_imageList ? m_imageList : &m_images;
    // The set number is copied from m_pictureSet when the tab is added and starts at -1, so a
    // picture without a set takes up room but is not drawn.
    if (tab.picture >= 0 && tab.pictureSet >= 0)
        images->DrawImage(tab.picture, dc, r.left + tab.pictureRect.left, r.top + tab.pictureRect.top, nullptr, true,
                          tab.pictureSet, -2, false, 0);
    tab.font.CreateFont(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, tab.selected ? m_colors.GetColor(8) : (tab.hot ? m_colors.GetColor(6) : m_colors.GetColor(2)));
    RECT text = tab.textRect;
    OffsetRect(&text, r.left, r.top);
    const UINT align = (tab.picturePosition == 2 || tab.picturePosition >= 7)                               ? DT_RIGHT
                       : (tab.picturePosition == 1 || tab.picturePosition == 5 || tab.picturePosition == 6) ? DT_LEFT
                                                                                                            : DT_CENTER;
    DrawTextA(dc, tab.caption, -1, &text, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    tab.font.ReleaseFont(dc);
    if (tab.selected && m_hasFocus && m_showFocus) {
        RECT focus{text.left - 2, text.top - 1, text.right + 2, text.bottom + 1};
        winsys::DrawFocusFrame(dc, focus);
    }
    // MeasureTab reserves the room in either case, so the caption does not jump when the button
    // appears.
    if (tab.hasClose && (tab.selected || tab.hot))
        DrawClose(dc, r.left + tab.width - kCloseSize - 6, r.top + (m_stripHeight - kCloseSize) / 2, tab.closeHot);
    // The next tab and the base line use the same device context and would otherwise be clipped to
    // this tab.
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
}

void CTabCtrl::DrawClose(HDC dc, int x, int y, bool hot)
{
    if (hot) {
        const RECT frame{x, y, x + kCloseSize, y + kCloseSize};
        Draw3dRect(dc, &frame, m_colors.GetColor(2), m_colors.GetColor(2));
    }
    const COLORREF ink = hot ? RGB(200, 0, 0) : m_colors.GetColor(2);
    // Two crossing strokes, each two pixels wide, over the eight rows from 5 to 12.
    for (int i = 5; i < kCloseSize - 5; ++i) {
        SetPixel(dc, x + i, y + i, ink);
        SetPixel(dc, x + i + 1, y + i, ink);
        SetPixel(dc, x + kCloseSize - 1 - i, y + i, ink);
        SetPixel(dc, x + kCloseSize - 2 - i, y + i, ink);
    }
}

void CTabCtrl::DrawButtons(HDC dc)
{
    for (int b = 0; b < m_buttonCount; ++b) {
        const RECT r = GetButtonRect(b);
        const int x = r.right - kButtonSize, y = r.top;
        if (b == m_hotButton) {
            const RECT frame{x, y, x + kButtonSize, y + kButtonSize};
            Draw3dRect(dc, &frame, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
        }
        if (b == 0) {
            // The list arrow.
            const COLORREF ink = m_colors.GetColor(2);
            // Rows of 7, 5, 3 and 1 pixels, each starting one further right, form a triangle
            // pointing down.
            for (int row = 0; row < 4; ++row)
                FillSolidRect(dc, x + 4 + row, y + 6 + row, 7 - 2 * row, 1, ink);
        }
    }
}
