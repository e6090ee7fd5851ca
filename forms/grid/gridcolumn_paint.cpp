// Painting a column's header rows and displayed rows, and measuring its
// widest content.
#include <algorithm>
#include <cmath>
#include <vector>

#include "forms/grid/gridcolumn.h"
#include "forms/grid/gridctrl.h"
#include "platform/kernel/muldiv.h"
#include "platform/window/winuser.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/fontinfo.h"
#include "ui/framework/imagelist.h"

namespace {

// The paint context of a cell at a rectangle, with its font.
void PreparePaintInfo(CCellPaintInfo* info, const RECT& rect, CGFontInfo* font, const CGridCell& cell,
                      CGImageList* list)
{
    info->x = rect.left;
    info->y = rect.top;
    info->width = rect.right - rect.left;
    info->height = rect.bottom - rect.top;
    info->leftMargin = 2;
    info->rightMargin = 2;
    // One font object serves cell after cell and info only points to it, so it must be set anew
    // for each cell and outlive the painting.
    font->SetLogFont(&cell.m_style.font);
    info->font = font;
    info->format = cell.m_style.formats;
    info->fillBackground = true;
    info->imageList = list;
    // -1 stands for no picture and remains unless a later step chooses one.
    info->pictureStrip = -1;
    info->pictureNumber = -1;
}

// The style's picture: an image of a set, or a whole strip.
void SetStylePicture(CCellPaintInfo* info, const CellStyle& style)
{
    // Both numbers are needed; if either is negative, the picture fields keep what they held.
    if (style.imageSet >= 0 && style.image >= 0) {
        info->pictureStrip = style.imageSet;
        info->pictureNumber = style.image;
    }
    info->blendedPicture = style.transparent != 0;
    info->blendColor = style.transparentColor;
    info->stretchMode = style.stretch == 1 ? 1 : style.stretch == 2 ? 2 : 0;
}

// A rectangle of grid pixels in device units.
RECT Zoomed(const RECT& r, double zoom)
{
    // Edges are rounded, not widths, so neighbours still meet. At zoom 2.5 the edges 0, 3 and 6
    // become 0, 8 and 15: widths of 8 and 7 with no gap.
    auto z = [zoom](LONG v) { return static_cast<LONG>(std::lround(v * zoom)); };
    return RECT{z(r.left), z(r.top), z(r.right), z(r.bottom)};
}

// A printed cell: the printing flag, the design resolution of 120, margins
// of 0.5 mm at the device's resolution and the font times the zoom.
void PreparePrinting(CCellPaintInfo* info, CGFontInfo* font, const CGridCell& cell, HDC dc, double zoom)
{
    // Must run after PreparePaintInfo, whose screen margins and unscaled font it replaces.
    info->printing = true;
    info->screenDpiX = info->screenDpiY = 120;
    info->referenceDC = dc;
    // 50 hundredths of a millimetre, with 2540 of them to the inch: at 600 dots per inch, 50 * 600
    // / 2540 rounds to 12.
    info->leftMargin = info->rightMargin = MulDiv(50, GetDeviceCaps(dc, LOGPIXELSX), 2540);
    // Scales a copy; changing the cell's own font would multiply it again on the next print. The
    // sign of the height is kept, so -12 at zoom 5 becomes -60.
    LOGFONTA scaled = cell.m_style.font;
    scaled.lfHeight = static_cast<LONG>(std::lround(scaled.lfHeight * zoom));
    scaled.lfWidth = static_cast<LONG>(std::lround(scaled.lfWidth * zoom));
    font->SetLogFont(&scaled);
}

bool Meets(const RECT& rect, const RECT* update)
{
    if (!update)
        return true;
    // Rectangles that only share an edge have an empty intersection and do not count as meeting.
    RECT common{};
    return IntersectRect(&common, &rect, update) != 0;
}

}  // namespace

void GridColumn::Paint(HDC dc, const GridPaintRequest& request)
{
    PaintHeader(dc, request, false);
    PaintRows(dc, request, false);
}

void GridColumn::Print(HDC dc, const GridPaintRequest& request)
{
    if (request.printHeader)
        PaintHeader(dc, request, true);
    PaintRows(dc, request, true);
}

void GridColumn::PaintHeader(HDC dc, const GridPaintRequest& request, bool printing)
{
    CGImageList* list = m_grid ? m_grid->GetImageList() : GetSharedImageList();
    CGFontInfo font;
    for (int32_t i = 0; i < m_headerCount; ++i) {
        RECT rect{};
        if (!m_header->GetRowRect(i, request.left, request.top, m_width, &rect))
            continue;
        if (printing) {
            // Scaled before the test because the update rectangle is in device units when
            // printing. The client area plays no part on a page.
            rect = Zoomed(rect, request.zoom);
            if (!Meets(rect, request.update))
                continue;
        } else {
            // One pixel is added at the right and bottom, so a header ending exactly at the
            // client's left edge is still painted. Data rows are tested without this extra pixel.
            const RECT grown{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
            if (grown.right <= request.client.left || grown.bottom <= request.client.top ||
                grown.left >= request.client.right || grown.top >= request.client.bottom ||
                !Meets(grown, request.update))
                continue;
        }
        CGridCell* cell = m_header->GetTemplate(i);
        CCellPaintInfo info;
        PreparePaintInfo(&info, rect, &font, *cell, list);
        if (printing)
            PreparePrinting(&info, &font, *cell, dc, request.zoom);
        cell->ResolveColors(&info, request.borderColor, request.headerBackColor, request.headerForeColor);
        // Only the top header row carries corner markers. They are kept in the template between
        // paints, so they are cleared first; otherwise a column that was once the last would keep
        // its mark. A column that is both first and last gets 1 | 2 = 3.
        if (i == 0) {
            cell->m_style.cornerMarkers = 0;
            if (request.firstColumn) {
                cell->m_style.cornerMarkers |= 1;
                list->AddCheckMarkStrip(request.headerBackColor, request.borderColor, request.headerForeColor, 0xFF01,
                                        false, nullptr);
            }
            if (request.lastColumn) {
                cell->m_style.cornerMarkers |= 2;
                list->AddCheckMarkStrip(request.headerBackColor, request.borderColor, request.headerForeColor, 0xFF02,
                                        false, nullptr);
            }
        }
        SetStylePicture(&info, cell->m_style);
        if (m_grid) {
            info.sortDirection = m_grid->SortDirection(m_id, i);
            info.filterFlag = m_grid->HasFilter(m_id, i);
        }
        cell->SetAlignment(cell->m_style.alignment);
        cell->Paint(dc, &info, true);
    }
}

void GridColumn::PaintRows(HDC dc, const GridPaintRequest& request, bool printing)
{
    CGImageList* list = m_grid ? m_grid->GetImageList() : GetSharedImageList();
    CGFontInfo font;
    const bool fixed = m_id == -1;
    // A printed page without the header starts its rows at the column's top.
    int32_t y = request.top + (!printing || request.printHeader ? m_headerHeight : 0);
    // y advances in the loop header so that a skipped row still takes up its height and the rows
    // below stay in place.
    for (int32_t row = 0; row < m_displayedCount; ++row, y += m_rowHeight) {
        GridRowCells* cells = GetRowCells(row);
        const GridDisplayedRow* record = m_grid ? m_grid->GetDisplayedRow(row) : nullptr;
        // Nothing is painted for a displayed row without a valid record.
        if (!cells || !record || !record->valid)
            continue;
        for (int32_t j = 0; j < m_subrowCount; ++j) {
            CGridCell* cell = cells->GetCell(j);
            RECT rect{};
            if (!cell || !m_data->GetRowRect(j, request.left, y, m_width, &rect))
                continue;
            // On screen, a cell lying wholly behind the header is skipped too, hence the header
            // height added to the client's top. A page is tested only against the update
            // rectangle, after scaling.
            if (printing) {
                rect = Zoomed(rect, request.zoom);
                if (!Meets(rect, request.update))
                    continue;
            } else if (rect.top >= request.client.bottom || rect.bottom <= request.client.top + m_headerHeight ||
                       !Meets(rect, request.update)) {
                continue;
            }
            CCellPaintInfo info;
            PreparePaintInfo(&info, rect, &font, *cell, list);
            if (printing)
                PreparePrinting(&info, &font, *cell, dc, request.zoom);
            cell->ResolveColors(&info, request.borderColor, request.rowBackColor, request.rowForeColor);
            // Declared outside the branches so that bytes loaded by LoadPictureFromValue last
            // until the cell is painted.
            std::vector<uint8_t> picture;
            if (fixed) {
                // The fixed column overwrites the alignment and cell type in the displayed cell
                // itself, whatever ComputeStyle put there.
                cell->m_style.alignment = 2;
                // Printed pages show no tree glyphs.
                if (record->rowState != 0 && !printing) {
                    cell->m_style.cellType = kGridCellTreeNode;
                    info.glyphs[0] = record->rowState;
                    info.treeLevel = record->indent;
                } else {
                    cell->m_style.cellType = static_cast<uint8_t>(record->marked ? kGridCellRowMark : kGridCellText);
                }
            } else if (cell->GetCellType() == kGridCellSelectBox) {
                info.pictureStrip = EnsureGridImageStrip(list);
                info.blendedPicture = true;
                info.blendColor = -3;
                // The button takes the colour of the header row with the same index. With one
                // header row and two subrows, subrow 1 falls back to the request's header colour,
                // as does a header whose colour is -1.
                const int32_t headerBack = m_header->GetStyleValue(j, kStyleBackColor);
                info.buttonColor =
                    j < m_headerCount && headerBack != -1 ? static_cast<COLORREF>(headerBack) : request.headerBackColor;
                SelectTypeGlyphs(GetSelectType(j), &info.glyphs[0], &info.glyphs[1]);
            } else {
                SetStylePicture(&info, cell->m_style);
                // The value itself supplies the picture only when the style names no image set and
                // image 0.
                if (cell->GetCellType() == kGridCellImage && cell->m_style.image == 0 && cell->m_style.imageSet < 0)
                    cell->LoadPictureFromValue(&info, &picture);
            }
            const GridCellAddress& current = m_grid ? m_grid->GetCurrentCell() : GridCellAddress();
            // The current cell's row is compared with the displayed row index, so the focus frame
            // needs column, row and subrow all to match.
            info.focusCell = !printing && !request.suppressFocus && m_grid && !current.header &&
                             current.columnId == m_id && current.row == row && current.subrow == j;
            cell->SetAlignment(cell->m_style.alignment);
            cell->Paint(dc, &info, false);
        }
    }
}

int32_t GridColumn::MeasureWidth(HDC dc, uint32_t flags, CGImageList* list)
{
    int32_t widest = 0;
    CGFontInfo font;
    // Keeps the running maximum in widest. The cell gets the column's present width as its
    // rectangle, and its font is loaded before measuring.
    auto measure = [&](const CGridCell& cell, int32_t selectType, int32_t height) {
        CCellPaintInfo info;
        const RECT rect{0, 0, m_width, height};
        PreparePaintInfo(&info, rect, &font, cell, list);
        SetStylePicture(&info, cell.m_style);
        widest = std::max(widest, static_cast<int32_t>(cell.Measure(&info, dc, selectType).cx));
    };
    // Header rows count only when the flag asks for them; they have no select type, so 0 is
    // passed.
    if ((flags & kGridAutoSizeHeaders) && m_headerCount > 0)
        for (int32_t i = 0; i < m_headerCount; ++i)
            if (const CGridCell* cell = m_header->GetTemplate(i))
                measure(*cell, 0, m_header->GetHeight(i));
    // Only displayed rows are measured, from the values already in their cells; records that are
    // not displayed do not affect the result.
    for (int32_t row = 0; row < m_displayedCount; ++row)
        if (GridRowCells* cells = GetRowCells(row))
            for (int32_t j = 0; j < m_subrowCount; ++j)
                if (const CGridCell* cell = cells->GetCell(j))
                    measure(*cell, GetSelectType(j), m_data->GetHeight(j));
    // Content 96 wide gives 100; with nothing measured the result is 4.
    return widest + 4;
}
