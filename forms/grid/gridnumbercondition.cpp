// Grid conditions comparing numbers of the current row, decided from the
// row's bytes.
#include "forms/grid/gridnumbercondition.h"

#include "core/value/fieldtype.h"

using evaltree::Kind;
using evaltree::Node;

namespace {

// Nodes deeper than this take the plain road.
constexpr int kMaxDepth = 32;

}  // namespace

// Clearing m_tried makes the next Rebuild go through Build again instead of returning the
// remembered answer. Old entries in m_steps are harmless, since m_count bounds what is read.
void GridNumberCondition::Reset()
{
    m_count = 0;
    m_leftEnd = 0;
    m_quick = false;
    m_cursor = nullptr;
    m_tried = false;
    m_ready = false;
}

// Both sides share the kMaxSteps places. A refusal here makes AddOperand and then Build fail.
bool GridNumberCondition::Add(const Step& step)
{
    if (m_count >= kMaxSteps)
        return false;
    m_steps[m_count++] = step;
    return true;
}

// Writes the operand in postfix order, operands before their operator: a + b * 2 becomes a, b, 2,
// *, +. A false return may leave some steps behind; they go unused because Build then fails as
// well.
bool GridNumberCondition::AddOperand(const Node* node, const CDataCursor& cursor, int depth)
{
    // The depth limit is needed besides the step limit, because a chain of unary pluses recurses
    // without adding a step.
    if (!node || depth > kMaxDepth || node->canUnwind || !node->pure)
        return false;
    Step step;
    switch (node->kind) {
    case Kind::kConst:
        if (node->literal.m_type == kEvalLong) {
            step.kind = StepKind::kLong;
            step.at = node->literal.m_value.i;
        } else if (node->literal.m_type == kEvalDouble) {
            step.kind = StepKind::kDouble;
            step.number = node->literal.m_value.d;
        } else {
            return false;
        }
        return Add(step);
    case Kind::kName: {
        // A plain name is the object cursor's field of that name first.
        if (!node->cacheableName || node->memberName || !node->token || !node->token->m_text)
            return false;
        const CursorFieldDescriptor* info = cursor.GetFieldInfo(cursor.FindField(node->token->m_text, node->fieldHint));
        if (!info)
            return false;
        const FieldKind kind = FieldKindOf(info->type);
        if (kind == FieldKind::kInt)
            step.kind = StepKind::kIntField;
        else if (kind == FieldKind::kDouble)
            step.kind = StepKind::kDoubleField;
        else
            return false;
        // The offset is fixed into the step here, so the steps hold only while the cursor and its
        // fields stamp stay the same.
        step.at = info->offset;
        return Add(step);
    }
    // A unary plus adds no step of its own; its operand's steps stand for it.
    case Kind::kPlus: return node->kids.size() == 1 && AddOperand(node->kids[0], cursor, depth + 1);
    case Kind::kMinus:
        step.kind = StepKind::kNegate;
        return node->kids.size() == 1 && AddOperand(node->kids[0], cursor, depth + 1) && Add(step);
    case Kind::kArith:
        // The range test relies on the arithmetic operator codes lying together from kOpAdd to
        // kOpModulo.
        if (node->kids.size() != 2 || node->op < kOpAdd || node->op > kOpModulo)
            return false;
        step.kind = StepKind::kArith;
        step.op = static_cast<uint8_t>(node->op);
        // The left side must come first: RunSteps takes the lower of two stacked numbers as the
        // left operand, which matters for - / and %.
        return AddOperand(node->kids[0], cursor, depth + 1) && AddOperand(node->kids[1], cursor, depth + 1) &&
               Add(step);
    default: return false;
    }
}

// Accepts only a program that is a single pure comparison of two operands. For price * 2 > 10 the
// steps are price, 2, *, 10, with m_leftEnd 3 and m_count 4, and both sides are quick.
bool GridNumberCondition::Build(CEvalProgram& program, const GridConditionRow& row)
{
    m_count = 0;
    m_leftEnd = 0;
    m_quick = false;
    CEvalTree* tree = CEvalTree::Of(&program);
    const evaltree::Block* root = tree ? tree->Root() : nullptr;
    if (!root || root->tokens || !root->single)
        return false;
    const Node* node = root->single;
    if (node->kind != Kind::kCompare || node->canUnwind || !node->pure || node->kids.size() != 2 ||
        node->op < kOpGreater || node->op > kOpNotEqual)
        return false;
    m_compare = static_cast<uint8_t>(node->op);
    if (!AddOperand(node->kids[0], *row.Cursor(), 1))
        return false;
    m_leftEnd = m_count;
    if (!AddOperand(node->kids[1], *row.Cursor(), 1))
        return false;
    m_quick = IsQuickSide(m_steps, m_leftEnd) && IsQuickSide(m_steps + m_leftEnd, m_count - m_leftEnd);
    return true;
}

int GridNumberCondition::Truth(CEvaluate& ev, CEvalProgram& program, GridConditionRow& row)
{
    if (program.m_activeRuns > 0 || ev.IsStopRequested())
        return -1;
    // The row is taken before Fits, which compares the steps with the taken cursor and stamps.
    if (!row.IsTaken() && !row.Take(ev))
        return -1;
    if (!Fits(row) && !Rebuild(program, row))
        return -1;
    // Asked after the steps are made, so a cursor without a row still gets its steps built for
    // later rows.
    const uint8_t* bytes = row.Bytes();
    if (!bytes)
        return -1;
    Number a;
    Number b;
    if (m_quick) {
        QuickSide(m_steps, m_leftEnd, bytes, a);
        QuickSide(m_steps + m_leftEnd, m_count - m_leftEnd, bytes, b);
    } else {
        RunSteps(m_steps, m_leftEnd, bytes, a);
        RunSteps(m_steps + m_leftEnd, m_count - m_leftEnd, bytes, b);
    }
    const int holds = CTreeRunner::CompareNumbers(m_compare, a, b);
    // The end of an outermost evaluation, as a run ends it.
    if (!ev.m_inEvaluation)
        ev.FlushErrorReset();
    return holds;
}

bool GridNumberCondition::Rebuild(CEvalProgram& program, const GridConditionRow& row)
{
    // A failed build is remembered too, so a condition of another shape costs only these
    // comparisons on later rows until the cursor, its fields or the texts change.
    if (m_tried && row.Cursor() == m_cursor && row.FieldsStamp() == m_fieldsStamp && row.TextVersion() == m_textVersion)
        return m_ready;
    m_tried = true;
    m_cursor = row.Cursor();
    m_fieldsStamp = row.FieldsStamp();
    m_textVersion = row.TextVersion();
    m_ready = Build(program, row);
    // QuickTruth tests m_quick and not m_ready, so a failed build must leave it false.
    if (!m_ready)
        m_quick = false;
    return m_ready;
}

// Runs one side on a small stack. For 10 - 4 * 2 it loads 10, 4 and 2, the product leaves 10 and
// 8, and the subtraction leaves 2. Each load is a step, so kMaxSteps places are enough.
void GridNumberCondition::RunSteps(const Step* steps, int32_t count, const uint8_t* bytes, Number& out)
{
    Number stack[kMaxSteps];
    int32_t top = 0;
    for (int32_t s = 0; s < count; ++s) {
        const Step& step = steps[s];
        switch (step.kind) {
        case StepKind::kNegate: CTreeRunner::NegateNumber(stack[top - 1]); break;
        case StepKind::kArith: {
            Number result;
            // The result goes through a separate variable, so neither operand is overwritten while
            // the operation reads it.
            CTreeRunner::ArithNumbers(step.op, stack[top - 2], stack[top - 1], result);
            stack[top - 2] = result;
            --top;
            break;
        }
        default: Load(step, bytes, stack[top++]); break;
        }
    }
    // A load adds one number, a negation keeps the count and an operation removes one, so a built
    // side ends with exactly one number.
    out = stack[0];
}
