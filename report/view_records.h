// Small records the report views keep: the interactive-calculation list
// with its link items, and the items of the report texts editor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "ui/listview/lvtypes.h"

class CEvaluate;
class CLVDocument;
struct CBTreeNode;

// An interactive expression linked to a cell.
struct CellLinkItem {
    CellLinkItem(CellId cellId, const char* expressionText, int32_t itemKind)
        : cell(cellId),
          kind(itemKind),
          expression(expressionText ? expressionText : "")
    {}
    CellId cell;
    int32_t kind;
    CString assignment;
    CString expression;
};

// The interactive calculations of a report window: a common text and the
// link items, with the window and evaluator they run on
// (report/interactive_values.cpp).
struct NamedPtrList {
    CString text;
    std::vector<std::unique_ptr<CellLinkItem>> items;
    CLVDocument* view = nullptr;
    CEvaluate* evaluator = nullptr;

    // Appends an item for a cell (kind 0 input, 1 computed); false when
    // memory runs out.
    bool AddItem(CellId cell, const char* expression, int32_t kind);
    // The input item of the cell: "name=" and the cell's value as a literal
    // of the language, kept as its assignment and executed. False when the
    // cell has no input item (or the list no window).
    bool AssignCellValue(CellId cell);
    // Runs the assignments, the common text and the computed items into
    // their cells; false (nothing done) without items, evaluator or window.
    bool RunAll();
    // The expression of the cell's first item; empty when it has none.
    CString GetItemText(CellId cell) const;
    void SetItemText(CellId cell, const char* text);
    // The cell of the first item whose expression is the name (ignoring
    // case), input items only with inputOnly; -1 for none.
    CellId FindCellByName(const char* name, bool inputOnly) const;
    // A cell that moved to another page keeps its items.
    void RenumberCell(CellId from, CellId to);
    const CellLinkItem* FindItem(CellId cell) const;
};

// The link items of kind 2 with a text of a cell, executed by the
// evaluator before the cell's interactive expression.
void RunInteractiveExpressions(CLVDocument& view, CEvaluate& evaluator, CellId cell);
// "name=" and the value as a literal: numbers as displayed, a date-time in
// braces, anything else as a quoted text (apostrophes doubled).
CString BuildAssignment(const char* name, const CBTreeNode* value);

// The kind of a section's grouping expression item (after the kinds 1-23
// of the texts editor's list).
inline constexpr int32_t kGroupingTextKind = 24;

// One item of the report texts editor.
struct SearchItem {
    int32_t kind = 0;
    std::unique_ptr<CString> caption;  // none until set
    std::unique_ptr<CString> text;
    void* target = nullptr;
    int32_t objectNumber = -1;
    int32_t parent = 0;
    void* treeItem = nullptr;
    int32_t picture = 0;
    bool visible = true;
    bool modified = false;
    bool deleted = false;

    // A copy of the text; null leaves none.
    void SetCaption(const char* value) { caption = value ? std::make_unique<CString>(value) : nullptr; }
    void SetText(const char* value) { text = value ? std::make_unique<CString>(value) : nullptr; }
};
