// How the computed report view paints itself: the report through one
// memory bitmap once it is ready, with the related-cell displays drawn over
// the cells and the insertion tool's translucent rectangle; before that the
// progress screen (animation, text, title, bar and caption).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "report/cell_flags.h"
#include "report/reportview.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"

namespace {

// Paints the report off screen and copies it to the window in one step, which avoids flicker.
// OnDraw chooses between the report and the progress screen. DrawReport works in layers: cells
// first, then page lines, then background and grid dots where no cell was painted, then the
// related-cell markers and the tool rectangle. A region of painted areas ties the layers together,
// so the background fill does not erase cells.
constexpr COLORREF kGroupHeadColor = RGB(220, 220, 220);
// Indexed by the found number modulo 9: 1 takes the second colour, 9 the first and 10 the second
// again. Number 0 never gets here, as it uses the head colour.
constexpr COLORREF kGroupMemberColors[9] = {
    RGB(255, 255, 220), RGB(255, 220, 255), RGB(220, 255, 255), RGB(255, 220, 192), RGB(220, 255, 192),
    RGB(255, 192, 220), RGB(192, 255, 220), RGB(220, 192, 255), RGB(192, 220, 255),
};
constexpr COLORREF kGroupLineColor = RGB(0, 0, 255);
constexpr int32_t kAnimationSide = 48;

// A rectangle grown one pixel to the right and down.
RECT GrownByOne(const RECT& r)
{
    // A region leaves out its right and bottom edges, so without the extra pixel the background
    // fill would overwrite a cell's last column and row.
    return RECT{r.left, r.top, r.right + 1, r.bottom + 1};
}

void FillSolid(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

}  // namespace

// ---- choice of screen ----

void CBlankovarView::OnDraw(CGDC* cdc, const RECT&, const RECT& update)
{
    HDC dc = cdc ? cdc->GetSafeHdc() : nullptr;
    if (!dc)
        return;
    const SIZE client = ViewClientSize();
    if (IsReady() && !m_printingNow)
        DrawReport(dc, client, update);
    else if (!Report().m_rerun)
        DrawProgressScreen(dc, client);
    // A rerun paints nothing until its report is ready.
}

// ---- the report ----

COLORREF CBlankovarView::ReportBackground() const
{
    return m_darkBackground ? DarkenColor(WindowBackground(), 10) : WindowBackground();
}

// Returns true and sets the colour only for an interactive cell that is in a display now shown;
// otherwise the colour is left untouched. The influencing groups are tried first, so they win when
// a cell is in both.
bool CBlankovarView::RelatedCellBackground(CellId id, const CCell& cell, COLORREF* colour) const
{
    if (!(cell.m_flags & CellFlag::kInteractive))
        return false;
    const std::pair<bool, const CellGroupList*> displays[2] = {{m_showInfluencing, &m_influencingGroups},
                                                               {m_showDependent, &m_dependentGroups}};
    for (const auto& [shown, groups] : displays) {
        if (!shown)
            continue;
        const int32_t found = groups->Find(id);
        if (found < 0)
            continue;
        *colour = found == 0 ? kGroupHeadColor : kGroupMemberColors[found % 9];
        return true;
    }
    return false;
}

void CBlankovarView::DrawReport(HDC target, const SIZE& client, const RECT& update)
{
    // One pixel larger than the client area, and at least 1 by 1 so that a collapsed window still
    // gets a valid bitmap.
    const int width = std::max<int>(1, client.cx + 1), height = std::max<int>(1, client.cy + 1);
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const COLORREF background = ReportBackground();
    FillSolid(dc, RECT{0, 0, width, height}, background);

    uint64_t palette[kMaxColors];
    CCellPaintInfo info;
    PrepareScreenPaint(palette, &info);
    // CombineRgn needs an existing destination region, so both start out empty. The scratch region
    // is reused for each cell instead of creating a new one.
    HRGN painted = CreateRectRgn(0, 0, 0, 0);
    HRGN scratch = CreateRectRgn(0, 0, 0, 0);
    auto addPainted = [&](const RECT& r) {
        SetRectRgn(scratch, r.left, r.top, r.right, r.bottom);
        CombineRgn(painted, painted, scratch, RGN_OR);
    };
    // The selection is filled only in a read-only report; an editable one
    // marks it with the sizing handles.
    const int32_t drawMode = IsReadOnly() ? 0 : 1;
    std::vector<int32_t> pages;
    PagesNearClient(LogicalToScreenX(Doc().m_maxCellWidth), LogicalToScreenY(Doc().m_maxCellHeight), &pages);
    for (const int32_t p : pages) {
        RECT pageView;
        if (GetPageViewRect(p, &pageView)) {
            CLVPage& page = *GetPage(p);
            for (int32_t i = 0; i < page.m_count; ++i) {
                CCell& cell = page.m_cells[i];
                const CellId id = MakeCellId(p, i);
                // Empty cells, and those PlaceCellForPaint turns down, add nothing to the painted
                // region, so the background pass covers their place.
                RECT r;
                if (cell.IsEmpty() || !PlaceCellForPaint(cell, id, update, &info, &r))
                    continue;
                COLORREF related = 0;
                const bool override = RelatedCellBackground(id, cell, &related);
                // The related colour is passed only when there is one; a null pointer leaves the
                // cell its ordinary colours.
                PaintCell(dc, cell, &info, palette, Doc().m_zoomX, background, drawMode, override ? &related : nullptr);
                addPainted(GrownByOne(r));
            }
        }
    }
    // The page boundaries (the grid draws every visible one at once).
    DrawPageGrid(dc, painted);
    DrawPageBreaks(dc, painted);

    // What no cell covered gets the background and the design dots.
    HRGN rest = CreateRectRgnIndirect(&update);
    // The update area minus the painted cells. Clipping to it lets one fill of the whole update
    // rectangle, and the dots after it, touch only the gaps.
    CombineRgn(rest, rest, painted, RGN_DIFF);
    SelectClipRgn(dc, rest);
    FillSolid(dc, update, background);
    if (Doc().m_showGrid)
        DrawGridDots(dc);
    // The clip must be lifted before the markers and the tool rectangle are drawn, as they lie
    // over cells. The device context keeps its own copy of the region, so deleting it is fine.
    SelectClipRgn(dc, nullptr);
    DeleteObject(rest);
    DeleteObject(painted);
    DeleteObject(scratch);

    DrawInfluencingGroups(dc);
    DrawDependentGroups(dc);

    if (m_toolRectDrawn) {
        // The brightness of the background sets how opaque the border is: white sums to 765 and
        // gives 50, a sum of 735 gives 30, and 720 or less gives 10.
        const int sum = GetRValue(background) + GetGValue(background) + GetBValue(background);
        const BYTE borderAlpha = sum > 750 ? 50 : sum <= 720 ? 10 : 30;
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        const RECT& r = m_drag.frame;
        DrawAlphaFrame(dc, r.left, r.top, r.right, r.bottom, 2, highlight, 100, highlight, borderAlpha);
    }

    BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    // The bitmap has to be selected out of the context before it can be deleted.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// ---- related-cell displays ----

void CBlankovarView::DrawCellMarker(HDC dc, CellId cell, COLORREF colour)
{
    RECT r;
    if (!GetCellViewRect(cell, &r))
        return;
    // Centres the mark a quarter of the way across and halfway down, the same point DrawCellLink
    // uses. For a cell from 0,0 to 40,20 the centre is 10,10, so x is 9 and y is 8.
    const int x = r.left + (r.right - r.left) / 4 - 1, y = r.top + (r.bottom - r.top) / 2 - 2;
    FillSolid(dc, RECT{x, y, x + 3, y + 5}, colour);
    // This wider, lower rectangle crosses the first one, giving a 5 by 5 dot with its corners cut
    // off.
    FillSolid(dc, RECT{x - 1, y + 1, x + 4, y + 4}, colour);
}

void CBlankovarView::DrawCellLink(HDC dc, CellId a, CellId b, COLORREF colour, int penStyle)
{
    RECT ra, rb;
    // Without a view rectangle for both ends no line is drawn; this comes before the pen is
    // created, so nothing is left to release.
    if (!GetCellViewRect(a, &ra) || !GetCellViewRect(b, &rb))
        return;
    HPEN pen = CreatePen(penStyle, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, ra.left + (ra.right - ra.left) / 4, ra.top + (ra.bottom - ra.top) / 2, nullptr);
    LineTo(dc, rb.left + (rb.right - rb.left) / 4, rb.top + (rb.bottom - rb.top) / 2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

namespace {

// Marks the head and every member of each group and joins each member to its head, not to the
// others: a head with three members gives four dots and three lines.
void DrawGroups(CBlankovarView& view, HDC dc, bool shown, const CellGroupList& groups)
{
    if (!shown)
        return;
    for (int32_t g = 0; g < groups.GetCount(); ++g) {
        const CellGroup& group = groups.GetAt(g);
        view.DrawCellMarker(dc, group.head, kGroupLineColor);
        for (CellId member : group.members) {
            view.DrawCellMarker(dc, member, kGroupLineColor);
            view.DrawCellLink(dc, group.head, member, kGroupLineColor, PS_SOLID);
        }
    }
}

}  // namespace

void CBlankovarView::DrawInfluencingGroups(HDC dc)
{
    DrawGroups(*this, dc, m_showInfluencing, m_influencingGroups);
}

void CBlankovarView::DrawDependentGroups(HDC dc)
{
    DrawGroups(*this, dc, m_showDependent, m_dependentGroups);
}
