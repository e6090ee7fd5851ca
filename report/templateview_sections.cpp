// The template view's section and page-break commands: the properties of
// the menu section (a new name carried into the sections linked to it),
// deleting it, the settings of the marked page breaks and deleting them.
#include "platform/kernel/msgbox.h"
#include "report/page_break_settings.h"
#include "report/section_properties.h"
#include "report/sections_dialog.h"
#include "report/template_model.h"
#include "report/templateview.h"

namespace {

// The section texts the texts editor holds while it is open.
constexpr int32_t kEditorSlots[] = {SectionText::kCondIn,     SectionText::kCondOut,   SectionText::kTextIn,
                                    SectionText::kTextBefore, SectionText::kTextAfter, SectionText::kTextOut,
                                    SectionText::kNewPageCond};

// An absent slot reads as an empty string, so callers can compare and store texts without a null
// test. The result is a value of its own, which is what lets EditSectionProperties keep old texts
// across the store.
CString SlotText(const LVSection& section, int32_t slot)
{
    const CString* text = section.Text(slot);
    return text ? *text : CString();
}

// The page settings a break's values fall back to: the template's own page
// (margins reordered to left, right, top, bottom).
LVPageBreak PageOfTemplate(const CLVDocument& doc)
{
    LVPageBreak page;
    page.paperType = doc.m_page.paperType;
    page.orientation = doc.m_page.orientation;
    page.paperWidth = doc.m_page.paperWidth;
    page.paperHeight = doc.m_page.paperHeight;
    for (int side = 0; side < 4; ++side)
        page.borders[side] = doc.m_page.borders[side];
    // The index is the break's side and the value the page's: the break's margins[1] is read from
    // the page's margins[2] and margins[2] from margins[1], while the first and last stay in
    // place. The borders above need no such mapping.
    const int fromPage[4] = {0, 2, 1, 3};
    for (int side = 0; side < 4; ++side)
        page.margins[side] = doc.m_page.margins[fromPage[side]];
    return page;
}

// Each page value from the first marked break that has one (-1 where none
// has), the text and condition from the last marked break.
LVPageBreak MergedMarkedBreaks(const LVPageBreakList& breaks)
{
    LVPageBreak merged;
    // The value -1 means "nothing found yet" to take below. Borders and margins are not reset
    // here, so they are filled only where a newly built LVPageBreak already holds -1.
    merged.paperType = merged.orientation = merged.paperWidth = merged.paperHeight = -1;
    // The first real value wins: marked breaks with orientations -1, 1 and 0 give 1, because -1 is
    // passed over and 0 finds the place already taken.
    auto take = [](int32_t& into, int32_t value) {
        if (into == -1 && value != -1)
            into = value;
    };
    for (int32_t i = 0; i < breaks.GetCount(); ++i) {
        const LVPageBreak* b = breaks.GetAt(i);
        if (!b || !b->marked)
            continue;
        take(merged.paperType, b->paperType);
        take(merged.orientation, b->orientation);
        take(merged.paperWidth, b->paperWidth);
        take(merged.paperHeight, b->paperHeight);
        for (int side = 0; side < 4; ++side) {
            take(merged.borders[side], b->borders[side]);
            take(merged.margins[side], b->margins[side]);
        }
        // Unlike the page values these are replaced at each marked break, so an empty text in the
        // last one hides a filled text before it.
        merged.text = b->text;
        merged.condition = b->condition;
    }
    // Only the orientation gets a definite value when no marked break has one; the other page
    // values may leave here as -1, and EditPageBreak hands the dialog the template's page
    // alongside them.
    if (merged.orientation == -1)
        merged.orientation = 0;
    return merged;
}

}  // namespace

// Fills the dialog from the section and its surroundings, and changes the document only after
// IDOK. The order then matters: undo step, copies of the old texts, links to the old name, the
// store, and last the texts put back if the texts editor is open.
void CBlankovarTemplateView::EditSectionProperties()
{
    const bool vertical = m_menuSectionVertical;
    // The index can be -1, which OnDeleteSection leaves behind after a deletion.
    if (m_menuSection < 0 || m_menuSection >= GetSectionCount(vertical))
        return;
    // This reference is used again after the modal dialog, so the section must stay where it is
    // until the store is done.
    LVSection& section = (vertical ? Doc().m_vSections : Doc().m_hSections)[m_menuSection];
    CR_SectionProperties dialog(this);
    std::vector<CString> groupings;
    // A null grouping still adds an empty name, which keeps positions in this list equal to those
    // in the template's groupings.
    for (const auto& g : TemplateDoc().m_template.groupings)
        groupings.push_back(g ? g->expression : CString());
    dialog.SetGroupingNames(groupings);
    std::vector<const LVSection*> lists[2];
    // Index 0 collects the horizontal sections and index 1 the vertical ones, the same coding as
    // m_columnSection.
    for (int v = 0; v < 2; ++v)
        for (int32_t i = 0; i < GetSectionCount(v == 1); ++i)
            lists[v].push_back(GetSection(v == 1, i));
    dialog.SetSectionLists(lists[0], lists[1]);
    dialog.m_columnSection = vertical ? 1 : 0;
    dialog.m_restricted = m_textsEditorOpen ? 1 : 0;
    dialog.m_reportPage = PageOfTemplate(Doc());
    LoadSectionProperties(dialog, section);
    // Must follow LoadSectionProperties, which would otherwise fill the fields again. The blanks
    // never reach the section, since the kept texts are written back after the store.
    if (m_textsEditorOpen) {
        dialog.m_condIn = dialog.m_condOut = dialog.m_textIn = dialog.m_textBefore = dialog.m_textAfter =
            dialog.m_textOut = dialog.m_newPageCondition = CString();
    }
    if (RunDialog(dialog) != IDOK)
        return;
    PushUndo();
    SetModified(true);
    CString kept[std::size(kEditorSlots)];
    for (size_t i = 0; i < std::size(kEditorSlots); ++i)
        kept[i] = SlotText(section, kEditorSlots[i]);
    const CString keptPageText = section.pageSettings.text;
    const CString oldName = SlotText(section, SectionText::kName);
    // Links are made by name, so a rename must reach every section of the same direction that
    // refers to the old one. Renaming "A" to "B" turns a link "a" into "B", as the match ignores
    // case. A blank old name cannot have been linked to and is skipped.
    if (dialog.m_name != oldName && !oldName.IsBlank()) {
        for (int32_t i = 0; i < GetSectionCount(vertical); ++i) {
            LVSection& other = (vertical ? Doc().m_vSections : Doc().m_hSections)[i];
            const CString linked = SlotText(other, SectionText::kLinked);
            if (!linked.IsBlank() && linked.CompareNoCase(oldName) == 0)
                other.SetText(SectionText::kLinked, dialog.m_name);
        }
    }
    StoreSectionProperties(dialog, section);
    if (m_textsEditorOpen) {
        for (size_t i = 0; i < std::size(kEditorSlots); ++i)
            section.SetText(kEditorSlots[i], kept[i]);
        section.pageSettings.text = keptPageText;
    }
    RecalcSectionPixels();
    SendSectionBands(vertical);
    InvalidateClientRect(nullptr, false);
}

void CBlankovarTemplateView::OnDeleteSection()
{
    if (m_menuSection < 0 || m_menuSection >= GetSectionCount(m_menuSectionVertical))
        return;
    if (Ask("Вы уверены, что хотите удалить секцию?", "Удаление секции", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    SetModified(true);
    // The direction travels as a number, 1 for vertical and 0 for horizontal.
    OnDeleteSectionMessage(m_menuSectionVertical ? 1 : 0, m_menuSection);
    // The old index would now name the following section or none; -1 makes both section commands
    // return at their range check.
    m_menuSection = -1;
    InvalidateClientRect(nullptr, false);
}

// Edits all marked breaks as one: the dialog opens with their merged values, and on IDOK its
// result is stored into each of them.
void CBlankovarTemplateView::EditPageBreak()
{
    LVPageBreakList& breaks = Doc().m_pageBreaks;
    if (CountMarkedPageBreaks() == 0)
        return;
    CR_PageBreakSettings dialog(this);
    dialog.Load(MergedMarkedBreaks(breaks), PageOfTemplate(Doc()));
    dialog.m_hideTexts = m_textsEditorOpen ? 1 : 0;
    if (RunDialog(dialog) != IDOK)
        return;
    PushUndo();
    SetModified(true);
    for (int32_t i = 0; i < breaks.GetCount(); ++i) {
        LVPageBreak* b = breaks.GetAt(i);
        if (b && b->marked)
            dialog.Store(*b);
    }
    InvalidateClientRect(nullptr, false);
}

void CBlankovarTemplateView::OnDeletePageBreaks()
{
    if (CountMarkedPageBreaks() == 0)
        return;
    if (Ask("Вы уверены, что хотите удалить разрыв страниц?", "Удаление разрывов страниц",
            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    PushUndo();
    SetModified(true);
    LVPageBreakList& breaks = Doc().m_pageBreaks;
    // The next break moves into the place of a removed one: the same index
    // is looked at again.
    for (int32_t i = 0; i < breaks.GetCount();) {
        // The line is invalidated before the removal, while index i still refers to this break.
        if (breaks.GetAt(i)->marked) {
            InvalidatePageBreakLine(i);
            breaks.RemoveAt(i);
        } else {
            ++i;
        }
    }
    UpdateView();
}
