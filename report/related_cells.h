// The related-cell groups of a computed report: a head cell and the cells
// that depend on it ("Зависимые ячейки") or that it depends on ("Влияющие
// ячейки"), found among the interactive items by name.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/listview/lvtypes.h"

struct NamedPtrList;

struct CellGroup {
    CellId head = kNoCell;
    std::vector<CellId> members;

    // False when memory runs out.
    bool AddMember(CellId cell);
    // -1 when the cell is no member.
    int32_t IndexOf(CellId cell) const;
};

struct CellGroupList {
    std::vector<std::unique_ptr<CellGroup>> groups;

    // The new group's index, -1 when memory runs out.
    int32_t AddGroup(CellId head);
    // False for a group index outside the list.
    bool AddMember(int32_t group, CellId cell);
    // The first group that holds the cell: 0 as its head, k + 1 as its
    // member k; -1 for none.
    int32_t Find(CellId cell) const;
    void Clear() { groups.clear(); }
    int32_t GetCount() const { return static_cast<int32_t>(groups.size()); }
    const CellGroup& GetAt(int32_t index) const { return *groups[static_cast<size_t>(index)]; }
};

// True when the name occurs in the expression (ignoring case) as a whole
// name that is not called: the characters around it cannot continue a
// name, and the first non-blank after it is not "(".
bool ExpressionRefersTo(const char* expression, const char* name);

// Fills a group: with `dependents` every computed item whose expression
// refers to the head's name; otherwise, for every name in the head's
// expression, the first input item of that name.
void FillRelatedGroup(const NamedPtrList& list, CellGroupList& groups, int32_t group, CellId head, bool dependents);
