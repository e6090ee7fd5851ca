// The template view's list commands: grouping expressions, output formats,
// variables and output conditions (the cells' numbers follow deletions),
// the sections dialog, which changes the template as it goes, and the
// picture table.
#include "platform/kernel/msgbox.h"
#include "report/data_format_list.h"
#include "report/images_dialog.h"
#include "report/list_dialogs.h"
#include "report/sections_dialog.h"
#include "report/template_model.h"
#include "report/templateview.h"
#include "ui/controls/cells/cell.h"

namespace {

// The template view's sections as the sections dialog reads them.
class ViewSections : public CR_DataSection::Sections {
public:
    explicit ViewSections(CBlankovarTemplateView& view) : m_view(view) {}
    int32_t Count(bool vertical) const override { return m_view.GetSectionCount(vertical); }
    LVSection* At(bool vertical, int32_t index) override
    {
        if (index < 0 || index >= Count(vertical))
            return nullptr;
        return &(vertical ? m_view.Doc().m_vSections : m_view.Doc().m_hSections)[index];
    }

private:
    CBlankovarTemplateView& m_view;
};

std::vector<CString> GroupingTexts(const ReportTemplate& t)
{
    std::vector<CString> texts;
    for (const auto& g : t.groupings)
        texts.push_back(g ? g->expression : CString());
    return texts;
}

// Where a kind of cell index sits in the cell's flag word: the data format
// in the low 7 bits, the others in 6-bit fields.
struct IndexField {
    int shift;
    uint32_t mask;
};

IndexField FieldOf(CBlankovarTemplateView::CellReference kind)
{
    switch (kind) {
    case CBlankovarTemplateView::CellReference::kDataFormat: return {0, 0x7F};
    case CBlankovarTemplateView::CellReference::kGrouping: return {14, 63};
    case CBlankovarTemplateView::CellReference::kOutputCondition: break;
    }
    return {20, 63};
}

}  // namespace

void CBlankovarTemplateView::RenumberCellIndexes(CellReference kind, const std::vector<int32_t>& deleted)
{
    if (deleted.empty())
        return;
    const IndexField field = FieldOf(kind);
    for (int32_t p = 0; p < GetPageCount(); ++p) {
        CLVPage& page = *GetPage(p);
        for (int32_t i = 0; i < page.m_count; ++i) {
            CCell& cell = page.m_cells[i];
            if (cell.IsEmpty())
                continue;
            uint32_t& word = cell.m_flags;
            const auto old = static_cast<int32_t>((word >> field.shift) & field.mask);
            const int32_t renumbered = RenumberReference(deleted, old);
            if (renumbered != old)
                word = (word & ~(field.mask << field.shift)) |
                       ((static_cast<uint32_t>(renumbered) & field.mask) << field.shift);
        }
    }
}

void CBlankovarTemplateView::OnEditGrouping()
{
    ReportTemplate& t = TemplateDoc().m_template;
    CR_DataGrouping dialog(this);
    dialog.SetExpressionNames(t.groupings);
    if (RunDialog(dialog) != IDOK)
        return;
    SetModified(true);
    dialog.CopyExpressionsTo(t.groupings);
    RenumberCellIndexes(CellReference::kGrouping, dialog.GetDeletedNumbers());
    InvalidateClientRect(nullptr, false);
}

void CBlankovarTemplateView::OnEditFormats()
{
    ReportTemplate& t = TemplateDoc().m_template;
    CR_DataFormat dialog(this);
    dialog.CopyFormatsFrom(t.dataFormats);
    if (RunDialog(dialog) != IDOK)
        return;
    SetModified(true);
    dialog.CopyFormatsTo(t.dataFormats);
    RenumberCellIndexes(CellReference::kDataFormat, dialog.GetDeletedNumbers());
    InvalidateClientRect(nullptr, false);
}

void CBlankovarTemplateView::OnEditVariables()
{
    ReportTemplate& t = TemplateDoc().m_template;
    CR_DataVariable dialog(this);
    dialog.SetVariables(t.variables);
    dialog.SetGroupingTexts(GroupingTexts(t));
    if (RunDialog(dialog) != IDOK)
        return;
    SetModified(true);
    // Cells do not refer to variables: nothing to renumber.
    dialog.CopyVariablesTo(t.variables);
}

void CBlankovarTemplateView::OnEditOutputConditions()
{
    ReportTemplate& t = TemplateDoc().m_template;
    CR_PrintExpression dialog(this);
    dialog.SetExpressionNames(t.expressions);
    if (RunDialog(dialog) != IDOK)
        return;
    SetModified(true);
    dialog.CopyExpressionsTo(t.expressions);
    RenumberCellIndexes(CellReference::kOutputCondition, dialog.GetDeletedNumbers());
    InvalidateClientRect(nullptr, false);
}

void CBlankovarTemplateView::OnEditSections()
{
    ViewSections sections(*this);
    CR_DataSection dialog(this);
    dialog.SetSections(&sections, GetSafeHwnd());
    dialog.SetGroupingList(GroupingTexts(TemplateDoc().m_template));
    dialog.m_restricted = m_textsEditorOpen ? 1 : 0;
    RunDialog(dialog);
    // The dialog changed the template as it went (messages 1144 and 1146,
    // edits straight into the records), whatever button closed it.
    if (dialog.m_changed) {
        SetModified(true);
        RecalcSectionPixels();
        SendSectionBands(false);
        SendSectionBands(true);
        InvalidateClientRect(nullptr, false);
    }
}

void CBlankovarTemplateView::OnEditImages()
{
    LVImage* table = Doc().m_images;
    constexpr int kSlots = CLVDocument::kMaxImages;
    CR_Images dialog(this, table, kSlots);
    if (RunDialog(dialog) != IDOK)
        return;
    SetModified(true);
    dialog.GetImages(table, kSlots);
    // A cleared slot loses its picture, and no cell shows it any more.
    for (int i = 0; i < kSlots; ++i) {
        if (table[i].pictureFromCell || !table[i].name.IsBlank())
            continue;
        table[i].picture = CBinary();
        for (int32_t p = 0; p < GetPageCount(); ++p) {
            CLVPage& page = *GetPage(p);
            for (int32_t c = 0; c < page.m_count; ++c)
                if (!page.m_cells[c].IsEmpty() && page.m_cells[c].GetPictureIndex() == i + 1)
                    page.m_cells[c].SetPictureIndex(0);
        }
    }
    InvalidateClientRect(nullptr, false);
}
