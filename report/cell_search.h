// Finding cells by the text they show, shared by the computed report view
// and the template view: the shown text, the LIKE pattern of a find text,
// the walk from the focus cell with wrapping round, selecting every match,
// and the status-bar pane of a long search.
#pragma once

#include <cstdint>
#include <functional>

#include "core/text/cstring.h"
#include "ui/listview/lvtypes.h"

class CCell;
class CCListView;
class CGStatusBar;

// The cell's value formatted through its data format; empty for no value.
CString ShownCellText(CCListView& view, const CCell& cell);

// The LIKE pattern of a find text: "*" becomes "%" and the whole is
// enclosed in "%".
CString FindPatternOf(const char* text);
// "Поиск строки '...'": the first 30 characters of the text, "..." after
// them when it is longer.
CString FindPaneCaption(const CString& text);

// The first cell `matches` accepts, walking the cells after the focus cell
// to the end of the last page, then from the first page up to and
// including the focus cell (an invalid focus cell counts as the first cell
// of the first page). Empty cells are never offered. kNoCell for none.
CellId FindCellFromFocus(CCListView& view, const std::function<bool(CellId, const CCell&)>& matches);

// The pane 24082 of the main frame's status bar while a search runs over
// more than 10 pages: its caption, a range of pages / 10 and progress set
// every tenth page; removed when this ends.
class FindProgressPane {
public:
    FindProgressPane(int32_t pages, const CString& findText);
    ~FindProgressPane();
    FindProgressPane(const FindProgressPane&) = delete;
    FindProgressPane& operator=(const FindProgressPane&) = delete;
    void Page(int32_t page);
    bool Shown() const { return m_bar != nullptr; }

private:
    CGStatusBar* m_bar = nullptr;
};

// Clears the selection and selects (without notifications) every non-empty
// cell whose shown text is not empty and is LIKE the find text's pattern,
// ignoring case; the first becomes the focus cell and is scrolled into
// view. The number selected.
int32_t SelectMatchingCells(CCListView& view, const CString& findText);
