// CSeparator: the background, then two one-pixel lines at the middle.
#include "ui/framework/separator.h"

#include "ui/framework/dc.h"

CG_IMPLEMENT_DYNCREATE(CSeparator, CGControl)

CSeparator::CSeparator(CGWnd* parent)
{
    // Button face, button text, button shadow and button highlight.
    m_colors.SetColor(1, -2);
    m_colors.SetColor(2, -10);
    m_colors.SetColor(5, -5);
    m_colors.SetColor(6, -3);
    Create(parent, static_cast<DWORD>(-1), 0);
}

void CSeparator::OnDraw(CGDC* dc, const RECT& client, const RECT& update)
{
    // The base class paints first, so that the lines end up on top of its background.
    CGControl::OnDraw(dc, client, update);
    if (dc && dc->m_hDC)
        DrawSeparator(dc->m_hDC);
}

void CSeparator::DrawSeparator(HDC dc)
{
    if (!m_hWnd || !dc)
        return;
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    // Integer division picks the left line's column: a client 9 wide gives x = 4, so the lines
    // stand at 4 and 5.
    const int x = rc.right / 2;
    COLORREF first = 0, second = 0;
    bool ownPens = true;
    // Light is taken to fall from the left: shadow then highlight looks sunken, the reverse looks
    // raised. Other styles leave both colours unused.
    switch (m_borderStyle) {
    case 1: first = m_colors.GetColor(5), second = m_colors.GetColor(6); break;
    case 2: first = m_colors.GetColor(6), second = m_colors.GetColor(5); break;
    case 3: first = second = m_colors.GetColor(2); break;
    default: ownPens = false; break;
    }
    const COLORREF colours[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        // A null pen, from an unlisted style or a failed creation, leaves the DC's current pen in
        // use.
        HPEN pen = ownPens ? CreatePen(PS_SOLID, 1, colours[i]) : nullptr;
        HGDIOBJ old = pen ? SelectObject(dc, pen) : nullptr;
        MoveToEx(dc, x + i, 0, nullptr);
        LineTo(dc, x + i, rc.bottom);
        if (pen) {
            // A pen still selected into a DC must not be deleted, so the old one goes back first.
            SelectObject(dc, old);
            DeleteObject(pen);
        }
    }
}
