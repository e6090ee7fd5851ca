// "Переменная": one report variable's name, type, size and initial value,
// and through "Вычисления" how it is accumulated and when it is reset.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "ui/framework/dialog.h"

class CCButton;
class CCComboBox;
class CCTextBox;
class CR_Calculations;
struct ReportVariable;

class CR_VariableProperties : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 157;
    static constexpr int kNameId = 41001;
    static constexpr int kTypeId = 41002;
    static constexpr int kSizeId = 41003;
    static constexpr int kInitialId = 41004;
    static constexpr int kCalculationsId = 41005;
    // The type list, in order; a variable's type is its position + 1.
    static constexpr const char* kTypes[] = {"int", "char", "double", "float", "logical", "datetime"};

    // What choosing a type does to the size box.
    enum class SizeRule { kUnchanged, kEditable, kFixed };
    // The rule of type list position `type`; `size` gets the fixed size.
    static SizeRule RuleOfType(int type, int32_t* size);

    explicit CR_VariableProperties(CGWnd* parent);
    ~CR_VariableProperties() override;

    // The card's values from a variable (type - 1 as the list position)
    // and back into it (position + 1).
    void Load(const ReportVariable& variable);
    void Store(ReportVariable& variable) const;

    CString m_name;
    int m_type = 0;  // list position, -1 none
    int m_width = 0;
    CString m_initval;
    int32_t m_calc = 0;
    int32_t m_group = 0;
    CString m_expression;
    CString m_condition;
    // The grouping texts the calculations dialog offers for the reset.
    std::vector<CString> m_groupings;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(void* context) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    // Runs the calculations dialog; a test stands in here.
    virtual INT_PTR RunCalculations(CR_Calculations& dialog);

private:
    void OnTypeChosen();
    void OnCalculations();
    void ApplySizeRule(int type);

    std::unique_ptr<CCTextBox> m_nameBox, m_sizeBox, m_initialBox;
    std::unique_ptr<CCComboBox> m_typeList;
    std::unique_ptr<CCButton> m_calculations, m_ok, m_cancel;
};
