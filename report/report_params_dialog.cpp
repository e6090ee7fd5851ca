/*
 * Edits a working copy of a report's parameters, with one set of controls showing the current
 * parameter. SetParams takes the list before the dialog runs, OnInitDialog builds the controls and
 * fills the list box, and GetParams copies the result out. LoadCurrent moves the selected
 * parameter into the controls and SaveCurrent moves the controls back into it, so the list rows
 * and m_params must keep the same order and length. m_loading is set while the code itself changes
 * controls, so that notifications raised meanwhile neither save nor load.
 */
#include "report/report_params_dialog.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/text/conversions.h"
#include "platform/kernel/msgbox.h"
#include "report/dialog_frame.h"
#include "report/params_source_dialog.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dc.h"

namespace {
// The value-kind buttons in kind order.
constexpr int kKindIds[3] = {CR_ReportParams::kValueRadio, CR_ReportParams::kListRadio,
                             CR_ReportParams::kIntervalRadio};
constexpr const char* kKindCaptions[3] = {"Значение", "Список", "Интервал"};
// A row number in both Types() and kEnabling; moving that type in either table means changing this
// too.
constexpr int kLabelType = 6;  // "Метка"

// Which of "Значение", "Список", "Интервал" and the value source a type
// enables, by its list position.
struct TypeEnabling {
    bool value, list, interval, source;
};
// Indexed by the row chosen in the type box, so the rows must stay in the order of Types(). For
// example, row 3 leaves the value button and the source button enabled and turns off list and
// interval.
constexpr TypeEnabling kEnabling[7] = {
    {true, true, true, true},      // Символьный
    {true, false, true, true},     // Числовой/Целый
    {true, false, true, true},     // Числовой/Вещественный
    {true, false, false, true},    // Логический
    {true, false, true, true},     // ДатаВремя
    {true, false, true, true},     // Дата
    {false, false, false, false},  // Метка
};
}  // namespace

// These texts are both what the type box shows and what a parameter stores as its type.
// LoadCurrent finds the row by comparing text, so a reworded entry would no longer match
// parameters that hold the old wording.
const std::vector<const char*>& CR_ReportParams::Types()
{
    static const std::vector<const char*> types = {
        "Символьный", "Числовой/Целый", "Числовой/Вещественный", "Логический", "ДатаВремя", "Дата", "Метка",
    };
    return types;
}

CG_BEGIN_MESSAGE_MAP(CR_ReportParams, CGDialog)
CG_END_MESSAGE_MAP()

CR_ReportParams::CR_ReportParams(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Параметры отчета"), kTemplateId), parent)
{}

CR_ReportParams::~CR_ReportParams()
{
    // The window is destroyed here, while the control objects still exist; the unique_ptr members
    // are released only after this body ends.
    DestroyWindow();
}

// Fills no controls, so it belongs before DoModal: OnInitDialog is what turns m_params into list
// rows. Null entries are dropped, which lets the other methods dereference each element unchecked.
void CR_ReportParams::SetParams(const ReportParamArray& params)
{
    m_params.clear();
    for (const auto& p : params)
        if (p)
            m_params.push_back(CopyReportParam(*p));
    m_current = -1;
}

int32_t CR_ReportParams::GetParams(ReportParamArray& params) const
{
    // A parameter without a name is no parameter (the empty one the dialog
    // offers when the list is empty, confirmed untouched).
    params.clear();
    // The working copy itself stays untouched. With parameters named "A", blank and "B", the
    // caller gets "A" and "B" and the count 2.
    for (const auto& p : m_params)
        if (!p->name.IsBlank())
            params.push_back(CopyReportParam(*p));
    return static_cast<int32_t>(params.size());
}

BOOL CR_ReportParams::OnInitDialog()
{
    RECT window{}, client{};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    // PlaceDialog is given an outer size, so the frame's thickness (window size minus client size)
    // is added to the wanted client size. A window 306 wide with a client area of 300 asks for 440
    // + 6 = 446.
    PlaceDialog(m_hWnd, window.right - window.left - client.right + kClientWidth,
                window.bottom - window.top - client.bottom + kClientHeight);
    const int w = kClientWidth, h = kClientHeight;

    m_nameBox = MakeDialogTextBox(this, kNameId, 180, 10, 250);
    m_typeBox = MakeDialogCombo(this, kTypeId, 180, 40, 250, 23);
    for (const char* type : Types())
        AddComboRow(*m_typeBox, type);
    m_widthBox = MakeDialogTextBox(this, kWidthId, 330, 70, 100);
    m_pageBox = MakeDialogTextBox(this, kPageId, 330, 100, 100);
    m_initialBox = MakeDialogTextBox(this, kInitialId, 180, 130, 250);
    // The array position is the kind number used by LoadCurrent, SetKind and ApplyEnabling. The
    // buttons land at x = 20, 160 and 300.
    for (int kind = 0; kind < 3; ++kind)
        m_kinds[kind] = MakeDialogRadio(this, kKindIds[kind], kKindCaptions[kind], 1, 20 + 140 * kind, 172, 120, 27);
    const struct {
        int id;
        const char* tip;
        int picture;
    } buttons[] = {
        {kAddId, "Добавить параметр", kPictureAdd},
        {kSourceId, "Задать источник значений параметра", 17},
        {kDeleteId, "Удалить параметр", kPictureDelete},
        {kUpId, "Переместить вверх", 15},
        {kDownId, "Переместить вниз", 16},
    };
    int x = 15;
    for (const auto& b : buttons) {
        // m_buttons owns the button, while m_sourceButton merely points at it. The pointer
        // survives later push_backs because a growing vector moves the unique_ptrs, not the
        // buttons.
        m_buttons.push_back(MakeDialogButton(this, b.id, "", b.tip, b.picture, x, 243, 23, 23));
        if (b.id == kSourceId)
            m_sourceButton = m_buttons.back().get();
        x += 24;
    }
    m_list = MakeDialogList(this, kListId, 15, 272, 410, 160, {390});
    m_buttons.push_back(
        MakeDialogButton(this, IDOK, "Ввести", "Записать параметры", kPictureOk, w - 185, h - 32, 86, 27));
    m_buttons.push_back(
        MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel, w - 96, h - 32, 86, 27));

    // Rows are added under m_loading so that a selection notification raised meanwhile does not
    // load a parameter before the list is complete.
    m_loading = true;
    for (const auto& p : m_params)
        m_list->AddItem(p->name);
    m_loading = false;
    const BOOL result = CGDialog::OnInitDialog();
    // An empty list starts with one fresh parameter, so the fields have something to write to.
    // Otherwise the first row is selected and loaded explicitly.
    if (m_params.empty()) {
        AddParam();
    } else {
        m_list->SetCurSel(0, false);
        LoadCurrent();
    }
    return result;
}

// m_current may be -1, after SetParams or a deletion for instance, so it is checked here before it
// is used as an index.
bool CR_ReportParams::HasCurrent() const
{
    return m_current >= 0 && static_cast<size_t>(m_current) < m_params.size();
}

void CR_ReportParams::LoadCurrent()
{
    if (!m_list)
        return;
    // The list box decides which parameter is current; callers select a row first and then call
    // this. No selection leaves m_current without a parameter and the fields as they were.
    m_current = m_list->GetCurSel();
    if (!HasCurrent())
        return;
    const ReportParam& p = *m_params[static_cast<size_t>(m_current)];
    // Without the flag, a change notification from the name box would run SaveCurrent at once and
    // write the previous parameter's width, page and initial value into this one.
    m_loading = true;
    m_nameBox->SetText(p.name, true);
    const auto& types = Types();
    // A type text not found in Types() leaves row at -1. SaveCurrent then keeps the stored text
    // instead of overwriting it.
    int row = -1;
    for (size_t i = 0; i < types.size(); ++i)
        if (p.type == types[i])
            row = static_cast<int>(i);
    m_typeBox->SetCurSel(row);
    m_widthBox->SetText(std::to_string(p.width).c_str(), true);
    m_pageBox->SetText(std::to_string(p.page).c_str(), true);
    m_initialBox->SetText(p.initval, true);
    // m_source is the working source of the current parameter. EditSource changes it, and
    // SaveCurrent copies it back.
    CopyValueSource(m_source, p.source);
    // Compares the stored kind with the button position, so kParamSingle, kParamList and
    // kParamInterval have to equal 0, 1 and 2.
    for (int kind = 0; kind < 3; ++kind)
        m_kinds[kind]->SetChecked(p.paramType == kind);
    m_loading = false;
    ApplyEnabling();
    if (IsWindowVisible(m_hWnd))
        m_nameBox->SetFocus();
}

// Writes all the fields back, whichever one changed, so the controls must be showing the parameter
// at m_current when this runs.
void CR_ReportParams::SaveCurrent()
{
    if (m_loading || !HasCurrent())
        return;
    ReportParam& p = *m_params[static_cast<size_t>(m_current)];
    const int row = m_typeBox->GetCurSel();
    if (row >= 0)
        p.type = m_typeBox->GetItemText(row, 0);
    p.name = m_nameBox->GetText();
    p.width = TextToInt(m_widthBox->GetText());
    p.page = TextToInt(m_pageBox->GetText());
    p.initval = m_initialBox->GetText();
    // With no button checked, as ChooseType leaves it for the label type, the kind falls through
    // to kParamSingle.
    p.paramType = m_kinds[2]->IsChecked() ? kParamInterval : m_kinds[1]->IsChecked() ? kParamList : kParamSingle;
    CopyValueSource(p.source, m_source);
    m_list->SetItemText(p.name, m_current, 0);
    m_list->InvalidateItem(m_current);
}

void CR_ReportParams::RefuseTypingWithoutParam(int id)
{
    CCTextBox* box = id == kNameId    ? m_nameBox.get()
                     : id == kWidthId ? m_widthBox.get()
                     : id == kPageId  ? m_pageBox.get()
                                      : m_initialBox.get();
    // A field that is already empty has nothing to refuse, so no message appears.
    if (!box || box->GetText().IsEmpty())
        return;
    m_loading = true;
    // Emptying the box raises another change; under m_loading it ends in SaveCurrent, which
    // returns at once.
    box->SetText("", true);
    m_loading = false;
    MessageBoxA(m_hWnd, "Нет параметра, к которому относится введенный текст.\nДобавьте параметр кнопкой \"+\".",
                "Параметры отчета", MB_OK | MB_ICONEXCLAMATION);
}

void CR_ReportParams::ApplyEnabling()
{
    const int row = m_typeBox ? m_typeBox->GetCurSel() : -1;
    // Without a known type the buttons keep the state they had.
    if (row < 0 || row >= static_cast<int>(std::size(kEnabling)))
        return;
    const TypeEnabling& e = kEnabling[row];
    m_kinds[0]->SetEnabledState(e.value);
    m_kinds[1]->SetEnabledState(e.list);
    m_kinds[2]->SetEnabledState(e.interval);
    if (m_sourceButton)
        m_sourceButton->SetEnabledState(e.source);
}

void CR_ReportParams::ChooseType()
{
    const int row = m_typeBox->GetCurSel();
    // A new type drops the old kind, since the new type may not allow it: the kind goes back to
    // the single value, or to none for the label type. This precedes SaveCurrent, which reads the
    // buttons.
    if (row >= 0 && row < static_cast<int>(Types().size())) {
        m_kinds[0]->SetChecked(row != kLabelType);
        m_kinds[1]->SetChecked(0);
        m_kinds[2]->SetChecked(0);
    }
    SaveCurrent();
    ApplyEnabling();
}

void CR_ReportParams::SetKind(int kind)
{
    for (int k = 0; k < 3; ++k)
        m_kinds[k]->SetChecked(k == kind);
    SaveCurrent();
}

// The parameter and its row are appended together, keeping both sequences in step. Selecting the
// last row makes LoadCurrent pick up the new parameter.
void CR_ReportParams::AddParam()
{
    if (!m_list)
        return;
    m_params.push_back(std::make_unique<ReportParam>());
    m_list->AddItem("");
    m_list->SetCurSel(m_list->GetCount() - 1, false);
    LoadCurrent();
}

void CR_ReportParams::DeleteParam()
{
    if (!HasCurrent())
        return;
    m_params.erase(m_params.begin() + m_current);
    m_list->DeleteItem(m_current);
    // The old index is dropped before LoadCurrent asks the list for its selection. After the last
    // parameter goes it stays -1, and typing is then answered by RefuseTypingWithoutParam.
    m_current = -1;
    if (m_list->GetCount() > 0)
        LoadCurrent();
}

void CR_ReportParams::MoveParam(int step)
{
    if (!HasCurrent())
        return;
    const int other = m_current + step;
    // Moving past either end does nothing: with three parameters, step 1 from index 2 gives 3 and
    // returns.
    if (other < 0 || static_cast<size_t>(other) >= m_params.size())
        return;
    std::swap(m_params[static_cast<size_t>(m_current)], m_params[static_cast<size_t>(other)]);
    m_list->SetItemText(m_params[static_cast<size_t>(m_current)]->name, m_current, 0);
    m_list->SetItemText(m_params[static_cast<size_t>(other)]->name, other, 0);
    // The current parameter follows its new position. The fields already show it, so the selection
    // changes under m_loading and nothing is reloaded.
    m_current = other;
    m_loading = true;
    m_list->SetCurSel(other, false);
    m_loading = false;
    m_list->Refresh();
}

// The source is written only after OK; a cancelled dialog returns false and leaves it as it was.
bool CR_ReportParams::EditSource(ParamValueSource& source)
{
    CR_ParametersSource dialog(this);
    dialog.SetSource(source);
    if (dialog.DoModal() != IDOK)
        return false;
    dialog.GetSource(source);
    return true;
}

BOOL CR_ReportParams::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case kNameId:
    case kWidthId:
    case kPageId:
    case kInitialId:
        if (code == EN_CHANGE && !m_loading && !HasCurrent())
            RefuseTypingWithoutParam(id);
        else if (code == EN_CHANGE)
            SaveCurrent();
        return TRUE;
    case kTypeId:
        if (code == CBN_SELCHANGE && !m_loading)
            ChooseType();
        return TRUE;
    case kListId:
        if (code == LBN_SELCHANGE && !m_loading)
            LoadCurrent();
        return TRUE;
    case kValueRadio:
    case kListRadio:
    case kIntervalRadio:
        // Codes 0 and 1 are a click and an accelerator; other notifications from the radio buttons
        // are swallowed.
        if (code <= 1 && !m_loading)
            SetKind(id == kValueRadio ? 0 : id == kListRadio ? 1 : 2);
        return TRUE;
    default: break;
    }
    // The ids below are plain buttons, so higher notification codes go to the base class. OK and
    // Cancel reach it through the default branch.
    if (code > 1)
        return CGDialog::OnCommand(wParam, lParam);
    switch (id) {
    case kAddId: AddParam(); return TRUE;
    case kDeleteId: DeleteParam(); return TRUE;
    case kUpId: MoveParam(-1); return TRUE;
    case kDownId: MoveParam(1); return TRUE;
    case kSourceId:
        // The source dialog changes just m_source; SaveCurrent is what puts it into the parameter.
        if (HasCurrent() && EditSource(m_source))
            SaveCurrent();
        return TRUE;
    default: return CGDialog::OnCommand(wParam, lParam);
    }
}

void CR_ReportParams::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    CGroupBox frame("", RECT{10, 163, 430, 205}, this);
    frame.Draw(h);
    DrawDialogLabels(this, h,
                     {
                         {"Имя: ", RECT{10, 12, 175, 32}, 9},
                         {"Тип: ", RECT{10, 42, 175, 62}, 9},
                         {"Предпочтительная ширина органа управления: ", RECT{10, 72, 325, 92}, 9},
                         {"Страница для размещения параметра: ", RECT{10, 102, 325, 122}, 9},
                         {"Начальное значение: ", RECT{10, 132, 175, 152}, 9},
                     },
                     true);
}
