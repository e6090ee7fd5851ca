// The template view's cell-properties and report-settings commands: the
// dialog is filled from the selected cells or the template, and on OK the
// values it marks are applied with one undo step.
#include <algorithm>

#include "platform/kernel/msgbox.h"
#include "report/cell_flags.h"
#include "report/cell_properties.h"
#include "report/report_settings.h"
#include "report/reportview_dialogs.h"
#include "report/templateview.h"
#include "ui/controls/cells/cell.h"

namespace {

// Placement 0..4 of a template cell: bits 8-9, or 4 with the line bit.
int32_t CellPlacement(uint32_t flags)
{
    // The line bit wins over whatever bits 8-9 hold: 0x200 alone gives 2, but 0x200 together with
    // the line bit gives 4.
    return (flags & CellFlag::kStretchToLine) ? 4 : static_cast<int32_t>((flags >> 8) & 3);
}

void SetBit(uint32_t& flags, uint32_t bit, bool on)
{
    flags = on ? flags | bit : flags & ~bit;
}

void SetBits(uint32_t& flags, int shift, uint32_t mask, int32_t value)
{
    // `mask` is given unshifted and the value is cut to it, so a value that is too large cannot
    // spill into neighbouring fields. With shift 8, mask 3 and value 2, bits 8-9 are cleared and
    // 0x200 is set.
    flags = (flags & ~(mask << shift)) | ((static_cast<uint32_t>(value) & mask) << shift);
}

// Reads the flag word into the dialog's form. ApplyMarkedFlags is the way back, so a change to a
// bit or field here needs the same change there.
CellExtras ExtrasOf(uint32_t flags)
{
    CellExtras extras;
    extras.position = CellPlacement(flags);
    extras.outputCondition = CellOutputCondition(flags);
    extras.wrap = (flags & CellFlag::kGrowToText) ? 1 : 0;
    extras.removeEmpty = (flags & CellFlag::kRemoveEmptyBand) ? 1 : 0;
    extras.noCompute = (flags & CellFlag::kNoEvaluation) ? 1 : 0;
    extras.cyclic = (flags & CellFlag::kCyclic) ? 1 : 0;
    extras.interactive = (flags & CellFlag::kInteractive) ? 1 : 0;
    extras.dependent = (flags & CellFlag::kDependent) ? 1 : 0;
    return extras;
}

// The calculation and additional attributes the dialog marks, into one
// cell's flag word.
void ApplyMarkedFlags(const CR_Properties& dialog, uint32_t& flags)
{
    const CellExtras& e = dialog.m_extras;
    const CellExtrasMarks& m = dialog.m_extrasMarks;
    // Only marked attributes are written. The others keep each cell's own bits, which matters when
    // the selected cells differ from one another.
    if (m.wrap)
        SetBit(flags, CellFlag::kGrowToText, e.wrap != 0);
    if (m.position) {
        // Placement 4 lives in the line bit alone, so the two-bit field is zeroed for it. Choosing
        // 0 to 3 has to clear the line bit, or CellPlacement would go on answering 4.
        SetBits(flags, 8, 3, e.position == 4 ? 0 : e.position);
        SetBit(flags, CellFlag::kStretchToLine, e.position == 4);
    }
    if (m.removeEmpty)
        SetBit(flags, CellFlag::kRemoveEmptyBand, e.removeEmpty != 0);
    if (m.outputCondition)
        SetBits(flags, 20, 63, e.outputCondition);
    if (m.noCompute)
        SetBit(flags, CellFlag::kNoEvaluation, e.noCompute != 0);
    if (m.cyclic)
        SetBit(flags, CellFlag::kCyclic, e.cyclic != 0);
    if (m.interactive)
        SetBit(flags, CellFlag::kInteractive, e.interactive != 0);
    if (m.dependent)
        SetBit(flags, CellFlag::kDependent, e.dependent != 0);
    // The calculation takes bits 11-13 and its grouping bits 14-19, directly below the output
    // condition in bits 20-25. Widening one of these fields would overwrite the next.
    if (dialog.m_marks.calculation)
        SetBits(flags, 11, 7, dialog.m_calculation);
    if (dialog.m_marks.calculationFlag)
        SetBits(flags, 14, 63, dialog.m_resetGrouping);
}

template <typename T>
std::vector<CString> NamesOfList(const std::vector<std::unique_ptr<T>>& list)
{
    std::vector<CString> names;
    // A null entry still adds an empty name, so a position in the result equals the position in
    // the list.
    for (const auto& item : list)
        names.push_back(item ? item->name : CString());
    return names;
}

}  // namespace

INT_PTR CBlankovarTemplateView::RunDialog(CGDialog& dialog)
{
    return dialog.DoModal();
}

void CBlankovarTemplateView::EditCellProperties()
{
    if (GetSelectionCount() == 0)
        return;
    const ReportTemplate& t = TemplateDoc().m_template;
    const std::vector<CString> formats = NamesOfList(t.dataFormats);
    std::vector<CString> groupings, images;
    for (const auto& g : t.groupings)
        groupings.push_back(g ? g->expression : CString());
    for (const LVImage& image : Doc().m_images)
        images.push_back(image.name);
    CellFormatState state = ReadFormatOfSelection(*this);
    CR_Properties dialog(this);
    FillCellProperties(dialog, state, formats, groupings, t.expressions, images);
    dialog.m_noExtraButtons = false;
    // The extras and the calculation shown come from the first selected cell only; the dialog's
    // marks later decide what reaches the others.
    const CCell* first = GetCell(GetSelected(0));
    if (first) {
        dialog.m_extras = ExtrasOf(first->m_flags);
        dialog.m_calculation = CellCalcOperation(first->m_flags);
        dialog.m_resetGrouping = CellCalcGrouping(first->m_flags);
        // The texts editor holds the link texts while it is open.
        if (GetSelectionCount() == 1 && !m_textsEditorOpen)
            dialog.SetCellLinks(first->GetExtList());
    }
    // Cancelling leaves before PushUndo, so it adds no undo step and changes no cell.
    if (RunDialog(dialog) != IDOK)
        return;
    ReadCellProperties(dialog, state, formats);
    // Taken once, before the first change, so a single undo step covers the format, the flags and
    // the links of the whole selection.
    PushUndo();
    ApplyFormatToSelection(*this, state);
    for (int32_t i = 0; i < GetSelectionCount(); ++i) {
        const CellId id = GetSelected(i);
        CCell* cell = IsValidCell(id) ? GetCell(id) : nullptr;
        if (!cell)
            continue;
        ApplyMarkedFlags(dialog, cell->m_flags);
        // Repeats the condition under which the links were loaded. Without it, a dialog that was
        // never given the links could replace a cell's list with its own. The old list is freed
        // first because the items are then added one by one.
        if (dialog.m_marks.links && GetSelectionCount() == 1 && !m_textsEditorOpen) {
            cell->FreeExtList();
            for (const CCellExtItem& item : dialog.Links())
                cell->AddExtItem(item.kind, item.text[0], item.text[1], item.text[2], item.text[3]);
        }
        InvalidateCell(id);
    }
    SetModified(true);
    UpdateView();
    UpdateSelectionStatus();
}

void CBlankovarTemplateView::EditReportSettings()
{
    ReportTemplate& t = TemplateDoc().m_template;
    // The page values make a round trip: read from the view here, shown by FillReportSettings,
    // taken back by ReadReportSettings and stored by ApplyPageValues.
    ReportSettingsValues values = PageValuesOf(*this);
    CR_ReportSettings dialog(this);
    FillReportSettings(dialog, values);
    dialog.m_reportMode = 0;
    dialog.m_grid = Doc().m_gridStep;
    dialog.m_name = t.properties.name;
    dialog.m_mainView = t.properties.mainView;
    dialog.m_connection = t.properties.connection;
    dialog.m_interactiveText = t.properties.interactiveText;
    // While the texts editor is open the dialog gets neither texts nor parameters, and the same
    // test after OK keeps its blank fields from overwriting the template's.
    if (!m_textsEditorOpen) {
        dialog.m_entryText = t.properties.text;
        dialog.m_exitText = t.properties.textExit;
        dialog.SetParams(t.params, static_cast<int32_t>(t.params.size()));
    }
    if (RunDialog(dialog) != IDOK)
        return;
    ReadReportSettings(dialog, values);
    SetModified(true);
    const int32_t oldStep = Doc().m_gridStep;
    // A grid of zero or less is ignored and the old step stays, so the question about realigning
    // is not asked either.
    if (dialog.m_grid > 0)
        Doc().m_gridStep = dialog.m_grid;
    if (Doc().m_gridStep != oldStep &&
        Ask("Выровнять все ячейки по новой сетке?", "Параметры отчета", MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // The new step is already stored at this point, because SnapCellsToGrid takes no step of
        // its own. The undo snapshot must come before the cells move.
        PushUndo();
        SnapCellsToGrid();
    }
    ApplyPageValues(*this, values);
    t.properties.name = dialog.m_name;
    t.properties.mainView = dialog.m_mainView;
    t.properties.connection = dialog.m_connection;
    t.properties.interactiveText = dialog.m_interactiveText;
    // The texts editor holds the texts and parameters while it is open.
    if (!m_textsEditorOpen) {
        t.properties.text = dialog.m_entryText;
        t.properties.textExit = dialog.m_exitText;
        CopyReportParams(t.params, dialog.m_params);
    }
    UpdateScrollBars();
    InvalidateClientRect(nullptr, false);
}

void CBlankovarTemplateView::SnapCellsToGrid()
{
    bool moved = false;
    for (int32_t p = 0; p < GetPageCount(); ++p) {
        for (int32_t i = 0; i < GetPage(p)->m_count; ++i) {
            CCell& cell = GetPage(p)->m_cells[i];
            if (cell.IsEmpty())
                continue;
            RECT r;
            cell.GetRect(&r);
            RECT snapped = r;
            SnapRectToGrid(&snapped);
            // Compares left, top, right and bottom as four consecutive values. A cell already on
            // the grid is left alone and does not set `moved`, so a template with nothing to move
            // is not repaginated.
            if (std::equal(&r.left, &r.left + 4, &snapped.left))
                continue;
            CellId id = MakeCellId(p, i);
            SetCellRect(&id, snapped, false);
            moved = true;
        }
    }
    // Waits until both loops have ended, since they walk pages and cells by index and repaginating
    // could shift cells under them.
    if (moved)
        RepaginateCells();
    // Each section at least as large as its cells, on the grid.
    for (int v = 0; v < 2; ++v) {
        const bool vertical = v == 1;
        for (int32_t s = 0; s < GetSectionCount(vertical); ++s) {
            LVSection& section = vertical ? Doc().m_vSections[s] : Doc().m_hSections[s];
            // Content can only enlarge a section before snapping: size 40 with cells reaching 55
            // snaps 55, while size 80 with the same cells snaps 80. This runs for every section,
            // even when no cell moved.
            section.size = std::max(0, SnapToGrid(std::max(section.size, GetSectionContentExtent(vertical, s))));
        }
    }
    // Must follow the loop, as the pixel values are derived from the section sizes just changed.
    RecalcSectionPixels();
    InvalidateClientRect(nullptr, false);
}
