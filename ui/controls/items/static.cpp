/*
 * Keeps a text label's rectangle and paints the text into a DC that the owner supplies. A change
 * of text, enabled flag or visibility goes through Invalidate, which only marks the rectangle in
 * the owner's window; the drawing comes later, when the owner calls Paint. Paint fills the
 * background, clips to the rectangle and leaves the text to DrawEx. AutoSize measures with the
 * same font and word breaking as DrawEx, so the font, margins and text must be in place before it
 * runs.
 */
#include "ui/controls/items/static.h"

#include "ui/controls/items/windowless.h"
#include "ui/framework/dc.h"

#include <algorithm>

CG_IMPLEMENT_DYNCREATE(CStatic, CObject)

CStatic::CStatic(const char* text, int left, int top, bool autoSize, int alignment, int width, int height,
                 const CGFontInfo* font, CGWnd* owner)
    : m_left(left),
      m_top(top),
      m_width(width),
      m_height(height),
      m_alignment(alignment),
      m_autoSize(autoSize),
      m_owner(owner),
      m_text(text ? text : "")
{
    // The font is copied before AutoSize, which measures with it.
    if (font)
        m_font.CopyFrom(*font);
    if (m_autoSize)
        AutoSize();
}

void CStatic::SetText(const char* text, bool redraw)
{
    // The old rectangle has to be marked before AutoSize replaces it; otherwise a label that
    // shrinks would leave the end of its old text on screen.
    if (m_autoSize && redraw)
        Invalidate(false);
    m_text = text ? text : "";
    if (m_autoSize)
        AutoSize();
    if (redraw)
        Invalidate(true);
}

void CStatic::SetFlag(bool enabled)
{
    m_enabled = enabled;
    Invalidate(true);
}

bool CStatic::Invalidate(bool update)
{
    return InvalidateWindowlessItem(m_owner, m_visible, GetRect(), update);
}

void CStatic::SetRect(int left, int top, int width, int height, bool clamp)
{
    if (width == -1)
        width = m_width;
    if (height == -1)
        height = m_height;
    auto limit = [&](int value, int minimum, int maximum) {
        if (!clamp)
            return value;
        // The maximum is applied last and so wins over a larger minimum: 45 with minimum 50 and
        // maximum 40 becomes 50, then 40.
        if (minimum >= 0)
            value = std::max(value, minimum);
        if (maximum >= 0)
            value = std::min(value, maximum);
        return value;
    };
    m_left = limit(left, m_limits[0], m_limits[2]);
    m_top = limit(top, m_limits[1], m_limits[3]);
    m_width = limit(width, m_limits[4], m_limits[6]);
    m_height = limit(height, m_limits[5], m_limits[7]);
}

bool CStatic::SetVisible(bool visible)
{
    // The flag changes second because Invalidate ignores a hidden label: in the other order,
    // hiding would leave the text standing.
    Invalidate(false);
    m_visible = visible;
    return m_visible;
}

void CStatic::SetTextColor(CGColorValue colour)
{
    m_colors.SetColor(2, colour);
}

UINT CStatic::AlignmentFlags(int alignment)
{
    // Code 5 and unknown codes give 0, which is DT_LEFT | DT_TOP.
    switch (alignment) {
    case 0: return DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    case 1: return DT_VCENTER | DT_SINGLELINE;
    case 2: return DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
    case 3: return DT_CENTER;
    case 4: return DT_CENTER | DT_BOTTOM;
    case 6: return DT_BOTTOM;
    case 7: return DT_RIGHT;
    case 8: return DT_RIGHT | DT_BOTTOM;
    default: return 0;
    }
}

void CStatic::DrawEx(HDC dc, bool transparent)
{
    if (!m_visible || !dc)
        return;
    m_font.CreateFont(dc);
    SetBkMode(dc, transparent ? TRANSPARENT : OPAQUE);
    SetBkColor(dc, m_colors.Rgb(1));
    ::SetTextColor(dc, m_enabled ? m_colors.Rgb(2) : m_colors.Rgb(4));
    // The text area is the rectangle less the four margins.
    int w = m_width - m_offsetLeft - m_offsetRight;
    int h = m_height - m_offsetTop - m_offsetBottom;
    if (w <= 0 || h <= 0) {
        const SIZE text = MeasureTextWithFont(&m_font.m_logFont, dc, m_text);
        if (w <= 0)
            w = text.cx;
        if (h <= 0)
            h = text.cy;
    }
    RECT r{m_left + m_offsetLeft, m_top + m_offsetTop, 0, 0};
    r.right = r.left + w;
    r.bottom = r.top + h;
    DrawTextA(dc, m_text, -1, &r, DT_WORDBREAK | AlignmentFlags(m_alignment));
    m_font.ReleaseFont(dc);
}

void CStatic::Paint(HDC dc, COLORREF background)
{
    if (!m_visible || !dc || m_width <= 0 || m_height <= 0)
        return;
    if (!(m_transparent && IsOverlay()))
        FillSolidRect(dc, m_left, m_top, m_width, m_height, m_transparent ? background : m_colors.Rgb(1));
    if (m_text.IsEmpty())
        return;
    // The owner goes on painting with this DC, so the clip region and the text colours and mode
    // set by DrawEx are undone afterwards.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, m_left, m_top, m_left + m_width, m_top + m_height);
    DrawEx(dc, true);
    RestoreDC(dc, saved);
}

void CStatic::AutoSize()
{
    // The wrapped text's extent plus the margins, so that the text area
    // (the rectangle less the margins) holds the whole text.
    const int across = m_offsetLeft + m_offsetRight;
    const int down = m_offsetTop + m_offsetBottom;
    if (m_text.IsEmpty()) {
        m_width = across;
        m_height = down;
        return;
    }
    HDC screen = GetDC(nullptr);
    const SIZE text = MeasureTextWithFont(&m_font.m_logFont, screen, m_text);
    // The present width limits the wrapping: width 100 with margins of 5 and 5 breaks a text 250
    // wide at 90, while width 0 leaves it 250 wide.
    const int room = m_width - across;
    const int limit = room > 0 ? std::min<int>(room, text.cx) : text.cx;
    RECT r{m_left, m_top, m_left + limit, m_top + text.cy};
    m_font.CreateFont(screen);
    DrawTextA(screen, m_text, -1, &r, DT_CALCRECT | DT_WORDBREAK);
    m_font.ReleaseFont(screen);
    ReleaseDC(nullptr, screen);
    m_width = (r.right - r.left) + across;
    m_height = (r.bottom - r.top) + down;
}
