// The selection box's buttons: their layout, the mouse and Ctrl keys that
// press them, and their drawing on the text box's surface.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "forms/select/selectbox.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/winmsg.h"
#include "platform/window/winuser.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/menuitems.h"

namespace {

// The text box's frame: the buttons span from this edge to the height
// minus it.
constexpr int kInnerEdge = 2;

// The ellipsis of the select button (10 x 10) and the cross of the clear
// button (8 x 8): darkening amounts, rows from the top.
constexpr int kEllipsisSize = 10;
constexpr int kCrossSize = 8;
constexpr int32_t kCross[kCrossSize][kCrossSize] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {142, 142, 75, 0, 0, 75, 142, 142},
    {75, 142, 142, 75, 75, 142, 142, 75},
    {0, 75, 142, 142, 142, 142, 75, 0},
    {0, 0, 94, 142, 142, 94, 0, 0},
    {0, 75, 142, 142, 142, 142, 75, 0},
    {75, 142, 142, 75, 75, 142, 142, 75},
    {142, 142, 75, 0, 0, 75, 142, 142},
};

int32_t EllipsisAmount(int row, int column)
{
    const bool dot = column == 0 || column == 1 || column == 4 || column == 5 || column == 8 || column == 9;
    if (!dot)
        return 0;
    return row == 1 ? 142 : row == 2 ? 75 : 0;
}

// Darkens a glyph (rows from the top) into the cell at (x, y); the shade
// mask takes its rows from the bottom up.
void ShadeGlyph(HDC dc, int x, int y, int size, int32_t (*amount)(int, int))
{
    int32_t mask[kEllipsisSize * kEllipsisSize] = {};
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
            mask[(size - 1 - row) * size + column] = -amount(row, column);
    ApplyShadeMask(dc, x, y, mask, size, size);
}

int32_t CrossAmount(int row, int column)
{
    return kCross[row][column];
}

}  // namespace

int CSelectBox::ButtonWidth()
{
    return std::max(0, GetClientSize().cy - 6);
}

int CSelectBox::GetTextAreaWidth()
{
    const int buttons = (m_selectButton ? 1 : 0) + (m_clearButton ? 1 : 0) + (m_selectType == kSelectBoxImage ? 1 : 0);
    return std::max(0, CFormTextBox::GetTextAreaWidth() - buttons * ButtonWidth());
}

int CSelectBox::PartAt(int x)
{
    const int b = ButtonWidth();
    const int buttons = (m_selectButton ? 1 : 0) + (m_clearButton ? 1 : 0);
    const int width = GetClientSize().cx;
    if (buttons == 0 || x < width - buttons * b)
        return 0;
    if (x < width - b)
        return 1;
    return m_selectButton ? 2 : 1;
}

void CSelectBox::OnLButtonDown(UINT flags, int x, int y)
{
    if (PartAt(x) == 0) {
        CFormTextBox::OnLButtonDown(flags, x, y);
        return;
    }
    if (!IsEnabledState() || m_selectionOpen)
        return;  // a selection of the box is open: the buttons are quiet
    const int id = PartAt(x) == 2 ? kSelectBoxSelect : kSelectBoxClear;
    SendMessageA(GetSafeHwnd(), WM_COMMAND, static_cast<WPARAM>(id), 0);
}

void CSelectBox::OnLButtonDblClk(UINT flags, int x, int y)
{
    if (PartAt(x) == 0)
        CFormTextBox::OnLButtonDblClk(flags, x, y);
}

void CSelectBox::OnRButtonDown(UINT flags, int x, int y)
{
    if (PartAt(x) == 0)
        CFormTextBox::OnRButtonDown(flags, x, y);
}

void CSelectBox::AddContextMenuHead(CGMenuItems& items)
{
    CGMenuItemSpec pick;
    pick.text = "Подобрать значение";
    pick.id = kSelectBoxSelect;
    items.AddItem(pick);
    CGMenuItemSpec separator;
    separator.separator = true;
    separator.id = 0;
    items.AddItem(separator);
}

LRESULT CSelectBox::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (GetKeyState(VK_CONTROL) < 0) {
        int id = 0;
        if (wParam == VK_DOWN) {
            if (IsModified()) {
                CheckValue();
                return 0;
            }
            id = kSelectBoxSelect;
        } else if (wParam == VK_DELETE) {
            id = kSelectBoxClear;
        } else if (wParam == 'Z') {
            id = kSelectBoxSelect;  // opens the selection instead of undoing
        }
        if (id != 0) {
            SendMessageA(GetSafeHwnd(), WM_COMMAND, static_cast<WPARAM>(id), 0);
            return 0;
        }
    }
    return CFormTextBox::OnKeyDown(wParam, lParam);
}

void CSelectBox::DrawExtras(HDC dc)
{
    const int b = ButtonWidth();
    const int height = GetClientSize().cy;
    if (b <= 0)
        return;
    const COLORREF face = DarkenColor(m_buttonColor, 32);
    int left = GetClientSize().cx - b;
    for (int which = 0; which < 2; ++which) {
        const bool select = which == 0;
        if (select ? !m_selectButton : !m_clearButton)
            continue;
        RECT button{left, kInnerEdge, left + b, height - kInnerEdge};
        GradientFillRect(dc, face, &button, 1, 32);
        const int size = select ? kEllipsisSize : kCrossSize;
        ShadeGlyph(dc, left + (b - size) / 2, kInnerEdge + (b - size) / 2, size, select ? EllipsisAmount : CrossAmount);
        HPEN pen = CreatePen(PS_SOLID, 1, face);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, left, button.top, nullptr);
        LineTo(dc, left, button.bottom);
        MoveToEx(dc, left + b - 1, button.top, nullptr);
        LineTo(dc, left + b - 1, button.bottom);
        SelectObject(dc, old);
        DeleteObject(pen);
        left -= b;
    }
    if (m_selectType == kSelectBoxImage)
        DrawChosenPicture(dc, RECT{left, kInnerEdge, left + b, height - kInnerEdge});
}
