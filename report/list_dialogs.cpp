/*
 * Runs the editors for lists of expressions and of variables on one shared frame.
 * CR_ItemListDialog builds the window and the list, then has the derived dialog fill it through
 * FillList; the change and delete handlers work on the selected row. The expression dialogs keep
 * their edits in the list control, with a row key in the hidden second column, while
 * CR_DataVariable edits m_variables and rebuilds the list from it. Callers set the data before the
 * dialog runs and copy it out afterwards.
 */
#include "report/list_dialogs.h"

#include <string>

#include "platform/kernel/msgbox.h"
#include "report/dialog_frame.h"
#include "report/expression_entry.h"
#include "report/template_model.h"
#include "report/variable_properties.h"
#include "ui/controls/button/button.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/framework/dc.h"

// Carries a 1-based reference over a series of deletions, where 0 means no reference. The deleted
// numbers are in the numbering from before the first deletion.
int32_t RenumberReference(const std::vector<int32_t>& deleted, int32_t reference)
{
    std::vector<int32_t> numbers = deleted;
    for (size_t i = 0; i < numbers.size() && reference != 0; ++i) {
        const int32_t v = numbers[i];
        if (reference == v)
            reference = 0;
        else if (reference > v)
            --reference;
        // Later deletions must move into the shortened numbering as well. With 2 and 4 deleted,
        // reference 5 first becomes 4 and the pending 4 becomes 3; then 4 drops to 3, the right
        // place. Without this step the reference would meet the unchanged 4 and be cleared.
        for (size_t j = i + 1; j < numbers.size(); ++j)
            if (numbers[j] > v)
                --numbers[j];
    }
    return reference;
}

std::unique_ptr<CCListBox> MakeDialogList(CGWnd* owner, int id, int x, int y, int width, int height, int columns)
{
    auto list = std::make_unique<CCListBox>(owner, static_cast<UINT>(id), 0);
    SendMessageA(list->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont(8)), FALSE);
    list->MoveWindow(x, y, width, height);
    list->m_autoGrow = true;
    if (columns > 1) {
        list->SetColumnCount(columns);
        // The first column takes the width less 20 pixels; the others get zero width, so they can
        // carry row data that the user does not see.
        list->SetColumnWidth(0, width - 20);
        for (int c = 1; c < columns; ++c)
            list->SetColumnWidth(c, 0);
    }
    return list;
}

// ---- the frame of the three lists ----------------------------------------------------------------

CG_BEGIN_MESSAGE_MAP(CR_ItemListDialog, CGDialog)
CG_ON_COMMAND(CR_ItemListDialog::kAddId, OnAddButton)
CG_ON_COMMAND(CR_ItemListDialog::kChangeId, OnChangeButton)
CG_ON_COMMAND(CR_ItemListDialog::kDeleteId, OnDeleteButton)
CG_ON_CONTROL(LBN_DBLCLK, CR_ItemListDialog::kListId, OnChangeButton)
CG_END_MESSAGE_MAP()

CR_ItemListDialog::CR_ItemListDialog(UINT templateId, const char* title, const Texts& texts, CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(templateId, title), templateId), parent),
      m_texts(texts)
{
    // Enter presses "Записать", as in a Windows list dialog.
    m_enterAccepts = 1;
}

CR_ItemListDialog::~CR_ItemListDialog()
{
    // By now the derived dialog's own members are gone, while the frame's controls still exist, so
    // the window is destroyed before them.
    DestroyWindow();
}

int CR_ItemListDialog::SelectedRow() const
{
    // Covers the time before OnInitDialog has made the list, as well as an empty list.
    if (!m_list || m_list->GetCount() == 0)
        return -1;
    const int row = m_list->GetCurSel();
    return row >= 0 && row < m_list->GetCount() ? row : -1;
}

BOOL CR_ItemListDialog::OnInitDialog()
{
    PlaceDialog(m_hWnd, 350, 350);
    m_list = MakeDialogList(this, kListId, 15, 60, 315, 210, 2);
    m_add = MakeDialogButton(this, kAddId, "", m_texts.addTip, kPictureAdd, 15, 35, 24, 24);
    m_change = MakeDialogButton(this, kChangeId, "", m_texts.changeTip, kPictureChange, 40, 35, 24, 24);
    m_delete = MakeDialogButton(this, kDeleteId, "", m_texts.deleteTip, kPictureDelete, 65, 35, 24, 24);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_ok = MakeDialogButton(this, IDOK, "Записать", "Записать изменения", kPictureOk, 145, client.bottom - 32, 100, 27);
    m_cancel = MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel, 247,
                                client.bottom - 32, 90, 27);
    // Comes after the controls are made, because the derived dialogs write straight into the list.
    FillList();
    return CGDialog::OnInitDialog();
}

void CR_ItemListDialog::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    CGroupBox frame("", RECT{7, 30, 338, 280}, this);
    frame.Draw(h);
    DrawDialogLabels(this, h, {{m_texts.label, RECT{15, 10, 235, 30}, 9}}, true);
}

bool CR_ItemListDialog::ConfirmRowDeletion(const char* title)
{
    return MessageBoxA(nullptr, "Вы уверены, что хотите удалить строку?", title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// ---- expression lists ----------------------------------------------------------------------------------

void CR_ExpressionListDialog::SetExpressionNames(const std::vector<CString>& texts)
{
    // This m_texts holds the expressions; the frame has a separate member of the same name for its
    // label and tips. The record of deletions starts afresh, since its numbers refer to the set
    // given here.
    m_texts = texts;
    m_deleted.clear();
    m_deleted.reserve(texts.size());
}

void CR_ExpressionListDialog::FillList()
{
    for (size_t i = 0; i < m_texts.size(); ++i) {
        List()->AddItem(m_texts[i]);
        // The key is the row's index in the set as given. It stays with the row when rows above it
        // are deleted, so a later deletion can still be recorded under the original number.
        List()->SetItemText(std::to_string(i).c_str(), List()->GetCount() - 1, 1);
    }
    if (List()->GetCount() > 0)
        List()->SetCurSel(0, false);
}

std::vector<CString> CR_ExpressionListDialog::ExpressionTexts() const
{
    std::vector<CString> texts;
    // Before the window exists the texts are those that were set. After that the rows hold the
    // current state, since the edits do not touch m_texts.
    if (!List())
        return m_texts;
    for (int row = 0; row < List()->GetCount(); ++row)
        texts.push_back(List()->GetItemText(row, 0));
    return texts;
}

bool CR_ExpressionListDialog::EditExpression(CString& text)
{
    CR_EnterExpression editor(this);
    editor.m_text = text;
    // The caller's text changes only when the editor is accepted.
    if (editor.DoModal() != IDOK)
        return false;
    text = editor.m_text;
    return true;
}

void CR_ExpressionListDialog::OnAdd()
{
    CString text;
    if (!EditExpression(text))
        return;
    List()->AddItem(text);
    const int row = List()->GetCount() - 1;
    // The key -1 marks a row that was not in the original set, so OnDelete does not record its
    // removal: no reference from before can point to it.
    List()->SetItemText("-1", row, 1);
    List()->SetCurSel(row, false);
    List()->Refresh();
}

void CR_ExpressionListDialog::OnChange()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    CString text = List()->GetItemText(row, 0);
    if (!EditExpression(text))
        return;
    // Only the text column is replaced. The key stays, so the row keeps its original number.
    List()->SetItemText(text, row, 0);
    List()->Refresh();
}

void CR_ExpressionListDialog::OnDelete()
{
    const int row = SelectedRow();
    // The question is asked only when a row is selected.
    if (row < 0 || !ConfirmRowDeletion(DeletionTitle()))
        return;
    // The key has to be read before the row goes. It is recorded plus one, because
    // RenumberReference counts from 1 and keeps 0 for no reference: deleting the rows with keys 1
    // and 3 records 2 and 4, even though the second had already moved up.
    const int key = ParseRowKey(List()->GetItemText(row, 1));
    if (key != -1)
        m_deleted.push_back(key + 1);
    List()->DeleteItem(row);
    List()->Refresh();
}

CR_DataGrouping::CR_DataGrouping(CGWnd* parent)
    : CR_ExpressionListDialog(kTemplateId, "Группировка данных",
                              {"Выражения для группировки:", "Добавить выражение для группировки",
                               "Изменить выражение для группировки", "Удалить выражение для группировки"},
                              parent)
{}

void CR_DataGrouping::SetExpressionNames(const std::vector<std::unique_ptr<ReportExpression>>& groupings)
{
    std::vector<CString> texts;
    // A null grouping becomes an empty text instead of being skipped, so that row numbers still
    // match positions in the vector.
    for (const auto& g : groupings)
        texts.push_back(g ? g->expression : CString());
    CR_ExpressionListDialog::SetExpressionNames(texts);
}

int32_t CR_DataGrouping::CopyExpressionsTo(std::vector<std::unique_ptr<ReportExpression>>& groupings) const
{
    // The old objects are destroyed and new ones made in row order with just the expression filled
    // in, so pointers to the former groupings must not be kept across this call.
    groupings.clear();
    for (const CString& text : ExpressionTexts()) {
        auto g = std::make_unique<ReportExpression>();
        g->expression = text;
        groupings.push_back(std::move(g));
    }
    return static_cast<int32_t>(groupings.size());
}

CR_PrintExpression::CR_PrintExpression(CGWnd* parent)
    : CR_ExpressionListDialog(kTemplateId, "Условия вывода ячеек",
                              {"Условия:", "Добавить условие", "Изменить условие", "Удалить условие"}, parent)
{}

int32_t CR_PrintExpression::CopyExpressionsTo(std::vector<CString>& expressions) const
{
    // Replaces the previous contents of the caller's vector, and returns the number of conditions.
    expressions = ExpressionTexts();
    return static_cast<int32_t>(expressions.size());
}

// ---- variables ---------------------------------------------------------------------------------------------

CR_DataVariable::CR_DataVariable(CGWnd* parent)
    : CR_ItemListDialog(kTemplateId, "Переменные ",
                        {"Переменные:", "Добавить переменную", "Изменить переменную", "Удалить переменную"}, parent)
{}

CR_DataVariable::~CR_DataVariable() = default;

void CR_DataVariable::SetVariables(const std::vector<std::unique_ptr<ReportVariable>>& variables)
{
    // Works on deep copies, so edits do not reach the caller's variables until CopyVariablesTo is
    // called. Null entries are dropped, which lets the other methods dereference m_variables
    // unchecked and keeps row and index equal.
    m_variables.clear();
    for (const auto& v : variables)
        if (v)
            m_variables.push_back(std::make_unique<ReportVariable>(*v));
}

int32_t CR_DataVariable::CopyVariablesTo(std::vector<std::unique_ptr<ReportVariable>>& variables) const
{
    variables.clear();
    // Copies again, so the dialog keeps its own set and the caller owns separate objects.
    for (const auto& v : m_variables)
        variables.push_back(std::make_unique<ReportVariable>(*v));
    return static_cast<int32_t>(variables.size());
}

void CR_DataVariable::FillList()
{
    // The selection is read before the list is emptied and restored after it is refilled. If that
    // row no longer exists, the last one is taken: deleting row 2 of three leaves two rows, and
    // row 1 is selected.
    const int keep = List()->GetCurSel();
    List()->ResetContent();
    for (const auto& v : m_variables)
        List()->AddItem(v->name);
    if (List()->GetCount() > 0)
        List()->SetCurSel(keep >= 0 && keep < List()->GetCount() ? keep : List()->GetCount() - 1, false);
    List()->Refresh();
}

INT_PTR CR_DataVariable::RunProperties(CR_VariableProperties& card)
{
    return card.DoModal();
}

void CR_DataVariable::OnAdd()
{
    CR_VariableProperties card(this);
    card.m_groupings = m_groupings;
    // The variable is created only after the card is accepted, so a cancel leaves no half-filled
    // entry.
    if (RunProperties(card) != IDOK)
        return;
    auto variable = std::make_unique<ReportVariable>();
    card.Store(*variable);
    m_variables.push_back(std::move(variable));
    FillList();
    // FillList has put the earlier selection back, so the new last row is selected explicitly.
    List()->SetCurSel(List()->GetCount() - 1, false);
}

void CR_DataVariable::OnChange()
{
    const int row = SelectedRow();
    if (!KeyInArray(row, m_variables.size()))
        return;
    CR_VariableProperties card(this);
    card.m_groupings = m_groupings;
    card.Load(*m_variables[row]);
    if (RunProperties(card) != IDOK)
        return;
    // Stores into the existing object, so the variable keeps its place in the order; a cancelled
    // card leaves it as it was.
    card.Store(*m_variables[row]);
    FillList();
}

void CR_DataVariable::OnDelete()
{
    const int row = SelectedRow();
    // The row is checked against the vector before the question, since it is used as an index for
    // erase.
    if (!KeyInArray(row, m_variables.size()) || !ConfirmRowDeletion("Удаление переменной"))
        return;
    m_variables.erase(m_variables.begin() + row);
    FillList();
}
