// Small records the report views keep: the interactive-calculation list
// with its link items, and the items of the report texts editor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "ui/listview/lvtypes.h"

class CEvaluate;
class CCListView;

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
// link items, with the window and evaluator they run on.
struct NamedPtrList {
    CString text;
    std::vector<std::unique_ptr<CellLinkItem>> items;
    CCListView* view = nullptr;
    CEvaluate* evaluator = nullptr;
};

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
