/*
 * Finds the place of a cell in the related-cell groups by linear search, groups in the order they
 * were added and the head before the members. Duplicates are not filtered out, so the earliest
 * match answers.
 */
#include "report/cell_groups.h"

int32_t CellGroup::IndexOf(CellId cell) const
{
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i] == cell)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t CellGroupList::AddGroup(CellId head)
{
    m_groups.push_back(std::make_unique<CellGroup>(head));
    return GetCount() - 1;
}

bool CellGroupList::AddMember(int32_t group, CellId cell)
{
    if (group < 0 || group >= GetCount())
        return false;
    m_groups[static_cast<size_t>(group)]->AddMember(cell);
    return true;
}

int32_t CellGroupList::Find(CellId cell) const
{
    for (const auto& group : m_groups) {
        if (group->head == cell)
            return 0;
        // Member positions are shifted by one because 0 stands for the head: the member at index 2
        // gives 3.
        const int32_t k = group->IndexOf(cell);
        if (k >= 0)
            return k + 1;
    }
    return -1;
}
