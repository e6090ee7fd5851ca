// Output of one template cell into the computed report: its output
// condition, value, growth to its text and link items.
#include <cstring>
#include <memory>

#include "core/text/alloc.h"
#include "report/cell_flags.h"
#include "report/link_text.h"
#include "report/report_document.h"
#include "script/evaluate.h"
#include "script/unwind.h"

namespace {

// The last message of the evaluator without the label of the part that was
// evaluated (the cell knows where it is).
CString MessageWithoutLabel(const CEvalErrorState& errors)
{
    // With the label "HS:A" and the message "HS:A: no value", the result is "no value". The search
    // for ": " starts behind the label, so a colon inside the label is not taken for the
    // separator. A message that does not start with the label, or has no separator after it, is
    // returned whole.
    const CString& text = errors.lastMessage;
    const int32_t label = errors.sourceLabel.GetLength();
    if (label > 0 && text.GetLength() > label &&
        std::strncmp(text.GetText(), errors.sourceLabel.GetText(), label) == 0) {
        const char* rest = std::strstr(text.GetText() + label, ": ");
        if (rest)
            return CString(rest + 2);
    }
    return text;
}

}  // namespace

CString TemplateCellText(const CCell& cell)
{
    const CBTreeNode* node = cell.GetContent();
    if (!node)
        return CString();
    // A null result from formatting gives an empty text. The text goes into a CString before its
    // buffer is passed to MemRealloc with size 0.
    char* text = FormatTypedValue(node, nullptr, nullptr, nullptr);
    CString out(text ? text : "");
    MemRealloc(text, 0, false);
    return out;
}

// Creates the computed cell for one template cell and returns its bottom right corner. {0, 0}
// means that nothing was placed or that its rectangle could not be read.
POINT CBlankovarDocument::OutputCells(SectionRunState& row, SectionRunState& column, int32_t cellIndex, CellId* out,
                                      RemovableAreaList& columnAreas, RemovableAreaList& rowAreas)
{
    // Tested for each cell, so a stop request takes effect in the middle of a section by unwinding
    // out of it.
    if (m_stopRequested)
        CScriptUnwind::ThrowStop();
    // Set before the first return, so the caller sees kNoCell whenever no cell was made.
    if (out)
        *out = kNoCell;
    const CCell& source = *m_templateCells[static_cast<size_t>(cellIndex)];
    RECT rect;
    source.GetRect(&rect);
    // Moves the cell from its template place to the output place. If the row's counter is 200 and
    // its value 1500, dy is 1300, and a cell at template height 300 lands at 1600.
    const int32_t dx = column.values[0] - column.counters[0], dy = row.values[1] - row.counters[0];
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;

    m_evaluator->m_errors.sourceLabel = "Условие вывода ячеек";
    // Conditions are numbered from 1, so number 3 is expressions[2] and 0 means none. A number
    // beyond the list or a blank expression counts as no condition, and the cell is output.
    const int32_t condition = CellOutputCondition(source.m_flags);
    const auto& conditions = m_template.expressions;
    if (condition > 0 && condition <= static_cast<int32_t>(conditions.size()) &&
        !conditions[static_cast<size_t>(condition - 1)].IsBlank() &&
        !m_evaluator->EvaluateBool(conditions[static_cast<size_t>(condition - 1)])) {
        // A cell that is held back can still hand in its rectangle, as a candidate for removing
        // the empty band it leaves.
        if (source.m_flags & CellFlag::kRemoveEmptyBand)
            RecordRemovableArea(&rect, &columnAreas, &rowAreas);
        return POINT{0, 0};
    }

    CellId id = AddCell(rect);
    if (id < 0 || (id & 0xFFFF) == 0xFFFF)
        return POINT{0, 0};
    CCell* cell = GetCell(id);
    if (!cell)
        return POINT{0, 0};
    cell->m_format = source.m_format;
    cell->m_colorsA = source.m_colorsA;
    cell->m_colorsB = source.m_colorsB;
    // The produced cell gets link items of its own below.
    cell->m_flags = source.m_flags & ~CCell::kFlagExtList;
    cell->Deselect();

    // The label depends only on the section, so it is kept and rebuilt only when another section
    // begins, not for each cell.
    if (m_cellLabelSection != row.section.get() || m_cellLabel.IsEmpty()) {
        m_cellLabelSection = row.section.get();
        m_cellLabel = CString("HS:") + GetSectionCaption(false, row.section.get()) + "\\Ячейка";
    }
    m_evaluator->m_errors.sourceLabel = m_cellLabel;
    const CString& content = m_templateTexts[static_cast<size_t>(cellIndex)];
    CEvalValue value;
    // The sources are tried in order: a chart, then an accumulated result, then the cell's own
    // text. The evaluator's report count is noted before evaluation, so a later difference shows
    // that this cell produced a new message and not an older one.
    if (source.GetContentKind() == kCellChart) {
        BuildChartCell(id, source, content, &value, rect);
    } else if (CellCalcOperation(source.m_flags) != kCalcNone) {
        GetCalcResult(cellIndex, &value);
    } else if (const uint32_t reported = m_evaluator->m_errors.reports;
               (source.m_flags & CellFlag::kNoEvaluation) || !m_programs.Evaluate(*m_evaluator, content, &value)) {
        if (source.m_flags & (CellFlag::kNoEvaluation | CellFlag::kInteractive)) {
            // A label shows its text; an input cell is computed later, from
            // what the user enters.
            value.SetCString(content);
            if (source.m_flags & CellFlag::kInteractive)
                m_interactive.AddItem(id, content, (source.m_flags & CellFlag::kDependent) ? 1 : 0);
        } else {
            // The cell says why it has no value; the log has the message too.
            const CString shown = CString("Ошибка: ") + (m_evaluator->m_errors.reports != reported
                                                             ? MessageWithoutLabel(m_evaluator->m_errors)
                                                             : CString("выражение не вычисляется"));
            // Each failure is counted, but only the first text is kept.
            if (m_failedCells++ == 0)
                m_firstCellError = shown;
            value.SetCString(shown);
        }
    }
    // A picture made from the value (charts have theirs already).
    if (source.GetContentKind() != kCellChart)
        ApplyPictureValue(id, &value);
    // The value is stored before AssignCellValue runs, because that call is given only the cell's
    // id. Dependent input cells are left out there.
    SetCellEvalValue(id, value, false);
    // An input cell's value goes into its variable at once.
    if ((source.m_flags & CellFlag::kInteractive) && !(source.m_flags & CellFlag::kDependent))
        m_interactive.AssignCellValue(id);

    if (source.m_flags & CellFlag::kGrowToText) {
        // The height is set to exactly what the content needs, measured after the value is in
        // place. SetCellRect may change the id, so the steps below use id and no longer the cell
        // pointer.
        const SIZE needed = MeasureCellContent(id);
        RECT grown;
        if (GetCellDocRect(id, &grown)) {
            grown.bottom = grown.top + needed.cy;
            SetCellRect(&id, grown, false);
        }
    }
    const int32_t font = source.GetFontIndex();
    if (font >= 0 && font < kMaxFonts)
        ++m_fonts[font].count;

    if (source.m_flags & CCell::kFlagExtList)
        OutputLinkItems(source, id);
    if (out)
        *out = id;
    // Read back from the report, so the corner includes any growth to the text.
    RECT done;
    if (!GetCellDocRect(id, &done))
        return POINT{0, 0};
    return POINT{done.right, done.bottom};
}

// Evaluates the template cell's link items and adds the results to the produced cell. An item
// whose condition is false is left out, and so is one whose required script fails.
void CBlankovarDocument::OutputLinkItems(const CCell& source, CellId id)
{
    const CCellExtList* list = source.GetExtList();
    CCell* cell = GetCell(id);
    if (!list || !cell)
        return;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        const CCellExtItem* item = list->GetAt(i);
        if (!item)
            continue;
        const CString& name = item->text[0];
        const CString& text = item->text[1];
        const CString& parameters = item->text[2];
        const CString& condition = item->text[3];
        if (!condition.IsBlank() && !m_evaluator->EvaluateBool(condition))
            continue;
        CString target, values;
        CString itemName = name;
        if (item->kind == kLinkLink) {
            // Without a script the item's name is itself the target. Otherwise the script runs and
            // the target is read from _ЯЧЕЙКА or, if that is blank, from _ССЫЛКА, and also
            // replaces the item's name.
            if (text.IsBlank()) {
                target = name;
            } else {
                if (!m_evaluator->Execute(text))
                    continue;
                target = m_evaluator->EvaluateString("_ЯЧЕЙКА");
                if (target.IsBlank())
                    target = m_evaluator->EvaluateString("_ССЫЛКА");
                itemName = target;
            }
            if (!parameters.IsBlank()) {
                // Cleared before each use, so parameters of the item before do not carry over. For
                // this kind a failing parameter script only leaves the values empty; in the branch
                // below it drops the item.
                m_evaluator->Execute("_ПАРАМЕТРЫ= ''");
                if (m_evaluator->Execute(parameters))
                    values = m_evaluator->EvaluateString("_ПАРАМЕТРЫ");
            }
        } else {
            m_evaluator->Execute("_ПАРАМЕТРЫ= ''");
            m_evaluator->m_errors.sourceLabel = CString("Вычисление параметров связанного отчета/команды\\") + name;
            if (!parameters.IsBlank() && !m_evaluator->Execute(parameters))
                continue;
            // A query's text is a script that leaves the finished SQL in _ЗАПРОС. For a report or
            // command the text is copied as it stands and used when the link is followed.
            if (item->kind == kLinkQuery) {
                m_evaluator->Execute("_ЗАПРОС= ''");
                m_evaluator->m_errors.sourceLabel = CString("Вычисление текста связанного запроса\\") + name;
                if (!m_evaluator->Execute(text))
                    continue;
                target = m_evaluator->EvaluateString("_ЗАПРОС");
            } else {
                target = text;
            }
            values = m_evaluator->EvaluateString("_ПАРАМЕТРЫ");
        }
        if (target.IsBlank() && values.IsBlank())
            continue;
        // The condition is stored empty because it has already been decided here.
        cell->AddExtItem(item->kind, itemName, target, values, "");
    }
}
