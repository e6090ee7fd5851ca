#include "ui/controls/items/groupbox.h"

#include "ui/controls/items/windowless.h"
#include "ui/framework/drawprims.h"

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
    Invalidate(false);
    m_visible = visible;
    return m_visible;
}

void CGroupBox::Draw(HDC dc)
{
    if (!m_visible || !dc)
        return;
    const SIZE text = MeasureTextWithFont(&m_font.m_logFont, dc, m_text.IsEmpty() ? " " : m_text.GetText());
    RECT frame = m_rect;
    frame.top += text.cy / 2;
    RECT inner{frame.left + 1, frame.top + 1, frame.right, frame.bottom};
    Draw3dRect(dc, &frame, m_colors.Rgb(5), m_colors.Rgb(6));
    Draw3dRect(dc, &inner, m_colors.Rgb(6), m_colors.Rgb(5));
    if (m_text.IsEmpty())
        return;
    m_font.CreateFont(dc);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, m_colors.Rgb(1));
    SetTextColor(dc, m_enabled ? m_colors.Rgb(2) : m_colors.Rgb(4));
    TextOutA(dc, m_rect.left + 8, m_rect.top, m_text, static_cast<int>(std::strlen(m_text)));
    m_font.ReleaseFont(dc);
}
