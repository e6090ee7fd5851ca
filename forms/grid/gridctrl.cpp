// The window-less grid: columns, displayed rows, filling, geometry, hits
// and auto-fit.
#include "forms/grid/gridctrl.h"

#include <algorithm>
#include <cstdio>

#include "core/base/object.h"
#include "core/cursor/datacursor.h"
#include "forms/descreader.h"
#include "forms/events.h"
#include "forms/formwnd.h"
#include "forms/grid/griddesccontext.h"
#include "forms/grid/gridprintview.h"
#include "platform/window/sysparams.h"
#include "platform/window/winuser.h"
#include "script/context_list.h"
#include "script/evaluate.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/controls/cells/celltext.h"
#include "ui/framework/fontinfo.h"
#include "ui/framework/imagelist.h"

// ---- expression scope ----

GridExpressionScope::GridExpressionScope(CGridCtrl* grid, bool bindObjects)
    : m_grid(grid),
      m_evaluator(grid ? grid->m_evaluator : nullptr),
      m_bound(bindObjects)
{
    // Without a grid or an evaluator the scope does nothing: the destructor makes the same test
    // and returns too, so nothing is saved or restored.
    if (!m_evaluator)
        return;
    // The grid's table in place already (a scope of the grid around this
    // one) stays as it is.
    const CEvalContextList& contexts = m_evaluator->m_contexts;
    // emplace() gives the alias optional a value exactly when the table is swapped, and the
    // destructor reads that as the sign that it has to swap back. In the other branch the optional
    // stays empty.
    if (contexts.objectCursor != grid->m_cursor || !contexts.objectAlias.IsEmpty())
        m_previousTable = m_evaluator->ExchangeCurrentTable(grid->m_cursor, "", &m_previousAlias.emplace());
    else
        m_previousTable = grid->m_cursor;
    // A scope that swaps just the table ends here. AutoFitColumn uses one around its event.
    if (!m_bound)
        return;
    if (grid->m_boundScope && grid->m_boundScope->m_evaluator == m_evaluator) {
        // Clearing the flag keeps this inner scope's destructor from restoring objects that the
        // outer scope saved and still needs.
        m_bound = false;  // bound by the open scope around this one
        return;
    }
    SaveAndBindScriptObjects(grid, &m_saved, m_evaluator);
    // Open scopes form a chain through m_outer, and the grid points at the innermost one that
    // bound the objects. The destructor puts the previous link back.
    m_outer = grid->m_boundScope;
    grid->m_boundScope = this;
}

GridExpressionScope::~GridExpressionScope()
{
    // The grid may be gone (a script destroyed it): the evaluator is
    // restored, the grid touched only while it lives.
    if (!m_evaluator)
        return;
    if (m_bound) {
        // The liveness test has to come before m_grid is read, since a script run inside the scope
        // may have deleted the grid.
        if (IsLiveObject(m_grid) && m_grid->m_boundScope == this)
            m_grid->m_boundScope = m_outer;
        RestoreScriptObjects(m_evaluator, m_saved);
    }
    if (m_previousAlias) {
        m_evaluator->ExchangeCurrentTable(m_previousTable, m_previousAlias->GetText());
    } else {
        // The grid's table was in place: a script that changed the table
        // meanwhile leaves it to the grid again, while the grid and its
        // cursor live.
        const CEvalContextList& contexts = m_evaluator->m_contexts;
        // The order of the tests matters: the liveness check guards the read of m_grid->m_cursor.
        // When a script gave the grid another cursor, the last comparison fails and the
        // evaluator's table is left as it is.
        if ((contexts.objectCursor != m_previousTable || !contexts.objectAlias.IsEmpty()) && IsLiveObject(m_grid) &&
            m_grid->m_cursor == m_previousTable)
            m_evaluator->ExchangeCurrentTable(m_previousTable, "");
    }
}

// ---- grid ----

CGridCtrl::CGridCtrl()
{
    std::memset(&m_font, 0, sizeof m_font);
    CGFontInfo::SetFromSystemFont(&m_font, 1);
    // The fixed column lives outside m_columns, so loops over the data columns miss it, and
    // setters such as SetRowHeight have to pass their value to it separately. FindColumn answers
    // it for id -1.
    m_fixedColumn = std::make_unique<GridColumn>(this, -1);
    m_fixedColumn->m_id = -1;
    // A starting width; FillDisplayedRows replaces it while row numbers are shown.
    m_fixedColumn->m_width = 10;
    m_defaultColumnDescription = kGridDefaultColumnDescription;
    m_headerForeColor = GetSysColor(COLOR_BTNTEXT);
    m_headerBackColor = GetSysColor(COLOR_BTNFACE);
    m_currentLineColor = GetSysColor(COLOR_HIGHLIGHT);
    m_selectedLinesColor = GetSysColor(COLOR_HIGHLIGHT);
    m_selectedColumnsColor = GetSysColor(COLOR_BTNFACE);
    m_dropHighlightColor = GetSysColor(COLOR_HIGHLIGHT);
    m_gridStyle = 3;
    UINT lines = 3;
    // When the query fails, m_wheelLines keeps its initial 3. The Windows setting for scrolling a
    // whole page, WHEEL_PAGESCROLL, is the largest UINT and becomes -1 in the cast.
    if (SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
        m_wheelLines = static_cast<int32_t>(lines);
    RegisterGridWindowClass();
    JoinSharedState();
}

CGridCtrl::~CGridCtrl()
{
    // The columns were built with a pointer to this grid, so they go first, while the cursor and
    // the evaluator still exist. The grid's own evaluator is deleted after the cursor, because the
    // cursor may have to be taken out of it first.
    m_columns.clear();
    m_fixedColumn.reset();
    if (m_ownsCursor) {
        // A script that destroys the grid from one of its events runs on
        // with the grid's cursor as its current table: take it away first.
        if (m_evaluator && IsLiveObject(m_evaluator)) {
            CString alias;
            // The exchange is the way to learn which table is current. If it was the grid's
            // cursor, the evaluator is left without a table; if it was another one, the next lines
            // put it back under its alias.
            CDataCursor* current = m_evaluator->ExchangeCurrentTable(nullptr, "", &alias);
            if (current != m_cursor)
                m_evaluator->ExchangeCurrentTable(current, alias.GetText());
        }
        delete m_cursor;
    }
    // An evaluator of the grid's own goes with it; a borrowed one stays.
    if (m_evaluator == m_ownEvaluator.get())
        m_evaluator = nullptr;
    m_ownEvaluator.reset();
    LeaveSharedState();
}

GridColumn* CGridCtrl::AddColumn(const char* description)
{
    // The count before insertion is the index the new column will take in m_columns.
    auto column = std::make_unique<GridColumn>(this, GetColumnCount());
    // The default description is the program's text, in the system code page.
    const CString text =
        description ? CString(description) : DescriptionFromDatabase(m_defaultColumnDescription.GetText());
    // The description has to be applied before the ids are compared, because it can supply the
    // column's id.
    column->ApplyDescription(text.GetText(), m_metadata);
    int32_t largest = 0;
    bool taken = false;
    for (const auto& other : m_columns) {
        largest = std::max(largest, other->m_id);
        taken = taken || other->m_id == column->m_id;
    }
    // With ids 1, 4 and 7 present, a description that gives 4 or 0 ends up with 8, while one that
    // gives 5 keeps it. In an empty grid an id of 0 becomes 1.
    if (column->m_id == 0 || taken)
        column->m_id = largest + 1;
    m_columns.push_back(std::move(column));
    LayoutColumns();
    // The pointer stays valid when m_columns grows, since the vector holds unique_ptrs and the
    // column itself does not move. The grid keeps ownership.
    return m_columns.back().get();
}

GridColumn* CGridCtrl::GetColumnAt(int32_t position) const
{
    return position >= 0 && position < GetColumnCount() ? m_columns[static_cast<size_t>(position)].get() : nullptr;
}

// Takes a column's id, not its position: the two differ once ids have gaps or columns are moved.
// GetColumnAt is the lookup by position. The result is null for an unknown id.
GridColumn* CGridCtrl::FindColumn(int32_t id) const
{
    if (id == -1)
        return m_fixedColumn.get();
    for (const auto& column : m_columns)
        if (column->m_id == id)
            return column.get();
    return nullptr;
}

bool CGridCtrl::GetSubrowImageList(int32_t subrow, int32_t columnId, CellImageList** out) const
{
    // Here and in GetSubrowDynamicFormats, *out is written in either case and is null on failure.
    // A negative subrow is refused here; the upper bound is left to the column's data.
    const GridColumn* column = FindColumn(columnId);
    *out = column && subrow >= 0 ? column->Data().GetImageList(subrow) : nullptr;
    return *out != nullptr;
}

bool CGridCtrl::GetSubrowDynamicFormats(int32_t subrow, int32_t columnId, DynamicFormatList** out) const
{
    const GridColumn* column = FindColumn(columnId);
    *out = column && subrow >= 0 ? column->Data().GetDynamicFormats(subrow) : nullptr;
    return *out != nullptr;
}

int32_t CGridCtrl::SumColumnWidths(int32_t start, int32_t n) const
{
    const GridColumn* first = GetColumnAt(start);
    if (!first || !first->m_visible)
        return 0;
    int32_t sum = 0;
    // Hidden columns use up a position but add no width, and the range stops at the last column.
    // For widths 100, 50 (hidden) and 80, start 0 and n 3 give 180.
    for (int32_t i = start; i < start + n && i < GetColumnCount(); ++i) {
        const GridColumn* column = m_columns[static_cast<size_t>(i)].get();
        if (column->m_visible)
            sum += column->m_width;
    }
    return sum;
}

void CGridCtrl::SetDataCursor(CDataCursor* cursor, bool owned)
{
    // Passing the cursor the grid already has does not delete it, so the call can also just change
    // who owns it.
    if (m_ownsCursor && m_cursor != cursor)
        delete m_cursor;
    m_cursor = cursor;
    m_ownsCursor = owned;
    // The rows are not read here. Whoever needs them sees the flag and calls FillDisplayedRows, as
    // GetLinePosition does.
    m_refillPending = true;
}

int32_t CGridCtrl::GetFieldTypeCode(const char* fieldName) const
{
    if (!m_cursor || !fieldName)
        return 0;
    return m_cursor->GetFieldType(m_cursor->FindField(fieldName));
}

void CGridCtrl::SetDisplayedRowCount(int32_t n)
{
    if (n < 0)
        return;
    // Every row record starts afresh, even when the count does not change, so visible flags set by
    // scripts are lost. The fixed column and the data columns are resized along with m_rows
    // because FillDisplayedRows uses one row index for all of them.
    m_rows.assign(static_cast<size_t>(n), GridDisplayedRow());
    m_fixedColumn->SetDisplayedRowCount(n);
    for (auto& column : m_columns)
        column->SetDisplayedRowCount(n);
    m_refillPending = true;
}

const GridDisplayedRow* CGridCtrl::GetDisplayedRow(int32_t row) const
{
    // The pointer leads into m_rows and must not be kept across SetDisplayedRowCount, which
    // rebuilds that vector.
    return row >= 0 && row < GetDisplayedRowCount() ? &m_rows[static_cast<size_t>(row)] : nullptr;
}

void CGridCtrl::SetScrollBarBits(int32_t bits)
{
    m_scrollBars = bits;
    UpdateScrollBars();
}

int32_t CGridCtrl::GetLinePosition(int32_t line)
{
    // After a change of cursor or row count the records are stale, so they are filled first; row
    // -1 means all of them. A line past the last record is not valid and gives -1.
    if (m_refillPending)
        FillDisplayedRows(nullptr, -1);
    const GridDisplayedRow* record = GetDisplayedRow(line);
    return record && record->valid ? record->position : -1;
}

int32_t CGridCtrl::GetLineOfPosition(int32_t position)
{
    if (m_refillPending)
        FillDisplayedRows(nullptr, -1);
    return DisplayedRowOfPosition(position);
}

bool CGridCtrl::IsLineVisible(int32_t line) const
{
    const GridDisplayedRow* record = GetDisplayedRow(line);
    return record && record->visible;
}

bool CGridCtrl::SetLineVisible(int32_t line, bool visible)
{
    if (line < 0 || line >= GetDisplayedRowCount())
        return false;
    // The flag survives a refill as long as the line shows a record. FillDisplayedRows resets a
    // line past the end to its defaults, which makes it visible again.
    m_rows[static_cast<size_t>(line)].visible = visible;
    return true;
}

void CGridCtrl::SetClientSize(int32_t width, int32_t height)
{
    m_clientWidth = width;
    m_clientHeight = height;
}

void CGridCtrl::SetMargins(int32_t left, int32_t top)
{
    m_leftMargin = left;
    m_topMargin = top;
}

void CGridCtrl::SetHeaderHeight(int32_t height)
{
    m_headerHeight = height;
    // The height is held by the grid and by each column: the grid places rows with its own value,
    // so the copies have to change together. SetRowHeight follows the same rule.
    m_fixedColumn->SetHeaderHeight(height);
    for (auto& column : m_columns)
        column->SetHeaderHeight(height);
}

void CGridCtrl::SetRowHeight(int32_t height)
{
    m_rowHeight = height;
    m_fixedColumn->SetRowHeight(height);
    for (auto& column : m_columns)
        column->SetRowHeight(height);
}

// Takes a physical record number, not a position, because FillDisplayedRows looks up
// GetPhysicalRow in this set. A mark therefore stays with its record when the order changes. The
// marked flags of displayed rows follow at the next fill.
void CGridCtrl::MarkRecord(int32_t record, bool on)
{
    if (on)
        m_markedRecords.Insert(record);
    else
        m_markedRecords.Remove(record);
}

CGImageList* CGridCtrl::GetImageList() const
{
    return GetSharedImageList();
}

int32_t CGridCtrl::SortDirection(int32_t columnId, int32_t headerRow) const
{
    // Matches the header cell the sort was asked from, not the subrow whose field orders the rows.
    // The answer is 1 for ascending, -1 for descending and 0 for no sort.
    for (const GridSortEntry& entry : m_sortList)
        if (entry.columnId == columnId && entry.headerRow == headerRow)
            return entry.ascending ? 1 : -1;
    return 0;
}

bool CGridCtrl::HasFilter(int32_t columnId, int32_t headerRow) const
{
    for (const GridFilterEntry& entry : m_userFilters)
        if (entry.columnId == columnId && entry.headerRow == headerRow)
            return true;
    return false;
}

int32_t CGridCtrl::GetDataLeft() const
{
    return m_leftMargin + m_fixedColumn->m_width;
}

// Walks the cursor from the top row on, one record per displayed row, runs the row state scripts
// and lets the columns fill their cells. A row of 0 or more refreshes just that one. The cursor's
// position is remembered before the walk and restored after it.
bool CGridCtrl::FillDisplayedRows(HRGN clip, int32_t row)
{
    // Open for the whole fill, so that the scripts and column expressions below find the grid's
    // cursor as the current table, and THIS and THISFORM bound.
    GridExpressionScope scope(this, true);
    CEvaluate* evaluator = m_evaluator;
    const int32_t records = m_cursor ? m_cursor->GetRecordCount() : 0;
    if (m_rowNumbers) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", records);
        // The record count is the longest number to be shown, so its width plus 20 pixels fits
        // them all. This must happen before LayoutColumns, which starts the data columns at the
        // fixed column's right edge.
        m_fixedColumn->m_width = static_cast<int32_t>(MeasureTextWithFont(&m_font, nullptr, digits).cx) + 20;
    }
    LayoutColumns();
    const int32_t remembered = m_cursor ? m_cursor->GetPosition() : 0;
    for (int32_t i = 0; i < GetDisplayedRowCount(); ++i) {
        if (row >= 0 && i != row)
            continue;
        GridDisplayedRow& record = m_rows[static_cast<size_t>(i)];
        const int32_t p = m_topRow + i;
        const int32_t y = m_topMargin + m_headerHeight + i * m_rowHeight;
        // Without a cursor the record count is 0, so a row stops here before m_cursor is used.
        // Resetting the record clears what the row showed before.
        if (p >= records) {
            record = GridDisplayedRow();
            continue;
        }
        // The cursor must stand on the record before the mark lookup, the scripts and
        // FillRowCells, which all work on the current record.
        m_cursor->Go(p, true);
        record.valid = true;
        record.position = p;
        record.marked = m_marking && m_markedRecords.Contains(m_cursor->GetPhysicalRow());
        // Reset first, because the row may have shown another record before and the scripts below
        // do not always run. The indent is evaluated only when there is also a row state script.
        record.rowState = 0;
        record.indent = 0;
        if (m_rowStates && evaluator && !IsAbsentText(m_rowStatesScript.GetText())) {
            record.rowState = evaluator->EvaluateInt(m_rowStatesScript.GetText());
            if (!IsAbsentText(m_indentsScript.GetText()))
                record.indent = evaluator->EvaluateInt(m_indentsScript.GetText());
        }
        for (auto& column : m_columns) {
            const int32_t x = column->m_x + m_scrollX;
            // Columns wholly outside the client width are not filled, so a wider client area or a
            // new scroll offset needs another fill. With m_x 300, offset -350 and width 40, x is
            // -50 and the right edge -10, so the column is skipped.
            if (column->m_visible && x + column->m_width > 0 && x < m_clientWidth)
                column->FillRowCells(i, evaluator, false, clip, x, y);
        }
        if (GridRowCells* fixed = m_fixedColumn->GetRowCells(i)) {
            char number[16];
            // Numbers count from 1 over all records, not from the top of the screen: with top row
            // 40, displayed row 3 shows position 43 as 44.
            std::snprintf(number, sizeof number, "%d", p + 1);
            fixed->SetText(0, m_rowNumbers ? number : "");
        }
    }
    if (m_cursor && records > 0)
        m_cursor->Go(std::min(remembered, records - 1), true);
    // This is relative to the top row and can fall outside the displayed rows: position 5 with top
    // row 8 gives -3.
    m_currentRow = m_cursor ? remembered - m_topRow : -1;
    m_refillPending = false;
    return true;
}

// ---- geometry ----

bool CGridCtrl::GetCellOrigin(const GridCellAddress& address, POINT* out) const
{
    const GridColumn* column = address.fixed ? m_fixedColumn.get() : FindColumn(address.columnId);
    if (!column)
        return false;
    // The horizontal scroll offset is not included here, unlike in GetCellClientRect. An address
    // counts as fixed through its flag or through column id -1.
    out->x = address.fixed || column->m_id == -1 ? m_leftMargin : column->m_x;
    RECT rect{};
    const bool placed = address.header ? column->Header().GetRowRect(address.subrow, 0, 0, column->m_width, &rect)
                                       : column->GetCellRect(address.row, address.subrow, &rect);
    out->y = (placed ? rect.top : 0) + m_topMargin;
    return true;
}

bool CGridCtrl::GetCellClientRect(const GridCellAddress& address, RECT* out) const
{
    const GridColumn* column = address.fixed ? m_fixedColumn.get() : FindColumn(address.columnId);
    if (!column)
        return false;
    RECT rect{};
    const bool placed = address.header ? column->GetHeaderCellRect(address.subrow, &rect)
                                       : column->GetCellRect(address.row, address.subrow, &rect);
    if (!placed)
        return false;
    const bool isFixed = address.fixed || column->m_id == -1;
    // The fixed column does not scroll, so its rectangle is moved from the column's m_x to the
    // left margin. Data columns shift by the scroll offset: a left edge of 112 with offset -40
    // lands at 72.
    const int32_t dx = isFixed ? m_leftMargin - column->m_x : m_scrollX;
    *out = RECT{rect.left + dx, rect.top + m_topMargin, rect.right + dx, rect.bottom + m_topMargin};
    return true;
}

bool CGridCtrl::InvalidateCell(const GridCellAddress& address)
{
    if (!GetSafeHwnd() || !m_redraw || !IsCellShown(address))
        return false;
    RECT rect{};
    if (!GetCellClientRect(address, &rect))
        return false;
    // One pixel more each way: the cell's right and bottom grid lines.
    ++rect.right;
    ++rect.bottom;
    return InvalidateRect(m_hWnd, &rect, TRUE) != FALSE;
}

int32_t CGridCtrl::HitCellPart(const GridCellAddress& address, POINT point) const
{
    // Header cells belong to no displayed row, so the record test applies to data cells alone.
    if (!address.header) {
        const GridDisplayedRow* record = GetDisplayedRow(address.row);
        if (!record || !record->valid)
            return -1;
    }
    const GridColumn* column = address.fixed ? m_fixedColumn.get() : FindColumn(address.columnId);
    const CGridCell* cell = GetCell(address);
    RECT cellRect{};
    if (!column || !cell || !GetCellClientRect(address, &cellRect))
        return -1;
    // Divides the cell into up to three rectangles and tests the point against them in order.
    // Parts a cell does not have stay empty, and PtInRect finds no point in an empty rectangle.
    RECT text = cellRect, picture{0, 0, 0, 0}, second{0, 0, 0, 0};
    const int32_t side = cellRect.bottom - cellRect.top;
    const int32_t type = cell->GetCellType();
    const int32_t selectType = address.header ? 0 : column->GetSelectType(address.subrow);
    if (type == kGridCellImage) {
        picture = cellRect;
        text = RECT{0, 0, 0, 0};
    } else if (type == kGridCellSelectBox &&
               (selectType == kSelectDate || selectType == kSelectCharNoDialog || selectType == kSelectCustom)) {
        // The button is a square as wide as the cell is high, at the right end. The maximum keeps
        // it inside a narrow cell: at width 15 and height 20 it takes the whole cell and leaves no
        // text area.
        picture = RECT{std::max(cellRect.left, cellRect.right - side), cellRect.top, cellRect.right, cellRect.bottom};
        text.right = picture.left;
    } else if (type == kGridCellSelectBox && selectType == kSelectChar) {
        picture = RECT{std::max(cellRect.left, cellRect.right - side), cellRect.top, cellRect.right, cellRect.bottom};
        // Two buttons side by side: in a cell from 100 to 220 that is 20 high, the first covers
        // 200 to 220, the second 180 to 200, and the text ends at 180.
        second = RECT{std::max(cellRect.left, picture.left - side), cellRect.top, picture.left, cellRect.bottom};
        text.right = second.left;
    } else if (cell->m_style.imageSet >= 0 && cell->m_style.image >= 0) {
        CCellPaintInfo info;
        info.pictureStrip = cell->m_style.imageSet;
        info.pictureNumber = cell->m_style.image;
        info.imageList = GetImageList();
        RECT source{};
        if (cell->PlaceImage(&cellRect, &info, &picture, &source)) {
            CellTextRect area{text.left, text.top, text.right - text.left, text.bottom - text.top};
            // ShrinkForImage gets the picture's rectangle relative to the cell's corner, while the
            // text area is passed in client coordinates. If the image cannot be placed, the text
            // area stays the whole cell.
            const RECT relative{picture.left - cellRect.left, picture.top - cellRect.top, picture.right - cellRect.left,
                                picture.bottom - cellRect.top};
            CCell::ShrinkForImage(&area, &relative, cell->GetAlignment());
            text = RECT{area.left, area.top, area.left + area.width, area.top + area.height};
        }
    }
    if (PtInRect(&text, point))
        return 1;
    if (PtInRect(&picture, point))
        return 2;
    if (PtInRect(&second, point))
        return 3;
    return 0;
}

bool CGridCtrl::AutoFitColumn(int32_t position, uint32_t extraPercent, bool update)
{
    GridColumn* column = GetColumnAt(position);
    if (!column || !column->m_visible)
        return false;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return false;
    int32_t width = column->MeasureWidth(dc, m_gridStyle, GetImageList());
    DeleteDC(dc);
    // The extra is a whole-number percentage, rounded down: 120 with 10 percent becomes 132, and
    // 55 becomes 60.
    width += static_cast<int32_t>(static_cast<uint32_t>(width) * extraPercent / 100);
    // Without a window the width stays; with one the form may veto it.
    if (GetSafeHwnd()) {
        bool allowed;
        {
            // The inner block closes the scope, and so restores the evaluator's table, before the
            // grid's liveness is tested. The script may have destroyed the grid, so no member may
            // be touched until that test has passed.
            GridExpressionScope scope(this, false);
            allowed = FireEventArgs2(m_ownerForm, kEventColumnResizing, GetWindowObject(), m_objectName.GetText(),
                                     column->m_id, width);
        }
        if (!IsLiveObject(this))
            return false;
        if (allowed)
            column->m_width = width;
    }
    if (update)
        UpdateScrollBars();
    // True also when the form vetoed the new width or there is no window: the result tells that
    // the column was measured, not that it changed.
    return true;
}

void CGridCtrl::LayoutColumns()
{
    // The painter's origin: the data left with a visible fixed column, else
    // the left edge (the scroll offset is added where the columns are drawn).
    m_fixedColumn->m_x = m_leftMargin;
    // Hidden columns get a left edge but do not advance it. With left margin 2, fixed width 10 and
    // columns of 100, 50 (hidden) and 80, the edges are 12, 112 and 112.
    int32_t x = m_showFixedColumn ? m_leftMargin + m_fixedColumn->m_width : 0;
    for (auto& column : m_columns) {
        column->m_x = x;
        column->m_top = m_topMargin;
        if (column->m_visible)
            x += column->m_width;
    }
}

namespace {

// The most columns one of the column's header or cell rows spans (1 or more).
int32_t LargestSpan(const GridColumn& column)
{
    int32_t span = 1;
    for (int32_t i = 0; i < column.GetHeaderCount(); ++i)
        span = std::max(span, column.Header().GetSpan(i));
    for (int32_t i = 0; i < column.GetSubrowCount(); ++i)
        span = std::max(span, column.Data().GetSpan(i));
    return span;
}

}  // namespace

void CGridCtrl::PaintColumns(HDC dc, const RECT* update)
{
    LayoutColumns();
    GridPaintRequest request;
    request.client = RECT{m_leftMargin, m_topMargin, m_clientWidth, m_clientHeight};
    request.update = update;
    request.top = m_topMargin;
    request.borderColor = m_gridLineColor;
    request.headerBackColor = m_headerBackColor;
    request.headerForeColor = m_headerForeColor;
    request.rowBackColor = m_rowBackColor;
    request.rowForeColor = m_rowForeColor;
    // Found beforehand so that the last visible column can be told so while painting. It stays -1
    // when no data column is visible, and then the fixed column counts as the last.
    int32_t last = -1;
    for (int32_t i = 0; i < GetColumnCount(); ++i)
        if (m_columns[static_cast<size_t>(i)]->m_visible)
            last = i;
    if (m_showFixedColumn) {
        request.left = m_leftMargin;
        request.firstColumn = true;
        request.lastColumn = last < 0;
        m_fixedColumn->Paint(dc, request);
        request.firstColumn = false;
    }
    // The data columns are clipped to the data area right of the fixed column.
    HRGN kept = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn needs an existing region to copy into and answers 1 only when the DC had a clip
    // region. Otherwise the clip is removed again at the end by selecting null.
    const bool hadClip = GetClipRgn(dc, kept) == 1;
    // The extra pixel keeps data columns off the fixed column's edge: with margin 2 and width 10
    // the clip starts at 13, so pixel 12 is left alone.
    HRGN data = CreateRectRgn(m_leftMargin + m_fixedColumn->m_width + 1, m_topMargin, m_clientWidth, m_clientHeight);
    SelectClipRgn(dc, data);
    bool first = !m_showFixedColumn;
    for (int32_t i = 0; i < GetColumnCount(); ++i) {
        GridColumn& column = *m_columns[static_cast<size_t>(i)];
        if (!column.m_visible)
            continue;
        const int32_t x = column.m_x + m_scrollX;
        // A column whose cells span the next ones is drawn while any part shows.
        const int32_t span = LargestSpan(column);
        // A column 50 wide at x -80 has scrolled out itself, but if its cell spans a next column
        // of 100, the extent is 150 and reaches 70, so it still has to be painted.
        const int32_t extent = span > 1 ? SumColumnWidths(i, span) : column.m_width;
        request.left = x;
        request.firstColumn = first;
        request.lastColumn = i == last;
        if (x <= m_clientWidth && x + extent >= 0) {
            column.Paint(dc, request);
            // Cleared only after a column was painted, so the first column in view gets the flag
            // even when others before it are scrolled out.
            first = false;
        }
    }
    // The DC's clip is put back before the regions are deleted. SelectClipRgn works with a copy,
    // so both handles still belong to this method and must be freed here.
    SelectClipRgn(dc, hadClip ? kept : nullptr);
    DeleteObject(data);
    DeleteObject(kept);
}
