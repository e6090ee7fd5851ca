/*
 * Edits the extra cell properties in a modal dialog. The caller fills m_values, m_cellKind and the
 * expression list first; OnInitDialog builds the controls to suit them, DoDataExchange copies the
 * values to the controls on load and back on save, and OnCommand marks the groups the user
 * touches. Each row of the condition list carries a key that ties it to an expression. While
 * m_loading is set, OnCommand does not take changes made by code for the user's.
 */
#include "report/extended_cp_dialog.h"

#include <string>

#include "platform/kernel/msgbox.h"
#include "report/dialog_frame.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/items/groupbox.h"
#include "ui/framework/dc.h"
#include "ui/framework/ddx.h"

namespace {
// The position radios in position order.
constexpr int kPositionIds[5] = {CR_ExtendedCP::kFloating, CR_ExtendedCP::kFromStart, CR_ExtendedCP::kFromEnd,
                                 CR_ExtendedCP::kSectionSize, CR_ExtendedCP::kColumnSize};
// Index i means the same choice here, in kPositionIds and in CellExtras::position, so the three
// orders must change together.
constexpr const char* kPositionCaptions[5] = {"Плавающая", "Относительно начала секции", "Относительно конца секции",
                                              "По ширине/высоте секции", "По ширине/высоте столбца/строки"};
// Key of the blank row; being below zero, it stands for no condition.
constexpr const char* kNoRow = "-1";
}  // namespace

CG_BEGIN_MESSAGE_MAP(CR_ExtendedCP, CGDialog)
CG_END_MESSAGE_MAP()

CR_ExtendedCP::CR_ExtendedCP(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Прочие параметры"), kTemplateId), parent)
{}

CR_ExtendedCP::~CR_ExtendedCP()
{
    DestroyWindow();
}

BOOL CR_ExtendedCP::OnInitDialog()
{
    PlaceDialog(m_hWnd, 380, 470);
    m_buttons.push_back(MakeDialogCheckBox(this, kNoCompute, "Не вычислять значение",
                                           "Не вычислять значение ячейки в процессе расчетов", 10, 10, 326, 27, false));
    // Any other kind gets no kWrap box; Check then answers null and the exchange leaves
    // m_values.wrap as it came.
    if (m_cellKind == 0)
        m_buttons.push_back(MakeDialogCheckBox(this, kWrap, "Переносить по словам",
                                               "Делает возможным изменение#высоты ячейки в процессе расчетов", 10, 40,
                                               326, 27, false));
    else if (m_cellKind == 1)
        m_buttons.push_back(MakeDialogCheckBox(this, kWrap, "Отображать цифры под кодом",
                                               "Отображать цифровое значение штрихового кода", 10, 40, 326, 27, false));
    m_buttons.push_back(MakeDialogCheckBox(this, kConditionBox, "Выводить, только если выражение истинно.",
                                           "Ячейка попадет в отчет, только#если указанное выражение истинно", 10, 70,
                                           336, 27, false));
    m_conditionList = MakeDialogCombo(this, kConditionList, 10, 100, 336, 23, true);
    // The key is the index in m_expressions, not the row number, because empty expressions are
    // skipped. With "A", "", "B" the rows get keys 0 and 2, then the blank row gets -1.
    for (size_t i = 0; i < m_expressions.size(); ++i)
        if (!m_expressions[i].IsEmpty())
            AddComboRow(*m_conditionList, m_expressions[i], std::to_string(i).c_str());
    if (!m_expressions.empty())
        AddComboRow(*m_conditionList, "", kNoRow);
    m_buttons.push_back(MakeDialogCheckBox(this, kRemoveEmpty, "Убирать пустые строки",
                                           "Сжимать отчет, в случае, если ячейка не попала в отчет", 10, 130, 326, 27,
                                           false));
    m_buttons.push_back(MakeDialogCheckBox(this, kCyclic, "Выводить циклически",
                                           "Циклически выводить ячейки по текущему контексту", 10, 160, 326, 27,
                                           false));
    m_buttons.push_back(MakeDialogCheckBox(this, kInteractive, "Интерактивность",
                                           "Позволяет вычислять значение в сформированном отчете", 10, 190, 150, 27,
                                           false));
    m_buttons.push_back(MakeDialogCheckBox(this, kDependent, "Зависимая ячейка",
                                           "Вычислять значение на основе значений#других ячеек в сформированном отчете",
                                           170, 190, 150, 27, false));
    for (int i = 0; i < 5; ++i)
        m_buttons.push_back(MakeDialogRadio(this, kPositionIds[i], kPositionCaptions[i], 1, 20, 240 + 30 * i, 300, 27));
    m_buttons.push_back(
        MakeDialogButton(this, IDOK, "Сохранить", "Сохранить изменения", kPictureOk, 145, 402, 110, 27));
    m_buttons.push_back(
        MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel, 259, 402, 100, 27));
    // Comes after the controls are made, since DoDataExchange uses the list, the condition box and
    // the radios without a null check.
    return CGDialog::OnInitDialog();
}

CCButton* CR_ExtendedCP::Check(int id) const
{
    for (const auto& b : m_buttons)
        if (b && b->m_hWnd && GetDlgCtrlID(b->m_hWnd) == id)
            return b.get();
    return nullptr;
}

void CR_ExtendedCP::DoDataExchange(void* context)
{
    auto* dx = static_cast<CGDataExchange*>(context);
    const int expressions = static_cast<int>(m_expressions.size());
    const struct {
        int id;
        BYTE* value;
    } flags[] = {
        {kNoCompute, &m_values.noCompute}, {kCyclic, &m_values.cyclic},           {kRemoveEmpty, &m_values.removeEmpty},
        {kWrap, &m_values.wrap},           {kInteractive, &m_values.interactive}, {kDependent, &m_values.dependent},
    };
    if (!dx->m_bSaveAndValidate) {
        m_loading = true;
        m_changes = CellExtrasMarks{};
        // An expression number past the end of the list counts as no condition: with 3
        // expressions, 4 leaves the box unchecked.
        m_conditionChecked = m_values.outputCondition != 0 && m_values.outputCondition <= expressions ? 1 : 0;
        for (const auto& f : flags)
            if (CCButton* b = Check(f.id))
                b->SetChecked(*f.value ? 1 : 0);
        Check(kConditionBox)->SetChecked(m_conditionChecked);
        for (int i = 0; i < 5; ++i)
            Check(kPositionIds[i])->SetChecked(i == m_values.position ? 1 : 0);
        // Disables and clears the dependent box when interactivity is off, so a loaded dependent
        // of 1 with interactive 0 shows unchecked. The call also raises the interactive mark,
        // which is taken back because the user has changed nothing yet.
        OnInteractive();
        m_changes.interactive = false;
        int row = -1;
        // Stored numbers start at 1 and keys at 0: condition 3 selects the row with key 2. An
        // unchecked box or no matching key leaves the row at -1.
        for (int r = 0; r < m_conditionList->GetCount() && m_conditionChecked; ++r)
            if (ParseRowKey(m_conditionList->GetItemText(r, 1)) == m_values.outputCondition - 1)
                row = r;
        m_conditionList->SetCurSel(row);
        m_loading = false;
    } else {
        m_conditionChecked = Check(kConditionBox)->IsChecked() ? 1 : 0;
        for (const auto& f : flags)
            if (CCButton* b = Check(f.id))
                *f.value = b->IsChecked() ? 1 : 0;
        // Position 0 is the fallback, so the floating radio needs no test; the loop stops at the
        // first checked one from 4 down to 1.
        m_values.position = 0;
        for (int i = 4; i >= 1 && m_values.position == 0; --i)
            if (Check(kPositionIds[i])->IsChecked())
                m_values.position = i;
        // The reverse of the load: key 2 is stored as 3. A negative key or an unchecked box stores
        // 0.
        const int key = SelectedRowKey(*m_conditionList);
        m_values.outputCondition = m_conditionChecked && key >= 0 ? key + 1 : 0;
    }
    // Both directions end by fitting the list to the condition box; on save the selected key has
    // already been read, so clearing the selection loses nothing.
    OnConditionBox();
}

void CR_ExtendedCP::OnConditionBox()
{
    const bool on = Check(kConditionBox)->IsChecked();
    m_conditionList->EnableWindow(on);
    if (!on) {
        // Selecting the blank row here is not the user's choice, so the guard is raised around it.
        // The former value is put back, not a plain false, so that a load in progress would stay
        // guarded.
        const bool loading = m_loading;
        m_loading = true;
        m_conditionList->SetCurSel(m_conditionList->FindStringExact(-1, ""));
        m_loading = loading;
    }
    m_changes.outputCondition = true;
}

void CR_ExtendedCP::OnInteractive()
{
    CCButton* dependent = Check(kDependent);
    const bool on = Check(kInteractive)->IsChecked();
    dependent->EnableWindow(on);
    if (!on)
        dependent->SetChecked(0);
    m_changes.interactive = true;
}

BOOL CR_ExtendedCP::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // Stands before the loading test below and answers TRUE for every list notification, so none
    // reaches the base class.
    if (id == kConditionList) {
        if (code == CBN_SELCHANGE && !m_loading)
            m_changes.outputCondition = true;
        return TRUE;
    }
    if (code > 1 || m_loading)
        return CGDialog::OnCommand(wParam, lParam);
    switch (id) {
    case kConditionBox: OnConditionBox(); return TRUE;
    case kInteractive: OnInteractive(); return TRUE;
    case kWrap: m_changes.wrap = true; return TRUE;
    case kRemoveEmpty: m_changes.removeEmpty = true; return TRUE;
    case kNoCompute: m_changes.noCompute = true; return TRUE;
    case kCyclic: m_changes.cyclic = true; return TRUE;
    case kDependent: m_changes.dependent = true; return TRUE;
    default: break;
    }
    for (int positionId : kPositionIds)
        if (id == positionId) {
            m_changes.position = true;
            return TRUE;
        }
    return CGDialog::OnCommand(wParam, lParam);
}

void CR_ExtendedCP::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    CGroupBox frame(" Местоположение относительно секции ", RECT{10, 220, 356, 395}, this);
    frame.Draw(h);
    DrawDialogLabels(this, h, {}, true);
}
