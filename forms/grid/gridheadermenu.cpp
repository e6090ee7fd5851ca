// The header popup menu (hide the column, the column chooser, a filter),
// the script-filled popup, the header cell a header click sorts by, the
// permanent filters scripts add, and the right-button routes to the menus.
#include <algorithm>
#include <cstdint>

#include "core/cursor/datacursor.h"
#include "forms/events.h"
#include "forms/grid/gridcell.h"
#include "forms/grid/gridcellset.h"
#include "forms/grid/gridctrl.h"
#include "platform/window/winuser.h"
#include "ui/framework/menuitems.h"

namespace {

void AddMenuItem(CGMenuItems& items, CGImageList* images, int32_t strip, const char* text, int id, int image,
                 int activeImage)
{
    CGMenuItemSpec spec;
    spec.text = text;
    spec.id = id;
    spec.bitmapId = strip;
    spec.image = image;
    spec.disabledImage = activeImage;
    spec.imageList = images;
    items.AddItem(spec);
}

// Items in use (a cleared list keeps free slots).
int32_t UsedItems(const CGMenuItems& items)
{
    int32_t used = 0;
    for (int i = 0; i < items.GetCount(); ++i)
        if (const CGMenuItem* item = items.GetItem(i); item && !item->IsFree())
            ++used;
    return used;
}

}  // namespace

bool CGridCtrl::GetHeaderSortTarget(int32_t headerRow, int32_t columnId, int32_t* subrow, int32_t* headerRowOut) const
{
    // The outputs are written even when the result is false, so a caller may use the subrow of a
    // header cell that cannot be sorted by. False means the column is unknown, the row is
    // negative, or the header cell is hidden or spans more than one.
    const GridColumn* column = FindColumn(columnId);
    if (!column || headerRow < 0)
        return false;
    const int32_t subrows = GetColumnSubrowCount(GetColumnIndexById(columnId));
    if (headerRowOut)
        *headerRowOut = headerRow;
    // A header may have more rows than the column has subrows, so the extra ones map to the last
    // subrow: header row 2 over 2 subrows gives subrow 1.
    if (subrow)
        *subrow = std::min(headerRow, std::max(0, subrows - 1));
    return column->Header().GetSpan(headerRow) <= 1 && column->Header().IsVisible(headerRow);
}

bool CGridCtrl::FillPopupMenu(const GridCellAddress& address)
{
    CGMenuItems& items = MenuItems();
    items.Clear();
    if (!address.fixed && !FindColumn(address.columnId))
        return false;
    {
        GridExpressionScope scope(this, false);
        // The script behind this event adds the items, so the list is cleared first and counted
        // afterwards.
        FireEventArgs3(m_ownerForm, kGridEventFillPopup, GetWindowObject(), m_objectName.GetText(), -1, address.row,
                       address.subrow);
    }
    // The script may have destroyed the grid, so liveness is tested before the item list is read
    // again.
    return IsLiveObject(this) && UsedItems(MenuItems()) > 0;
}

bool CGridCtrl::AddHeaderMenuItems(const GridCellAddress& address)
{
    CGMenuItems& items = MenuItems();
    items.Clear();
    // The fixed column has no entry to hide or filter, so for it the pointer stays null and at
    // most the column chooser is offered.
    GridColumn* column = address.fixed ? nullptr : FindColumn(address.columnId);
    if (!address.fixed && !column)
        return false;
    CGImageList* images = GetImageList();
    const int32_t strip = EnsureGridImageStrip(images);
    if (m_allowHideColumn) {
        if (!address.fixed) {
            AddMenuItem(items, images, strip, "Скрыть колонку", kGridCommandHideColumn, 18, 19);
            CGMenuItemSpec separator;
            separator.separator = true;
            items.AddItem(separator);
        }
        if (m_allowUnhide)
            AddMenuItem(items, images, strip, "Отобразить / скрыть колонки", kGridCommandColumnChooser, 20, 21);
    }
    if (column) {
        // The filter is offered only when the field shown in the clicked subrow has a nonzero type
        // code.
        const CString field = column->GetFieldName(address.subrow);
        if (GetFieldTypeCode(field.GetText()) != 0)
            AddMenuItem(items, images, strip, "Установить фильтр", kGridCommandColumnFilter, 0, 1);
    }
    return UsedItems(items) > 0;
}

// The condition is kept even with apply false, so several can be added and applied together by the
// last call. Duplicates are not looked for.
bool CGridCtrl::AddPermanentFilter(const DataCursorFilter& condition, bool apply)
{
    if (IsAbsentText(condition.fieldName.GetText()))
        return false;
    m_permanentFilters.push_back(condition);
    return apply ? ReapplyFilters() : true;
}

bool CGridCtrl::ClearPermanentFilters(bool apply)
{
    m_permanentFilters.clear();
    return apply ? ReapplyFilters() : true;
}

void CGridCtrl::OnRButtonDown(UINT flags, int x, int y)
{
    CGWnd::OnRButtonDown(flags, x, y);
    // The base class handler runs first and may end the grid or its window, so both are tested
    // before any member is used.
    if (!IsLiveObject(this) || !GetSafeHwnd() || m_buttonPressed)
        return;
    m_rightButtonPressed = true;
    HideToolTip();
    const GridCellAddress cell = HitTest(ContentX(x), y);
    if (!cell.IsValid())
        return;
    m_menuPoint = POINT{x, y};
    POINT screen{x, y};
    ClientToScreen(m_hWnd, &screen);
    SetMenuPosition(screen.x, screen.y);
    // Data cells get a script-filled menu. The fixed column's header, or any header with Ctrl
    // held, gets the built-in menu, and a plain click on a column header opens the filter window
    // without a menu.
    const bool ctrl = (flags & MK_CONTROL) != 0;
    bool filled = false;
    if (!cell.header) {
        filled = cell.fixed ? FillPopupMenu(cell) : FillCellPopupMenu(cell);
    } else if (cell.fixed || ctrl) {
        filled = AddHeaderMenuItems(cell);
    } else {
        int32_t subrow = 0;
        int32_t headerRow = 0;
        // The result is ignored on purpose of the route: a filter needs only the subrow and header
        // row, and both start at 0 in case the column is not found.
        GetHeaderSortTarget(cell.subrow, cell.columnId, &subrow, &headerRow);
        OpenColumnFilter(cell.row, subrow, headerRow, cell.columnId, true, false);
        return;
    }
    if (filled && IsLiveObject(this))
        TrackFormPopupMenu();
}
