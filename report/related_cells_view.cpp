// The related-cell displays of a computed report: the cells that depend on
// the selected input cells, and the cells the selected computed cells
// depend on.
#include "report/cell_flags.h"
#include "report/reportview.h"

void CBlankovarView::BuildRelatedGroup(int32_t group, CellId head, bool dependents)
{
    FillRelatedGroup(Report().m_interactive, dependents ? m_dependentGroups : m_influencingGroups, group, head,
                     dependents);
}

namespace {
void ShowRelated(CBlankovarView& view, CellGroupList& groups, bool& shown, bool dependents)
{
    for (int32_t i = 0; i < view.GetSelectionCount(); ++i) {
        const CellId id = view.GetSelected(i);
        const CCell* cell = view.IsValidCell(id) ? view.GetCell(id) : nullptr;
        if (!cell || !(cell->m_flags & CellFlag::kInteractive))
            continue;
        const bool computed = (cell->m_flags & CellFlag::kDependent) != 0;
        if (computed == dependents)
            continue;
        const int32_t group = groups.AddGroup(id);
        if (group >= 0)
            view.BuildRelatedGroup(group, id, dependents);
    }
    shown = groups.GetCount() > 0;
    view.InvalidateClientRect(nullptr, false);
}
}  // namespace

void CBlankovarView::OnShowDependentCells()
{
    ShowRelated(*this, m_dependentGroups, m_showDependent, true);
}

void CBlankovarView::OnShowInfluencingCells()
{
    ShowRelated(*this, m_influencingGroups, m_showInfluencing, false);
}
