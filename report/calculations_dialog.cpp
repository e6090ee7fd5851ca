/*
 * Lets the user choose a calculation's operation, when it is reset, and optionally its expression
 * and condition. The caller sets the members and calls SetGroupingList before the dialog opens,
 * because OnInitDialog builds the controls from them. DoDataExchange then moves values between
 * members and controls in both directions. The two small buttons open a separate expression editor
 * whose text goes back into the box, not straight into the members.
 */
#include "report/calculations_dialog.h"

#include <string>

#include "platform/kernel/msgbox.h"

#include "report/dialog_frame.h"
#include "report/expression_entry.h"
#include "report/template_model.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dc.h"
#include "ui/framework/ddx.h"

namespace {
// The operation buttons from the top, with the operation each stands for.
const struct {
    int id;
    const char* caption;
    // The same numbers as CalcRow::oper, with 0 for no calculation.
    int operation;
    int y;
} kOperations[] = {
    {CR_Calculations::kNoneId, "Ничего", 0, 30},      {CR_Calculations::kSumId, "Сумма", 1, 60},
    {CR_Calculations::kCountId, "Количество", 2, 90}, {CR_Calculations::kAverageId, "Среднее", 3, 120},
    {CR_Calculations::kMinimumId, "Минимум", 4, 150}, {CR_Calculations::kMaximumId, "Максимум", 5, 180},
};
}  // namespace

CG_BEGIN_MESSAGE_MAP(CR_Calculations, CGDialog)
CG_ON_CONTROL(CBN_SELCHANGE, CR_Calculations::kResetId, OnResetChanged)
CG_ON_COMMAND(CR_Calculations::kExpressionButtonId, OnExpressionButton)
CG_ON_COMMAND(CR_Calculations::kConditionButtonId, OnConditionButton)
CG_END_MESSAGE_MAP()

CR_Calculations::CR_Calculations(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Вычисления"), kTemplateId), parent)
{}

// Destroys the window while the control members still exist; they go only after this body has run.
CR_Calculations::~CR_Calculations()
{
    DestroyWindow();
}

// A null grouping becomes an empty string rather than being left out, so positions still match the
// caller's list. OnInitDialog shows no row for it.
void CR_Calculations::SetGroupingList(const std::vector<std::unique_ptr<ReportExpression>>& groupings)
{
    m_groupings.clear();
    for (const auto& g : groupings)
        m_groupings.push_back(g ? g->expression : CString());
}

BOOL CR_Calculations::OnInitDialog()
{
    PlaceDialog(m_hWnd, 508, 250);
    // Filled in the order of kOperations; DoDataExchange pairs the two by index.
    for (const auto& op : kOperations)
        m_operations.push_back(MakeDialogRadio(this, op.id, op.caption, 1, 20, op.y, 130, 27));
    m_resetList = MakeDialogCombo(this, kResetId, 280, 30, 208, 20, true);
    AddComboRow(*m_resetList, "в конце отчета", "-1");
    AddComboRow(*m_resetList, "в конце текущей секции", "-2");
    for (size_t i = 0; i < m_groupings.size(); ++i)
        if (!m_groupings[i].IsEmpty())
            AddComboRow(*m_resetList, m_groupings[i], std::to_string(i).c_str());
    // When hidden, the boxes stay null, which DoDataExchange and EditBox test for.
    if (!m_hideExpression) {
        m_expressionBox = MakeDialogTextBox(this, kExpressionId, 280, 60, 180);
        m_expressionButton = MakeDialogButton(this, kExpressionButtonId, "", "Ввести выражение", 61, 463, 60, 24, 23);
        m_conditionBox = MakeDialogTextBox(this, kConditionId, 280, 90, 180);
        m_conditionButton = MakeDialogButton(this, kConditionButtonId, "", "Ввести уловие", 61, 463, 90, 24, 23);
    }
    m_ok = MakeDialogButton(this, IDOK, "Сохранить", "Сохранить изменения", kPictureOk, 280, 180, 110, 27);
    m_cancel = MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel, 395, 180, 100, 27);
    // Called last, when the controls that DoDataExchange uses without a test, such as m_resetList,
    // have been made.
    return CGDialog::OnInitDialog();
}

void CR_Calculations::DoDataExchange(void* context)
{
    auto* dx = static_cast<CGDataExchange*>(context);
    // False fills the controls from the members; true reads them back.
    if (!dx->m_bSaveAndValidate) {
        for (size_t i = 0; i < m_operations.size(); ++i)
            m_operations[i]->SetChecked(kOperations[i].operation == m_operation ? 1 : 0);
        // A reset past the list's end selects nothing.
        m_resetList->SetCurSel(m_reset >= 1 && m_reset <= m_resetList->GetCount() ? m_reset - 1 : -1);
    } else {
        m_operation = 0;
        // The first checked operation from 1 to 5 wins. If only the button for 0 is checked, or
        // none is, the result stays 0.
        for (int operation = 1; operation <= 5 && m_operation == 0; ++operation)
            for (size_t i = 0; i < m_operations.size(); ++i)
                if (kOperations[i].operation == operation && m_operations[i]->IsChecked())
                    m_operation = operation;
        // Kept counting from 1, the reverse of the SetCurSel above: the end of the report is 1,
        // the end of the section 2 and the first grouping shown 3. No selection (-1) gives 0.
        m_reset = m_resetList->GetCurSel() + 1;
    }
    if (m_expressionBox) {
        DDX_Text(dx, kExpressionId, m_expression);
        DDX_Text(dx, kConditionId, m_condition);
    }
}

void CR_Calculations::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    CGroupBox frame(" Операция ", RECT{10, 10, 174, 212}, this);
    frame.Draw(h);
    std::vector<DialogLabel> labels{{"Обнулять:", RECT{180, 32, 280, 52}, 9}};
    // These labels belong to the boxes that OnInitDialog makes under the same condition.
    if (!m_hideExpression) {
        labels.push_back({"Выражение:", RECT{180, 62, 280, 82}, 9});
        labels.push_back({"Условие:", RECT{180, 92, 280, 112}, 9});
    }
    DrawDialogLabels(this, h, labels, true);
}

// Records that the selection in the reset list was changed, apart from the value itself, which
// DoDataExchange reads.
void CR_Calculations::OnResetChanged()
{
    m_resetChanged = 1;
}

// Changes the text only when the editor closes with IDOK; on any other result it returns false and
// the text stays as it was.
bool CR_Calculations::EditExpression(CString& text)
{
    CR_EnterExpression editor(this);
    editor.m_text = text;
    if (editor.DoModal() != IDOK)
        return false;
    text = editor.m_text;
    return true;
}

// Starts from what the box shows now, including typing not yet taken into the members.
void CR_Calculations::EditBox(CCTextBox* box)
{
    if (!box)
        return;
    CString text = box->GetText();
    if (EditExpression(text))
        box->SetText(text, true);
}

void CR_Calculations::OnExpressionButton()
{
    EditBox(m_expressionBox.get());
}

void CR_Calculations::OnConditionButton()
{
    EditBox(m_conditionBox.get());
}
