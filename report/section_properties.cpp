/*
 * Edits the settings of one section in a modal dialog. The caller fills the public values and the
 * lists first; OnInitDialog then builds the controls from them, and DoDataExchange carries the
 * values to the controls and back, so it needs the controls to exist. The condition and script
 * texts and the page-break settings bypass that exchange: their editors write straight to the
 * members as each is confirmed. The kind boxes decide which other controls may be used, and
 * ApplyEnabling applies those rules after loading and after each kind change.
 */
#include "report/section_properties.h"

#include "platform/kernel/msgbox.h"
#include "report/expression_entry.h"
#include "report/page_break_settings.h"
#include "report/template_model.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dc.h"
#include "ui/framework/ddx.h"
#include "ui/framework/menuitems.h"

namespace {

// The six text buttons and the new-page condition: id, caption, tooltip,
// place, and whether the text is an expression.
struct TextButton {
    int id;
    const char* caption;
    const char* tip;
    int x, y;
    bool expression;
};
// The order must match the texts array in OnCommand, which pairs the entries by index: moving a
// line here alone would open a button's editor on another button's text.
constexpr TextButton kTextButtons[] = {
    {CR_SectionProperties::kCondInId, "Условие входа в секцию", "Ввод условия проверяемого при входе в секцию", 20, 288,
     true},
    {CR_SectionProperties::kTextInId, "Скрипт входа в секцию", "Ввод скрипта выполняемого при входе в секцию", 202, 288,
     false},
    {CR_SectionProperties::kTextBeforeId, "Скрипт до вывода ячеек", "Ввод скрипта выполняемого перед выводом ячеек",
     384, 288, false},
    {CR_SectionProperties::kTextAfterId, "Скрипт после вывода ячеек", "Ввод скрипта выполняемого после вывода ячеек",
     20, 326, false},
    {CR_SectionProperties::kCondOutId, "Условие выхода из секции", "Ввод условия проверяемого при выходе из секции",
     202, 326, true},
    {CR_SectionProperties::kTextOutId, "Текст выхода из секции", "Ввод текста выполняемого при выходе из секции", 384,
     326, false},
};

// The kinds that exclude one another, as OnKindBox enforces. kInsideId is left out because it
// refines a page header or footer and is no kind of its own.
constexpr int kKindIds[] = {CR_SectionProperties::kPageHeaderId, CR_SectionProperties::kPageFooterId,
                            CR_SectionProperties::kGroupHeaderId, CR_SectionProperties::kSubtotalId};

// Without a valid selection the answer is an empty string, the same as for the blank row, so both
// mean that no section is linked.
CString ComboText(const CCComboBox& combo)
{
    const int row = combo.GetCurSel();
    return row >= 0 && row < combo.GetCount() ? combo.GetItemText(row, 0) : CString();
}

// Empty text selects the last row, because FillLinkedList puts its blank row there. In an emptied
// list that comes to -1, no selection.
void SelectText(CCComboBox& combo, const CString& text)
{
    combo.SetCurSel(text.IsEmpty() ? combo.GetCount() - 1 : combo.FindStringExact(-1, text));
}

}  // namespace

// OnCommand does not consume these ids but passes them on to the base class, so a branch added
// there for one of them would bypass its handler here.
CG_BEGIN_MESSAGE_MAP(CR_SectionProperties, CGDialog)
CG_ON_COMMAND(CR_SectionProperties::kNewPageId, OnNewPage)
CG_ON_COMMAND(CR_SectionProperties::kGroupByButtonId, OnGroupByButton)
CG_ON_CONTROL(EN_CHANGE, CR_SectionProperties::kGroupById, OnGroupByEdited)
CG_END_MESSAGE_MAP()

std::vector<CR_SectionProperties::MenuItem> CR_SectionProperties::GroupingMenu(const std::vector<CString>& groupings)
{
    // Numbers come from the position in the full list, not in the menu: "a", "", "b" gives items 1
    // and 3, and ChooseGrouping(3) finds "b" at index 2.
    std::vector<MenuItem> items;
    for (size_t i = 0; i < groupings.size(); ++i)
        if (!groupings[i].IsEmpty())
            items.push_back({groupings[i], static_cast<int>(i) + 1});
    return items;
}

// The comma expression registers the template before the base constructor receives its id.
CR_SectionProperties::CR_SectionProperties(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Параметры секции"), kTemplateId), parent)
{
    // Each label carries the id of the control it describes, so that EnableLabelled can switch
    // both with one id.
    const struct {
        int id;
        const char* text;
        RECT place;
    } labels[] = {
        {kWidthId, "Ширина:", {20, 32, 80, 52}},
        {kNameId, "Наименование", {200, 14, 300, 34}},
        {kGroupById, "Выражение группировки", {300, 88, 560, 108}},
        {kMainContextId, "Основной контекст", {300, 143, 560, 163}},
        {kLinkedId, "Связанная секция", {300, 198, 560, 218}},
    };
    for (const auto& l : labels)
        m_labels.push_back({l.id, {l.text, l.place, 9}});
}

CR_SectionProperties::~CR_SectionProperties()
{
    // The window goes here, while the control objects still exist; the members holding them are
    // destroyed only after this body ends.
    DestroyWindow();
}

// The sections are not owned and must outlive the dialog's use of them. Set them before the dialog
// opens, since OnInitDialog decides from them whether the width can be edited.
void CR_SectionProperties::SetSectionLists(std::vector<const LVSection*> rows, std::vector<const LVSection*> columns)
{
    m_rows = std::move(rows);
    m_columns = std::move(columns);
}

// Searches by window id, so it finds nothing before OnInitDialog has created the buttons. Several
// callers use the result unchecked and rely on that order.
CCButton* CR_SectionProperties::Box(int id) const
{
    for (const auto& b : m_buttons)
        if (b && ::GetDlgCtrlID(b->m_hWnd) == id)
            return b.get();
    return nullptr;
}

// An id without a label counts as disabled.
bool CR_SectionProperties::LabelEnabled(int id) const
{
    for (const auto& l : m_labels)
        if (l.first == id)
            return l.second.enabled;
    return false;
}

// Creates every control before calling the base class at the end, because the data exchange and
// the enabling rules reach for all of them.
BOOL CR_SectionProperties::OnInitDialog()
{
    PlaceDialog(m_hWnd, 578, 445);
    m_widthBox = MakeDialogTextBox(this, kWidthId, 85, 30, 80);
    // The width is kept by the sections' strips in a template.
    m_widthBox->EnableWindow(m_rows.empty() && m_columns.empty());
    m_nameBox = MakeDialogTextBox(this, kNameId, 300, 12, 262);
    m_buttons.push_back(
        MakeDialogCheckBox(this, kNewPageId, "С новой страницы", nullptr, 200, 45, 170, 27, m_newPage != 0));
    m_buttons.push_back(MakeDialogButton(this, kNewPageCondId, "",
                                         "Условие, при выполнении которого необходимо добавлять разрыв страницы", 61,
                                         375, 46, 24, 24));
    m_buttons.push_back(
        MakeDialogButton(this, kPageBreakId, "", "Параметры связанного разрыва страницы", 25, 401, 46, 24, 24));
    const struct {
        int id;
        const char* caption;
        const char* tip;
        int x, y;
    } kinds[] = {
        {kPageHeaderId, "Верхний колонтитул", "Секция является верхним колонтитулом", 20, 100},
        {kPageFooterId, "Нижний колонтитул", "Секция является нижним колонтитулом", 20, 130},
        {kInsideId, "Внутри границ листа", "Выводить колонтитул внутри границ листа", 40, 160},
        {kGroupHeaderId, "Заголовок группы", "Секция является заголовком группы", 20, 190},
        {kSubtotalId, "Подитог", "Секция является подитогом другой секции", 20, 220},
    };
    for (const auto& k : kinds)
        m_buttons.push_back(MakeDialogCheckBox(this, k.id, k.caption, k.tip, k.x, k.y, 240, 27, false));
    m_groupByBox = MakeDialogTextBox(this, kGroupById, 300, 110, 236);
    auto groupBy = MakeDialogButton(this, kGroupByButtonId, "", "Ввод выражения", 61, 538, 110, 24, 23);
    groupBy->m_menuCommands = true;
    for (const MenuItem& item : GroupingMenu(m_groupings)) {
        CGMenuItemSpec spec;
        spec.text = item.text;
        // Number 3 becomes id 42003, and OnCommand subtracts the base again. Numbers up to 1000
        // stay clear of the context menu's ids, which start above 43000.
        spec.id = kGroupingMenuBase + item.number;
        groupBy->MenuItems().AddItem(spec);
    }
    groupBy->SetDropDownPart(!GroupingMenu(m_groupings).empty());
    m_buttons.push_back(std::move(groupBy));
    // The main context is typed or chosen from the database's named views
    // (the application's list when the caller gave none); a blank one
    // leaves the records to a context the section's texts open.
    if (m_contexts.empty())
        for (const PickerEntry& view : DialogHost().PickerList(kViewsList))
            m_contexts.push_back(view.text);
    static constexpr const char* kContextTip =
        "Представление из справочника представлений (spr_v000); пусто - записи дает контекст, "
        "открытый текстом входа в секцию";
    m_contextBox = MakeDialogTextBox(this, kMainContextId, 300, 165, 236, "Пусто: контекст из текста секции");
    m_contextBox->SetTipText(kContextTip);
    auto contexts = MakeDialogButton(this, kMainContextButtonId, "", kContextTip, -1, 538, 165, 24, 23);
    contexts->m_menuCommands = true;
    contexts->m_menuOnly = true;
    for (size_t i = 0; i < m_contexts.size(); ++i) {
        CGMenuItemSpec spec;
        spec.text = m_contexts[i];
        // The first name gets 43001; the base itself stays free for the notice shown when there
        // are no names.
        spec.id = kContextMenuBase + 1 + static_cast<int>(i);
        contexts->MenuItems().AddItem(spec);
    }
    // The notice uses the bare base id, which OnCommand's range check excludes, so choosing it
    // leaves the context box unchanged.
    if (m_contexts.empty()) {
        CGMenuItemSpec spec;
        spec.text = "В базе данных нет представлений: введите имя или оставьте пустым";
        spec.id = kContextMenuBase;
        contexts->MenuItems().AddItem(spec);
    }
    contexts->SetDropDownPart(true);
    m_buttons.push_back(std::move(contexts));
    m_linkedList = MakeDialogCombo(this, kLinkedId, 300, 220, 262, 23);
    FillLinkedList();
    for (const TextButton& t : kTextButtons)
        m_buttons.push_back(MakeDialogButton(this, t.id, t.caption, t.tip, -1, t.x, t.y, 176, 34));
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // Both buttons hang on the bottom right corner: this one ends 96 from the right edge, leaving
    // a gap of 2 before the cancel button at 94.
    m_buttons.push_back(MakeDialogButton(this, IDOK, "Ввести", "Записать параметры", kPictureOk, client.right - 196,
                                         client.bottom - 37, 100, 27));
    m_buttons.push_back(MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel,
                                         client.right - 94, client.bottom - 37, 86, 27));
    return CGDialog::OnInitDialog();
}

// Rebuilds the list from the plain sections of the same direction, columns for a column section
// and rows otherwise. The selection is carried over by its text, since row numbers may change.
void CR_SectionProperties::FillLinkedList()
{
    const CString shown = ComboText(*m_linkedList);
    m_linkedList->ResetContent();
    for (const LVSection* s : m_columnSection ? m_columns : m_rows)
        if (s && s->kind == kSectionPlain) {
            const CString* name = s->Text(LVSection::kNameSlot);
            AddComboRow(*m_linkedList, name ? name->GetText() : "");
        }
    // The blank row means no link and must stay last, because SelectText finds it by position.
    AddComboRow(*m_linkedList, "");
    SelectText(*m_linkedList, shown);
}

// Runs in both directions: m_bSaveAndValidate set reads the controls into the members, clear loads
// the controls from them.
void CR_SectionProperties::DoDataExchange(void* context)
{
    auto* dx = static_cast<CGDataExchange*>(context);
    // Paired by index with the ids below; keep both in the same order.
    BYTE* flags[] = {&m_newPage, &m_pageHeader, &m_pageFooter, &m_groupHeader, &m_subtotal, &m_inside};
    const int ids[] = {kNewPageId, kPageHeaderId, kPageFooterId, kGroupHeaderId, kSubtotalId, kInsideId};
    for (size_t i = 0; i < std::size(ids); ++i)
        if (CCButton* box = Box(ids[i])) {
            if (dx->m_bSaveAndValidate)
                *flags[i] = box->IsChecked() ? 1 : 0;
            else
                box->SetChecked(*flags[i] ? 1 : 0);
        }
    if (dx->m_bSaveAndValidate) {
        // For a page header or footer ApplyEnabling has emptied the list, so the link is saved as
        // empty.
        m_linked = ComboText(*m_linkedList);
        m_mainContext = m_contextBox->GetText();
        m_mainContext.TrimLeft();
        m_mainContext.TrimRight();
    } else {
        // Must come before ApplyEnabling, whose refill of the list keeps only what is selected by
        // then.
        SelectText(*m_linkedList, m_linked);
        m_contextBox->SetText(m_mainContext, true);
    }
    DDX_TextInt(dx, kWidthId, m_width);
    DDX_Text(dx, kNameId, m_name);
    DDX_Text(dx, kGroupById, m_groupBy);
    if (!dx->m_bSaveAndValidate) {
        // Cleared after the texts are loaded, because filling the grouping box can itself raise
        // EN_CHANGE and set the flag.
        m_groupingChanged = 0;
        ApplyEnabling();
        OnNewPage();
    }
}

// Switches the control and its label's drawing state; either may be absent. The label changes on
// screen only with the next repaint, which ApplyEnabling requests.
void CR_SectionProperties::EnableLabelled(int id, bool on)
{
    if (HWND control = GetDlgItem(m_hWnd, id))
        if (CGWnd* wnd = CGWnd::FromHandle(control))
            wnd->EnableWindow(on ? TRUE : FALSE);
    for (auto& l : m_labels)
        if (l.first == id)
            l.second.enabled = on;
}

// Derives the state of the dependent controls from the kind boxes. Disabling the grouping or
// context box keeps its text, which the exchange still saves, whereas the linked section and the
// inside box are really cleared.
void CR_SectionProperties::ApplyEnabling()
{
    CCButton* header = Box(kPageHeaderId);
    CCButton* footer = Box(kPageFooterId);
    // A column section cannot be a page header or footer. Both ticks go before the boxes are read
    // below, so a loaded value cannot affect the rules.
    if (m_columnSection) {
        header->SetChecked(0);
        footer->SetChecked(0);
        header->EnableWindow(FALSE);
        footer->EnableWindow(FALSE);
    }
    const bool anyKind =
        header->IsChecked() || footer->IsChecked() || Box(kGroupHeaderId)->IsChecked() || Box(kSubtotalId)->IsChecked();
    const bool grouped = Box(kGroupHeaderId)->IsChecked() || Box(kSubtotalId)->IsChecked();
    EnableLabelled(kGroupById, anyKind && grouped);
    Box(kGroupByButtonId)->EnableWindow(anyKind && grouped);
    // Only an ordinary section, with no kind ticked, takes a main context.
    EnableLabelled(kMainContextId, !anyKind);
    Box(kMainContextButtonId)->EnableWindow(!anyKind);
    if (header->IsChecked() || footer->IsChecked()) {
        Box(kInsideId)->EnableWindow(TRUE);
        EnableLabelled(kLinkedId, false);
        m_linkedList->ResetContent();
        m_linkedList->SetCurSel(-1);
    } else {
        EnableLabelled(kLinkedId, true);
        FillLinkedList();
        Box(kInsideId)->SetChecked(0);
        Box(kInsideId)->EnableWindow(FALSE);
    }
    // Labels are painted by OnDraw and are not windows, so their new state needs a repaint.
    Invalidate();
}

// Ticking one kind clears the other three; unticking it leaves an ordinary section. Going from
// page footer to group header thus clears the footer, refills the linked list and opens the
// grouping box.
void CR_SectionProperties::OnKindBox(int id)
{
    if (Box(id) && Box(id)->IsChecked())
        for (int other : kKindIds)
            if (other != id)
                Box(other)->SetChecked(0);
    ApplyEnabling();
}

// Also run after loading, which is how m_restricted reaches the text buttons. The page-break
// button ignores the restriction, as EditPageBreak hides the texts inside that dialog instead.
void CR_SectionProperties::OnNewPage()
{
    const bool on = Box(kNewPageId)->IsChecked();
    Box(kPageBreakId)->EnableWindow(on);
    Box(kNewPageCondId)->EnableWindow(on && !m_restricted);
    for (const TextButton& t : kTextButtons)
        Box(t.id)->EnableWindow(!m_restricted);
}

// The editor works on its own copy; `text` changes only when it is confirmed.
bool CR_SectionProperties::EditText(CString& text, bool expression)
{
    std::unique_ptr<CR_EnterText> editor =
        expression ? std::make_unique<CR_EnterExpression>(this) : std::make_unique<CR_EnterText>(this);
    editor->m_text = text;
    if (editor->DoModal() != IDOK)
        return false;
    text = editor->m_text;
    return true;
}

INT_PTR CR_SectionProperties::RunPageBreak(CR_PageBreakSettings& dialog)
{
    return dialog.DoModal();
}

// Settings are written back only on IDOK; any other result leaves the caller's record as it was.
bool CR_SectionProperties::EditPageBreak(LVPageBreak& settings)
{
    CR_PageBreakSettings dialog(this);
    dialog.Load(settings, m_reportPage);
    dialog.m_hideTexts = m_restricted;
    if (RunPageBreak(dialog) != IDOK)
        return false;
    dialog.Store(settings);
    return true;
}

void CR_SectionProperties::EditValue(CString& value, bool expression)
{
    // A copy protects the value should an override of EditText change its argument and still
    // answer false.
    CString text = value;
    if (EditText(text, expression))
        value = text;
}

void CR_SectionProperties::OnGroupByButton()
{
    // Starts from the box, not from m_groupBy, which may lag behind what was typed until the next
    // exchange.
    CString text = m_groupByBox->GetText();
    if (!EditText(text, true))
        return;
    m_groupByBox->SetText(text, true);
    m_groupingChanged = 1;
}

void CR_SectionProperties::OnGroupByEdited()
{
    m_groupingChanged = 1;
}

// Takes the number from 1 that GroupingMenu assigned; a number outside the list is ignored.
void CR_SectionProperties::ChooseGrouping(int number)
{
    if (number < 1 || number > static_cast<int>(m_groupings.size()))
        return;
    m_groupByBox->SetText(m_groupings[number - 1], true);
    m_groupingChanged = 1;
}

BOOL CR_SectionProperties::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // Id 43002 selects index 1. The lower bound is exclusive because names start at the base plus
    // 1.
    if (id > kContextMenuBase && id <= kContextMenuBase + static_cast<int>(m_contexts.size())) {
        m_contextBox->SetText(m_contexts[static_cast<size_t>(id - kContextMenuBase - 1)], true);
        m_contextBox->SetFocus();
        return TRUE;
    }
    if (id > kGroupingMenuBase && id <= kGroupingMenuBase + static_cast<int>(m_groupings.size())) {
        ChooseGrouping(id - kGroupingMenuBase);
        return TRUE;
    }
    for (int kind : kKindIds)
        if (id == kind) {
            OnKindBox(id);
            return TRUE;
        }
    // Same order as kTextButtons, since the index found there selects the text here.
    CString* texts[] = {&m_condIn, &m_textIn, &m_textBefore, &m_textAfter, &m_condOut, &m_textOut};
    for (size_t i = 0; i < std::size(kTextButtons); ++i)
        if (id == kTextButtons[i].id) {
            EditValue(*texts[i], kTextButtons[i].expression);
            return TRUE;
        }
    if (id == kNewPageCondId) {
        EditValue(m_newPageCondition, true);
        return TRUE;
    }
    if (id == kPageBreakId) {
        LVPageBreak settings = m_pageBreak;
        if (EditPageBreak(settings))
            m_pageBreak = settings;
        return TRUE;
    }
    // The remaining ids, the new-page box and the grouping button among them, go on to the base
    // class.
    return CGDialog::OnCommand(wParam, lParam);
}

// The background comes first, or it would cover the frames and labels painted after it.
void CR_SectionProperties::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    CGroupBox(" Ширина ", RECT{10, 10, 185, 70}, this).Draw(h);
    CGroupBox(" Тип секции ", RECT{10, 80, 285, 260}, this).Draw(h);
    CGroupBox(" Условия / Скрипты ", RECT{10, 270, 568, 365}, this).Draw(h);
    std::vector<DialogLabel> labels;
    for (const auto& l : m_labels)
        labels.push_back(l.second);
    DrawDialogLabels(this, h, labels, true);
}
