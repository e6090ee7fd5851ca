// The filter window of a grid column: two conditions chosen from lists
// ("Равно", "Больше чем" ...; the text conditions only for text fields),
// a value for each, AND or OR between them, and buttons that set the
// filter through the grid, remove every user filter, take the current
// record's value, or close.
#pragma once

#include <cstdint>
#include <memory>

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "forms/grid/gridpopupwnd.h"

class CCButton;
class CCComboBox;
class CCTextBox;

class CGridFilter : public CGridPopupWindow {
    // IDOK sets the filter, IDCANCEL closes, 44000 removes the filters,
    // 45000 takes the current record's value.
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 115;
    // Builds and shows the window for a column cell at the screen point
    // (clamped); `existing` is the condition stored for that cell.
    static CGridFilter* Open(CGridCtrl* grid, int32_t valueType, int32_t subrow, int32_t headerRow, int32_t columnId,
                             const DataCursorFilter* existing, int x, int y, CGImageList* images, COLORREF back,
                             const CEvalValue& current);

    // The condition the controls describe.
    DataCursorFilter BuildCondition() const;
    // Command 1: the condition to the grid, then the window closes.
    void SetFilter();
    // Command 44000: every user filter of the grid goes; the window closes.
    void RemoveFilters();
    // Command 45000: the current record's value into the first box.
    void TakeCurrentValue();
    CCComboBox* ConditionList(int n) const { return n == 1 ? m_list1.get() : m_list2.get(); }
    CCTextBox* ValueBox(int n) const { return n == 1 ? m_box1.get() : m_box2.get(); }
    CCButton* AndButton() const { return m_and.get(); }
    CCButton* OrButton() const { return m_or.get(); }

protected:
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    CGridFilter(CGridCtrl* grid, int32_t valueType, int32_t subrow, int32_t headerRow, int32_t columnId,
                CGImageList* images, COLORREF back, const CEvalValue& current);
    ~CGridFilter() override;
    bool Build(int x, int y, const DataCursorFilter* existing);
    void AddConditionRow(int row);
    void SetInitialValue(CCTextBox* box) const;
    static int32_t SelectedCode(const CCComboBox* list);
    static void SelectCode(CCComboBox* list, int32_t code);
    bool InBox(HWND window) const;
    bool InList(HWND window) const;

    int32_t m_valueType;
    int32_t m_subrow;
    int32_t m_headerRow;
    int32_t m_columnId;
    CEvalValue m_current;
    std::unique_ptr<CCComboBox> m_list1, m_list2;
    std::unique_ptr<CCTextBox> m_box1, m_box2;
    std::unique_ptr<CCButton> m_and, m_or, m_remove, m_fromRecord, m_set, m_close;
};
