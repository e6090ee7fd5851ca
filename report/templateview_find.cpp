// Finding and replacing in the template's cells: find next by the shown
// text (wildcard "*", any letter case) with wrapping round, selecting every
// match, replace next in the cells' own texts and replace all in the shown
// texts. The walk and the matching are the computed report's
// (cell_search.h).
#include <utility>
#include <vector>

#include "core/text/textutil.h"
#include "report/cell_flags.h"
#include "report/cell_search.h"
#include "report/find_replace.h"
#include "report/templateview.h"
#include "ui/controls/cells/cell.h"

// Cancel leaves the remembered find text alone; OK stores it, and FindNext later searches with it
// without opening the dialog. The dialog's option chooses between selecting every match and
// stepping to the next one.
void CBlankovarTemplateView::OnFind()
{
    CR_FindReplace dialog(this);
    dialog.m_findText = m_findText;
    if (RunDialog(dialog) != IDOK)
        return;
    m_findText = dialog.m_findText;
    if (dialog.m_option) {
        SelectMatchingCells(*this, m_findText);
        UpdateSelectionStatus();
        UpdateView();
    } else {
        FindNextCell();
    }
}

// OK without m_replace only runs a search and leaves the stored replacement text and
// m_replaceInSelection as they were, so a later ReplaceNext still uses the old ones.
void CBlankovarTemplateView::OnFindReplace()
{
    CR_FindReplace dialog(this);
    dialog.m_replaceMode = 1;
    dialog.m_showOption = 0;
    dialog.m_showSelectionOnly = 1;
    dialog.m_findText = m_findText;
    dialog.m_replaceText = m_replaceText;
    // One selected cell does not count as a range to work in: a search leaves its hit selected,
    // and limiting the replace to that would leave nothing else to search.
    dialog.m_selectionOnly = GetSelectionCount() > 1 ? 1 : 0;
    if (RunDialog(dialog) != IDOK)
        return;
    m_findText = dialog.m_findText;
    if (!dialog.m_replace) {
        FindNextCell();
    } else {
        m_replaceText = dialog.m_replaceText;
        m_replaceInSelection = dialog.m_selectionOnly != 0;
        if (dialog.m_replaceAll)
            ReplaceAll();
        else
            ReplaceNextCell();
    }
    InvalidateClientRect(nullptr, false);
}

void CBlankovarTemplateView::FindNext()
{
    if (m_findText.IsEmpty())
        OnFind();
    else
        FindNextCell();
}

void CBlankovarTemplateView::ReplaceNext()
{
    if (m_findText.IsEmpty())
        OnFindReplace();
    else
        ReplaceNextCell();
}

// Moving the focus to the hit is what makes the next search go on from here. A replace limited to
// the selection passes keepSelection, since clearing would take the remaining cells out of its
// range.
void CBlankovarTemplateView::ShowFoundCell(CellId id, bool keepSelection)
{
    if (!keepSelection)
        ClearSelection(kNoCell);
    SetFocusCell(id);
    ScrollToFocusCell();
    SelectCell(id, false, false);
    UpdateSelectionStatus();
    UpdateView();
}

bool CBlankovarTemplateView::FindNextCell()
{
    if (m_findText.IsEmpty())
        return false;
    const CString pattern = FindPatternOf(m_findText);
    const CellId hit = FindCellFromFocus(*this, [&](CellId, const CCell& cell) {
        const CString text = ShownCellText(*this, cell);
        // A cell that shows nothing is no hit, whatever the pattern.
        return !text.IsEmpty() && StrLikeNoCase(text, pattern);
    });
    if (hit == kNoCell)
        return false;
    ShowFoundCell(hit, false);
    return true;
}

bool CBlankovarTemplateView::ReplaceNextCell()
{
    // An empty find text would match every cell and replace nothing.
    if (m_findText.IsEmpty())
        return false;
    // Unlike FindNextCell, this looks for the find text as a plain substring, with no pattern made
    // of it; a position of 0 means not found.
    const CellId hit = FindCellFromFocus(*this, [&](CellId id, const CCell& cell) {
        if (m_replaceInSelection && !IsCellSelected(id))
            return false;
        const CString text = TemplateCellText(cell);
        return StrAtNoCase(m_findText, text) > 0;
    });
    if (hit == kNoCell)
        return false;
    CString text = TemplateCellText(*GetCell(hit));
    text.ReplaceNoCase(m_findText, m_replaceText);
    // The undo state is taken before the cell changes, and only once there is a hit, so a failed
    // search adds no undo step.
    PushUndo();
    SetCellText(hit, text, true);
    SetModified(true);
    ShowFoundCell(hit, m_replaceInSelection);
    return true;
}

// Gathers the new texts first and writes them afterwards, so one undo step covers them and a run
// without matches changes nothing. The result counts changed cells, not occurrences: three matches
// in one cell add 1.
int32_t CBlankovarTemplateView::ReplaceAll()
{
    if (m_findText.IsEmpty())
        return 0;
    const int32_t pages = GetPageCount();
    std::vector<std::pair<CellId, CString>> changes;
    {
        FindProgressPane pane(pages, m_findText);
        for (int32_t p = 0; p < pages; ++p) {
            pane.Page(p);
            for (int32_t i = 0; i < GetPage(p)->m_count; ++i) {
                const CellId id = MakeCellId(p, i);
                const CCell& cell = GetPage(p)->m_cells[i];
                if (cell.IsEmpty() || (m_replaceInSelection && !IsCellSelected(id)))
                    continue;
                CString text = ShownCellText(*this, cell);
                if (StrAtNoCase(m_findText, text) <= 0)
                    continue;
                text.ReplaceNoCase(m_findText, m_replaceText);
                changes.emplace_back(id, text);
            }
        }
    }
    if (changes.empty())
        return 0;
    PushUndo();
    for (const auto& [id, text] : changes)
        SetCellText(id, text, true);
    SetFocusCell(changes.front().first);
    ScrollToFocusCell();
    SetModified(true);
    UpdateView();
    return static_cast<int32_t>(changes.size());
}
