// Related-cell groups of a computed report: a head cell (an input cell, or
// a computed one) and the cells that depend on it or that it depends on.
// The view shows them as coloured cells joined by lines.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/listview/lvtypes.h"

struct CellGroup {
    explicit CellGroup(CellId headCell) : head(headCell) {}
    CellId head;
    std::vector<CellId> members;

    void AddMember(CellId cell) { members.push_back(cell); }
    // The member's index, -1 when absent.
    int32_t IndexOf(CellId cell) const;
};

class CellGroupList {
public:
    // The new group's index.
    int32_t AddGroup(CellId head);
    // False for a group index outside the list.
    bool AddMember(int32_t group, CellId cell);
    // 0 when the cell heads a group, k + 1 when it is member k of one, -1
    // when no group holds it (the first group that does answers).
    int32_t Find(CellId cell) const;
    void Clear() { m_groups.clear(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_groups.size()); }
    const CellGroup& GetAt(int32_t index) const { return *m_groups[static_cast<size_t>(index)]; }

private:
    std::vector<std::unique_ptr<CellGroup>> m_groups;
};
