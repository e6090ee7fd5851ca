// The interpreter loop of the evaluator, the built-in dispatcher and calls
// of functions declared in scripts.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/text/charclass.h"
#include "core/text/datetime.h"
#include "core/text/textutil.h"
#include "core/value/valuearith.h"
#include "script/builtins/builtins_registry.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/tokens.h"
#include "script/variables.h"

namespace {

bool HasFloatMark(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (*p == '.' || *p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')
            return true;
    return false;
}

// Decimal digits as a 32-bit integer, wrapping like the accumulation of
// hex literals; stops at the first non-digit.
int32_t DecimalValue(const char* text)
{
    uint32_t value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<uint32_t>(*p - '0');
    return static_cast<int32_t>(value);
}

int32_t HexValue(const char* text)
{
    uint32_t value = 0;
    for (const char* p = text + 2; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const uint32_t digit = c < 'A' ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>(c - 'A' + 10);
        value = value * 16 + digit;
    }
    return static_cast<int32_t>(value);
}

// Works out the value of a number, hex or logical constant once; the token
// keeps its type and payload bytes.
void PrepareLiteral(CEvalToken* token)
{
    const char* text = token->m_text ? token->m_text : "";
    CEvalValue value;
    switch (token->m_class) {
    case kTokHex: value.SetInt(HexValue(text)); break;
    case kTokNumber:
        if (HasFloatMark(text))
            value.SetDouble(StrToDouble(text));
        else
            value.SetInt(DecimalValue(text));
        break;
    case kTokLogical: value.SetLogical(std::strcmp(text, "1") == 0 ? 1 : 0); break;
    default: break;
    }
    token->m_literalType = value.m_type;
    token->m_literalRaw = value.m_value.raw;
    token->m_literalReady = true;
}

[[noreturn]] void FailToken()
{
    throw static_cast<int>(kRunThrowFailure);
}

// Short runs of tokens that the interpreter may run as one step: operands
// and the operator that consumes them ("i < 10", "n - 1", "s += 1",
// "x = y", "s += a[i]", "a[i] = i % 10"). The step is taken only when the
// names are cached, array elements exist and the values are longs (for
// "=": any value into a variable that is not a reference); otherwise the
// tokens run one by one, and nothing has changed yet when that is decided.
// A token's m_fuse tells which run starts there.
enum : uint8_t {
    kFuseUnknown = 0,
    kFuseNone = 1,
    kFuseAssign = 2,       // target, operand, "=", "+=" or "-="
    kFuseBinary = 3,       // operand, operand, arithmetic or comparison
    kFuseIndex = 4,        // operand and the array element it indexes ("a[i]")
    kFuseAssignIndex = 5,  // target, index, element, "=", "+=" or "-=" ("s += a[i]")
    kFuseStoreIndex = 6,   // index, element target, operand, "=" ("a[i] = x")
    kFuseStoreBinary = 7,  // index, element target, operand, operand, operator, "=" ("a[i] = i % 10")
};

bool IsAssignLike(int32_t id)
{
    return id == kOpAssign || id == kOpAddAssign || id == kOpSubtractAssign;
}

bool IsIndexedElement(const CEvalToken* token)
{
    return token && token->m_class == kTokArrayElement && token->m_argCount == 1;
}

bool IsPlainTargetText(const char* text)
{
    // Arrays, object paths and the names SetVariable watches take the long
    // road.
    if (!text || !*text || *text == '[' || *text == '_')
        return false;
    for (; *text; ++text)
        if (*text == '.')
            return false;
    return true;
}

bool HasDot(const char* text)
{
    for (; text && *text; ++text)
        if (*text == '.')
            return true;
    return false;
}

bool IsSimpleOperand(const CEvalToken* token)
{
    return token && (token->m_class == kTokName || token->m_class == kTokNumber || token->m_class == kTokHex);
}

bool IsBinaryOperator(const CEvalToken* token, bool assignLike)
{
    if (!token || token->m_class != kTokOperator || token->m_argCount != 2)
        return false;
    return assignLike ? IsAssignLike(token->m_id) : token->m_id >= kOpAdd && token->m_id <= kOpNotEqual;
}

// The tokens after token, hops of them along the chain (null past the end).
const CEvalToken* Ahead(const CEvalProgram* program, const CEvalToken* token, int hops)
{
    for (; token && hops > 0; --hops)
        token = program->GetToken(token->m_next);
    return token;
}

void AnalyseFuse(const CEvalProgram* program, CEvalToken* first)
{
    const CEvalToken* t1 = Ahead(program, first, 1);
    const CEvalToken* t2 = Ahead(program, first, 2);
    const CEvalToken* t3 = Ahead(program, first, 3);
    uint8_t fuse = kFuseNone;
    if (first->m_class == kTokString) {
        if (IsPlainTargetText(first->m_text) && IsSimpleOperand(t1)) {
            if (IsBinaryOperator(t2, true))
                fuse = kFuseAssign;
            else if (IsIndexedElement(t2) && IsBinaryOperator(t3, true))
                fuse = kFuseAssignIndex;
        }
    } else if (IsSimpleOperand(first)) {
        if (IsIndexedElement(t1)) {
            fuse = kFuseIndex;
        } else if (IsSimpleOperand(t1) && IsBinaryOperator(t2, false)) {
            fuse = kFuseBinary;
        } else if (t1 && t1->m_class == kTokArrayTarget && t1->m_argCount == 1 && !HasDot(t1->m_text) &&
                   IsSimpleOperand(t2)) {
            const CEvalToken* t4 = Ahead(program, first, 4);
            const CEvalToken* t5 = Ahead(program, first, 5);
            if (t3 && t3->m_class == kTokOperator && t3->m_argCount == 2 && t3->m_id == kOpAssign)
                fuse = kFuseStoreIndex;
            else if (IsSimpleOperand(t3) && IsBinaryOperator(t4, false) && t5 && t5->m_class == kTokOperator &&
                     t5->m_argCount == 2 && t5->m_id == kOpAssign)
                fuse = kFuseStoreBinary;
        }
    }
    first->m_fuse = fuse;
}

// Number of tokens after the first that a step of that kind takes.
int StepLength(uint8_t fuse)
{
    switch (fuse) {
    case kFuseAssign:
    case kFuseBinary: return 2;
    case kFuseIndex: return 1;
    case kFuseAssignIndex:
    case kFuseStoreIndex: return 3;
    case kFuseStoreBinary: return 5;
    default: return 0;
    }
}

// The value an operand token would push: a cached variable (null when the
// name is not cached) or the constant, built in scratch.
const CEvalValue* OperandValue(CEvalToken* token, CEvalValue& scratch)
{
    if (token->m_class == kTokName)
        return static_cast<const CEvalValue*>(token->m_cachedValue);
    if (!token->m_literalReady)
        PrepareLiteral(token);
    scratch.m_type = token->m_literalType;
    scratch.m_value.raw = token->m_literalRaw;
    return &scratch;
}

// The element an index token and the array element token after it would
// push, when the array is cached, the index a long and the element there;
// else null (a missing array or element and a non-numeric index take the
// long road to their messages).
const CEvalValue* ElementValue(CEvalToken* indexToken, const CEvalToken* elementToken, CEvalValue& scratch)
{
    const CEvalValue* index = OperandValue(indexToken, scratch);
    const CEvalArray* array = static_cast<const CEvalArray*>(elementToken->m_cachedValue);
    if (!index || index->m_type != kEvalLong || !array)
        return nullptr;
    return array->GetAt(index->m_value.i);
}

// The result of a binary operator on two longs into out.
void LongBinary(int32_t id, int32_t a, int32_t b, CEvalValue& out)
{
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    switch (id) {
    case kOpAdd: out.SetInt(static_cast<int32_t>(ua + ub)); break;
    case kOpSubtract: out.SetInt(static_cast<int32_t>(ua - ub)); break;
    case kOpMultiply: out.SetInt(static_cast<int32_t>(ua * ub)); break;
    case kOpDivide: out.SetInt(EvalIntDivide(a, b)); break;
    case kOpModulo: out.SetInt(EvalIntModulo(a, b)); break;
    case kOpGreater: out.SetLogical(a > b ? 1 : 0); break;
    case kOpLess: out.SetLogical(a < b ? 1 : 0); break;
    case kOpNotGreater: out.SetLogical(a <= b ? 1 : 0); break;
    case kOpNotLess: out.SetLogical(a >= b ? 1 : 0); break;
    case kOpEqual: out.SetLogical(a == b ? 1 : 0); break;
    default: out.SetLogical(a != b ? 1 : 0); break;
    }
}

// The value of "left right op" when both are longs, into out; null when
// the tokens must run one by one.
const CEvalValue* BinaryValue(CEvalToken* leftToken, CEvalToken* rightToken, const CEvalToken* op, CEvalValue& out)
{
    CEvalValue scratchLeft;
    CEvalValue scratchRight;
    const CEvalValue* left = OperandValue(leftToken, scratchLeft);
    const CEvalValue* right = OperandValue(rightToken, scratchRight);
    if (!left || !right || left->m_type != kEvalLong || right->m_type != kEvalLong)
        return nullptr;
    LongBinary(op->m_id, left->m_value.i, right->m_value.i, out);
    return &out;
}

// "=", "+=" or "-=" of value into target; false (nothing done) unless the
// quick form applies.
bool AssignQuick(CEvalValue* target, const CEvalValue* value, int32_t id)
{
    if (id == kOpAssign) {
        if (target->m_type == kEvalObject)
            return false;  // a reference: the instance takes the value
        target->Assign(*value);
        return true;
    }
    if (target->m_type != kEvalLong || value->m_type != kEvalLong)
        return false;
    const uint32_t a = static_cast<uint32_t>(target->m_value.i);
    const uint32_t b = static_cast<uint32_t>(value->m_value.i);
    target->m_value.i = static_cast<int32_t>(id == kOpAddAssign ? a + b : a - b);
    return true;
}

// Where a step puts its value: a new temporary that is pushed, the caller's
// value, or unwanted when nobody takes it.
CEvalValue* TakeSlot(CEvaluate& ev, bool push, CEvalValue* out, CEvalValue& unwanted)
{
    if (push)
        return ev.m_pool.Alloc();
    return out ? out : &unwanted;
}

// Runs first and the tokens after it as one step when it can (see above);
// true when it did, with the program moved past the step's last token and
// the step's value pushed, or, when push is false, put into out (if given).
bool RunFused(CEvaluate& ev, CEvalProgram* program, CEvalToken* first, bool push = true, CEvalValue* out = nullptr)
{
    if (first->m_fuse == kFuseUnknown)
        AnalyseFuse(program, first);
    const uint8_t fuse = first->m_fuse;
    if (fuse == kFuseNone)
        return false;
    CEvalToken* t[6] = {first, nullptr, nullptr, nullptr, nullptr, nullptr};
    const int length = StepLength(fuse);
    for (int i = 1; i <= length; ++i)
        t[i] = program->GetToken(t[i - 1]->m_next);
    CEvalToken* last = t[length];
    CEvalValue scratch;
    CEvalValue scratchValue;
    CEvalValue unwanted;  // the value of a step whose value nobody takes
    // Every step leaves one value: the operator's result, or the element
    // read; assignments leave their result slot empty.
    CEvalValue* slot = nullptr;
    switch (fuse) {
    case kFuseIndex: {
        const CEvalValue* element = ElementValue(t[0], t[1], scratch);
        if (!element || !(slot = TakeSlot(ev, push, out, unwanted)))
            return false;
        slot->Assign(*element);
        break;
    }
    case kFuseBinary: {
        const CEvalValue* value = BinaryValue(t[0], t[1], t[2], scratchValue);
        if (!value || !(slot = TakeSlot(ev, push, out, unwanted)))
            return false;
        slot->Assign(*value);
        break;
    }
    case kFuseAssign:
    case kFuseAssignIndex: {
        CEvalValue* target = static_cast<CEvalValue*>(last->m_cachedValue);
        const CEvalValue* value =
            fuse == kFuseAssign ? OperandValue(t[1], scratchValue) : ElementValue(t[1], t[2], scratchValue);
        if (!target || !value || !(slot = TakeSlot(ev, push, out, unwanted)) || !AssignQuick(target, value, last->m_id))
            return false;
        slot->Clear();  // an assignment leaves its result empty
        break;
    }
    case kFuseStoreIndex:
    case kFuseStoreBinary: {
        // "[1]NAME" targets: the "=" token caches the array.
        CEvalArray* array = static_cast<CEvalArray*>(last->m_cachedValue);
        const CEvalValue* index = OperandValue(t[0], scratch);
        const CEvalValue* value =
            fuse == kFuseStoreIndex ? OperandValue(t[2], scratchValue) : BinaryValue(t[2], t[3], t[4], scratchValue);
        if (!array || !index || index->m_type != kEvalLong || index->m_value.i < 0 || !value)
            return false;
        CEvalValue* element = array->GetOrGrow(index->m_value.i);
        if (!element || !(slot = TakeSlot(ev, push, out, unwanted)) || !AssignQuick(element, value, kOpAssign))
            return false;
        slot->Clear();
        break;
    }
    default: return false;
    }
    if (push)
        ev.m_stack.Push(slot);
    program->m_current = last->m_next;
    ev.m_currentToken = last;
    return true;
}

// kSingleStepName: the program is one name ("RETURN n").
enum : uint8_t { kSingleStepUnknown = 0, kSingleStepNo = 1, kSingleStepYes = 2, kSingleStepName = 3 };

// True when first and the tokens it runs with as one step make the whole
// program (a last ";" aside).
bool IsSingleStep(const CEvalProgram* program, const CEvalToken* first)
{
    if (first->m_fuse <= kFuseNone)
        return false;
    const CEvalToken* last = Ahead(program, first, StepLength(first->m_fuse));
    if (!last)
        return false;
    const CEvalToken* after = program->GetToken(last->m_next);
    return !after || (after->m_class == kTokSemicolon && after->m_next < 0);
}

uint8_t SingleStepKind(const CEvalProgram* program, const CEvalToken* first)
{
    if (IsSingleStep(program, first))
        return kSingleStepYes;
    if (first->m_class != kTokName || first->m_fuse != kFuseNone)
        return kSingleStepNo;
    const CEvalToken* after = program->GetToken(first->m_next);
    return !after || (after->m_class == kTokSemicolon && after->m_next < 0) ? kSingleStepName : kSingleStepNo;
}

}  // namespace

void CEvaluate::CheckCacheGeneration()
{
    if (m_generation != m_rootGeneration) {
        CEvalProgram::ClearCachedValues(m_rootProgram);
        m_rootGeneration = m_generation;
    }
}

// Inline: asked at the start and end of every run.
inline bool CEvaluate::CachesStillValid(const CEvalProgram* program) const
{
    return program->m_keyValid && program->m_keyEvaluator == this && program->m_keyLocals == m_locals &&
           program->m_keyGlobals == m_globals && program->m_keyArrays == m_arrays &&
           program->m_keyVersion == EvalNamesVersion() && program->m_keyGeneration == m_generation &&
           m_currentContext < 0 && !m_objectCursor && !m_walkThrough;
}

void CEvaluate::RecordCacheKey(CEvalProgram* program) const
{
    program->m_keyEvaluator = this;
    program->m_keyLocals = m_locals;
    program->m_keyGlobals = m_globals;
    program->m_keyArrays = m_arrays;
    program->m_keyVersion = EvalNamesVersion();
    program->m_keyGeneration = m_generation;
    program->m_keyValid = m_currentContext < 0 && !m_objectCursor && !m_walkThrough;
}

namespace {

// A loop part that RunLoopQuick may run: a program that is one step.
CEvalToken* QuickFirst(CEvalProgram* program)
{
    if (!program)
        return nullptr;
    CEvalToken* first = program->GetToken(program->m_first);
    if (program->m_singleStep == kSingleStepUnknown && first && first->m_fuse != kFuseUnknown)
        program->m_singleStep = SingleStepKind(program, first);
    return program->m_singleStep == kSingleStepYes ? first : nullptr;
}

// The value an operand of a quick step reads: its cached variable, or its
// constant held in literal; null when the name is not cached.
const CEvalValue* QuickOperand(CEvalToken* token, CEvalValue& literal)
{
    if (token->m_class == kTokName)
        return static_cast<const CEvalValue*>(token->m_cachedValue);
    if (!token->m_literalReady)
        PrepareLiteral(token);
    literal.m_type = token->m_literalType;
    literal.m_value.raw = token->m_literalRaw;
    return &literal;
}

// "x += y", "x -= y" or "x = y" on long values, worked out once per entry
// into the quick loop (the names stay cached while only such steps run).
struct CQuickAssign {
    CEvalValue* target = nullptr;
    const CEvalValue* value = nullptr;
    int32_t id = 0;
    CEvalValue literal;

    bool Prepare(const CEvalProgram* program, CEvalToken* first)
    {
        if (!first || first->m_fuse != kFuseAssign)
            return false;
        CEvalToken* operand = program->GetToken(first->m_next);
        const CEvalToken* op = operand ? program->GetToken(operand->m_next) : nullptr;
        if (!op)
            return false;
        target = static_cast<CEvalValue*>(op->m_cachedValue);
        value = QuickOperand(operand, literal);
        id = op->m_id;
        return target && value;
    }
    bool CanRun() const { return target->m_type == kEvalLong && value->m_type == kEvalLong; }
    // As AssignQuick on two longs.
    void Run() const
    {
        if (id == kOpAssign) {
            target->Assign(*value);
            return;
        }
        const uint32_t a = static_cast<uint32_t>(target->m_value.i);
        const uint32_t b = static_cast<uint32_t>(value->m_value.i);
        target->m_value.i = static_cast<int32_t>(id == kOpAddAssign ? a + b : a - b);
    }
};

}  // namespace

int32_t CEvaluate::RunLoopQuick(CEvalToken* token, CEvalValue* slot, int64_t& passes)
{
    passes = 0;
    CEvalProgram* const condition = token->m_sub[0];
    CEvalProgram* const body = token->m_sub[1];
    CEvalProgram* const step = token->m_sub[2];
    CEvalToken* const condFirst = QuickFirst(condition);
    CEvalToken* const bodyFirst = QuickFirst(body);
    if (!condFirst || condFirst->m_fuse != kFuseBinary || !bodyFirst || (step && !QuickFirst(step)))
        return kQuickNone;
    // The condition: two operands and a comparison or arithmetic.
    CEvalToken* const rightToken = condition->GetToken(condFirst->m_next);
    const CEvalToken* const op = rightToken ? condition->GetToken(rightToken->m_next) : nullptr;
    CEvalValue leftLiteral;
    CEvalValue rightLiteral;
    const CEvalValue* const left = op ? QuickOperand(condFirst, leftLiteral) : nullptr;
    const CEvalValue* const right = op ? QuickOperand(rightToken, rightLiteral) : nullptr;
    if (!left || !right)
        return kQuickNone;
    CQuickAssign bodyAssign;
    CQuickAssign stepAssign;
    const bool bodyInline = bodyAssign.Prepare(body, bodyFirst);
    const bool stepInline = step && stepAssign.Prepare(step, QuickFirst(step));
    CEvalToken* const savedToken = m_currentToken;
    CEvalProgram* const enclosing = m_currentProgram;
    // Any other one-step part runs as a run of it would run it.
    auto runPart = [&](CEvalProgram* part, CEvalValue* out) {
        const int32_t current = part->m_current;
        m_currentProgram = part;
        const bool done = RunFused(*this, part, part->GetToken(part->m_first), false, out);
        part->m_current = current;
        m_currentToken = savedToken;
        m_currentProgram = enclosing;
        return done;
    };
    if (enclosing)
        enclosing->m_cachesClear = false;
    for (;; ++passes) {
        // Stop requests and changed names take the long road.
        if (m_stopRequest.load(std::memory_order_relaxed) || m_generation != m_rootGeneration)
            return kQuickNone;
        if (left->m_type != kEvalLong || right->m_type != kEvalLong)
            return kQuickNone;
        CEvalValue holds;
        LongBinary(op->m_id, left->m_value.i, right->m_value.i, holds);
        if (holds.m_type == kEvalLogical ? holds.m_value.b == 0 : !holds.IsTrue())
            return kQuickEnd;
        // The condition read values only: when the body cannot run here
        // the long road works it out again to the same result.
        if (bodyInline) {
            if (!bodyAssign.CanRun())
                return kQuickNone;
            bodyAssign.Run();
            slot->Clear();  // an assignment leaves its result empty
        } else if (!runPart(body, slot)) {
            return kQuickNone;
        }
        if (!step)
            continue;
        if (stepInline) {
            if (!stepAssign.CanRun())
                return kQuickStep;
            stepAssign.Run();
        } else if (!runPart(step, nullptr)) {
            return kQuickStep;
        }
    }
}

int32_t CEvaluate::Run(CEvalValue* result, CEvalProgram* program, int32_t start, bool keepCache, bool countsFrame)
{
    (void)countsFrame;  // frames are counted for a debugger only
    if (!program)
        return kRunNormal;
    // A run that would clear the caches it starts with keeps them while
    // what they were filled under still holds (the next call of a
    // function, a condition run again), unless the program is running
    // already (recursion: the caches are the outer run's).
    const bool cachesHold = keepCache || (program->m_activeRuns == 0 && CachesStillValid(program));
    // The parts of a loop are often one step ("i < n", "i += 1"): from the
    // second pass on such a part runs here without the bookkeeping of a
    // full run, leaving everything as a full run would.
    if (cachesHold && start == -1 && program->m_singleStep != kSingleStepNo) {
        CEvalToken* first = program->GetToken(program->m_first);
        if (program->m_singleStep == kSingleStepUnknown && first && first->m_fuse != kFuseUnknown)
            program->m_singleStep = SingleStepKind(program, first);
        // A cached name of a plain value: the value a full run would leave.
        const CEvalValue* cached =
            program->m_singleStep == kSingleStepName ? static_cast<const CEvalValue*>(first->m_cachedValue) : nullptr;
        if (cached && !CEvalValue::OwnsPayload(cached->m_type) && !m_stopRequest.load(std::memory_order_relaxed) &&
            m_generation == m_rootGeneration) {
            if (result)
                result->Assign(*cached);
            if (m_currentProgram)
                m_currentProgram->m_cachesClear = false;
            return kRunNormal;
        }
        if (program->m_singleStep == kSingleStepYes && !m_stopRequest.load(std::memory_order_relaxed) &&
            m_generation == m_rootGeneration) {
            const int32_t current = program->m_current;
            CEvalToken* const token = m_currentToken;
            CEvalProgram* const enclosing = m_currentProgram;
            m_currentProgram = program;
            // The step's value goes straight to the result, as the value a
            // full run would leave on the stack.
            const bool done = RunFused(*this, program, first, false, result);
            program->m_current = current;
            m_currentToken = token;
            m_currentProgram = enclosing;
            if (done) {
                if (enclosing)
                    enclosing->m_cachesClear = false;
                return kRunNormal;
            }
        }
    }
    const int32_t savedCurrent = program->m_current;
    const uint8_t savedStop = program->m_stop;
    CEvalToken* const savedToken = m_currentToken;
    CEvalProgram* const savedProgram = m_currentProgram;
    const int32_t poolCount = m_pool.GetUsed();
    const int32_t stackTop = m_stack.GetCount();
    if (!cachesHold) {
        CEvalProgram::ClearCachedValues(program);
        if (program->m_activeRuns == 0)
            RecordCacheKey(program);
    }
    ++program->m_activeRuns;

    // Puts the program's position, the current token and program, the
    // pool and the stack back when the run ends, also by an exception.
    // The caches stay for the next run only when what they were filled
    // under held through this whole run.
    auto restore = [&] {
        program->m_current = savedCurrent;
        program->m_stop = savedStop;
        m_currentToken = savedToken;
        m_currentProgram = savedProgram;
        --program->m_activeRuns;
        if (!keepCache && (program->m_activeRuns > 0 || !CachesStillValid(program))) {
            CEvalProgram::ClearCachedValues(program);
            if (program->m_activeRuns == 0)
                program->m_keyValid = false;
        }
        m_pool.Release(poolCount);
        m_stack.CutTo(stackTop);
        // Caches this run kept (or a recursive run cleared in the middle of
        // the enclosing one) are reached through the enclosing program.
        if (savedProgram)
            savedProgram->m_cachesClear = false;
    };

    if (start == -1)
        program->m_current = program->m_first;
    else
        program->m_current = program->GetToken(start) ? start : -1;
    program->m_stop = 0;
    program->m_cachesClear = false;
    m_currentToken = nullptr;
    m_currentProgram = program;

    int32_t status = kRunNormal;
    while (!program->m_stop && status == kRunNormal) {
        CEvalToken* token = program->NextToken();
        if (!token)
            break;
        if (m_stopRequest.load(std::memory_order_relaxed)) {
            // Leaves this run; an enclosing run takes it as a failure, an
            // entry operation hands it to the owner.
            m_inEvaluation = false;
            restore();
            throw static_cast<int>(kRunThrowStop);
        }
        if (m_generation != m_rootGeneration)
            CheckCacheGeneration();
        m_currentToken = token;
        m_currentProgram = program;
        // A nested run of this same program (a recursive call) may have
        // cleared its caches; the token about to run may fill one again.
        program->m_cachesClear = false;
        try {
            // The cases that loops run most come first.
            switch (token->m_class) {
            case kTokName: {
                if (token->m_fuse != kFuseNone && RunFused(*this, program, token))
                    break;
                CEvalValue* slot = m_pool.Alloc();
                if (!slot)
                    FailToken();
                if (token->m_cachedValue)
                    slot->Assign(*static_cast<const CEvalValue*>(token->m_cachedValue));
                else if (!ExecName(token->m_text ? token->m_text : "", &slot, token))
                    FailToken();
                m_stack.Push(slot);
                break;
            }
            case kTokOperator: {
                CEvalValue* slot = m_pool.Alloc();
                if (!slot || !ApplyOperator(token->m_id, token->m_argCount, &slot, token))
                    FailToken();
                m_stack.Push(slot);
                break;
            }
            case kTokNumber:
            case kTokHex:
            case kTokLogical: {
                if (token->m_fuse != kFuseNone && RunFused(*this, program, token))
                    break;
                CEvalValue* slot = m_pool.Alloc();
                if (!slot)
                    FailToken();
                if (!token->m_literalReady)
                    PrepareLiteral(token);
                slot->m_type = token->m_literalType;
                slot->m_value.raw = token->m_literalRaw;
                m_stack.Push(slot);
                break;
            }
            case kTokString: {
                if (token->m_fuse != kFuseNone && RunFused(*this, program, token))
                    break;
                CEvalValue* slot = m_pool.AllocText(token->m_text);
                if (!slot)
                    FailToken();
                m_stack.Push(slot);
                break;
            }
            case kTokSemicolon:
                if (token->m_next >= 0)
                    m_stack.CutTo(stackTop);
                break;
            case kTokKeyword:
                status = ExecKeyword(token->m_id, program, token);
                if (status == kRunError)
                    FailToken();
                break;
            case kTokArrayElement: {
                CEvalValue* slot = m_pool.Alloc();
                if (!slot || !ExecArrayElement(token->m_text ? token->m_text : "", token->m_argCount, &slot, token))
                    FailToken();
                m_stack.Push(slot);
                break;
            }
            case kTokArrayTarget: {
                // The "[n]NAME" text is built on the first run only.
                CEvalValue* slot = token->m_targetText ? m_pool.AllocText(token->m_targetText) : m_pool.Alloc();
                if (!slot)
                    FailToken();
                if (!token->m_targetText &&
                    !PushArrayElementName(token->m_text ? token->m_text : "", token->m_argCount, &slot, token))
                    FailToken();
                m_stack.Push(slot);
                break;
            }
            case kTokUserCall: {
                CEvalValue* slot = m_pool.Alloc();
                if (!slot || !ExecUserFunctionCall(token->m_text ? token->m_text : "", token->m_argCount, &slot, token))
                    FailToken();
                // The call's value, also the empty value of a bare RETURN.
                m_stack.Push(slot);
                break;
            }
            case kTokBuiltin: {
                CEvalValue* slot = m_pool.Alloc();
                if (!slot || !CallBuiltin(token->m_id, token->m_argCount, &slot, token->m_text ? token->m_text : ""))
                    FailToken();
                if (slot && !slot->IsEmpty())
                    m_stack.Push(slot);
                break;
            }
            case kTokBinary: {
                CEvalValue* slot = m_pool.Alloc();
                if (!slot)
                    FailToken();
                const char* text = token->m_text ? token->m_text : "";
                slot->SetBinaryFromHex(text + (text[0] && text[1] ? 2 : 0));
                m_stack.Push(slot);
                break;
            }
            case kTokDate: {
                CEvalValue* slot = m_pool.Alloc();
                if (!slot)
                    FailToken();
                CDateTime date;
                ParseDateTime(&date, token->m_text ? token->m_text : "", -1);
                slot->SetDate(date);
                m_stack.Push(slot);
                break;
            }
            case kTokNull: {
                CEvalValue* slot = m_pool.Alloc();
                if (!slot)
                    FailToken();
                m_stack.Push(slot);
                break;
            }
            default:
                if (!m_pool.Alloc())
                    FailToken();
                break;
            }
        } catch (int) {
            restore();
            if (m_insideTry)
                throw static_cast<int>(kRunThrowToTry);
            return kRunError;
        }
    }

    if (result) {
        CEvalValue* top = nullptr;
        if (m_stack.GetCount() > stackTop && m_stack.PeekFromTop(0, &top) && top)
            result->Assign(*top);
        else
            result->SetLogical(status != kRunError ? 1 : 0);
    }
    restore();
    return status;
}

// ---- built-ins ----

bool CEvaluate::CallBuiltin(int32_t id, int32_t argCount, CEvalValue** slot, const char* name)
{
    ResetErrorVariables();
    BuiltinHandler handler = FindBuiltinHandler(id);
    if (handler && handler(*this, argCount, slot))
        return true;
    // A built-in without code yet fails like an unknown function.
    CString argument = "'";
    argument += name ? name : "";
    argument += "'";
    ReportErrorAt(handler ? "E003" : "E002", false, argument, nullptr);
    return false;
}

// ---- functions declared in scripts ----

CScriptFunction::~CScriptFunction()
{
    delete body;
    for (CVariableDict* scope : spareScopes)
        delete scope;
    for (CEvalProgram* copy : nestedBodies)
        delete copy;
}

bool CScriptFunction::ParseDeclaration(const char* text)
{
    CString decl(text ? text : "");
    decl.TrimLeft();
    decl.TrimRight();
    declaration = decl;
    params.clear();
    local = false;
    const char* p = decl.GetText();
    auto skipBlanks = [&] {
        while (*p && IsBlankChar(static_cast<unsigned char>(*p)))
            ++p;
    };
    auto word = [&] {
        CString w;
        while (*p && IsNameChar(static_cast<unsigned char>(*p)) && *p != '(')
            w += ToUpperChar(static_cast<unsigned char>(*p++));
        return w;
    };
    CString first = word();
    skipBlanks();
    if (*p != '(' && (first == "LOCAL" || first == "ЛОКАЛЬНАЯ" || first == "NATIVE")) {
        local = first != "NATIVE";
        first = word();
        skipBlanks();
    }
    name = first;
    if (name.IsEmpty() || *p != '(')
        return false;
    ++p;
    for (;;) {
        skipBlanks();
        if (*p == ')')
            return true;
        CString param = word();
        if (param.IsEmpty())
            return false;
        params.push_back(param);
        skipBlanks();
        word();  // optional type word
        skipBlanks();
        if (*p == ',') {
            ++p;
            continue;
        }
        return *p == ')';
    }
}

CScriptFunction* CEvaluate::FindScriptFunction(const char* name) const
{
    if (!name)
        return nullptr;
    for (CScriptFunction* f : m_functions)
        if (f->name.CompareNoCase(name) == 0)
            return f;
    return nullptr;
}

bool CEvaluate::ExecUserFunctionCall(const char* name, int32_t argCount, CEvalValue** slot, CEvalToken* token)
{
    CScriptFunction* function = token ? static_cast<CScriptFunction*>(token->m_cachedValue) : nullptr;
    if (!function) {
        const char* lookup = name;
        if (lookup[0] == ':' && lookup[1] == ':')
            lookup += 2;
        else if (lookup[0] == ':')
            lookup += 1;
        if (std::strchr(lookup, '.') && !FindScriptFunction(lookup)) {
            // Object and automation methods are not attached to this
            // evaluator.
            ReportErrorAt("E006", false, name, token);
            return false;
        }
        function = FindScriptFunction(lookup);
        if (!function) {
            CString argument = "'";
            argument += name;
            argument += "'";
            ReportErrorAt("E002", false, argument, token);
            return false;
        }
        if (token)
            token->m_cachedValue = function;
    }
    return CallScriptFunction(function, argCount, *slot) != kRunError;
}

namespace {

constexpr size_t kMaxSpareScopes = 32;

// A finished call's scope that holds nothing but the parameters is
// cleared and kept, with its parameter values, for the next call; any
// other is deleted. known: the parameter values, when no dictionary has
// changed since they were set (else null: they are looked up).
void KeepOrDelete(CScriptFunction* function, CVariableDict* scope, CEvalValue* const* known)
{
    const size_t count = function->params.size();
    bool reusable = function->spareScopes.size() < kMaxSpareScopes && scope->GetCount() == static_cast<int32_t>(count);
    const size_t first = function->spareParams.size();
    for (size_t i = 0; reusable && i < count; ++i) {
        CEvalValue* value = known ? known[i] : scope->Find(function->params[i]);
        reusable = value != nullptr;
        if (value)
            function->spareParams.push_back(value);
    }
    if (!reusable) {
        function->spareParams.resize(first);
        delete scope;
        return;
    }
    for (size_t i = first; i < function->spareParams.size(); ++i)
        function->spareParams[i]->Clear();
    function->spareScopes.push_back(scope);
}

// A scope for a call: a kept one of an earlier call, with its parameter
// values written to params (room for one per parameter) and reused set,
// else a new one.
CVariableDict* TakeScope(CScriptFunction* function, CEvalValue** params, bool& reused)
{
    reused = false;
    if (function->spareScopes.empty())
        return new (std::nothrow) CVariableDict;
    CVariableDict* scope = function->spareScopes.back();
    function->spareScopes.pop_back();
    const size_t count = function->params.size();
    const size_t first = function->spareParams.size() - count;
    for (size_t i = 0; i < count; ++i)
        params[i] = function->spareParams[first + i];
    function->spareParams.resize(first);
    reused = true;
    return scope;
}

// What CVariableDict::Set does to a variable it finds.
void AssignFound(CEvalValue* found, const CEvalValue* value)
{
    if (found->IsReference()) {
        if (CEvalValue* target = const_cast<CEvalValue*>(FollowEvalReference(found))) {
            target->Assign(*value);
            return;
        }
    }
    found->Assign(*value);
}

// Recursion deeper than this runs the function's own body again, whose
// caches each nested run then clears: correct, only slower.
constexpr size_t kMaxBodyCopies = 64;

// The body a new call runs: the function's own when no call of it is in
// progress, else a copy kept for that depth of recursion.
CEvalProgram* NestedBody(CScriptFunction* function)
{
    const auto depth = static_cast<size_t>(function->activeCalls);
    if (depth == 0 || depth > kMaxBodyCopies)
        return function->body;
    if (function->nestedBodies.size() < depth)
        function->nestedBodies.resize(depth, nullptr);
    CEvalProgram*& copy = function->nestedBodies[depth - 1];
    if (!copy)
        copy = CEvalProgram::Clone(function->body);
    return copy ? copy : function->body;
}

// Installs the variables of a call and puts the caller's back.
class CCallScope {
public:
    CCallScope(CVariableDict*& locals, CScriptFunction* function, CVariableDict* callDict, int32_t& depth)
        : m_locals(locals),
          m_saved(locals),
          m_function(function),
          m_savedScope(function->callScope),
          m_callDict(callDict),
          m_depth(depth)
    {
        ++m_depth;
        if (callDict) {
            locals = callDict;
            function->callScope = callDict;
        }
    }
    ~CCallScope()
    {
        --m_depth;
        m_locals = m_saved;
        m_function->callScope = m_savedScope;
        if (m_callDict) {
            const bool known = m_params && m_paramsVersion == EvalNamesVersion();
            KeepOrDelete(m_function, m_callDict, known ? m_params : nullptr);
        }
    }
    // The call's parameter values, as set when the names version was the
    // one given.
    void SetParams(CEvalValue* const* params, uint32_t version)
    {
        m_params = params;
        m_paramsVersion = version;
    }
    CCallScope(const CCallScope&) = delete;
    CCallScope& operator=(const CCallScope&) = delete;

private:
    CVariableDict*& m_locals;
    CVariableDict* m_saved;
    CScriptFunction* m_function;
    CVariableDict* m_savedScope;
    CVariableDict* m_callDict;
    int32_t& m_depth;
    CEvalValue* const* m_params = nullptr;
    uint32_t m_paramsVersion = 0;
};

// An argument passed by reference: the parameter it binds and the caller's
// variable.
struct CByRefArgument {
    size_t param;
    CString callerName;
};

// Writes each by-reference parameter's value to the caller's variable of
// that name (created in the caller's variables when missing).
class CWriteBack {
public:
    CWriteBack(const std::vector<CByRefArgument>& arguments, const CScriptFunction* function,
               CVariableDict* const& callLocals, CVariableDict* callerLocals)
        : m_arguments(arguments),
          m_function(function),
          m_callLocals(callLocals),
          m_callerLocals(callerLocals)
    {}
    ~CWriteBack()
    {
        for (const CByRefArgument& argument : m_arguments) {
            const CEvalValue* value = m_callLocals->Find(m_function->params[argument.param]);
            if (!value)
                continue;
            // A copy: adding the caller's variable may move the value.
            CEvalValue copy;
            copy.Assign(*value);
            m_callerLocals->Set(argument.callerName, &copy);
        }
    }
    CWriteBack(const CWriteBack&) = delete;
    CWriteBack& operator=(const CWriteBack&) = delete;

private:
    const std::vector<CByRefArgument>& m_arguments;
    const CScriptFunction* m_function;
    CVariableDict* const& m_callLocals;
    CVariableDict* m_callerLocals;
};

}  // namespace

int32_t CEvaluate::CallScriptFunction(CScriptFunction* function, int32_t argCount, CEvalValue* result)
{
    auto quoted = [function] {
        CString text = "'";
        text += function->name;
        text += "'";
        return text;
    };
    if (m_callDepth >= kMaxCallDepth) {
        ReportErrorAt("E009", false, quoted(), nullptr);
        return kRunError;
    }
    const int32_t paramCount = static_cast<int32_t>(function->params.size());
    if (argCount > paramCount || argCount > m_stack.GetCount()) {
        ReportErrorAt("E003", false, quoted(), nullptr);
        return kRunError;
    }
    // The arguments leave the stack before the scope changes (most calls
    // fit the array on the C++ stack).
    constexpr int32_t kInlineArgs = 8;
    CEvalValue* inlineArgs[kInlineArgs] = {};
    std::vector<CEvalValue*> moreArgs;
    CEvalValue** args = inlineArgs;
    if (paramCount > kInlineArgs) {
        moreArgs.assign(static_cast<size_t>(paramCount), nullptr);
        args = moreArgs.data();
    }
    for (int32_t i = paramCount - 1; i >= 0; --i)
        if (i < argCount)
            m_stack.Pop(&args[i]);
    // Arguments written "@NAME" carry the caller's variable name: that
    // variable gets its parameter's value when the call ends.
    std::vector<CByRefArgument> byRef;
    for (int32_t i = 0; i < argCount; ++i)
        if (args[i] && args[i]->m_byRef && args[i]->m_name && !args[i]->m_name->IsEmpty())
            byRef.push_back({static_cast<size_t>(i), *args[i]->m_name});

    CEvalValue* inlineSlots[kInlineArgs] = {};
    std::vector<CEvalValue*> moreSlots;
    CEvalValue** paramSlots = inlineSlots;
    if (paramCount > kInlineArgs) {
        moreSlots.assign(static_cast<size_t>(paramCount), nullptr);
        paramSlots = moreSlots.data();
    }
    bool reused = false;
    const bool ownScope = !function->local && function->name.GetText()[0] != '@';
    CVariableDict* callDict = ownScope ? TakeScope(function, paramSlots, reused) : nullptr;
    if (ownScope && !callDict)
        return kRunError;
    CEvalProgram* body = NestedBody(function);
    ++function->activeCalls;
    struct ActiveGuard {
        CScriptFunction* f;
        ~ActiveGuard() { --f->activeCalls; }
    } active{function};
    CVariableDict* const callerLocals = m_locals;
    CCallScope scope(m_locals, function, callDict, m_callDepth);
    // Runs before the scope is put back, also when the body fails.
    CWriteBack writeBack(byRef, function, m_locals, callerLocals);
    const CEvalValue empty;
    for (int32_t i = paramCount - 1; i >= 0; --i) {
        const CEvalValue* arg = args[i];
        // A kept scope's parameters are known without looking them up.
        if (reused)
            AssignFound(paramSlots[i], arg ? arg : &empty);
        else
            paramSlots[i] = m_locals->Set(function->params[static_cast<size_t>(i)], arg ? arg : &empty);
    }
    if (callDict)
        scope.SetParams(paramSlots, EvalNamesVersion());
    CEvalValue value;
    const bool ok = RunProgram(&value, body, function->sourceText);
    if (result)
        result->Assign(value);
    return ok ? kRunNormal : kRunError;
}
