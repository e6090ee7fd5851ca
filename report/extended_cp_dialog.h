// "Прочие параметры": the less common properties of the selected cells:
// whether the value is computed, word wrap (or barcode digits), the output
// condition, removal of empty rows, cyclic output, interactivity and
// dependence, and where the cell stands relative to its section. The cell
// properties dialog opens it; the caller applies to every selected cell
// only the groups whose change flags come back set.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "ui/framework/dialog.h"

class CCButton;
class CCComboBox;

// The values the dialog edits.
struct CellExtras {
    int32_t position = 0;         // 0 floating .. 4 by the column's or row's size
    int32_t outputCondition = 0;  // expression number from 1; 0 none
    BYTE wrap = 0;                // word wrap, or the digits under a barcode
    BYTE removeEmpty = 0, noCompute = 0, cyclic = 0, interactive = 0, dependent = 0;
};
// One change flag per group.
struct CellExtrasMarks {
    bool position = false, wrap = false, removeEmpty = false, outputCondition = false, noCompute = false,
         cyclic = false, interactive = false, dependent = false;
};

class CR_ExtendedCP : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 159;
    static constexpr int kFloating = 41001;
    static constexpr int kFromStart = 41002;
    static constexpr int kFromEnd = 41003;
    static constexpr int kConditionList = 41004;
    static constexpr int kConditionBox = 41005;
    static constexpr int kRemoveEmpty = 41006;
    static constexpr int kWrap = 41007;
    static constexpr int kSectionSize = 41008;
    static constexpr int kNoCompute = 41009;
    static constexpr int kCyclic = 41010;
    static constexpr int kColumnSize = 41011;
    static constexpr int kInteractive = 41012;
    static constexpr int kDependent = 41013;

    explicit CR_ExtendedCP(CGWnd* parent);
    ~CR_ExtendedCP() override;

    // Copies of the template's output-condition expressions.
    void SetExpressionList(const std::vector<CString>& expressions) { m_expressions = expressions; }

    CellExtras m_values;
    int32_t m_cellKind = 0;  // 0 text, 1 barcode, else neither wrap nor digits
    CellExtrasMarks m_changes;
    BYTE m_conditionChecked = 0;  // the state of 41005

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(void* context) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CCButton* Check(int id) const;
    void OnConditionBox();
    void OnInteractive();

    std::vector<CString> m_expressions;
    std::vector<std::unique_ptr<CCButton>> m_buttons;
    std::unique_ptr<CCComboBox> m_conditionList;
    bool m_loading = false;
};
