// The cell popup menu of the grid, selecting everything, and the entry
// points of column filters and the column chooser with their windows.
#include <algorithm>
#include <cstdio>

#include "core/base/object.h"
#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "forms/events.h"
#include "forms/grid/gridcell.h"
#include "forms/grid/gridcellset.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridfilterwnd.h"
#include "forms/grid/gridselectcolumns.h"
#include "platform/window/winuser.h"
#include "ui/framework/menuitems.h"

namespace {

// Looks only at which formats are on offer, without opening the clipboard, so it is cheap enough
// for every menu or toolbar update. The two formats are the ones PasteCommand can read.
bool ClipboardHasText()
{
    return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
}

}  // namespace

void CGridCtrl::OnUpdateSelectAll(CGCmdUI* state)
{
    if (state)
        state->Enable(m_allowSelection);
}

void CGridCtrl::OnUpdateCopy(CGCmdUI* state)
{
    if (state)
        state->Enable(CanCopy());
}

// Cutting copies first and then clears, so the current cell must be editable and there must be
// something to copy. FillCellPopupMenu applies the same pair of tests, but to the cell the menu is
// opened on.
void CGridCtrl::OnUpdateCut(CGCmdUI* state)
{
    if (state)
        state->Enable(IsCellEditable(m_currentCell) && CanCopy());
}

void CGridCtrl::OnUpdatePaste(CGCmdUI* state)
{
    if (state)
        state->Enable(IsCellEditable(m_currentCell) && ClipboardHasText());
}

// Fills the shared menu list for one cell. False means there is no such column or the grid died in
// the event handler; true with no default entries means the form refused them.
bool CGridCtrl::FillCellPopupMenu(const GridCellAddress& address)
{
    GridColumn* column = FindColumn(address.columnId);
    if (!column)
        return false;
    CGMenuItems& items = MenuItems();
    // Emptied before the event, not after it, so entries a handler might add are kept.
    items.Clear();
    // The inner block ends the expression scope as soon as the handler returns, before the live
    // check.
    bool allowed;
    {
        GridExpressionScope scope(this, false);
        allowed = FireEventArgs3(m_ownerForm, kGridEventFillPopup, GetWindowObject(), m_objectName.GetText(),
                                 address.columnId, address.row, address.subrow);
    }
    // The handler is form code and may destroy the grid; no member may be touched before this
    // check.
    if (!IsLiveObject(this))
        return false;
    if (!allowed)
        return true;
    CGImageList* images = GetImageList();
    const int32_t strip = EnsureGridImageStrip(images);
    // An image of -1 gives an entry without a picture: strip and image list are then left out too.
    // The last argument fills the picture slot for the disabled state.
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
                // Skipped items still use up their index. With item 1 of kind 2 in column 7, items
                // 0 and 2 get the commands kGridExtensionCommand + 0 and + 2 and the parameters
                // "0:7" and "2:7", so both still point into the full list.
                if (!item || item->kind == 2)
                    continue;
                char parameter[32];
                std::snprintf(parameter, sizeof parameter, "%d:%d", i, address.columnId);
                // Only index 0 becomes the default entry; when that item is skipped, the menu has
                // no default.
                add(item->text[2].GetText(), kGridExtensionCommand + i, parameter, i == 0, false, 24, 25);
                added = true;
            }
        }
    }
    // The separator is added only after at least one extension entry, so the menu never starts
    // with a line.
    if (added) {
        CGMenuItemSpec separator;
        separator.separator = true;
        items.AddItem(separator);
    }
    // Decided once for the clicked cell and shared by the three entries that change it; copying
    // needs no editable cell.
    const bool editable = IsCellEditable(address);
    add("Копировать", kGridCommandCopy, "", false, !CanCopy(), 10, 11);
    add("Вырезать", kGridCommandCut, "", false, !editable || !CanCopy(), 8, 9);
    add("Вставить", kGridCommandPaste, "", false, !editable || !ClipboardHasText(), 16, 17);
    add("Очистить значение", kGridCommandClear, "", false, !editable, 12, 13);
    CGMenuItemSpec separator;
    separator.separator = true;
    items.AddItem(separator);
    add("Выделить все", kGridCommandSelectAll, "", false, !m_allowSelection, -1, -1);
    return true;
}

// Adds every record and every column, hidden ones included, to the two selection sets. Rows are
// stored by position, columns by id. A failed insert returns at once: what was added before it
// stays selected and no repaint is requested.
bool CGridCtrl::SelectAll()
{
    if (!m_allowSelection)
        return false;
    const int32_t records = m_cursor ? m_cursor->GetRecordCount() : 0;
    // Room for both sets is reserved before either is filled, so a failure here leaves the
    // selection as it was.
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

// Requests no repaint, unlike SelectAll; a caller that needs the change shown must invalidate the
// window.
void CGridCtrl::ClearSelection()
{
    m_selectedRows.Clear();
    m_selectedColumns.Clear();
}

// Sets the condition of one column cell or, with a null filter, drops the user filters of all
// columns, whatever columnId says. With `refresh` false the scroll position, the current cell and
// the repaint are left to the caller.
bool CGridCtrl::SetColumnFilter(const DataCursorFilter* filter, int32_t columnId, int32_t subrow, int32_t headerRow,
                                bool refresh)
{
    if (filter) {
        // The column's condition joins the user filters (one per column
        // cell) and narrows the rows.
        if (!AddFilter(filter, columnId, subrow, headerRow, true) || !IsLiveObject(this)) {
            // The error text is a member, so it is written only while the grid lives.
            if (IsLiveObject(this))
                m_errorText = "Фильтр по колонке не установлен: колонка не связана с полем.";
            return false;
        }
    } else {
        // Cleared before the filters are applied again, so that the user conditions no longer take
        // part.
        m_userFilters.clear();
        ApplyPermanentFilters(false, true);
    }
    if (refresh) {
        m_topRow = 0;
        GoTop(false);
        // The current cell follows the cursor to the first row: the row it
        // stood on may no longer exist under the new filter.
        m_currentCell.row = m_cursor && m_cursor->GetRecordCount() > 0 ? m_cursor->GetPosition() : -1;
        // m_currentRow repeats the row of m_currentCell, and the two must change together. Both
        // are -1 when the filter leaves no records.
        m_currentRow = m_currentCell.row;
        m_refillPending = true;
        if (GetSafeHwnd())
            Invalidate(FALSE);
        UpdateScrollBars();
    }
    // A grid without a window fires no event and reports success.
    if (!GetSafeHwnd())
        return true;
    GridExpressionScope scope(this, false);
    // The form's answer becomes the result, but the filter is already in force: a refusal does not
    // take it back.
    return FireEventArgs3(m_ownerForm, kGridEventSetFilter, GetWindowObject(), m_objectName.GetText(), columnId, subrow,
                          headerRow);
}

// Opens the filter window on a column cell. The checks run from cheap to costly: column, bound
// field and visible place, then the form's consent, then the window. Each refusal while the grid
// lives leaves its reason in m_errorText.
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
    if (!allowed) {
        m_errorText = "Фильтр отменён событием формы.";
        return false;
    }
    if (!GetSafeHwnd()) {
        m_errorText = "Окно фильтра открывается только у таблицы с окном.";
        return false;
    }
    // The stored condition of this column cell, the current record's value
    // and the back colour of the cell (the header's when it has none).
    const DataCursorFilter* existing = nullptr;
    // `existing` points into m_userFilters, so the list must not change before the window has been
    // opened with it.
    for (const GridFilterEntry& entry : m_userFilters)
        if (entry.columnId == columnId && entry.subrow == subrow)
            existing = &entry.condition;
    CEvalValue current;
    // With no records, or a cursor past the last one, the value stays in its initial state.
    if (m_cursor && m_cursor->GetRecordCount() > 0 && m_cursor->GetPosition() < m_cursor->GetRecordCount())
        m_cursor->GetFieldValue(m_cursor->FindField(field.GetText()), current);
    const int32_t cellBack = GetCellBackColor(address);
    const COLORREF back = cellBack < 0 ? m_headerBackColor : static_cast<COLORREF>(cellBack);
    // The filter window is a top-level popup, so the cell's client point has to become a screen
    // point.
    ClientToScreen(m_hWnd, &origin);
    CGridFilter* window = CGridFilter::Open(this, type, subrow, headerRow, columnId, existing, origin.x, origin.y,
                                            GetImageList(), back, current);
    return window != nullptr;
}

// The fixed area left of GetDataLeft() does not scroll, so only points at or beyond that edge are
// corrected by m_scrollX before the hit test.
GridCellAddress CGridCtrl::CellAtMenuPoint() const
{
    const POINT p = m_menuPoint;
    return HitTest(p.x - (p.x >= GetDataLeft() ? m_scrollX : 0), p.y);
}

bool CGridCtrl::HideColumnAtMenuPoint()
{
    const GridCellAddress cell = CellAtMenuPoint();
    // The fixed column gets index -1 and therefore cannot be hidden; a column id that is not found
    // must fail the same way.
    const int32_t index = cell.fixed ? -1 : GetColumnIndexById(cell.columnId);
    return index >= 0 && SetColumnVisible(index, false, true);
}

bool CGridCtrl::OpenFilterAtMenuPoint()
{
    // A header hit gives its header row as the subrow.
    const GridCellAddress cell = CellAtMenuPoint();
    // A hit without a subrow counts as subrow 0.
    const int32_t subrow = std::max(0, cell.subrow);
    return OpenColumnFilter(cell.row, subrow, cell.header ? subrow : 0, cell.columnId, cell.header, cell.fixed);
}

bool CGridCtrl::ShowColumnChooser()
{
    if (!GetSafeHwnd()) {
        m_errorText = "Окно выбора колонок открывается только у таблицы с окном.";
        return false;
    }
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // Centres a 350 by 340 box in the client area: a client of 1000 by 700 gives (325, 180). A
    // smaller client gives negative offsets, for example -25 at a width of 300.
    POINT origin{(client.right - 350) / 2, (client.bottom - 340) / 2};
    ClientToScreen(m_hWnd, &origin);
    return CGridSelectColumns::Open(this, origin.x, origin.y, GetImageList(), m_headerBackColor) != nullptr;
}
