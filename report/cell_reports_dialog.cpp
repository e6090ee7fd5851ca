/*
 * Edits a private copy of a cell's links: CopyItemsFrom fills m_items, and the result leaves
 * through CopyItemsTo or Items. Row n of the list box stands for m_items[n], and m_edited is the
 * index of the item under edit. LoadSelected brings that item into the controls and the mirrors
 * m_text, m_condition and m_parameters; the handlers reached from OnCommand then store each
 * accepted change in the item at once. While code itself fills controls, m_loading is set so that
 * OnCommand ignores the notifications this causes. Items have to be copied in before OnInitDialog,
 * which builds the list rows from them.
 */
#include "report/cell_reports_dialog.h"

#include <utility>

#include "platform/kernel/msgbox.h"
#include "report/dialog_frame.h"
#include "report/enter_text.h"
#include "report/link_text.h"
#include "ui/controls/button/button.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dc.h"

namespace {
// The four kinds in kind order: radio, its caption, the box showing the
// text and the button entering it.
const struct {
    int radio;
    const char* caption;
    int box;
    int button;
    const char* tip;
    // Top of the kind's row; rows are 30 apart, and the condition and name rows go on at 130 and
    // 160.
    int y;
} kKinds[4] = {
    {CR_CellReports::kReportRadio, "Отчет", CR_CellReports::kReportBox, CR_CellReports::kReportButton, "Выбрать отчет",
     10},
    {CR_CellReports::kQueryRadio, "SQL запрос", CR_CellReports::kQueryBox, CR_CellReports::kQueryButton,
     "Ввести текст запроса", 40},
    {CR_CellReports::kLinkRadio, "Ссылка", CR_CellReports::kLinkBox, CR_CellReports::kLinkButton, "Ввести текст ссылки",
     70},
    {CR_CellReports::kCommandRadio, "Команда", CR_CellReports::kCommandBox, CR_CellReports::kCommandButton,
     "Ввести текст команды", 100},
};
constexpr const char* kCaption = "Отчеты и SQL запросы связанные с ячейкой";
}  // namespace

CG_BEGIN_MESSAGE_MAP(CR_CellReports, CGDialog)
CG_END_MESSAGE_MAP()

CR_CellReports::CR_CellReports(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, kCaption), kTemplateId), parent)
{}

CR_CellReports::~CR_CellReports()
{
    // Done here because the control objects are members and outlive this body; they still exist
    // while their windows go.
    DestroyWindow();
}

void CR_CellReports::CopyItemsFrom(const CCellExtList* list)
{
    if (!list)
        return;
    // Null entries are skipped, so an index in m_items may be lower than the item's index in the
    // source list.
    for (int32_t i = 0; i < list->GetCount(); ++i)
        if (const CCellExtItem* item = list->GetAt(i))
            m_items.push_back(*item);
}

void CR_CellReports::CopyItemsFrom(const std::vector<CCellExtItem>& items)
{
    m_items.insert(m_items.end(), items.begin(), items.end());
}

void CR_CellReports::CopyItemsTo(CCellExtList* list) const
{
    if (!list)
        return;
    // The four texts go over in the order of the Text enum.
    for (const CCellExtItem& item : m_items)
        list->Add(item.kind, item.text[0], item.text[1], item.text[2], item.text[3]);
}

BOOL CR_CellReports::OnInitDialog()
{
    PlaceDialog(m_hWnd, 500, 500);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // The loop index is the kind itself: it selects the table row, the radio, the box and the
    // button, and CheckedKind returns it as the value stored in an item. Reordering kKinds would
    // change the meaning of stored kinds.
    for (int kind = 0; kind < 4; ++kind) {
        const auto& k = kKinds[kind];
        m_radios[kind] = MakeDialogRadio(this, k.radio, k.caption, 1, 10, k.y, 105, 27);
        m_kindBoxes[kind] = MakeDialogTextBox(this, k.box, 120, k.y, 325);
        // The kind boxes only display. UpdateEnabling leaves them disabled, and their text is
        // entered through the button beside them.
        m_kindBoxes[kind]->EnableWindow(FALSE);
        m_kindButtons[kind] = MakeDialogButton(this, k.button, "", k.tip, 61, 446, k.y, 23, 23);
        m_kindButtons[kind]->SetDisabledPicture(88);
    }
    m_conditionBox = MakeDialogTextBox(this, kConditionId, 120, 130, 325);
    m_conditionButton = MakeDialogButton(this, kConditionButton, "", "Ввести условие", 61, 446, 130, 23, 23);
    m_conditionButton->SetDisabledPicture(88);
    m_nameBox = MakeDialogTextBox(this, kNameId, 120, 160, 325);
    const struct {
        int id;
        const char* tip;
        int picture, disabled, x;
    } buttons[] = {
        {kAddId, "Добавить отчет / SQL запрос", kPictureAdd, -1, 10},
        {kParamsId, "Задать параметры отчета / SQL запроса", 17, 40, 34},
        {kDeleteId, "Удалить отчет / SQL запрос", kPictureDelete, -1, 58},
        {kUpId, "Переместить вверх", 15, -1, 82},
        {kDownId, "Переместить вниз", 16, -1, 106},
    };
    for (const auto& b : buttons) {
        m_buttons.push_back(MakeDialogButton(this, b.id, "", b.tip, b.picture, b.x, 205, 23, 23));
        // A disabled picture of -1 means the button has none; of these five only the parameters
        // button does.
        if (b.disabled >= 0)
            m_buttons.back()->SetDisabledPicture(b.disabled);
    }
    m_list = MakeDialogList(this, kListId, 10, 232, 450, 190, {430});
    m_buttons.push_back(MakeDialogButton(this, IDOK, "Ввести", "Записать параметры", kPictureOk, client.right - 185,
                                         client.bottom - 32, 86, 27));
    m_buttons.push_back(MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel,
                                         client.right - 96, client.bottom - 32, 86, 27));
    // Rows are added under m_loading so that a selection notice can't run LoadSelected over a
    // half-filled list.
    m_loading = true;
    for (const CCellExtItem& item : m_items)
        m_list->AddItem(item.text[kName]);
    m_loading = false;
    const BOOL result = CGDialog::OnInitDialog();
    if (!m_items.empty())
        m_list->SetCurSel(0, false);
    // Also needed without items: HasEdited is then false, and the call empties and disables the
    // fields.
    LoadSelected();
    return result;
}

// Guards every use of m_edited as an index. With three items 0 to 2 pass, while -1 and 3 fail, as
// does any index when there are no items.
bool CR_CellReports::HasEdited() const
{
    return m_edited >= 0 && static_cast<size_t>(m_edited) < m_items.size();
}

// Only the first three radios are asked; kLinkCommand is the answer both for the fourth radio and
// when none is checked.
int CR_CellReports::CheckedKind() const
{
    for (int kind = 0; kind < 3; ++kind)
        if (m_radios[kind] && m_radios[kind]->IsChecked())
            return kind;
    return kLinkCommand;
}

// Makes the list's current row the edited item. The handlers store their changes as they happen,
// so nothing of the previous item has to be saved here.
void CR_CellReports::LoadSelected()
{
    if (!m_list)
        return;
    m_edited = m_list->GetCurSel();
    m_loading = true;
    // All four boxes are emptied first, since only the one of the item's kind is filled below;
    // going from a query to a link would otherwise leave the query on show.
    for (auto& box : m_kindBoxes)
        box->SetText("", true);
    if (HasEdited()) {
        const CCellExtItem& item = m_items[static_cast<size_t>(m_edited)];
        // A kind outside 0..3 is shown as a command. The item keeps its own number until WriteBack
        // replaces it: a kind of 7 becomes kLinkCommand once the parameters are changed.
        const int kind = item.kind >= 0 && item.kind <= 3 ? item.kind : kLinkCommand;
        for (int k = 0; k < 4; ++k)
            m_radios[k]->SetChecked(k == kind);
        m_kindBoxes[kind]->SetText(item.text[kText], true);
        m_nameBox->SetText(item.text[kName], true);
        m_conditionBox->SetText(item.text[kCondition], true);
        m_text = item.text[kText];
        m_condition = item.text[kCondition];
        m_parameters = item.text[kParameters];
    } else {
        m_nameBox->SetText("", true);
        m_conditionBox->SetText("", true);
    }
    m_loading = false;
    // Comes last because it reads both m_edited and the radios set above.
    UpdateEnabling();
}

void CR_CellReports::UpdateEnabling()
{
    const bool editing = HasEdited();
    for (int kind = 0; kind < 4; ++kind) {
        // Just the button of the checked kind can be pressed, so OnKindButton gets the kind the
        // item has.
        m_kindButtons[kind]->EnableWindow(editing && m_radios[kind]->IsChecked());
        m_radios[kind]->EnableWindow(editing);
    }
    m_conditionButton->EnableWindow(editing);
    m_nameBox->EnableWindow(editing);
    m_conditionBox->EnableWindow(editing);
    // The two labels are painted by OnDraw, not controls of their own, so a change of state needs
    // a repaint; an unchanged state causes none.
    if (m_labelsEnabled != editing) {
        m_labelsEnabled = editing;
        InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

// Stores kind, parameters and text. Name and condition are not covered: their own handlers put
// them into the item directly.
void CR_CellReports::WriteBack()
{
    if (!HasEdited())
        return;
    CCellExtItem& item = m_items[static_cast<size_t>(m_edited)];
    item.kind = CheckedKind();
    item.text[kParameters] = m_parameters;
    item.text[kText] = m_text;
}

void CR_CellReports::SetKind(int kind)
{
    if (!HasEdited() || kind < 0 || kind > 3)
        return;
    // The radios must be right before WriteBack, which takes the kind from CheckedKind and not
    // from the argument.
    for (int k = 0; k < 4; ++k)
        m_radios[k]->SetChecked(k == kind);
    // The text stays the item's whatever its kind: the new kind's box shows it.
    m_loading = true;
    for (int k = 0; k < 4; ++k)
        m_kindBoxes[k]->SetText(k == kind ? m_text.GetText() : "", true);
    m_loading = false;
    WriteBack();
    UpdateEnabling();
}

void CR_CellReports::AddItem()
{
    if (!m_list)
        return;
    CCellExtItem item;
    item.kind = kLinkReport;
    // The item and its row are both added before the selection moves, because LoadSelected checks
    // the new index against m_items.
    m_items.push_back(item);
    m_list->AddItem("");
    m_list->SetCurSel(m_list->GetCount() - 1, false);
    LoadSelected();
}

void CR_CellReports::DeleteItem()
{
    if (!HasEdited())
        return;
    // Item and row go together to keep the indexes equal; LoadSelected then takes up whatever row
    // the list has as current, or clears the fields if there is none.
    m_items.erase(m_items.begin() + m_edited);
    m_list->DeleteItem(m_edited);
    LoadSelected();
}

void CR_CellReports::MoveItem(int step)
{
    if (!HasEdited())
        return;
    // A step is -1 for up and 1 for down. Moving item 0 up gives -1 and moving the last of three
    // down gives 3; both are refused.
    const int other = m_edited + step;
    if (other < 0 || static_cast<size_t>(other) >= m_items.size())
        return;
    std::swap(m_items[static_cast<size_t>(m_edited)], m_items[static_cast<size_t>(other)]);
    m_list->SetItemText(m_items[static_cast<size_t>(m_edited)].text[kName], m_edited, 0);
    m_list->SetItemText(m_items[static_cast<size_t>(other)].text[kName], other, 0);
    // The edited item is the same one at a new index, so the mirrors and fields stay valid and no
    // LoadSelected is needed.
    m_edited = other;
    m_loading = true;
    m_list->SetCurSel(other, false);
    m_loading = false;
    m_list->Refresh();
}

// The chosen report's name becomes both the name and the text of the item. The item is written
// directly, as WriteBack would leave out the name.
void CR_CellReports::OnChooseReport()
{
    if (!HasEdited())
        return;
    CString name;
    if (!ChooseReport(name))
        return;
    m_loading = true;
    m_kindBoxes[kLinkReport]->SetText(name, true);
    m_nameBox->SetText(name, true);
    m_loading = false;
    m_text = name;
    CCellExtItem& item = m_items[static_cast<size_t>(m_edited)];
    item.text[kName] = name;
    item.text[kText] = name;
    item.kind = kLinkReport;
    m_list->SetItemText(name, m_edited, 0);
    m_list->InvalidateItem(m_edited);
}

void CR_CellReports::OnKindButton(int kind)
{
    if (!HasEdited())
        return;
    // The editor gets a copy, so cancelling leaves m_text and the item as they were.
    CString text = m_text;
    if (!EditText(text))
        return;
    m_loading = true;
    m_kindBoxes[kind]->SetText(text, true);
    m_loading = false;
    m_text = text;
    WriteBack();
}

void CR_CellReports::OnParameters()
{
    if (!HasEdited())
        return;
    CString text = m_parameters;
    if (!EditText(text))
        return;
    // A '#' would end the parameters when the template is stored.
    CString message;
    if (!CheckLinkParameters(text, &message)) {
        MessageBoxA(m_hWnd, message, kCaption, MB_OK | MB_ICONINFORMATION);
        // Refused parameters are dropped, and the item keeps its earlier ones.
        return;
    }
    m_parameters = text;
    WriteBack();
}

void CR_CellReports::OnCondition()
{
    if (!HasEdited())
        return;
    CString text = m_condition;
    if (!EditText(text))
        return;
    m_condition = text;
    m_loading = true;
    m_conditionBox->SetText(text, true);
    m_loading = false;
    m_items[static_cast<size_t>(m_edited)].text[kCondition] = m_conditionBox->GetText();
}

// Box and list notices come first, then the radios, then the buttons. IDOK and IDCANCEL have no
// case here and go to CGDialog.
BOOL CR_CellReports::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case kNameId:
        if (code == EN_CHANGE && !m_loading && HasEdited()) {
            m_items[static_cast<size_t>(m_edited)].text[kName] = m_nameBox->GetText();
            m_list->SetItemText(m_nameBox->GetText(), m_edited, 0);
            m_list->InvalidateItem(m_edited);
        }
        return TRUE;
    case kConditionId:
        if (code == EN_CHANGE && !m_loading && HasEdited()) {
            m_condition = m_conditionBox->GetText();
            m_items[static_cast<size_t>(m_edited)].text[kCondition] = m_condition;
        }
        return TRUE;
    case kListId:
        if (code == LBN_SELCHANGE && !m_loading)
            LoadSelected();
        return TRUE;
    default: break;
    }
    // Has to follow the cases above, as EN_CHANGE is itself greater than 1. What remains are
    // clicks, with code 0, and code 1, which accelerators send.
    if (code > 1)
        return CGDialog::OnCommand(wParam, lParam);
    for (int kind = 0; kind < 4; ++kind) {
        if (id == kKinds[kind].radio) {
            if (!m_loading)
                SetKind(kind);
            return TRUE;
        }
    }
    switch (id) {
    case kReportButton: OnChooseReport(); return TRUE;
    case kQueryButton: OnKindButton(kLinkQuery); return TRUE;
    case kLinkButton: OnKindButton(kLinkLink); return TRUE;
    case kCommandButton: OnKindButton(kLinkCommand); return TRUE;
    case kParamsId: OnParameters(); return TRUE;
    case kConditionButton: OnCondition(); return TRUE;
    case kAddId: AddItem(); return TRUE;
    case kDeleteId: DeleteItem(); return TRUE;
    case kUpId: MoveItem(-1); return TRUE;
    case kDownId: MoveItem(1); return TRUE;
    default: return CGDialog::OnCommand(wParam, lParam);
    }
}

// Changes the argument only when the editor ends with IDOK; callers rely on that when it returns
// false.
bool CR_CellReports::EditText(CString& text)
{
    CR_EnterText editor(this);
    editor.m_text = text;
    if (editor.DoModal() != IDOK)
        return false;
    text = editor.m_text;
    return true;
}

bool CR_CellReports::ChooseReport(CString& name)
{
    return DialogHost().ChooseReport(this, name);
}

void CR_CellReports::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    // The background goes first, since it would cover the labels, separator and border.
    FillClientBackground(h);
    DrawDialogLabels(this, h,
                     {
                         {"Условие", RECT{10, 132, 110, 152}, 8, false, m_labelsEnabled},
                         {"Наименование", RECT{10, 162, 120, 182}, 8, false, m_labelsEnabled},
                     },
                     false);
    // The separator above the buttons.
    RECT line{2, 195, 478, 197};
    DrawEdge(h, &line, EDGE_ETCHED, BF_TOP);
    DrawClientBorder(h, 6);
}
