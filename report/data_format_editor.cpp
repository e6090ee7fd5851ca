/*
 * Runs the dialog that edits one output format: a list of line summaries beside controls that hold
 * the values of one line. Selecting a row sends that line's fields to the controls (ShowLine);
 * adding, updating or pressing OK reads the controls back into a line (ReadLine) and rebuilds the
 * list. Rows and lines share one index, so both must change together. The chosen data type decides
 * which controls are enabled and which fields are read. Line changes go straight into the caller's
 * m_lines, which must outlive the dialog, while name and group travel through DoDataExchange.
 */
#include "report/data_format_editor.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/formats/dataformat.h"
#include "core/text/textutil.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/msgbox.h"
#include "report/dialog_frame.h"
#include "report/format_lines.h"
#include "report/list_dialogs.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dc.h"
#include "ui/framework/ddx.h"

// A windowless label: its text, place and the control it belongs to (0
// for labels that are always enabled).
struct CR_EditDataFormat::Label {
    // The key LabelOf searches by. A row of date boxes has one label, stored under the first id of
    // that row.
    int control;
    DialogLabel label;
};

namespace {

// The labels of the two text boxes change with the data type: EnableTypeControls shows the second
// pair for type 3 and the first pair for the others.
constexpr const char* kBeforeCaption = "Текст перед содержимым:";
constexpr const char* kAfterCaption = "Текст после содержимого:";
constexpr const char* kTrueCaption = "Отображение ИСТИНЫ";
constexpr const char* kFalseCaption = "Отображение ЛЖИ";

// The condition list's small font.
HFONT ConditionFont()
{
    // Created on the first call and kept for the life of the process, so all dialogs share one
    // font handle and none of them may delete it.
    static HFONT font = CreateFontA(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, "Tahoma");
    return font;
}

// Column 0 holds the colour's name and column 1 its value as decimal text. FindColourItem looks
// rows up by that second column, so a row without it could not be found again.
std::unique_ptr<CCComboBox> ColourList(CGWnd* owner, int id, int x, int width)
{
    auto combo = MakeDialogCombo(owner, id, x, 126, width, 23, true);
    combo->GetList()->SetColumnWidth(0, 118);
    for (const FormatColour& c : kFormatColours)
        AddComboRow(*combo, c.name, std::to_string(c.value).c_str());
    return combo;
}

}  // namespace

CG_BEGIN_MESSAGE_MAP(CR_EditDataFormat, CGDialog)
CG_ON_COMMAND(CR_EditDataFormat::kAddLineId, AddLine)
CG_ON_COMMAND(CR_EditDataFormat::kUpdateLineId, UpdateLine)
CG_ON_COMMAND(CR_EditDataFormat::kDeleteLineId, DeleteLine)
CG_ON_COMMAND(CR_EditDataFormat::kGenerateNameId, GenerateName)
CG_ON_CONTROL(LBN_SELCHANGE, CR_EditDataFormat::kLinesId, ShowLine)
CG_ON_CONTROL(CBN_SELENDOK, CR_EditDataFormat::kGroupId, OnGroupChanged)
CG_ON_CONTROL(CBN_SELENDOK, CR_EditDataFormat::kConditionId, EnableComparisonNumber)
CG_ON_CONTROL(CBN_SELENDOK, CR_EditDataFormat::kDataTypeId, EnableTypeControls)
CG_END_MESSAGE_MAP()

CR_EditDataFormat::CR_EditDataFormat(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Корректировка  формата вывода данных"), kTemplateId), parent)
{
    // Places are left, top, right, bottom in client coordinates. The labels are not windows:
    // OnDraw paints them, and EnableControl greys them together with the control named in the
    // first field.
    const struct {
        int control;
        const char* text;
        RECT place;
    } labels[] = {
        {0, "Наименование:", {14, 14, 124, 34}},
        {0, "Группа формата:", {14, 42, 136, 62}},
        {0, "Список строк формата:", {14, 72, 178, 92}},
        {kTextColourId, "Цвет текста:", {206, 128, 296, 148}},
        {kBackColourId, "Цвет фона:", {486, 128, 566, 148}},
        {kConditionId, "Условие:", {206, 158, 271, 178}},
        {kNumberId, "число для сравнения:", {418, 158, 568, 178}},
        {kTextBeforeId, kBeforeCaption, {206, 184, 391, 204}},
        {kTextAfterId, kAfterCaption, {206, 210, 392, 230}},
        {kDecimalsId, "Знаков после запятой:", {206, 240, 456, 260}},
        {kSeparatorId, "Представление запятой:", {206, 266, 386, 286}},
        {kSpecialId, "Специальный шаблон:", {206, 290, 361, 310}},
        {kDatePartIds, "Поля даты:", {206, 320, 286, 340}},
        {kDateSeparatorIds, "Разделители полей даты:", {206, 346, 456, 366}},
        {kDataTypeId, "Тип данных:", {206, 374, 291, 394}},
    };
    for (const auto& l : labels)
        m_labels.push_back({l.control, {l.text, l.place, 9}});
}

CR_EditDataFormat::~CR_EditDataFormat()
{
    // Done in the destructor body, while the control members still exist; they are destroyed right
    // after it, before the base class destructor runs.
    DestroyWindow();
}

// Gives null for an id that is not a combo box here, and also before OnInitDialog has created the
// boxes. The four date part ids are consecutive, so id - kDatePartIds is the array index: 41024
// gives m_dateParts[2].
CCComboBox* CR_EditDataFormat::Combo(int id) const
{
    switch (id) {
    case kGroupId: return m_groupList.get();
    case kTextColourId: return m_textColours.get();
    case kBackColourId: return m_backColours.get();
    case kConditionId: return m_conditions.get();
    case kDataTypeId: return m_dataTypes.get();
    default: return id >= kDatePartIds && id < kDatePartIds + 4 ? m_dateParts[id - kDatePartIds].get() : nullptr;
    }
}

// The pointer stays valid because m_labels is filled in the constructor and does not grow
// afterwards. Null is a normal result: the second to fourth date part boxes, for example, have no
// label of their own.
CR_EditDataFormat::Label* CR_EditDataFormat::LabelOf(int id)
{
    for (Label& l : m_labels)
        if (l.control == id)
            return &l;
    return nullptr;
}

const CString& CR_EditDataFormat::TextBeforeLabel() const
{
    // The cast is needed because LabelOf is not const; nothing is changed through it. No null
    // check is made since the constructor adds this label. The returned reference shows the
    // current caption, as EnableTypeControls replaces the text in place.
    return const_cast<CR_EditDataFormat*>(this)->LabelOf(kTextBeforeId)->label.text;
}

const CString& CR_EditDataFormat::TextAfterLabel() const
{
    return const_cast<CR_EditDataFormat*>(this)->LabelOf(kTextAfterId)->label.text;
}

bool CR_EditDataFormat::LabelEnabled(int id) const
{
    const Label* l = const_cast<CR_EditDataFormat*>(this)->LabelOf(id);
    return l && l->label.enabled;
}

BOOL CR_EditDataFormat::OnInitDialog()
{
    PlaceDialog(m_hWnd, 720, 482);
    m_nameBox = MakeDialogTextBox(this, kNameId, 140, 14, 540);
    m_generate = MakeDialogButton(this, kGenerateNameId, "", "Генерировать имя формата", 61, 682, 14, 23, 23);
    m_groupList = MakeDialogCombo(this, kGroupId, 140, 40, 200, 23, true);
    m_groupList->GetList()->SetColumnWidth(0, 200);
    // Rows are added in table order, so a row index is also the group number. DoDataExchange
    // relies on this and does not read the key column.
    for (int g = 0; g < kFormatGroupCount; ++g)
        AddComboRow(*m_groupList, kFormatGroups[g], std::to_string(g).c_str());
    // Row 1 agrees with the initial value of m_group. It must be chosen before ResetControls,
    // which picks the data type from the selected group.
    m_groupList->SetCurSel(1);
    m_lineList = MakeDialogList(this, kLinesId, 14, 92, 178, 314);
    m_add = MakeDialogButton(this, kAddLineId, "", "Добавить строку", kPictureAdd, 630, 72, 23, 23);
    m_update = MakeDialogButton(this, kUpdateLineId, "", "Обновить строку", kPictureChange, 654, 72, 23, 23);
    m_delete = MakeDialogButton(this, kDeleteLineId, "", "Удалить строку", kPictureDelete, 677, 72, 23, 23);
    m_textColours = ColourList(this, kTextColourId, 308, 104);
    m_backColours = ColourList(this, kBackColourId, 570, 118);
    m_textColours->SetCurSel(0);
    m_backColours->SetCurSel(0);
    m_conditions = MakeDialogCombo(this, kConditionId, 308, 154, 104, 23);
    SendMessageA(m_conditions->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(ConditionFont()), FALSE);
    // The row index is stored as the line's condition code, so the order of this table must match
    // the codes in saved lines.
    for (const char* c : kFormatConditions)
        AddComboRow(*m_conditions, c);
    m_numberBox = MakeDialogTextBox(this, kNumberId, 570, 154, 120);
    m_beforeBox = MakeDialogTextBox(this, kTextBeforeId, 402, 182, 288);
    m_afterBox = MakeDialogTextBox(this, kTextAfterId, 402, 208, 288);
    m_decimalsBox = MakeDialogTextBox(this, kDecimalsId, 378, 236, 70);
    // Both check boxes are created with the same id, so they cannot be told apart by it. Code that
    // reads or enables them must use m_grouping and m_noMinus, not EnableControl.
    m_grouping = MakeDialogCheckBox(this, kCheckBoxId, "Разбивать на триады",
                                    "Установить режим разбивки числа на триады", 460, 233, 230, 27, false);
    m_separatorBox = MakeDialogTextBox(this, kSeparatorId, 378, 262, 70);
    m_noMinus = MakeDialogCheckBox(this, kCheckBoxId, "Не отображать знак минус",
                                   "Не отображать знак минус#перед отрицательными числами", 460, 259, 230, 27, false);
    m_specialBox = MakeDialogTextBox(this, kSpecialId, 378, 288, 310);
    // Left edges of the four date part boxes. Separator i uses partX[i + 1], so the three
    // separators stand under the second, third and fourth part, at 388, 492 and 596.
    const int partX[4] = {284, 388, 492, 596};
    for (int i = 0; i < 4; ++i) {
        m_dateParts[i] = MakeDialogCombo(this, kDatePartIds + i, partX[i], 316, 100, 23);
        for (const char* part : kFormatDateParts)
            AddComboRow(*m_dateParts[i], part);
    }
    for (int i = 0; i < 3; ++i)
        m_dateSeparators[i] = MakeDialogTextBox(this, kDateSeparatorIds + i, partX[i + 1], 344, 46);
    m_dataTypes = MakeDialogCombo(this, kDataTypeId, 294, 372, 120, 23);
    for (const char* type : kFormatDataTypes)
        AddComboRow(*m_dataTypes, type);
    m_dataTypes->SetCurSel(0);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_ok = MakeDialogButton(this, IDOK, "Ввести", "Записать формат", kPictureOk, 524, client.bottom - 37, 86, 27);
    m_cancel = MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel, client.right - 94,
                                client.bottom - 37, 86, 27);
    // The list is filled after all controls exist, because ShowLine and ResetControls write to
    // nearly all of them. An empty format starts with default values instead of a line.
    FillLineList();
    if (m_lineList->GetCount() > 0) {
        m_lineList->SetCurSel(0, false);
        ShowLine();
    } else {
        ResetControls();
    }
    return CGDialog::OnInitDialog();
}

void CR_EditDataFormat::DoDataExchange(void* context)
{
    auto* dx = static_cast<CGDataExchange*>(context);
    // False means from the members to the controls. A group outside the list clears the selection
    // instead of picking a wrong row.
    if (!dx->m_bSaveAndValidate)
        m_groupList->SetCurSel(m_group >= 0 && m_group < m_groupList->GetCount() ? m_group : -1);
    else
        m_group = m_groupList->GetCurSel();
    DDX_Text(dx, kNameId, m_name);
}

void CR_EditDataFormat::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    CGroupBox frame(" Описание формата ", RECT{198, 96, 706, 406}, this);
    frame.Draw(h);
    // The frame is drawn before the labels, as most of them lie inside it. Only the drawing half
    // of each Label is passed on; the control id is of no use there.
    std::vector<DialogLabel> labels;
    for (const Label& l : m_labels)
        labels.push_back(l.label);
    DrawDialogLabels(this, h, labels, true);
}

void CR_EditDataFormat::SetBoxText(int id, const char* text)
{
    // Null text is shown as empty. The cast makes an id whose window is not a text box a silent
    // no-op, and BoxText answers such an id with an empty string.
    if (auto* box = dynamic_cast<CCTextBox*>(CGWnd::FromHandle(GetDlgItem(m_hWnd, id))))
        box->SetText(text ? text : "", true);
}

CString CR_EditDataFormat::BoxText(int id) const
{
    if (auto* box = dynamic_cast<CCTextBox*>(CGWnd::FromHandle(GetDlgItem(m_hWnd, id))))
        return box->GetText();
    return CString();
}

// Keeps a control and its label in the same state. The label is only marked here, so the caller
// must invalidate the dialog to have it repainted.
void CR_EditDataFormat::EnableControl(int id, bool on)
{
    if (HWND control = GetDlgItem(m_hWnd, id))
        if (CGWnd* wnd = CGWnd::FromHandle(control))
            wnd->EnableWindow(on ? TRUE : FALSE);
    if (Label* l = LabelOf(id))
        l->label.enabled = on;
}

// Rows follow the order of m_lines, which is what lets a row index be used as a line index. The
// content is rebuilt from nothing, so callers select a row again afterwards.
void CR_EditDataFormat::FillLineList()
{
    m_lineList->ResetContent();
    if (m_lines)
        for (int i = 0; i < m_lines->GetCount(); ++i)
            m_lineList->AddItem(DescribeFormatLine(*m_lines->GetAt(i)));
    m_lineList->Refresh();
}

int CR_EditDataFormat::FindColourItem(CCComboBox& list, int32_t colour)
{
    // Compares by value, not by name. A colour missing from the table gets its own row at the end,
    // so a line with an unusual colour keeps it when the controls are read back. With 16 rows and
    // no match, the new row is 16.
    const std::string key = std::to_string(colour);
    for (int row = 0; row < list.GetCount(); ++row)
        if (key == list.GetItemText(row, 1).GetText())
            return row;
    AddComboRow(list, FormatColourName(colour), key.c_str());
    return list.GetCount() - 1;
}

void CR_EditDataFormat::ReadLine(DataFormatItem& line)
{
    // Starts from a reset line, so fields that do not belong to the chosen type do not keep values
    // of an earlier type. The separator is cleared explicitly because setIfAny leaves a field
    // untouched when its box is blank.
    line.Reset();
    line.SetDecimalSeparator(nullptr);
    line.foreColor = SelectedRowKey(*m_textColours, -1);
    line.backColor = SelectedRowKey(*m_backColours, -1);
    // A blank box counts as no text, but any other text is kept whole, including spaces at its
    // ends, which matter next to the formatted value.
    const auto textIfAny = [this](int id) {
        const CString text = BoxText(id);
        return IsBlankText(text) ? CString() : text;
    };
    const auto setIfAny = [&](int id, void (DataFormatItem::*set)(const char*)) {
        const CString text = textIfAny(id);
        if (!text.IsEmpty())
            (line.*set)(text);
    };
    const int type = m_dataTypes->GetCurSel();
    // The combo row is converted to the kind stored in the line; ShowLine converts it back with
    // FormatDataTypeOfKind. The cases below use the row: 0 is number, 2 is date, 3 is true or
    // false.
    line.kind = FormatKindOfDataType(type);
    switch (type) {
    case 0: {
        // No selection (-1) becomes condition 0, which means no comparison; the comparison number
        // is then not read.
        line.condition = std::max(0, m_conditions->GetCurSel());
        if (line.condition != 0) {
            // strtod is given a point as the decimal mark, so a comma is accepted too: "12,5"
            // becomes "12.5" and is stored as 12.5. Text that does not start with a number gives
            // 0.
            std::string number = BoxText(kNumberId).GetText();
            for (char& c : number)
                if (c == ',')
                    c = '.';
            line.operandNumber = std::strtod(number.c_str(), nullptr);
        }
        line.precision = std::atoi(BoxText(kDecimalsId));
        line.grouping = m_grouping->IsChecked() ? 1 : 0;
        line.noSign = m_noMinus->IsChecked() ? 1 : 0;
        setIfAny(kSeparatorId, &DataFormatItem::SetDecimalSeparator);
        setIfAny(kSpecialId, &DataFormatItem::SetSpecial);
        setIfAny(kTextBeforeId, &DataFormatItem::SetTextBefore);
        setIfAny(kTextAfterId, &DataFormatItem::SetTextAfter);
        break;
    }
    case 1:
        setIfAny(kSpecialId, &DataFormatItem::SetSpecial);
        setIfAny(kTextBeforeId, &DataFormatItem::SetTextBefore);
        setIfAny(kTextAfterId, &DataFormatItem::SetTextAfter);
        break;
    case 2:
        for (int i = 0; i < 4; ++i)
            line.dateParts[i] = std::max(0, m_dateParts[i]->GetCurSel());
        // Only the first character is kept: "./" is stored as '.'. An empty box gives the zero
        // character, which ShowLine turns back into an empty box.
        for (int i = 0; i < 3; ++i)
            line.dateSeparators[i] = BoxText(kDateSeparatorIds + i).GetText()[0];
        setIfAny(kSpecialId, &DataFormatItem::SetSpecial);
        break;
    case 3:
        // For this type the two texts are what is shown for true and for false, as their labels
        // then say.
        setIfAny(kTextBeforeId, &DataFormatItem::SetTextBefore);
        setIfAny(kTextAfterId, &DataFormatItem::SetTextAfter);
        break;
    default: break;
    }
}

void CR_EditDataFormat::ShowLine()
{
    const int row = m_lineList->GetCurSel();
    // With no line to show, the controls keep their content. After the last line is deleted its
    // values therefore remain and can be added again.
    const DataFormatItem* line = m_lines && m_lineList->GetCount() > 0 ? m_lines->GetAt(row) : nullptr;
    if (!line)
        return;
    m_textColours->SetCurSel(FindColourItem(*m_textColours, line->foreColor));
    m_backColours->SetCurSel(FindColourItem(*m_backColours, line->backColor));
    // A code outside the table is shown as row 0, so the box never loses its selection because of
    // a stored value. The date parts below are treated the same way.
    m_conditions->SetCurSel(line->condition >= 0 && line->condition < kFormatConditionCount ? line->condition : 0);
    EnableComparisonNumber();
    char number[64];
    // Shown with two decimals and a point: 12.5 appears as "12.50".
    std::snprintf(number, sizeof number, "%.2f", line->operandNumber);
    SetBoxText(kNumberId, number);
    SetBoxText(kTextBeforeId, line->textBefore);
    SetBoxText(kTextAfterId, line->textAfter);
    SetBoxText(kDecimalsId, std::to_string(line->precision).c_str());
    SetBoxText(kSeparatorId, line->decimalSeparator);
    m_grouping->SetChecked(line->grouping ? 1 : 0);
    m_noMinus->SetChecked(line->noSign ? 1 : 0);
    SetBoxText(kSpecialId, line->special);
    for (int i = 0; i < 4; ++i)
        m_dateParts[i]->SetCurSel(
            line->dateParts[i] >= 0 && line->dateParts[i] < kFormatDatePartCount ? line->dateParts[i] : 0);
    for (int i = 0; i < 3; ++i) {
        // Makes a string of one character; a zero separator gives an empty string.
        const char separator[2] = {line->dateSeparators[i], 0};
        SetBoxText(kDateSeparatorIds + i, separator);
    }
    // The type is set before EnableTypeControls, which reads it to choose enabled controls and
    // label captions.
    m_dataTypes->SetCurSel(FormatDataTypeOfKind(line->kind));
    EnableTypeControls();
}

void CR_EditDataFormat::ResetControls()
{
    m_textColours->SetCurSel(0);
    m_backColours->SetCurSel(0);
    m_conditions->SetCurSel(0);
    EnableComparisonNumber();
    SetBoxText(kNumberId, "0");
    SetBoxText(kTextBeforeId, "");
    SetBoxText(kTextAfterId, "");
    SetBoxText(kSeparatorId, "");
    SetBoxText(kSpecialId, "");
    SetBoxText(kDecimalsId, "0");
    m_grouping->SetChecked(0);
    m_noMinus->SetChecked(0);
    for (auto& part : m_dateParts)
        part->SetCurSel(0);
    // The buffer starts zeroed, so if the locale query fails the separator boxes are simply empty.
    char separator[5] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, separator, sizeof separator);
    for (int i = 0; i < 3; ++i)
        SetBoxText(kDateSeparatorIds + i, separator);
    const int group = m_groupList->GetCurSel();
    // Groups 3, 4 and 6 start with data type 1, the others with the number type. This is just a
    // starting value that the user can change.
    m_dataTypes->SetCurSel(group == 3 || group == 4 || group == 6 ? 1 : 0);
    EnableTypeControls();
}

void CR_EditDataFormat::EnableTypeControls()
{
    const int type = m_dataTypes->GetCurSel();
    // Without a valid type the controls stay as they are.
    if (type < 0 || type > 3)
        return;
    const bool number = type == 0;
    for (int i = 0; i < 4; ++i)
        EnableControl(kDatePartIds + i, type == 2);
    for (int i = 0; i < 3; ++i)
        EnableControl(kDateSeparatorIds + i, type == 2);
    EnableControl(kConditionId, number);
    // The comparison number needs two conditions: the number type and a chosen comparison. For the
    // number type the second test is left to EnableComparisonNumber; for other types the box is
    // switched off directly.
    if (number)
        EnableComparisonNumber();
    else
        EnableControl(kNumberId, false);
    EnableControl(kDecimalsId, number);
    EnableControl(kSeparatorId, number);
    EnableControl(kSpecialId, type != 3);
    m_grouping->EnableWindow(number);
    m_noMinus->EnableWindow(number);
    LabelOf(kTextBeforeId)->label.text = type == 3 ? kTrueCaption : kBeforeCaption;
    LabelOf(kTextAfterId)->label.text = type == 3 ? kFalseCaption : kAfterCaption;
    // Captions and grey state live in labels painted by OnDraw, so they change on screen only
    // after a repaint.
    Invalidate();
}

void CR_EditDataFormat::EnableComparisonNumber()
{
    const int condition = m_conditions->GetCurSel();
    // Row 0 means no comparison, so with row 0 or no selection there is nothing to compare with
    // and the box is disabled.
    EnableControl(kNumberId, condition > 0 && condition < m_conditions->GetCount());
    Invalidate();
}

void CR_EditDataFormat::OnGroupChanged()
{
    // Group 0 cannot be kept by choosing it in the list: the selection moves to row 7.
    // DoDataExchange does accept a group 0 given by the caller.
    if (m_groupList->GetCurSel() == 0)
        m_groupList->SetCurSel(7);
}

void CR_EditDataFormat::AddLine()
{
    if (!m_lines)
        return;
    auto line = std::make_unique<DataFormatItem>();
    ReadLine(*line);
    // If Add refuses the line, the unique_ptr still frees it. After success the list owns it, so
    // release() must follow or the line would be freed twice.
    if (!m_lines->Add(line.get()))
        return;
    line.release();
    FillLineList();
    m_lineList->SetCurSel(m_lineList->GetCount() - 1, false);
}

void CR_EditDataFormat::UpdateLine()
{
    const int row = m_lineList->GetCurSel();
    // Without a selected line the controls become a new line. OnOK and GenerateName depend on
    // this: values typed into an empty format are kept even if the add button was not pressed.
    if (!m_lines || m_lineList->GetCount() == 0 || row < 0 || row >= m_lines->GetCount()) {
        AddLine();
        return;
    }
    // Overwrites the caller's line in place. Cancelling the dialog does not undo it, so a caller
    // that needs this must pass a copy of its list.
    ReadLine(*m_lines->GetAt(row));
    FillLineList();
    m_lineList->SetCurSel(row, false);
}

void CR_EditDataFormat::DeleteLine()
{
    const int row = m_lineList->GetCurSel();
    if (!m_lines || m_lineList->GetCount() == 0 || row < 0 || row >= m_lines->GetCount())
        return;
    // The line and its row are removed at the same index to keep both sequences aligned. ShowLine
    // then loads whichever row is current.
    m_lines->RemoveAt(row);
    m_lineList->DeleteItem(row);
    m_lineList->Refresh();
    ShowLine();
}

void CR_EditDataFormat::GenerateName()
{
    // Stores pending edits first, so the name describes what the controls show. Each summary is
    // followed by a semicolon: lines A and B give "A;B;".
    UpdateLine();
    std::string name;
    if (m_lines)
        for (int i = 0; i < m_lines->GetCount(); ++i)
            name += std::string(DescribeFormatLine(*m_lines->GetAt(i)).GetText()) + ";";
    SetBoxText(kNameId, name.c_str());
}

void CR_EditDataFormat::OnOK()
{
    // Either branch stores the controls once, since GenerateName calls UpdateLine itself. This is
    // done before the base class closes the dialog, while the controls can still be read.
    if (IsBlankText(BoxText(kNameId)))
        GenerateName();
    else
        UpdateLine();
    CGDialog::OnOK();
}
