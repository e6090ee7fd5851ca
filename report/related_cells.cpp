/*
 * Finds which cells are related to a head cell by comparing names in expression texts, without
 * parsing the expressions. A caller opens a group with AddGroup and passes its index to
 * FillRelatedGroup, which looks up the head's item and adds the matches. Find then tells whether a
 * cell belongs to a group, and as what.
 */
#include "report/related_cells.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "report/view_records.h"

bool CellGroup::AddMember(CellId cell)
{
    try {
        members.push_back(cell);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int32_t CellGroup::IndexOf(CellId cell) const
{
    const auto it = std::find(members.begin(), members.end(), cell);
    return it == members.end() ? -1 : static_cast<int32_t>(it - members.begin());
}

int32_t CellGroupList::AddGroup(CellId head)
{
    try {
        auto group = std::make_unique<CellGroup>();
        group->head = head;
        groups.push_back(std::move(group));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return GetCount() - 1;
}

bool CellGroupList::AddMember(int32_t group, CellId cell)
{
    if (group < 0 || group >= GetCount())
        return false;
    return groups[static_cast<size_t>(group)]->AddMember(cell);
}

int32_t CellGroupList::Find(CellId cell) const
{
    for (const auto& group : groups) {
        // The head is tested before the members, so a cell that is both is reported as 0. Member k
        // gives k + 1 to keep 0 free for the head.
        if (group->head == cell)
            return 0;
        const int32_t k = group->IndexOf(cell);
        if (k >= 0)
            return k + 1;
    }
    return -1;
}

bool ExpressionRefersTo(const char* expression, const char* name)
{
    if (!expression || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    // Tries occurrence after occurrence, since an early one may belong to a longer name. For "Sum"
    // in "Summa+Sum" the first, at 1, is followed by "m" and passed over; the second, at 7, stands
    // alone and gives true.
    for (int n = 1;; ++n) {
        const int at = StrAtNoCase(name, expression, n);
        if (at <= 0)
            return false;
        const char* start = expression + at - 1;
        const char* after = start + length;
        // Part of a longer name on either side: another name.
        if (IsNameChar(static_cast<unsigned char>(*after)) ||
            (start > expression && IsNameChar(static_cast<unsigned char>(start[-1]))))
            continue;
        while (*after && IsBlankChar(static_cast<unsigned char>(*after)))
            ++after;
        if (*after != '(')
            return true;
    }
}

void FillRelatedGroup(const NamedPtrList& list, CellGroupList& groups, int32_t group, CellId head, bool dependents)
{
    const CellLinkItem* headItem = list.FindItem(head);
    if (!headItem)
        return;
    CString headText = headItem->expression;
    if (dependents) {
        // The whole expression of the head serves as the name here, and blanks around it would
        // spoil the exact match.
        headText.TrimLeft();
        headText.TrimRight();
        for (const auto& item : list.items)
            if (item->kind == 1 && !item->expression.IsBlank() && ExpressionRefersTo(item->expression, headText))
                groups.AddMember(group, item->cell);
        return;
    }
    // The names of the expression: runs of name characters.
    const char* p = headText.GetText();
    // p walks inside headText's own buffer, so headText must not change during this loop.
    while (p && *p) {
        while (*p && !IsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        const char* start = p;
        while (*p && IsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        // An empty run means the skipping above reached the end of the text, as after the last
        // name in "(A+B)".
        if (p == start)
            break;
        // A name that stands twice in the expression adds its cell twice; IndexOf then answers
        // with the first place.
        const CellId cell = list.FindCellByName(CString(start, static_cast<int>(p - start)), true);
        if (cell != kNoCell)
            groups.AddMember(group, cell);
    }
}
