/*
 * Edits one report variable through a card of text boxes and a type list. The caller passes the
 * variable through Load, and Store writes the fields back; in between, DoDataExchange moves them
 * to and from the controls that OnInitDialog makes. The size box depends on the type, so
 * ApplySizeRule runs both when the user picks a type and during each exchange. The calculation
 * settings have no controls here and are handed to a second dialog and back.
 */
#include "report/variable_properties.h"

#include <string>

#include "platform/kernel/msgbox.h"
#include "report/calculations_dialog.h"
#include "report/dialog_frame.h"
#include "report/template_model.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dc.h"
#include "ui/framework/ddx.h"

CG_BEGIN_MESSAGE_MAP(CR_VariableProperties, CGDialog)
CG_ON_CONTROL(CBN_SELENDOK, CR_VariableProperties::kTypeId, OnTypeChosen)
CG_ON_COMMAND(CR_VariableProperties::kCalculationsId, OnCalculations)
CG_END_MESSAGE_MAP()

CR_VariableProperties::SizeRule CR_VariableProperties::RuleOfType(int type, int32_t* size)
{
    // The size is written only for the fixed types, so a caller may use it only when the result is
    // kFixed.
    switch (type) {
    case 0:  // int
        *size = 4;
        return SizeRule::kFixed;
    case 1:  // char
        return SizeRule::kEditable;
    case 2:  // double
        *size = 8;
        return SizeRule::kFixed;
    case 3:  // float: four bytes
        *size = 4;
        return SizeRule::kFixed;
    // Position -1 (nothing selected) lands here too; the size box then keeps both its text and its
    // enabled state.
    default:  // logical, datetime, none
        return SizeRule::kUnchanged;
    }
}

// The comma operator registers the template before the base class receives its id.
CR_VariableProperties::CR_VariableProperties(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Переменная"), kTemplateId), parent)
{}

CR_VariableProperties::~CR_VariableProperties()
{
    // Done in this destructor because the control members are destroyed after its body, so the
    // control objects still exist while their windows go.
    DestroyWindow();
}

void CR_VariableProperties::Load(const ReportVariable& variable)
{
    m_name = variable.name;
    // Stored types count from 1: 3 becomes position 2, "double", and 0 becomes -1, no selection.
    // Store adds the 1 back, so an unset type survives the round trip.
    m_type = variable.type - 1;
    m_width = variable.width;
    m_initval = variable.initval;
    m_calc = variable.calc;
    m_group = variable.group;
    m_expression = variable.expression;
    m_condition = variable.condition;
}

void CR_VariableProperties::Store(ReportVariable& variable) const
{
    variable.name = m_name;
    variable.type = m_type + 1;
    variable.width = m_width;
    variable.initval = m_initval;
    variable.calc = m_calc;
    variable.group = m_group;
    variable.expression = m_expression;
    variable.condition = m_condition;
}

BOOL CR_VariableProperties::OnInitDialog()
{
    PlaceDialog(m_hWnd, 384, 200);
    m_nameBox = MakeDialogTextBox(this, kNameId, 170, 14, 195);
    m_typeList = MakeDialogCombo(this, kTypeId, 170, 44, 120, 23);
    for (const char* type : kTypes)
        AddComboRow(*m_typeList, type);
    m_sizeBox = MakeDialogTextBox(this, kSizeId, 170, 74, 70);
    m_initialBox = MakeDialogTextBox(this, kInitialId, 170, 104, 195);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // The buttons are placed from the client area's edges. The save button starts 196 from the
    // right and is 100 wide, so it ends 2 pixels before the cancel button, which starts at 94 and
    // leaves a margin of 8.
    m_calculations = MakeDialogButton(this, kCalculationsId, "Вычисления", "Тип вычислений и группировка", -1, 14,
                                      client.bottom - 37, 110, 27);
    m_ok = MakeDialogButton(this, IDOK, "Сохранить", "Сохранить изменения", kPictureOk, client.right - 196,
                            client.bottom - 37, 100, 27);
    m_cancel = MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel, client.right - 94,
                                client.bottom - 37, 86, 27);
    // Called last because DoDataExchange uses the type list without a null check, so the controls
    // must exist before any exchange.
    return CGDialog::OnInitDialog();
}

void CR_VariableProperties::ApplySizeRule(int type)
{
    if (!m_sizeBox)
        return;
    int32_t size = 0;
    switch (RuleOfType(type, &size)) {
    case SizeRule::kFixed:
        // The box is filled and then disabled, so the user cannot give a fixed type another size.
        m_sizeBox->SetText(std::to_string(size).c_str(), true);
        m_sizeBox->EnableWindow(FALSE);
        break;
    case SizeRule::kEditable: m_sizeBox->EnableWindow(TRUE); break;
    case SizeRule::kUnchanged: break;
    }
}

void CR_VariableProperties::DoDataExchange(void* context)
{
    auto* dx = static_cast<CGDataExchange*>(context);
    // A position outside the list selects nothing instead of being passed on to the control.
    if (!dx->m_bSaveAndValidate)
        m_typeList->SetCurSel(m_type >= 0 && m_type < m_typeList->GetCount() ? m_type : -1);
    else
        m_type = m_typeList->GetCurSel();
    DDX_Text(dx, kNameId, m_name);
    DDX_Text(dx, kInitialId, m_initval);
    // The size rule runs before the size is read, so a fixed type's size
    // is what is stored.
    ApplySizeRule(m_typeList->GetCurSel());
    DDX_TextInt(dx, kSizeId, m_width);
    // When loading, the line above has just put the stored width into the box. Running the rule
    // again restores the fixed size: a double stored with width 10 shows 8.
    if (!dx->m_bSaveAndValidate)
        ApplySizeRule(m_typeList->GetCurSel());
}

void CR_VariableProperties::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    DrawDialogLabels(this, h,
                     {{"Имя переменной:", RECT{14, 16, 165, 36}, 9},
                      {"Тип переменной:", RECT{14, 46, 165, 66}, 9},
                      {"Размер переменной:", RECT{14, 76, 165, 96}, 9},
                      {"Начальное значение:", RECT{14, 106, 165, 126}, 9}},
                     true);
}

void CR_VariableProperties::OnTypeChosen()
{
    ApplySizeRule(m_typeList->GetCurSel());
}

INT_PTR CR_VariableProperties::RunCalculations(CR_Calculations& dialog)
{
    return dialog.DoModal();
}

void CR_VariableProperties::OnCalculations()
{
    CR_Calculations calculations(this);
    // The dialog works on copies of the four settings, so leaving it with anything but IDOK
    // changes nothing here.
    calculations.SetGroupingTexts(m_groupings);
    calculations.m_operation = m_calc;
    calculations.m_reset = m_group;
    calculations.m_expression = m_expression;
    calculations.m_condition = m_condition;
    if (RunCalculations(calculations) != IDOK)
        return;
    // The results reach only this card's fields; the variable itself changes when Store is called.
    m_calc = calculations.m_operation;
    m_group = calculations.m_reset;
    m_expression = calculations.m_expression;
    m_condition = calculations.m_condition;
}
