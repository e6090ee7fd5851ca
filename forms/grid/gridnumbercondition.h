// A grid condition that compares two numbers worked out from constants
// and number fields of the current row (+ - * / % and signs), kept as a
// short list of steps over the fields' places in the row. Filling the
// displayed rows asks every cell's conditions again for every row; this
// form decides the comparison from the row's bytes as the evaluator's
// plain road does (RunPlainCondition), with no lookups by name and no walk
// of the program's tree. The conditions of one cell share one look at the
// evaluator and one read of the row (GridConditionRow). A grid holds many
// conditions and goes through all of them for every row, so the form is
// small and kept in its program's place, not apart from it.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/cursor/datacursor.h"
#include "script/evaltree_numbers.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/tokens.h"

// The evaluator's state and the current row, taken once for conditions
// asked one after another with nothing run between them (those of one
// cell). A condition that takes another road may run anything: it drops
// what was taken, and the next one takes it again.
class GridConditionRow {
public:
    // The object cursor's current row, when the evaluator has one and
    // its runs need not be watched (no debugger, no walk-through, no
    // token-by-token runs); false otherwise.
    bool Take(const CEvaluate& ev)
    {
        CDataCursor* cursor = ev.m_contexts.objectCursor;
        m_taken = cursor && !ev.m_debug.on && !ev.m_walkThrough && !ev.m_tokensOnly;
        if (!m_taken)
            return false;
        m_cursor = cursor;
        m_bytes = cursor->GetCurrentRowBytes();
        m_fieldsStamp = cursor->GetFieldsStamp();
        m_textVersion = g_tokenTextVersion.load(std::memory_order_relaxed);
        return true;
    }
    bool IsTaken() const { return m_taken; }
    void Drop() { m_taken = false; }

    const CDataCursor* Cursor() const { return m_cursor; }
    uint32_t FieldsStamp() const { return m_fieldsStamp; }
    uint32_t TextVersion() const { return m_textVersion; }
    // The row's bytes; null where the cursor has no row (at the end, or
    // one the store cannot give).
    const uint8_t* Bytes() const { return m_bytes; }

private:
    CDataCursor* m_cursor = nullptr;
    const uint8_t* m_bytes = nullptr;
    uint32_t m_fieldsStamp = 0;
    uint32_t m_textVersion = 0;
    bool m_taken = false;
};

class GridNumberCondition {
public:
    // The condition's truth, 1 or 0, for the row taken (taken here when it
    // is not yet); -1, with nothing done, when the program is of another
    // shape, a name is no number field of the cursor, the cursor has no
    // row, the program is running already or a stop was asked for (the
    // plain or the full road then). The steps are made on the first call
    // and again whenever the cursor, its fields or the programs' token
    // texts change.
    int Truth(CEvaluate& ev, CEvalProgram& program, GridConditionRow& row);
    // Truth's answer with nothing out of line, for the row taken: a
    // condition whose sides are each one constant or field, or two and
    // + - * between them, while nothing needs to be made or flushed (the
    // usual condition of a cell after its first); -1 where Truth decides.
    // Such a program calls nothing, so it cannot be running already.
    int QuickTruth(const CEvaluate& ev, const GridConditionRow& row) const
    {
        if (!m_quick || !row.IsTaken() || !row.Bytes() || row.Cursor() != m_cursor ||
            row.FieldsStamp() != m_fieldsStamp || row.TextVersion() != m_textVersion || ev.IsStopRequested() ||
            (!ev.m_inEvaluation && ev.m_errors.resetPending))
            return -1;
        Number a;
        Number b;
        QuickSide(m_steps, m_leftEnd, row.Bytes(), a);
        QuickSide(m_steps + m_leftEnd, m_count - m_leftEnd, row.Bytes(), b);
        return CTreeRunner::CompareNumbers(m_compare, a, b);
    }
    // Forgets the steps (the program was made anew).
    void Reset();
    // Whether steps are made: the condition is decided from the row.
    bool IsMade() const { return m_ready; }

private:
    using Number = CTreeRunner::Number;
    enum class StepKind : uint8_t { kLong, kDouble, kIntField, kDoubleField, kNegate, kArith };
    struct Step {
        StepKind kind = StepKind::kLong;
        uint8_t op = 0;  // kArith: the operator
        // kIntField, kDoubleField: the field's place in the row; kLong: the
        // number.
        int32_t at = 0;
        double number = 0;  // kDouble
    };
    // Deeper expressions take the plain road.
    static constexpr int kMaxSteps = 8;

    // The steps were made for the row's cursor, fields and texts.
    bool Fits(const GridConditionRow& row) const
    {
        return m_ready && row.Cursor() == m_cursor && row.FieldsStamp() == m_fieldsStamp &&
               row.TextVersion() == m_textVersion;
    }
    // Makes the steps for the row's cursor unless they were tried for it
    // already; false when the program has no such form.
    bool Rebuild(CEvalProgram& program, const GridConditionRow& row);
    bool Build(CEvalProgram& program, const GridConditionRow& row);
    // The steps of one operand; false for a node of another kind.
    bool AddOperand(const evaltree::Node* node, const CDataCursor& cursor, int depth);
    bool Add(const Step& step);

    // A constant's or a field's number.
    static void Load(const Step& step, const uint8_t* bytes, Number& out)
    {
        if (step.kind == StepKind::kIntField) {
            out.type = kEvalLong;
            out.d = 0;
            std::memcpy(&out.i, bytes + step.at, 4);
        } else if (step.kind == StepKind::kDoubleField) {
            out.type = kEvalDouble;
            out.i = 0;
            std::memcpy(&out.d, bytes + step.at, 8);
        } else if (step.kind == StepKind::kLong) {
            out.type = kEvalLong;
            out.i = step.at;
            out.d = 0;
        } else {
            out.type = kEvalDouble;
            out.i = 0;
            out.d = step.number;
        }
    }
    // A side QuickTruth takes: one constant or field, or two and + - *.
    static bool IsQuickSide(const Step* steps, int32_t count)
    {
        if (count == 1)
            return true;
        return count == 3 && steps[2].kind == StepKind::kArith &&
               (steps[2].op == kOpAdd || steps[2].op == kOpSubtract || steps[2].op == kOpMultiply);
    }
    static void QuickSide(const Step* steps, int32_t count, const uint8_t* bytes, Number& out)
    {
        Load(steps[0], bytes, out);
        if (count == 3) {
            const Number x = out;
            Number y;
            Load(steps[1], bytes, y);
            CTreeRunner::ArithNumbers(steps[2].op, x, y, out);
        }
    }
    // A side's number from any steps.
    static void RunSteps(const Step* steps, int32_t count, const uint8_t* bytes, Number& out);

    // What QuickTruth reads, together: the shape, what the steps were made
    // for (the cursor, its fields stamp and the token text version; m_ready
    // when they were made) and the first steps.
    bool m_quick = false;  // both sides are quick ones (IsQuickSide)
    bool m_ready = false;
    bool m_tried = false;
    uint8_t m_compare = 0;  // the comparison's operator
    uint8_t m_leftEnd = 0;  // the right side's first step
    uint8_t m_count = 0;
    uint32_t m_fieldsStamp = 0;
    uint32_t m_textVersion = 0;
    const CDataCursor* m_cursor = nullptr;
    Step m_steps[kMaxSteps];
};
