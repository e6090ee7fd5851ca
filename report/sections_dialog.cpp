/*
 * Lists a template's sections of one orientation at a time and lets the user add, edit and delete
 * them. A list row's number is also the section's index in the owner's records, and the handlers
 * rely on that match. Inserts and deletes go to the owner window as synchronous messages, after
 * which the list is read again, while an edit is copied straight back into the record. SetSections
 * has to come before the dialog opens, because initialisation already fills the list.
 */
#include "report/sections_dialog.h"

#include <algorithm>
#include <string>

#include "platform/kernel/msgbox.h"
#include "report/dialog_frame.h"
#include "report/list_dialogs.h"
#include "report/section_properties.h"
#include "report/template_model.h"
#include "ui/controls/button/button.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/framework/dc.h"

namespace {

// A slot without text yields a shared static empty string, so the returned reference stays valid
// in both cases.
const CString& SectionTextOf(const LVSection& section, int32_t slot)
{
    static const CString empty;
    const CString* text = section.Text(slot);
    return text ? *text : empty;
}

void Hint(HWND dialog, const char* text)
{
    MessageBoxA(dialog, text, "Секции...", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

// Kind 0 leaves all four type flags clear, which StoreSectionProperties turns back into 0.
void LoadSectionProperties(CR_SectionProperties& d, const LVSection& s)
{
    using namespace SectionText;
    d.m_width = s.stripHeight;
    d.m_newPage = s.flags[kNewPageFlag];
    d.m_inside = s.flags[kInsideFlag];
    d.m_pageBreak = s.pageSettings;
    d.m_condIn = SectionTextOf(s, kCondIn);
    d.m_name = SectionTextOf(s, kName);
    d.m_condOut = SectionTextOf(s, kCondOut);
    d.m_textIn = SectionTextOf(s, kTextIn);
    d.m_textBefore = SectionTextOf(s, kTextBefore);
    d.m_textAfter = SectionTextOf(s, kTextAfter);
    d.m_textOut = SectionTextOf(s, kTextOut);
    d.m_newPageCondition = SectionTextOf(s, kNewPageCond);
    d.m_groupBy = SectionTextOf(s, kGroupBy);
    d.m_mainContext = SectionTextOf(s, kMainContext);
    d.m_linked = SectionTextOf(s, kLinked);
    d.m_pageHeader = s.kind == 1;
    d.m_pageFooter = s.kind == 2;
    d.m_groupHeader = s.kind == 3;
    d.m_subtotal = s.kind == 4;
}

void StoreSectionProperties(const CR_SectionProperties& d, LVSection& s)
{
    using namespace SectionText;
    s.stripHeight = d.m_width;
    // The first flag set wins, so a page header that is also marked as subtotal is stored as 1;
    // with no flag set the kind is 0.
    s.kind = d.m_pageHeader ? 1 : d.m_pageFooter ? 2 : d.m_groupHeader ? 3 : d.m_subtotal ? 4 : 0;
    s.flags[kNewPageFlag] = d.m_newPage;
    // Reads the kind assigned just above, so the order of these lines matters. A group header (3)
    // always stores 0 here, whatever the dialog held.
    s.flags[kInsideFlag] = s.kind == 1 || s.kind == 2 ? d.m_inside : 0;
    s.pageSettings = d.m_pageBreak;
    s.SetText(kCondIn, d.m_condIn);
    s.SetText(kName, d.m_name);
    s.SetText(kCondOut, d.m_condOut);
    s.SetText(kTextIn, d.m_textIn);
    s.SetText(kTextBefore, d.m_textBefore);
    s.SetText(kTextAfter, d.m_textAfter);
    s.SetText(kTextOut, d.m_textOut);
    s.SetText(kNewPageCond, d.m_newPageCondition);
    s.SetText(kGroupBy, d.m_groupBy);
    s.SetText(kMainContext, d.m_mainContext);
    s.SetText(kLinked, d.m_linked);
}

// A double click on a list row runs the same handler as the edit button.
CG_BEGIN_MESSAGE_MAP(CR_DataSection, CGDialog)
CG_ON_COMMAND(CR_DataSection::kHorizontalId, OnHorizontal)
CG_ON_COMMAND(CR_DataSection::kVerticalId, OnVertical)
CG_ON_COMMAND(CR_DataSection::kAddFirstId, OnAddFirst)
CG_ON_COMMAND(CR_DataSection::kAddAfterId, OnAddAfter)
CG_ON_COMMAND(CR_DataSection::kEditId, OnEdit)
CG_ON_CONTROL(LBN_DBLCLK, CR_DataSection::kListId, OnEdit)
CG_ON_COMMAND(CR_DataSection::kDeleteId, OnDelete)
CG_END_MESSAGE_MAP()

CR_DataSection::CR_DataSection(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Добавление / удаление секций"), kTemplateId), parent)
{}

// The window is destroyed here, while the list and button objects it contains still exist; the
// members are released only after this body.
CR_DataSection::~CR_DataSection()
{
    DestroyWindow();
}

void CR_DataSection::SetSections(Sections* sections, HWND owner)
{
    m_sections = sections;
    m_owner = owner;
}

BOOL CR_DataSection::OnInitDialog()
{
    PlaceDialog(m_hWnd, 400, 400);
    m_list = MakeDialogList(this, kListId, 15, 60, 365, 210);
    // The order of these calls fixes the indices: four picture buttons take 0 to 3, the horizontal
    // radio 4 and the vertical one 5. ShowKind addresses the radios by those numbers.
    m_buttons.push_back(
        MakeDialogButton(this, kAddFirstId, "", "Добавить секцию в начало списка", kPictureAdd, 15, 35, 24, 24));
    m_buttons.push_back(MakeDialogButton(this, kAddAfterId, "", "Добавить секцию после выбраной", 135, 40, 35, 24, 24));
    m_buttons.push_back(MakeDialogButton(this, kEditId, "", "Ввод параметров секции", 25, 65, 35, 24, 24));
    m_buttons.push_back(MakeDialogButton(this, kDeleteId, "", "Удалить секцию", kPictureDelete, 90, 35, 24, 24));
    m_buttons.push_back(MakeDialogRadio(this, kHorizontalId, "Горизонтальные секции", 1, 25, 275, 250, 27));
    m_buttons.push_back(MakeDialogRadio(this, kVerticalId, "Вертикальные секции", 1, 25, 300, 250, 27));
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_buttons.push_back(
        MakeDialogButton(this, IDCANCEL, "Выход", "Закрыть форму", kPictureCancel, 297, client.bottom - 32, 90, 27));
    m_buttons[4]->SetChecked(1);
    m_vertical = false;
    ListKind();
    return CGDialog::OnInitDialog();
}

void CR_DataSection::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    CGroupBox("", RECT{7, 30, 388, 330}, this).Draw(h);
    DrawDialogLabels(this, h, {{"Секции:", RECT{15, 10, 235, 30}, 9}}, true);
}

// Refills the list and keeps the selected row number, not the selected section. With row 5
// selected and 3 sections left, the selection lands on row 2; a list that was empty starts at row
// 0.
void CR_DataSection::ListKind()
{
    const int keep = m_list->GetCount() > 0 ? m_list->GetCurSel() : -1;
    m_list->ResetContent();
    const int32_t count = m_sections ? m_sections->Count(m_vertical) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const LVSection* s = m_sections->At(m_vertical, i);
        // A missing record still gets a blank row, otherwise later rows would no longer match
        // their section indices.
        m_list->AddItem(s ? SectionTextOf(*s, SectionText::kName).GetText() : "");
    }
    if (m_list->GetCount() > 0)
        m_list->SetCurSel(std::min(std::max(keep, 0), m_list->GetCount() - 1), false);
    m_list->Refresh();
}

void CR_DataSection::ShowKind(bool vertical)
{
    if (vertical == m_vertical)
        return;
    m_vertical = vertical;
    m_buttons[4]->SetChecked(vertical ? 0 : 1);
    m_buttons[5]->SetChecked(vertical ? 1 : 0);
    // Emptying the list first makes ListKind find no selection to keep, so the other orientation
    // opens on its first row.
    m_list->ResetContent();
    ListKind();
}

// Gives -1 for an empty list or a selection outside it, which the handlers take as nothing
// selected.
int CR_DataSection::SelectedRow() const
{
    const int row = m_list->GetCurSel();
    return m_list->GetCount() > 0 && row >= 0 && row < m_list->GetCount() ? row : -1;
}

INT_PTR CR_DataSection::RunProperties(CR_SectionProperties& dialog)
{
    return dialog.DoModal();
}

// Must run before the properties dialog is shown. Both orientations are handed over as pointers to
// the owner's records, index 0 horizontal and 1 vertical; without a section source both lists stay
// empty.
void CR_DataSection::Prepare(CR_SectionProperties& dialog)
{
    dialog.SetGroupingNames(m_groupings);
    dialog.SetContextNames(m_contexts);
    std::vector<const LVSection*> lists[2];
    for (int v = 0; v < 2 && m_sections; ++v)
        for (int32_t i = 0; i < m_sections->Count(v == 1); ++i)
            lists[v].push_back(m_sections->At(v == 1, i));
    dialog.SetSectionLists(lists[0], lists[1]);
    dialog.m_columnSection = m_vertical ? 1 : 0;
    dialog.m_restricted = m_restricted;
    dialog.m_reportPage = m_reportPage;
}

void CR_DataSection::Add(int after)
{
    CR_SectionProperties dialog(this);
    Prepare(dialog);
    if (RunProperties(dialog) != IDOK)
        return;
    LVSection section;
    // StoreSectionProperties writes only the slots it names, so every slot is given an empty text
    // beforehand.
    for (int32_t slot = 0; slot < LVSection::kTexts; ++slot)
        section.SetText(slot, "");
    StoreSectionProperties(dialog, section);
    const WORD position = after < 0 ? kAtStart : static_cast<WORD>(after);
    // The low word carries the orientation and the high word the position: a vertical section
    // after row 2 travels as 0x00020001. The section is a local variable, so its address is good
    // only until SendMessageA returns; posting the message would leave a dangling pointer.
    SendMessageA(m_owner, kInsertMessage, MAKEWPARAM(m_vertical ? 1 : 0, position), reinterpret_cast<LPARAM>(&section));
    m_changed = true;
    ListKind();
}

void CR_DataSection::OnAddFirst()
{
    Add(-1);
}

void CR_DataSection::OnAddAfter()
{
    const int row = SelectedRow();
    if (row < 0) {
        Hint(m_hWnd, "Необходимо выбрать секцию, после которой добавить новую");
        return;
    }
    Add(row);
}

// The record is written only after IDOK, so cancelling leaves it untouched. The number of sections
// does not change, so one row is updated instead of listing again.
void CR_DataSection::OnEdit()
{
    const int row = SelectedRow();
    LVSection* section = row >= 0 && m_sections ? m_sections->At(m_vertical, row) : nullptr;
    if (!section) {
        Hint(m_hWnd, "Необходимо выбрать секцию, параметры которой необходимо изменить");
        return;
    }
    CR_SectionProperties dialog(this);
    Prepare(dialog);
    LoadSectionProperties(dialog, *section);
    if (RunProperties(dialog) != IDOK)
        return;
    StoreSectionProperties(dialog, *section);
    m_changed = true;
    m_list->SetItemText(dialog.m_name, row, 0);
    m_list->Refresh();
}

void CR_DataSection::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0) {
        Hint(m_hWnd, "Необходимо выбрать секцию, которую следует удалить");
        return;
    }
    const std::string question =
        std::string("Вы уверены, что хотите удалить секцию '") + m_list->GetItemText(row, 0).GetText() + "'?";
    if (MessageBoxA(nullptr, question.c_str(), "Удаление секции", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Packed differently from the insert message: the orientation alone is in wParam and the row
    // is in lParam.
    SendMessageA(m_owner, kDeleteMessage, m_vertical ? 1 : 0, row);
    m_changed = true;
    // The owner may have deleted linked sections too: list again, keeping
    // the position (the last row when it was the last).
    m_list->SetCurSel(row, false);
    ListKind();
}
