// Finding displayed texts in a computed report: the find dialog, select
// every match, and find next with wrapping round.
#include <memory>

#include "core/text/textutil.h"
#include "platform/kernel/msgbox.h"
#include "report/cell_search.h"
#include "report/find_replace.h"
#include "report/reportview.h"
#include "ui/controls/waitwindow/waitwindow.h"

// Searches the texts that cells display, not their stored values. OnFind asks for a text,
// remembers it in m_searchText, and then either selects every match or moves to the next one.
// FindNextOrAsk repeats the remembered search and opens the dialog only when there is none.
CString CBlankovarView::MakeFindPattern(const char* text)
{
    return FindPatternOf(text);
}

CString CBlankovarView::FindPaneText(const CString& text)
{
    return FindPaneCaption(text);
}

CString CBlankovarView::DisplayedCellText(const CCell& cell)
{
    return ShownCellText(*this, cell);
}

// Both arguments are read as the dialog's starting values and written only on OK, so a cancel
// leaves them as they were.
bool CBlankovarView::AskFindText(CString* text, bool* selectAll)
{
    CR_FindReplace dialog(this);
    dialog.m_findText = *text;
    dialog.m_option = *selectAll ? 1 : 0;
    if (dialog.DoModal() != IDOK)
        return false;
    *text = dialog.m_findText;
    *selectAll = dialog.m_option != 0;
    return true;
}

void CBlankovarView::OnFind()
{
    if (!IsReady())
        return;
    CString text = m_searchText;
    bool selectAll = false;
    if (!AskFindText(&text, &selectAll))
        return;
    // Stored only after OK, so cancelling keeps the previous search available for FindNextOrAsk.
    m_searchText = text;
    if (!selectAll) {
        FindNext();
        return;
    }
    SelectAllMatches();
}

void CBlankovarView::FindNextOrAsk()
{
    if (m_searchText.IsEmpty())
        OnFind();
    else
        FindNext();
}

int32_t CBlankovarView::SelectAllMatches()
{
    const int32_t found = SelectMatchingCells(*this, m_searchText);
    // The sum and the status line follow the new selection at once.
    OnCellSelected(kNoCell);
    UpdateView();
    return found;
}

bool CBlankovarView::FindNext()
{
    if (!IsReady())
        return false;
    // The pointer closes the wait window on leaving the function; a view without a window searches
    // without one.
    std::unique_ptr<CWaitWindow> wait;
    if (GetSafeHwnd())
        wait = std::make_unique<CWaitWindow>(CString("Поиск '") + m_searchText + "'", 0, false);
    // The pattern is built once here, since the lambda below runs for cell after cell.
    const CString pattern = MakeFindPattern(m_searchText);
    const CellId hit = FindCellFromFocus(*this, [&](CellId, const CCell& cell) {
        const CString text = DisplayedCellText(cell);
        // Cells that show nothing are rejected before matching, so a pattern that accepts an empty
        // string cannot stop on them.
        return !text.IsEmpty() && StrLikeNoCase(text, pattern);
    });
    if (hit != kNoCell) {
        // The focus moves first because the scroll follows the focus cell, and the next search
        // starts from there.
        SetFocusCell(hit);
        ScrollToFocusCell();
    }
    return hit != kNoCell;
}
