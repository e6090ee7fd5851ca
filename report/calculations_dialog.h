// "Вычисления": how a value is accumulated while a report is computed
// (none, sum, count, average, minimum, maximum) and when the accumulator
// is reset (the end of the report, of the current section, or of a
// grouping). The cell properties open it with the expression and the
// condition hidden; a report variable's card opens it with both.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "ui/framework/dialog.h"

class CCButton;
class CCComboBox;
class CCTextBox;
struct ReportExpression;

class CR_Calculations : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 158;
    static constexpr int kNoneId = 41001;
    static constexpr int kSumId = 41002;
    static constexpr int kCountId = 41003;
    static constexpr int kAverageId = 41004;
    static constexpr int kMaximumId = 41005;
    static constexpr int kMinimumId = 41006;
    static constexpr int kResetId = 41007;
    static constexpr int kExpressionId = 41008;
    static constexpr int kExpressionButtonId = 41009;
    static constexpr int kConditionId = 41010;
    static constexpr int kConditionButtonId = 41011;

    explicit CR_Calculations(CGWnd* parent);
    ~CR_Calculations() override;

    // Copies the texts of the template's grouping expressions.
    void SetGroupingList(const std::vector<std::unique_ptr<ReportExpression>>& groupings);
    void SetGroupingTexts(std::vector<CString> texts) { m_groupings = std::move(texts); }

    int32_t m_operation = 0;  // 0 none, 1 sum, 2 count, 3 average, 4 minimum, 5 maximum
    int32_t m_reset = 0;      // reset list position + 1; 0 none
    BYTE m_hideExpression = 0;
    BYTE m_resetChanged = 0;  // out
    CString m_expression;
    CString m_condition;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(void* context) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    // The expression editor for a box's text; a test stands in here.
    virtual bool EditExpression(CString& text);

private:
    void OnResetChanged();
    void OnExpressionButton();
    void OnConditionButton();
    void EditBox(CCTextBox* box);

    std::vector<CString> m_groupings;
    std::vector<std::unique_ptr<CCButton>> m_operations;
    std::unique_ptr<CCComboBox> m_resetList;
    std::unique_ptr<CCTextBox> m_expressionBox, m_conditionBox;
    std::unique_ptr<CCButton> m_expressionButton, m_conditionButton, m_ok, m_cancel;
};
