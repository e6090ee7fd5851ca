// Grouping during report generation: the values of the grouping
// expressions, group headers before an instance and subtotals after it.
#include <algorithm>
#include <functional>

#include "report/report_document.h"
#include "script/evaluate.h"

namespace {
const CString& SectionTextOf(const SectionRunState& slot, int32_t which)
{
    // Static, because a reference is returned; an absent section or text reads as blank.
    static const CString empty;
    const CString* text = slot.section ? slot.section->Text(which) : nullptr;
    return text ? *text : empty;
}

// A section of that kind, linked to `owner`, with a grouping expression.
bool IsGroupPart(const SectionRunState& slot, int32_t kind, const CString& owner, size_t groupings)
{
    if (!slot.section || slot.section->kind != kind || owner.IsBlank())
        return false;
    const CString& linked = SectionTextOf(slot, SectionText::kLinked);
    // counters[1] is the section's index into the groupings. The range test here lets the callers
    // use it as a list index without checking again.
    return !linked.IsBlank() && linked.CompareNoCase(owner) == 0 && slot.counters[1] >= 0 &&
           static_cast<size_t>(slot.counters[1]) < groupings;
}

// The context a data section walks: its main context or its instance one.
CString WalkedContext(const SectionRunState& slot)
{
    const CString& main = SectionTextOf(slot, SectionText::kMainContext);
    // The same choice as in RunSectionExitTexts, so that the subtotals step back in the very
    // context that was moved forward.
    return main.IsBlank() ? slot.contextName : main;
}
}  // namespace

// Evaluates the groupings on the current record and compares each with its value from the call
// before. It has to run once per move: a second call on the same record would find equal values
// and lose the changed flags.
void CBlankovarDocument::UpdateGrouping(SectionRunState& slot)
{
    auto& list = m_template.groupings;
    for (size_t i = 0; i < list.size(); ++i) {
        ReportExpression& group = *list[i];
        // values[1] keeps the previous value and values[0] the current one. Going from "A" to "B"
        // leaves "A" in values[1] and sets changed.
        group.values[1] = group.values[0];
        m_evaluator->m_errors.sourceLabel = "Выражение группировки";
        CEvalValue value;
        if (m_programs.Evaluate(*m_evaluator, group.expression, &value)) {
            group.changed = EvalValuesDiffer(&group.values[0], &value);
            group.values[0] = value;
        } else {
            // A value that cannot be computed ends the group it was in.
            group.changed = !group.values[0].IsEmpty();
            group.values[0].Clear();
        }
        // Only the grouping this slot is tied to reaches its flag, which can end the slot's own
        // walk.
        if (slot.counters[1] == static_cast<int32_t>(i))
            slot.flags[1] = group.changed;
    }
}

int32_t CBlankovarDocument::OutputGroupHeaders(SectionRunState& slot, bool first)
{
    const CString& owner = SectionTextOf(slot, SectionText::kName);
    const size_t groupings = m_template.groupings.size();
    const CString saved = CurrentContextName();
    int32_t height = 0;
    bool started = false;
    for (int32_t j = 0; j < m_rowSectionCount && j < kRemainderSlot; ++j) {
        SectionRunState& header = m_rowSlots[j];
        if (!IsGroupPart(header, kSectionGroupHeader, owner, groupings))
            continue;
        // The first header whose grouping changed brings the later ones with it. With headers for
        // country, region and city in slot order, a new region outputs region and city. The first
        // instance outputs the whole set.
        if (!started && !first && !m_template.groupings[static_cast<size_t>(header.counters[1])]->changed)
            continue;
        started = true;
        height += ProcessRowSections(j, slot.values[1] + height);
        // A header's walk may select another context, so the data section's one is restored before
        // the next header.
        m_evaluator->SelectContext(saved);
    }
    m_evaluator->SelectContext(saved);
    return height;
}

SIZE CBlankovarDocument::OutputColumnGroupHeaders(SectionRunState& slot, int32_t row, RemovableAreaList& columnAreas,
                                                  RemovableAreaList& rowAreas)
{
    const CString& owner = SectionTextOf(slot, SectionText::kName);
    const size_t groupings = m_template.groupings.size();
    const CString saved = CurrentContextName();
    const CString rowSaved = m_rowSlots[row].firstText;
    SIZE size{0, 0};
    bool started = false;
    for (int32_t j = 0; j < m_columnSectionCount && j < kRemainderSlot; ++j) {
        SectionRunState& header = m_columnSlots[j];
        if (!IsGroupPart(header, kSectionGroupHeader, owner, groupings))
            continue;
        // There is no first argument here, so the changed flags alone decide where the headers
        // start.
        if (!started && !m_template.groupings[static_cast<size_t>(header.counters[1])]->changed)
            continue;
        started = true;
        const SIZE s =
            ProcessColumnSections(j, row, slot.values[0] + size.cx, slot.values[1], columnAreas, rowAreas, false);
        // ProcessColumnSections overwrites the row's saved context name, which the calling walk
        // still needs when it leaves.
        m_rowSlots[row].firstText = rowSaved;
        size.cx += s.cx;
        size.cy = std::max(size.cy, s.cy);
    }
    m_evaluator->SelectContext(saved);
    return size;
}

namespace {
// The subtotals of a data instance: the last subtotal linked to the section
// whose grouping changed (any, when the data ran out) and the linked
// subtotals before it, output while the context stands on the last record
// of the group that ended; then the group's calculations are reset.
void RunSubtotals(CBlankovarDocument& view, SectionRunState* slots, int32_t count, SectionRunState& slot, bool done,
                  bool endingFirst, const std::function<void(int32_t)>& output)
{
    const CString& owner = SectionTextOf(slot, SectionText::kName);
    auto& groupings = view.m_template.groupings;
    const CString context = WalkedContext(slot);
    // Searches from the last slot back, so a single pass finds the outermost group that ended; the
    // subtotals in the slots before it are the inner ones.
    for (int32_t i = std::min(count, CBlankovarDocument::kRemainderSlot) - 1; i >= 0; --i) {
        SectionRunState& subtotal = slots[i];
        if (!IsGroupPart(subtotal, kSectionSubtotal, owner, groupings.size()))
            continue;
        if (!done && !groupings[static_cast<size_t>(subtotal.counters[1])]->changed)
            continue;
        // The exit texts have already moved on to the next record, so the context goes back to the
        // last record of the ended group.
        view.SkipContextBack(context);
        // Recomputes the groupings there, so that the subtotal sections see the values of the
        // group they close.
        view.UpdateGrouping(subtotal);
        if (endingFirst)
            output(i);
        for (int32_t j = 0; j < i; ++j) {
            SectionRunState& inner = slots[j];
            if (!IsGroupPart(inner, kSectionSubtotal, owner, groupings.size()))
                continue;
            output(j);
            // An inner group ends with the outer one even if its own value stayed the same. The
            // flag holds until UpdateGrouping runs again.
            groupings[static_cast<size_t>(inner.counters[1])]->changed = true;
        }
        if (!endingFirst)
            output(i);
        view.m_evaluator->SelectContext(context);
        // Returns to the record where the walk stood. For records A, A, B the subtotal is output
        // on the second A. The step to B and the UpdateGrouping after it set changed again, which
        // the next instance needs for its headers.
        view.SkipContext(context);
        view.UpdateGrouping(subtotal);
        view.ResetCalculations();
        // One match is enough, since the inner subtotals were output along with it.
        break;
    }
}
}  // namespace

int32_t CBlankovarDocument::OutputSubtotals(SectionRunState& slot, bool done)
{
    int32_t height = 0;
    // With endingFirst false the inner subtotals come first and the outermost stands at the
    // bottom, each below the one before.
    RunSubtotals(*this, m_rowSlots, m_rowSectionCount, slot, done, false,
                 [&](int32_t j) { height += ProcessRowSections(j, slot.values[1] + height); });
    return height;
}

SIZE CBlankovarDocument::OutputColumnSubtotals(SectionRunState& slot, int32_t row, bool done,
                                               RemovableAreaList& columnAreas, RemovableAreaList& rowAreas)
{
    const CString rowSaved = m_rowSlots[row].firstText;
    SIZE size{0, 0};
    // Across the page endingFirst is true, so the outermost subtotal stands to the left of the
    // inner ones.
    RunSubtotals(*this, m_columnSlots, m_columnSectionCount, slot, done, true, [&](int32_t j) {
        const SIZE s =
            ProcessColumnSections(j, row, slot.values[0] + size.cx, slot.values[1], columnAreas, rowAreas, false);
        // Restored after each subtotal for the same reason as with the column group headers.
        m_rowSlots[row].firstText = rowSaved;
        size.cx += s.cx;
        size.cy = std::max(size.cy, s.cy);
    });
    return size;
}
