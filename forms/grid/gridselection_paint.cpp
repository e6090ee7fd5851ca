// The translucent bands over selected rows and columns, the marker where a
// dragged column would land, and the colours a selected cell is drawn in.
#include <algorithm>
#include <cstdint>

#include "core/cursor/datacursor.h"
#include "forms/cellstyle.h"
#include "forms/grid/gridctrl.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/winuser.h"

// Paints translucent bands that show selection and drop targets, and computes the matching colours
// for a selected cell. PaintSelectionBands drives the drawing: selected columns first, then the
// current and selected rows, and the drop markers last so that they lie on top. The helpers turn a
// column or row into a rectangle, and the column ones give up early when it would fall outside the
// data area. Hiding the selection while the grid lacks the focus affects the bands of selected
// rows, not those of columns.
bool CGridCtrl::ShowsSelection() const
{
    return !(m_hideSelection && !(GetSafeHwnd() && GetFocus() == m_hWnd));
}

void CGridCtrl::DrawSelectedRowBand(HDC dc, int32_t row)
{
    if (ShowsSelection())
        DrawRowBand(dc, row, m_selectedLinesColor, 70, false, true);
}

void CGridCtrl::DrawColumnBand(HDC dc, int32_t index, COLORREF colour, int32_t opacity, bool framed)
{
    const int32_t width = GetVisibleColumnWidth(index);
    if (width <= 0)
        return;
    const int32_t left = GetColumnLeft(index) + m_scrollX;
    const int32_t right = left + width;
    if (right <= GetDataLeft() || left >= m_clientWidth)
        return;
    // The band ends below the last valid row, not at the window's bottom. With a top margin of 0,
    // rows 20 high and 3 valid rows, it ends at 20 * (1 + 3) = 80.
    int32_t validRows = 0;
    for (const GridDisplayedRow& row : m_rows)
        validRows += row.valid ? 1 : 0;
    // A column partly scrolled out on the left is cut at the data area: with left at -30 and the
    // data starting at 20, the band starts at 22.
    const RECT rect{std::max(left + 2, GetDataLeft() + 2), m_topMargin + 2, right,
                    m_topMargin + m_rowHeight * (1 + validRows)};
    DrawTranslucentBand(dc, rect, colour, opacity, false, framed);
}

void CGridCtrl::DrawSelectedColumnBand(HDC dc, int32_t index)
{
    DrawColumnBand(dc, index, m_selectedColumnsColor, 70, false);
}

void CGridCtrl::DrawColumnDropMarker(HDC dc, int32_t columnId)
{
    const int32_t width = GetVisibleColumnWidth(GetColumnIndexById(columnId));
    if (width <= 0)
        return;
    // The marker follows the pointer, less the drag offset, and so moves smoothly instead of
    // jumping between columns.
    const int32_t left = m_dragPointX - m_dragOffset + m_scrollX;
    if (left + width <= GetDataLeft() || left >= m_clientWidth)
        return;
    const RECT rect{std::max(left, GetDataLeft()), m_topMargin + 2, left + width, m_topMargin + m_headerHeight};
    DrawTranslucentBand(dc, rect, m_dropHighlightColor, 50, false, false);
}

void CGridCtrl::PaintSelectionBands(HDC dc)
{
    for (int32_t i = 0; i < GetColumnCount(); ++i)
        if (m_selectedColumns.Contains(GetColumnId(i)))
            DrawSelectedColumnBand(dc, i);
    const int32_t current = m_cursor && m_cursor->GetRecordCount() > 0 ? m_cursor->GetPosition() : -1;
    for (int32_t i = 0; i < GetDisplayedRowCount(); ++i) {
        const GridDisplayedRow& row = m_rows[static_cast<size_t>(i)];
        if (!row.valid)
            continue;
        // The current row gets its own band instead of the selected one, so a row that is both is
        // not tinted twice.
        if (row.position == current)
            DrawCurrentRowBand(dc, i);
        else if (m_selectedRows.Contains(row.position))
            DrawSelectedRowBand(dc, i);
    }
    if (m_movingColumn >= 0 && m_mouseMode == kGridMouseOleDrag && m_dropPosition >= 0)
        DrawColumnDropMarker(dc, m_movingColumn);
    // The row a moved row would land on, never above the data top.
    if (m_movingRow >= 0 && m_mouseMode == kGridMouseOleDrag && m_dropPosition >= 0)
        for (int32_t i = 0; i < GetDisplayedRowCount(); ++i) {
            const GridDisplayedRow& row = m_rows[static_cast<size_t>(i)];
            if (row.valid && row.position == m_dropPosition)
                DrawRowBand(dc, i, m_dropHighlightColor, 50, false, false);
        }
}

void CGridCtrl::BlendSelectedColors(const CellStyle& style, COLORREF* text, COLORREF* back) const
{
    // -1 in the style means no colour of its own.
    if (text)
        *text = style.foreColor == -1 ? GetSysColor(COLOR_WINDOWTEXT) : static_cast<COLORREF>(style.foreColor);
    if (!back)
        return;
    const COLORREF base = style.backColor == -1 ? GetBackColor() : static_cast<COLORREF>(style.backColor);
    const COLORREF selected = m_selectedLinesColor;
    // The weights 70 and 185 add up to 255, and 70 is also the opacity of the selected row band.
    // Each product is divided separately and rounded down: 100 over 200 gives 27 + 145 = 172.
    auto mix = [](int32_t s, int32_t b) { return static_cast<BYTE>(s * 70 / 255 + b * 185 / 255); };
    *back = RGB(mix(GetRValue(selected), GetRValue(base)), mix(GetGValue(selected), GetGValue(base)),
                mix(GetBValue(selected), GetBValue(base)));
}
