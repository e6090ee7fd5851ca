// Page headers and footers of a computed report: the row sections of kind
// page header and page footer are never output into the grid; on every
// printed page the window's evaluator learns the page numbers and the band
// sections are computed and painted into the band the print loop gives.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/kernel/muldiv.h"
#include "platform/window/winuser.h"
#include "report/cell_flags.h"
#include "report/report_document.h"
#include "script/evaluate.h"
#include "ui/controls/cells/cellpaintinfo.h"

namespace {

CString NumberText(const char* name, int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return CString(name) + text;
}

// The page variables both hooks set, in this order, and the page's own
// text; a text that fails is logged by the evaluator and the band is still
// drawn.
void RunPageTexts(CEvaluate& evaluator, const LVPrintBand& band, bool header)
{
    evaluator.m_errors.sourceLabel = "Колонтитул";
    evaluator.Execute(NumberText("__ВсегоСтраниц=", band.pageCount));
    evaluator.Execute(NumberText("__PAGECOUNT=", band.pageCount));
    evaluator.Execute(NumberText("__НомерСтраницы=", band.pageNumber));
    evaluator.Execute(NumberText("__PAGENO=", band.pageNumber));
    evaluator.Execute(header ? "__ПечатьЗаголовкаЛиста= 1" : "__ПечатьЗаголовкаЛиста= 0");
    evaluator.Execute(header ? "__PRINTPAGEHEADER= 1" : "__PRINTPAGEHEADER= 0");
    evaluator.Execute(band.inside ? "__ПечатьВнутриПолей= 1" : "__ПечатьВнутриПолей= 0");
    evaluator.Execute(band.inside ? "__PRINTINSIDEMARGINS= 1" : "__PRINTINSIDEMARGINS= 0");
    if (!band.page->text.IsBlank())
        evaluator.Execute(band.page->text);
}

}  // namespace

void CBlankovarDocument::BeginPrintPage(const LVPrintBand& band)
{
    if (!m_evaluator || !band.page)
        return;
    RunPageTexts(*m_evaluator, band, true);
    DrawPageBand(band, kSectionPageHeader);
}

void CBlankovarDocument::EndPrintPage(const LVPrintBand& band)
{
    if (!m_evaluator || !band.page)
        return;
    RunPageTexts(*m_evaluator, band, false);
    DrawPageBand(band, kSectionPageFooter);
}

void CBlankovarDocument::DrawPageBand(const LVPrintBand& band, int32_t kind)
{
    if (!m_evaluator || !band.dc || !band.paint || band.scaleX <= 0 || band.scaleY <= 0)
        return;
    const int32_t U = UnitsPerInch();
    uint64_t palette[kMaxColors];
    for (int32_t i = 0; i < kMaxColors; ++i)
        palette[i] = m_colors[i].color;
    CCellPaintInfo& info = *band.paint;
    for (int32_t s = 0; s < m_rowSectionCount && s < kRemainderSlot; ++s) {
        SectionRunState& slot = m_rowSlots[s];
        const LVSection* section = slot.section.get();
        if (!section || section->kind != kind || (section->flags[SectionText::kInsideFlag] != 0) != band.inside)
            continue;
        // A header inside the margins and a footer outside them hang from
        // the band's top; the other two stand on its bottom.
        const bool fromTop = (kind == kSectionPageHeader) == band.inside;
        const int32_t originY = fromTop ? band.band.top : band.band.bottom - MulDiv(section->size, band.scaleY, U);
        // Opening the section like an instance would put a break of its
        // "new page" flag into the report's breaks, under the pages being
        // printed: the breaks are kept as they were.
        std::vector<LVPageBreak> breaks;
        if (section->flags[SectionText::kNewPageFlag])
            for (int32_t b = 0; b < m_pageBreaks.GetCount(); ++b)
                breaks.push_back(*m_pageBreaks.GetAt(b));
        const bool open = BeginSectionInstance(slot, false, 0, 0, true, nullptr);
        if (section->flags[SectionText::kNewPageFlag] &&
            m_pageBreaks.GetCount() != static_cast<int32_t>(breaks.size())) {
            m_pageBreaks.Clear();
            for (const LVPageBreak& b : breaks)
                m_pageBreaks.InsertFrom(b.vertical != 0, b.position, b);
        }
        if (!open)
            continue;
        for (size_t c = 0; c < m_templateCells.size(); ++c) {
            if (m_templateCells[c]->GetAnchor(0) != s)
                continue;
            CCell scratch;
            const POINT end = ComputeBandCell(slot, static_cast<int32_t>(c), scratch, 0, 0);
            if (end.x == 0 && end.y == 0)
                continue;
            RECT doc;
            scratch.GetRect(&doc);
            if (doc.right <= doc.left || doc.bottom <= doc.top)
                continue;
            RECT device{band.band.left + MulDiv(doc.left, band.scaleX, U), originY + MulDiv(doc.top, band.scaleY, U),
                        band.band.left + MulDiv(doc.right, band.scaleX, U),
                        originY + MulDiv(doc.bottom, band.scaleY, U)};
            RECT clipped;
            if (!IntersectRect(&clipped, &device, &band.band))
                continue;
            info.contentRect = RECT{0, 0, doc.right - doc.left, doc.bottom - doc.top};
            info.x = clipped.left;
            info.y = clipped.top;
            info.width = clipped.right - clipped.left;
            info.height = clipped.bottom - clipped.top;
            PaintCell(band.dc, scratch, &info, palette, band.fontDpi, RGB(255, 255, 255));
        }
    }
}

POINT CBlankovarDocument::ComputeBandCell(SectionRunState& slot, int32_t cellIndex, CCell& scratch, int32_t x,
                                          int32_t y)
{
    if (cellIndex < 0 || static_cast<size_t>(cellIndex) >= m_templateCells.size())
        return POINT{0, 0};
    const CCell& source = *m_templateCells[static_cast<size_t>(cellIndex)];
    m_evaluator->m_errors.sourceLabel = "Колонтитул";
    const int32_t condition = CellOutputCondition(source.m_flags);
    const auto& conditions = m_template.expressions;
    if (condition > 0 && condition <= static_cast<int32_t>(conditions.size()) &&
        !conditions[static_cast<size_t>(condition - 1)].IsBlank() &&
        !m_evaluator->EvaluateBool(conditions[static_cast<size_t>(condition - 1)]))
        return POINT{0, 0};

    RECT rect;
    source.GetRect(&rect);
    OffsetRect(&rect, x, y - slot.counters[0]);
    scratch.m_format = source.m_format;
    scratch.m_colorsA = source.m_colorsA;
    scratch.m_colorsB = source.m_colorsB;
    scratch.m_flags = source.m_flags & ~CCell::kFlagExtList;
    scratch.Deselect();
    scratch.SetRect(&rect);

    // The content texts of the last run, or the cell's own when the
    // template has not run yet.
    const CString content = static_cast<size_t>(cellIndex) < m_templateTexts.size()
                                ? m_templateTexts[static_cast<size_t>(cellIndex)]
                                : TemplateCellText(source);
    CEvalValue value;
    if (CellCalcOperation(source.m_flags) != kCalcNone) {
        GetCalcResult(cellIndex, &value);
    } else if (source.GetContentKind() == kCellChart || (source.m_flags & CellFlag::kNoEvaluation) ||
               !m_evaluator->Evaluate(content, &value)) {
        value.SetCString(content);
    }
    scratch.SetContent(EvalValueNode(value));

    if (source.m_flags & CellFlag::kGrowToText) {
        const SIZE needed = MeasureCellContent(scratch);
        RECT grown;
        scratch.GetRect(&grown);
        grown.bottom = grown.top + needed.cy;
        scratch.SetRect(&grown);
    }
    RECT done;
    scratch.GetRect(&done);
    return POINT{done.right, done.bottom};
}
