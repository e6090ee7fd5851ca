// The spinner's buttons: a gradient square with a triangle, darker where
// the button is held.
#include "ui/controls/spinner/spinnerbox.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/drawprims.h"

// Turns m_pressedPart into the type codes that DrawPart paints from. A code is the part number,
// plus 16 while that part is held, so part 2 gives 18 and part 8 gives 24. In the horizontal
// layout each button gets its own call, but the column is painted whole by one call, because the
// code 4 stands for both halves at rest.
void CSpinnerBox::DrawExtras(HDC dc)
{
    if (m_horizontal) {
        DrawPart(dc, m_pressedPart == 1 ? 17 : 1);
        DrawPart(dc, m_pressedPart == 2 ? 18 : 2);
    } else {
        DrawPart(dc, m_pressedPart == 4 ? 20 : (m_pressedPart == 8 ? 24 : 4));
    }
}

void CSpinnerBox::DrawPart(HDC dc, int type)
{
    const SIZE size = GetClientSize();
    const int h = size.cy;
    const bool left = type == 1 || type == 17;
    // The square's side is the client height, so a box 60 wide and 20 high has its right square
    // from 40 to 60.
    RECT square = left ? RECT{0, 0, h, h} : RECT{size.cx - h, 0, size.cx, h};
    COLORREF frame;
    if (m_flat) {
        HBRUSH fill = CreateSolidBrush(m_colors.GetColor(m_enabled ? 1 : 3));
        FillRect(dc, &square, fill);
        DeleteObject(fill);
        frame = m_colors.GetColor(5);
    } else {
        frame = DarkenColor(m_buttonColour, 32);
        if (type == 4 || type == 20 || type == 24) {
            RECT upper{square.left, 0, square.right, h / 2}, lower{square.left, h / 2, square.right, h};
            DrawGradientRect(dc, m_buttonColour, &upper, 32, 0);
            DrawGradientRect(dc, m_buttonColour, &lower, 32, 0);
        } else {
            DrawGradientRect(dc, m_buttonColour, &square, 32, 0);
        }
    }
    // The held button or half a little darker.
    if (type >= 17) {
        // Codes 17 and 18 match neither test below, so a horizontal button is shaded over its full
        // square.
        RECT held = square;
        if (type == 20)
            held.bottom = h / 2;
        if (type == 24)
            held.top = h / 2;
        HBRUSH shade = CreateSolidBrush(DarkenColor(m_buttonColour, 20));
        FillRect(dc, &held, shade);
        DeleteObject(shade);
    }
    // Triangles: left, right, or up and down in the two halves.
    HBRUSH glyph = CreateSolidBrush(DarkenColor(m_buttonColour, 150));
    HPEN pen = CreatePen(PS_SOLID, 1, DarkenColor(m_buttonColour, 150));
    HGDIOBJ oldBrush = SelectObject(dc, glyph), oldPen = SelectObject(dc, pen);
    // The lower bound of 2 keeps a triangle visible in a very low box; a height of 24 gives 3.
    const int cx = (square.left + square.right) / 2, s = std::max(2, h / 8);
    auto triangle = [&](POINT a, POINT b, POINT c) {
        POINT p[3] = {a, b, c};
        Polygon(dc, p, 3);
    };
    if (type == 1 || type == 17)
        triangle({cx - s, h / 2}, {cx + s / 2, h / 2 - s}, {cx + s / 2, h / 2 + s});
    else if (type == 2 || type == 18)
        triangle({cx + s, h / 2}, {cx - s / 2, h / 2 - s}, {cx - s / 2, h / 2 + s});
    else {
        triangle({cx, h / 4 - s / 2}, {cx - s, h / 4 + s / 2}, {cx + s, h / 4 + s / 2});
        triangle({cx, 3 * h / 4 + s / 2}, {cx - s, 3 * h / 4 - s / 2}, {cx + s, 3 * h / 4 - s / 2});
    }
    // GDI does not delete a brush or pen that is still selected into a device context, so the old
    // objects go back first.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(glyph);
    DeleteObject(pen);
    // The frame: top, outer side and bottom lines.
    const int outer = left ? square.left : square.right - 1;
    DrawLine(dc, square.left, 0, square.right, 0, frame, 1);
    DrawLine(dc, outer, 0, outer, h, frame, 1);
    DrawLine(dc, square.left, h - 1, square.right, h - 1, frame, 1);
}
