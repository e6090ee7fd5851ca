// The cell popup menu of the grid, selecting everything, and the entry
// points of column filters and the column chooser (whose windows are not
// built yet: they answer false and say so in the error text).
#include <algorithm>
#include <cstdio>

#include "core/cursor/datacursor.h"
#include "forms/events.h"
#include "forms/grid/gridcell.h"
#include "forms/grid/gridcellset.h"
#include "forms/grid/gridctrl.h"
#include "platform/window/winuser.h"
#include "ui/framework/menuitems.h"

namespace {

// The cut, paste and clear commands are not built yet: their items show,
// disabled.
constexpr bool kClipboardCommandsBuilt = false;

bool ClipboardHasText()
{
    return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
}

}  // namespace

bool CGridCtrl::FillCellPopupMenu(const GridCellAddress& address)
{
    GridColumn* column = FindColumn(address.columnId);
    if (!column)
        return false;
    CGMenuItems& items = MenuItems();
    items.Clear();
    bool allowed;
    {
        GridExpressionScope scope(this, false);
        allowed = FireEventArgs3(m_ownerForm, kGridEventFillPopup, GetWindowObject(), m_objectName.GetText(),
                                 address.columnId, address.row, address.subrow);
    }
    if (!IsLiveObject(this))
        return false;
    if (!allowed)
        return true;
    CGImageList* images = GetImageList();
    const int32_t strip = EnsureGridImageStrip(images);
    auto add = [&](const char* text, int id, const char* parameter, bool isDefault, bool disabled, int image,
                   int activeImage) {
        CGMenuItemSpec spec;
        spec.text = text;
        spec.id = id;
        spec.hintText = parameter;
        spec.isDefault = isDefault;
        spec.disabled = disabled;
        spec.bitmapId = image >= 0 ? strip : -1;
        spec.image = image;
        spec.disabledImage = activeImage;
        spec.imageList = image >= 0 ? images : nullptr;
        items.AddItem(spec);
    };
    bool added = false;
    if (const CGridCell* cell = column->Data().GetTemplate(address.subrow)) {
        if (const CCellExtList* list = cell->GetExtList()) {
            for (int32_t i = 0; i < list->GetCount(); ++i) {
                const CCellExtItem* item = list->GetAt(i);
                if (!item || item->kind == 2)
                    continue;
                char parameter[32];
                std::snprintf(parameter, sizeof parameter, "%d:%d", i, address.columnId);
                add(item->text[2].GetText(), kGridExtensionCommand + i, parameter, i == 0, false, 24, 25);
                added = true;
            }
        }
    }
    if (added) {
        CGMenuItemSpec separator;
        separator.separator = true;
        items.AddItem(separator);
    }
    const bool editable = IsCellEditable(address);
    const bool blocked = !kClipboardCommandsBuilt;
    add("Копировать", kGridCommandCopy, "", false, !CanCopy(), 10, 11);
    add("Вырезать", kGridCommandCut, "", false, blocked || !editable, 8, 9);
    add("Вставить", kGridCommandPaste, "", false, blocked || !editable || !ClipboardHasText(), 16, 17);
    add("Очистить значение", kGridCommandClear, "", false, blocked || !editable, 12, 13);
    CGMenuItemSpec separator;
    separator.separator = true;
    items.AddItem(separator);
    add("Выделить все", kGridCommandSelectAll, "", false, !m_allowSelection, -1, -1);
    return true;
}

bool CGridCtrl::SelectAll()
{
    if (!m_allowSelection)
        return false;
    const int32_t records = m_cursor ? m_cursor->GetRecordCount() : 0;
    if (!m_selectedRows.Reserve(records) || !m_selectedColumns.Reserve(GetColumnCount()))
        return false;
    // Ascending values go on at the end: no element moves.
    for (int32_t i = 0; i < records; ++i)
        if (m_selectedRows.Insert(i) < 0)
            return false;
    for (const auto& column : m_columns)
        if (m_selectedColumns.Insert(column->m_id) < 0)
            return false;
    if (GetSafeHwnd())
        Invalidate(FALSE);
    return true;
}

void CGridCtrl::ClearSelection()
{
    m_selectedRows.Clear();
    m_selectedColumns.Clear();
}

bool CGridCtrl::SetColumnFilter(const DataCursorFilter* filter, int32_t columnId, int32_t subrow, int32_t headerRow,
                                bool refresh)
{
    if (filter) {
        m_errorText = "Фильтр по колонке не установлен: пользовательские фильтры таблицы ещё не реализованы.";
        return false;
    }
    // No user filter is ever kept yet: clearing them leaves the permanent
    // ones.
    ApplyPermanentFilters(false, true);
    if (refresh) {
        m_topRow = 0;
        GoTop(false);
        m_refillPending = true;
        if (GetSafeHwnd())
            Invalidate(FALSE);
        UpdateScrollBars();
    }
    if (!GetSafeHwnd())
        return true;
    GridExpressionScope scope(this, false);
    return FireEventArgs3(m_ownerForm, kGridEventSetFilter, GetWindowObject(), m_objectName.GetText(), columnId, subrow,
                          headerRow);
}

bool CGridCtrl::OpenColumnFilter(int32_t row, int32_t subrow, int32_t headerRow, int32_t columnId, bool header,
                                 bool fixed)
{
    GridColumn* column = FindColumn(columnId);
    if (!column || fixed) {
        m_errorText = "Нет колонки для фильтра.";
        return false;
    }
    const CString field = column->GetFieldName(subrow);
    const int32_t type = GetFieldTypeCode(field.GetText());
    POINT origin{};
    const GridCellAddress address{row, subrow, columnId, header, fixed};
    if (type == 0 || !GetCellOrigin(address, &origin)) {
        m_errorText = "Колонка не связана с полем: фильтр по ней невозможен.";
        return false;
    }
    bool allowed;
    {
        GridExpressionScope scope(this, false);
        allowed = FireEventArgs3(m_ownerForm, kGridEventBeforeSetFilter, GetWindowObject(), m_objectName.GetText(),
                                 columnId, subrow, headerRow);
    }
    if (!IsLiveObject(this))
        return false;
    m_errorText = allowed ? "Окно фильтра колонки ещё не реализовано." : "Фильтр отменён событием формы.";
    return false;
}

GridCellAddress CGridCtrl::CellAtMenuPoint() const
{
    const POINT p = m_menuPoint;
    return HitTest(p.x - (p.x >= GetDataLeft() ? m_scrollX : 0), p.y);
}

bool CGridCtrl::HideColumnAtMenuPoint()
{
    const GridCellAddress cell = CellAtMenuPoint();
    const int32_t index = cell.fixed ? -1 : GetColumnIndexById(cell.columnId);
    return index >= 0 && SetColumnVisible(index, false, true);
}

bool CGridCtrl::OpenFilterAtMenuPoint()
{
    // A header hit gives its header row as the subrow.
    const GridCellAddress cell = CellAtMenuPoint();
    const int32_t subrow = std::max(0, cell.subrow);
    return OpenColumnFilter(cell.row, subrow, cell.header ? subrow : 0, cell.columnId, cell.header, cell.fixed);
}

bool CGridCtrl::ShowColumnChooser()
{
    m_errorText = "Окно выбора колонок ещё не реализовано.";
    return false;
}
