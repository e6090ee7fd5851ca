/*
 * Edits a working copy of a parameter's value source, which SetSource fills before the dialog runs
 * and GetSource hands back afterwards. DoDataExchange moves the type and text between that copy
 * and the controls, while rows of the fixed list are changed in the copy at once, as the user
 * types, adds or deletes. Row n of the list box stands for m_values[n], and m_count says how many
 * rows count, so the three have to change together. While m_loading is set, OnCommand ignores
 * edit, selection and radio notices, which lets the code fill controls without triggering its own
 * handlers.
 */
#include "report/params_source_dialog.h"

#include "platform/kernel/msgbox.h"
#include "report/dialog_frame.h"
#include "report/enter_text.h"
#include "report/link_text.h"
#include "report/template_model.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dc.h"
#include "ui/framework/ddx.h"

CG_BEGIN_MESSAGE_MAP(CR_ParametersSource, CGDialog)
CG_END_MESSAGE_MAP()

CR_ParametersSource::CR_ParametersSource(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Источник значений параметра"), kTemplateId), parent)
{}

CR_ParametersSource::~CR_ParametersSource()
{
    // The window is destroyed here while the control members still exist; they are released only
    // after this body.
    DestroyWindow();
}

void CR_ParametersSource::SetSource(const ParamValueSource& source)
{
    // The deep copy goes into a local first, so its rows can be moved into m_values and the
    // caller's source stays as it was.
    ParamValueSource copy;
    CopyValueSource(copy, source);
    m_type = copy.type;
    m_text = copy.code;
    m_values = std::move(copy.items);
    m_count = static_cast<int>(m_values.size());
}

void CR_ParametersSource::GetSource(ParamValueSource& source) const
{
    source.type = m_type;
    source.code = m_text;
    source.items.clear();
    // Both limits are checked because m_count can be smaller than the vector. An empty pointer is
    // written out as a blank value, so the row positions are kept.
    for (int i = 0; i < m_count && i < static_cast<int>(m_values.size()); ++i)
        source.items.push_back(std::make_unique<ReportParamValue>(
            m_values[static_cast<size_t>(i)] ? *m_values[static_cast<size_t>(i)] : ReportParamValue{}));
}

BOOL CR_ParametersSource::OnInitDialog()
{
    PlaceDialog(m_hWnd, 440, 425);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_none = MakeDialogRadio(this, kNoneRadio, "Нет источника", 1, 15, 32, 145, 27);
    m_dictionary = MakeDialogRadio(this, kDictionaryRadio, "Справочник", 1, 15, 62, 145, 27);
    m_query = MakeDialogRadio(this, kQueryRadio, "SQL Запрос", 1, 15, 92, 145, 27);
    m_list = MakeDialogRadio(this, kListRadio, "Список значений", 1, 15, 122, 145, 27);
    m_dictionaryBox = MakeDialogCombo(this, kDictionaryId, 165, 62, 250, 23, true);
    for (const PickerEntry& entry : DialogHost().PickerList(4))
        AddComboRow(*m_dictionaryBox, entry.text, entry.code);
    // Nothing is selected until DoDataExchange finds the row whose second column equals the stored
    // code.
    m_dictionaryBox->SetCurSel(-1);
    m_queryBox = MakeDialogTextBox(this, kQueryId, 165, 92, 225);
    m_queryButton = MakeDialogButton(this, kQueryButton, "", "Ввести текст запроса", 61, 392, 92, 23, 23);
    m_queryButton->SetDisabledPicture(88);
    m_codeBox = MakeDialogTextBox(this, kCodeId, 125, 165, 100);
    m_nameBox = MakeDialogTextBox(this, kNameId, 125, 195, 295);
    m_add = MakeDialogButton(this, kAddId, "", "Добавить значение", kPictureAdd, 10, 225, 23, 23);
    m_add->SetDisabledPicture(96);
    m_delete = MakeDialogButton(this, kDeleteId, "", "Удалить значение", kPictureDelete, 34, 225, 23, 23);
    m_delete->SetDisabledPicture(97);
    m_valueList = MakeDialogList(this, kValuesId, 10, 250, 410, 105, {300, 106});
    m_ok = MakeDialogButton(this, IDOK, "Ввести", "Записать параметры", kPictureOk, client.right - 185,
                            client.bottom - 30, 86, 27);
    m_cancel = MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel, client.right - 96,
                                client.bottom - 30, 86, 27);
    // DoDataExchange and SetMode use the controls created above, so the base class takes over only
    // when they all exist.
    return CGDialog::OnInitDialog();
}

// Reads the type from the radio buttons, not from m_type, which changes only when the dialog
// saves. With no button checked, or none created yet, the answer is "no source".
int CR_ParametersSource::CheckedType() const
{
    if (m_dictionary && m_dictionary->IsChecked())
        return kSourceDictionary;
    if (m_list && m_list->IsChecked())
        return kSourceList;
    if (m_query && m_query->IsChecked())
        return kSourceQuery;
    return kSourceNone;
}

void CR_ParametersSource::DoDataExchange(void* context)
{
    auto* dx = static_cast<CGDataExchange*>(context);
    if (!dx->m_bSaveAndValidate) {
        m_loading = true;
        // A stored type outside the known range is shown as "no source" instead of leaving every
        // radio button unchecked.
        const int type = m_type >= kSourceNone && m_type <= kSourceQuery ? m_type : kSourceNone;
        m_none->SetChecked(type == kSourceNone);
        m_dictionary->SetChecked(type == kSourceDictionary);
        m_list->SetChecked(type == kSourceList);
        m_query->SetChecked(type == kSourceQuery);
        if (type == kSourceDictionary)
            for (int row = 0; row < m_dictionaryBox->GetCount(); ++row)
                if (m_dictionaryBox->GetItemText(row, 1) == m_text)
                    m_dictionaryBox->SetCurSel(row);
        if (type == kSourceQuery)
            m_queryBox->SetText(m_text, false);
        m_loading = false;
        // The radio notices were ignored during loading, so the controls are enabled and the list
        // is filled by this explicit call.
        SetMode(type);
        return;
    }
    // Saving keeps only what belongs to the checked type: every branch but the list's drops the
    // rows, and the list and "no source" branches clear the text.
    switch (CheckedType()) {
    case kSourceDictionary: {
        m_values.clear();
        m_count = 0;
        m_type = kSourceDictionary;
        const int row = m_dictionaryBox->GetCurSel();
        m_text = row >= 0 ? m_dictionaryBox->GetItemText(row, 1) : CString();
        break;
    }
    // The rows need no reading here, since CopyBoxesToValue, AddValue and DeleteValue have already
    // put each change into m_values.
    case kSourceList:
        m_type = kSourceList;
        m_text.Clear();
        break;
    case kSourceQuery:
        m_values.clear();
        m_count = 0;
        m_type = kSourceQuery;
        m_text = m_queryBox->GetText();
        break;
    default:
        m_values.clear();
        m_count = 0;
        m_type = kSourceNone;
        m_text.Clear();
        break;
    }
}

// Switches the controls to one source type without touching m_type or m_text. Going from the list
// to another type empties only the list box; m_values stays until saving, so going back shows the
// typed rows again.
void CR_ParametersSource::SetMode(int type)
{
    if (!m_valueList)
        return;
    const bool list = type == kSourceList;
    m_dictionaryBox->EnableWindow(type == kSourceDictionary);
    m_queryBox->EnableWindow(type == kSourceQuery);
    m_queryButton->EnableWindow(type == kSourceQuery);
    // The pointers have different control types, so the list's element type must be spelled out as
    // the common base.
    for (CGWnd* w : std::initializer_list<CGWnd*>{m_add.get(), m_delete.get(), m_codeBox.get(), m_nameBox.get(),
                                                  m_valueList.get()})
        w->EnableWindow(list);
    m_labelsEnabled = list;
    m_valueList->ResetContent();
    if (list)
        FillValues();
    // The labels are painted by OnDraw and not by child windows, so a new m_labelsEnabled shows
    // only after a repaint.
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CR_ParametersSource::FillValues()
{
    // The earlier flag is saved and put back, not just cleared, so a caller that is itself loading
    // stays protected.
    const bool loading = m_loading;
    m_loading = true;
    for (int i = 0; i < m_count && i < static_cast<int>(m_values.size()); ++i) {
        const ReportParamValue& v = *m_values[static_cast<size_t>(i)];
        m_valueList->AddItem(v.name);
        m_valueList->SetItemText(v.code, m_valueList->GetCount() - 1, 1);
    }
    m_loading = loading;
    // An empty list gets one blank row at once, so the code and name boxes have a value to write
    // to. This also raises m_count to 1.
    if (m_valueList->GetCount() == 0) {
        AddValue();
        return;
    }
    m_valueList->SetCurSel(0, false);
    ShowRow();
}

void CR_ParametersSource::AddValue()
{
    if (!m_valueList)
        return;
    // Rows past the working count are gone from the list: drop them first.
    m_values.resize(static_cast<size_t>(std::min<int>(m_count, static_cast<int>(m_values.size()))));
    // With m_count 2 and three stored values, the vector is cut to 2 and grows to 3 here, so the
    // new value's index, 2, matches the new list row.
    m_values.push_back(std::make_unique<ReportParamValue>());
    ++m_count;
    m_valueList->AddItem("");
    m_valueList->SetCurSel(m_valueList->GetCount() - 1, false);
    ShowRow();
}

void CR_ParametersSource::DeleteValue()
{
    if (!m_valueList)
        return;
    // No selection gives a negative row, and then nothing is deleted.
    const int row = m_valueList->GetCurSel();
    if (row < 0 || row >= m_count || row >= static_cast<int>(m_values.size()))
        return;
    m_values.erase(m_values.begin() + row);
    --m_count;
    // The row leaves the list box as well as the vector, so later rows move up by one in both.
    // ShowRow then loads whatever is selected now, or blanks the boxes.
    m_valueList->DeleteItem(row);
    ShowRow();
}

void CR_ParametersSource::ShowRow()
{
    const int row = m_valueList ? m_valueList->GetCurSel() : -1;
    const bool loading = m_loading;
    // The boxes are filled one after the other. Without the flag, a change notice from the code
    // box would run CopyBoxesToValue while the name box still held the previous row's name, and
    // that name would overwrite this row's.
    m_loading = true;
    if (row >= 0 && row < m_count && row < static_cast<int>(m_values.size())) {
        m_codeBox->SetText(m_values[static_cast<size_t>(row)]->code, true);
        m_nameBox->SetText(m_values[static_cast<size_t>(row)]->name, true);
    } else {
        m_codeBox->SetText("", true);
        m_nameBox->SetText("", true);
    }
    m_loading = loading;
    // While the dialog is still hidden, filling the list does not move the focus.
    if (IsWindowVisible(m_hWnd))
        m_codeBox->SetFocus();
}

// Runs on each change in either box and writes both texts to the selected value and its list row.
// Both are checked before anything is stored, so a rejected character leaves value and row as they
// were.
void CR_ParametersSource::CopyBoxesToValue()
{
    int row = m_valueList->GetCurSel();
    const CString code = m_codeBox->GetText(), name = m_nameBox->GetText();
    CString message;
    if (!CheckParamValueText(code, &message) || !CheckParamValueText(name, &message)) {
        // The stored list cannot carry these characters: the box goes back
        // to the value's text.
        MessageBoxA(m_hWnd, message, "Источник значений параметра", MB_OK | MB_ICONINFORMATION);
        ShowRow();
        return;
    }
    // This happens when the user types after the last row was deleted.
    if (row < 0 || row >= m_count || row >= static_cast<int>(m_values.size())) {
        // No value under the boxes: a new one takes the text.
        m_values.resize(static_cast<size_t>(std::min<int>(m_count, static_cast<int>(m_values.size()))));
        m_values.push_back(std::make_unique<ReportParamValue>());
        ++m_count;
        m_valueList->AddItem("");
        row = m_valueList->GetCount() - 1;
        m_valueList->SetCurSel(row, false);
    }
    ReportParamValue& value = *m_values[static_cast<size_t>(row)];
    value.code = code;
    value.name = name;
    m_valueList->SetItemText(name, row, 0);
    m_valueList->SetItemText(code, row, 1);
}

BOOL CR_ParametersSource::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case kNameId:
    case kCodeId:
        if (code == EN_CHANGE && !m_loading)
            CopyBoxesToValue();
        return TRUE;
    case kValuesId:
        if (code == LBN_SELCHANGE && !m_loading)
            ShowRow();
        return TRUE;
    case kNoneRadio:
    case kDictionaryRadio:
    case kQueryRadio:
    case kListRadio:
        // Notification code 0 is a click and 1 an accelerator; both are taken, other button
        // notices are not.
        if (code <= 1 && !m_loading)
            SetMode(id == kNoneRadio         ? kSourceNone
                    : id == kDictionaryRadio ? kSourceDictionary
                    : id == kQueryRadio      ? kSourceQuery
                                             : kSourceList);
        return TRUE;
    case kAddId:
        if (code <= 1)
            AddValue();
        return TRUE;
    case kDeleteId:
        if (code <= 1)
            DeleteValue();
        return TRUE;
    case kQueryButton:
        if (code <= 1) {
            // The editor works on a copy, so cancelling leaves the box alone. An accepted text
            // reaches m_text only when the dialog saves.
            CString text = m_queryBox->GetText();
            if (EditText(text))
                m_queryBox->SetText(text, true);
        }
        return TRUE;
    default: return CGDialog::OnCommand(wParam, lParam);
    }
}

bool CR_ParametersSource::EditText(CString& text)
{
    CR_EnterText editor(this);
    editor.m_text = text;
    if (editor.DoModal() != IDOK)
        return false;
    text = editor.m_text;
    return true;
}

void CR_ParametersSource::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    // The frame around the radio buttons is a temporary object drawn on each paint, not a child
    // window.
    CGroupBox frame("", RECT{10, 12, 420, 159}, this);
    frame.Draw(h);
    DrawDialogLabels(this, h,
                     {
                         {"Код: ", RECT{10, 167, 60, 187}, 9, false, m_labelsEnabled},
                         {"Наименование: ", RECT{10, 197, 125, 217}, 9, false, m_labelsEnabled},
                     },
                     true);
}
