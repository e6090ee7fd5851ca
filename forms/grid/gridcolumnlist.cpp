// The grid's column list by position and id: a column inserted where the
// caller says, and a column removed by its id.
#include <memory>

#include "core/text/textutil.h"
#include "forms/grid/gridctrl.h"

// Adds and removes columns while keeping each column's stored position equal to its index in
// m_columns. A new column is made at the end by the other AddColumn and then moved; both
// operations renumber the columns before the layout and scroll bars are recomputed.
int32_t CGridCtrl::AddColumn(const char* description, int32_t position)
{
    GridColumn* column = AddColumn(description && !IsBlankText(description) ? description : nullptr);
    if (!column)
        return -1;
    const int32_t last = GetColumnCount() - 1;
    // A position that is negative or not below the last index leaves the column at the end.
    if (position >= 0 && position < last) {
        // Moving the owning pointer does not move the column object, so column stays valid for the
        // lines below.
        std::unique_ptr<GridColumn> moved = std::move(m_columns.back());
        m_columns.pop_back();
        m_columns.insert(m_columns.begin() + position, std::move(moved));
    }
    for (int32_t i = 0; i < GetColumnCount(); ++i)
        m_columns[static_cast<size_t>(i)]->SetPosition(i);
    column->SetGridLines(m_gridLinesMode);
    RecalcColumnLayout(false, false);
    UpdateScrollBars();
    return column->m_id;
}

bool CGridCtrl::RemoveColumn(int32_t id)
{
    const int32_t index = GetColumnIndexById(id);
    if (index < 0)
        return false;
    // Destroys the column, so pointers to it end here, and later columns move down one index and
    // need renumbering.
    m_columns.erase(m_columns.begin() + index);
    for (int32_t i = 0; i < GetColumnCount(); ++i)
        m_columns[static_cast<size_t>(i)]->SetPosition(i);
    RecalcColumnLayout(false, false);
    UpdateScrollBars();
    if (GetSafeHwnd())
        Invalidate(FALSE);
    return true;
}
