// The mouse cursor over a computed report and the hints of its cells.
#include "report/cell_flags.h"
#include "report/link_text.h"
#include "report/reportview.h"
#include "report/view_commands.h"

// Picks the mouse cursor for the spot under the pointer and keeps the cell's tooltip in step with
// it. OnSetCursor asks CursorAt for both a shape and a hint cell, then has GetCellHint build the
// text. m_hintCell carries the last hinted cell from one mouse message to the next, so an
// unchanged cell does not restart its tooltip. CountLinkItems decides whether a read-only cell
// gets the link cursor.
int32_t CBlankovarView::CountLinkItems(const CCellExtList* list)
{
    int32_t n = 0;
    if (!list)
        return 0;
    for (int32_t i = 0; i < list->GetCount(); ++i)
        if (const CCellExtItem* item = list->GetAt(i); item && item->kind != kLinkLink)
            ++n;
    return n;
}

CString CBlankovarView::GetCellHint(CellId id) const
{
    const CCell* cell = IsValidCell(id) ? GetCell(id) : nullptr;
    if (!cell)
        return CString();
    CString hint;
    if (cell->m_flags & CellFlag::kInteractive) {
        hint = (cell->m_flags & CellFlag::kDependent) ? "Зависимая(" : "Влияющая(";
        // The first item recorded for this cell supplies the expression; with none found the
        // brackets stay empty.
        for (const auto& item : Report().m_interactive.items)
            if (item && item->cell == id) {
                hint += item->expression;
                break;
            }
        hint += ")";
    }
    if (const CCellExtList* list = cell->GetExtList())
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (const CCellExtItem* item = list->GetAt(i); item && item->kind == kLinkLink)
                hint += CString("Ссылка: ") + item->text[0];
    return hint;
}

HCURSOR CBlankovarView::CursorAt(POINT client, bool inClient, CellId* hintCell)
{
    *hintCell = kNoCell;
    if (!IsReady())
        return m_waitCursor;
    // Outside the client area no cell is looked up, so the branch below answers and no hint cell
    // is set.
    const CellId cell = inClient ? HitTestCell(client.x, client.y) : kNoCell;
    const bool tool = m_tool != 0;
    if (cell == kNoCell || tool) {
        const POINT doc = ViewToDocPoint(client);
        // Half a grid step either way counts as on the break: a step of 5 gives a tolerance of 2.
        const int32_t tolerance = Doc().m_gridStep / 2;
        if (inClient && Doc().m_pageBreaks.HitTest(doc.x, doc.y, tolerance, tolerance) >= 0)
            return ReportCursor(168);
        if (tool)
            return ReportCursor(30990);
        return LoadCursorA(nullptr, IDC_ARROW);
    }
    HCURSOR shape = nullptr;
    bool handle = false;
    if (DragState().moving) {
        SetTrackCursor(8);
        // The current cursor is read back so that the caller's SetCursor keeps it.
        shape = GetCursor();
    } else if (IsStylePasteMode()) {
        shape = ReportCursor(30991);
    } else if (!IsReadOnly()) {
        handle = HitTestCellHandle(cell, client.x, client.y) >= 0;
        if (handle) {
            SetTrackCursor(HitTestCellHandle(cell, client.x, client.y));
            shape = GetCursor();
        } else {
            shape = ReportCursor(30992);
        }
    } else {
        const CCell* c = GetCell(cell);
        shape = ReportCursor(c && CountLinkItems(c->GetExtList()) > 0 ? 175 : 30992);
    }
    // Over a sizing handle the hint is withheld, and the caller then hides the tooltip.
    if (!handle)
        *hintCell = cell;
    return shape;
}

BOOL CBlankovarView::OnSetCursor(HWND, UINT hitTest, UINT)
{
    POINT point{0, 0};
    GetCursorPos(&point);
    if (m_hWnd)
        ScreenToClient(m_hWnd, &point);
    CellId hint = kNoCell;
    HCURSOR shape = CursorAt(point, hitTest == HTCLIENT, &hint);
    if (shape)
        SetCursor(shape);
    if (!IsReady())
        return TRUE;
    // Only a move onto another cell changes the tooltip; a blank text hides the previous cell's.
    if (hint != kNoCell && hint != m_hintCell) {
        const CString text = GetCellHint(hint);
        if (text.IsBlank())
            HideToolTip();
        else
            ShowToolTipAt(-1, -1, text, 500);
    }
    m_hintCell = hint;
    if (m_hintCell == kNoCell)
        HideToolTip();
    return TRUE;
}
