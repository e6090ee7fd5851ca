/*
 * Paints an etched frame with a caption into a device context handed in by the owner, as the box
 * has no window of its own. Repaint requests go the other way, from Invalidate to the owner's
 * window for the box's rectangle. Draw takes the caption's place from CaptionRect, writes the text
 * there and leaves a gap of the same width in the top line. Both use m_font on the same context,
 * so the gap fits the text.
 */
#include "ui/controls/items/groupbox.h"

#include "ui/controls/items/windowless.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"

#include <algorithm>
#include <cstring>

CG_IMPLEMENT_DYNCREATE(CGroupBox, CObject)

CGroupBox::CGroupBox(const char* text, const RECT& rect, CGWnd* owner)
    : m_rect(rect),
      m_owner(owner),
      m_text(text ? text : "")
{}

bool CGroupBox::Invalidate(bool update)
{
    return InvalidateWindowlessItem(m_owner, m_visible, m_rect, update);
}

bool CGroupBox::SetVisible(bool visible)
{
    // Uses the old flag, so a box being hidden still gets its area repainted.
    Invalidate(false);
    m_visible = visible;
    return m_visible;
}

RECT CGroupBox::CaptionRect(HDC dc) const
{
    if (m_text.IsEmpty())
        return RECT{m_rect.left, m_rect.top, m_rect.left, m_rect.top};
    const SIZE text = MeasureTextWithFont(&m_font.m_logFont, dc, m_text.GetText());
    int left = m_rect.left + 8;
    // For a box from 100 to 300 and a text 60 wide, centring gives 100 + 140 / 2 = 170 and right
    // alignment 300 - 8 - 60 = 232.
    switch (m_alignment) {
    case 0:
    case 3:
    case 4: left = m_rect.left + (m_rect.right - m_rect.left - text.cx) / 2; break;
    case 2:
    case 7:
    case 8: left = m_rect.right - 8 - text.cx; break;
    default: break;
    }
    return RECT{left, m_rect.top, left + text.cx, m_rect.top + text.cy};
}

void CGroupBox::Draw(HDC dc)
{
    const int width = m_rect.right - m_rect.left, height = m_rect.bottom - m_rect.top;
    if (!m_visible || !dc || width <= 0 || height <= 0)
        return;
    const RECT caption = CaptionRect(dc);
    if (!m_text.IsEmpty()) {
        m_font.CreateFont(dc);
        SetBkMode(dc, m_transparent ? TRANSPARENT : OPAQUE);
        SetBkColor(dc, m_colors.Rgb(1));
        SetTextColor(dc, m_enabled ? m_colors.Rgb(2) : m_colors.Rgb(4));
        RECT r = caption;
        DrawTextA(dc, m_text, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
        m_font.ReleaseFont(dc);
    }
    const COLORREF shadow = m_colors.Rgb(5), light = m_colors.Rgb(6);
    const int left = m_rect.left, top = m_rect.top + (caption.bottom - caption.top + 2) / 2;
    const int right = m_rect.right, bottom = m_rect.bottom;
    // The top line in two pieces, left and right of the caption.
    const auto hline = [&](int y, int from, int to, COLORREF colour) {
        if (to > from)
            FillSolidRect(dc, from, y, to - from, 1, colour);
    };
    const auto vline = [&](int x, int from, int to, COLORREF colour) {
        if (to > from)
            FillSolidRect(dc, x, from, 1, to - from, colour);
    };
    // Without a caption the gap moves to the right edge, so the first piece is the whole line and
    // the second is empty.
    const int gapLeft = m_text.IsEmpty() ? right : caption.left;
    const int gapRight = m_text.IsEmpty() ? right : caption.right;
    // The min and max keep both pieces inside the frame when the caption is wider than the box.
    hline(top, left, std::min<int>(gapLeft, right - 1), shadow);
    hline(top, std::max<int>(gapRight, left), right - 1, shadow);
    hline(top + 1, left + 1, std::min<int>(gapLeft, right - 2), light);
    hline(top + 1, std::max<int>(gapRight, left + 1), right - 2, light);
    if (height < 3)
        return;
    vline(left, top, bottom - 1, shadow);
    vline(left + 1, top + 1, bottom - 2, light);
    // The light lines repeat the shadow frame one pixel right and down, so here light is the outer
    // line. This shift makes the groove.
    hline(bottom - 2, left, right - 1, shadow);
    hline(bottom - 1, left, right, light);
    vline(right - 2, top, bottom - 1, shadow);
    vline(right - 1, top, bottom, light);
}
