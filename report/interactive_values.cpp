// The interactive calculations of a computed report: input cells assign
// their values to variables, computed cells evaluate their expressions
// again, without generating the report anew.
#include <new>

#include "core/formats/dataformat.h"
#include "core/text/alloc.h"
#include "report/calc_table.h"
#include "report/view_records.h"
#include "script/evaluate.h"
#include "ui/listview/document.h"

namespace {
// A null value, or one that formats to null, gives an empty string. The formatted buffer is handed
// to MemRealloc only after the result has been built from it.
CString DisplayedValue(const CBTreeNode* value)
{
    char* text = value ? FormatTypedValue(value, nullptr, nullptr, nullptr) : nullptr;
    CString out(text ? text : "");
    MemRealloc(text, 0, false);
    return out;
}
}  // namespace

// Builds the script text that gives a variable its value: an integer 5 for x becomes "x=5", a date
// is put in braces, and any other type becomes a quoted literal.
CString BuildAssignment(const char* name, const CBTreeNode* value)
{
    CString text = CString(name ? name : "") + "=";
    // The skip flag shares the type field and is masked out, so that a flagged number or date is
    // still recognised by its type.
    const int32_t type = value ? (value->type & ~CBTreeNode::kSkipFlag) : 0;
    if (type == CBTreeNode::kInt || type == CBTreeNode::kDouble)
        text += DisplayedValue(value);
    else if (type == CBTreeNode::kDateTime)
        text += CString("{") + DisplayedValue(value) + "}";
    else
        // A text from the user or the data: quoted as a literal, so that an
        // apostrophe in it never ends the string.
        text += ScriptStringLiteral(DisplayedValue(value));
    return text;
}

// Executes the second text of the cell's items of kind 2, in list order, ignoring the results. A
// missing cell or a cell without such a list does nothing.
void RunInteractiveExpressions(CLVDocument& view, CEvaluate& evaluator, CellId cell)
{
    const CCell* c = view.GetCell(cell);
    const CCellExtList* list = c ? c->GetExtList() : nullptr;
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
        const CCellExtItem* item = list->GetAt(i);
        if (item && item->kind == 2 && !item->text[1].IsBlank())
            evaluator.Execute(item->text[1]);
    }
}

// Running out of memory is reported as false and leaves the list as it was. Cells are not checked
// for duplicates, and FindItem returns the first match.
bool NamedPtrList::AddItem(CellId cell, const char* expression, int32_t kind)
{
    try {
        items.push_back(std::make_unique<CellLinkItem>(cell, expression, kind));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const CellLinkItem* NamedPtrList::FindItem(CellId cell) const
{
    for (const auto& item : items)
        if (item->cell == cell)
            return item.get();
    return nullptr;
}

bool NamedPtrList::AssignCellValue(CellId cell)
{
    if (!view)
        return false;
    for (const auto& item : items) {
        if (item->cell != cell || item->kind != 0)
            continue;
        // The assignment is kept as well as executed, because RunAll replays it later. Without an
        // evaluator it is still stored and the result is true.
        item->assignment = BuildAssignment(item->expression, view->GetCellValueNode(cell));
        if (evaluator)
            evaluator->Execute(item->assignment);
        return true;
    }
    return false;
}

// The order matters: input assignments run first, then the common text, then the computed cells,
// so that the expressions see the variables already set. The result is true even if single
// expressions fail.
bool NamedPtrList::RunAll()
{
    if (items.empty() || !evaluator || !view)
        return false;
    evaluator->m_errors.sourceLabel = "Интерактивные вычисления";
    for (const auto& item : items) {
        // An input that has no assignment yet is passed over.
        if (item->kind != 0 || item->assignment.IsBlank())
            continue;
        RunInteractiveExpressions(*view, *evaluator, item->cell);
        evaluator->Execute(item->assignment);
    }
    if (!text.IsBlank())
        evaluator->Execute(text);
    for (const auto& item : items) {
        if (item->kind != 1 || item->expression.IsBlank() || !view->IsValidCell(item->cell))
            continue;
        RunInteractiveExpressions(*view, *evaluator, item->cell);
        CEvalValue value;
        // A failing expression leaves its cell as it was.
        if (evaluator->Evaluate(item->expression, &value))
            view->SetCellEvalValue(item->cell, value, false);
    }
    return true;
}

CString NamedPtrList::GetItemText(CellId cell) const
{
    // An unknown cell and an item with an empty expression both give an empty string.
    const CellLinkItem* item = FindItem(cell);
    return item ? item->expression : CString();
}

void NamedPtrList::SetItemText(CellId cell, const char* value)
{
    // Changes the first item of the cell; for an unknown cell nothing is added.
    for (const auto& item : items)
        if (item->cell == cell) {
            item->expression = value ? value : "";
            return;
        }
}

CellId NamedPtrList::FindCellByName(const char* name, bool inputOnly) const
{
    if (!name || !*name)
        return kNoCell;
    for (const auto& item : items) {
        if (inputOnly && item->kind != 0)
            continue;
        // The stored text is trimmed but the name is not, so the caller passes it without outer
        // spaces. " Total " matches "total".
        CString trimmed = item->expression;
        trimmed.TrimLeft();
        trimmed.TrimRight();
        if (trimmed.CompareNoCase(name) == 0)
            return item->cell;
    }
    return kNoCell;
}

void NamedPtrList::RenumberCell(CellId from, CellId to)
{
    // Changes all items of the cell, not just the first. When several cells shift up, start with
    // the highest: moving 5 to 6 before 6 to 7 would merge the two, and both would end at 7.
    for (const auto& item : items)
        if (item->cell == from)
            item->cell = to;
}
