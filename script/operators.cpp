// Operators of the expression language: each pops its operands from the
// value stack (right operand first) and leaves its result in the slot the
// interpreter pushes. Operands are temporaries of the pool, so a result may
// be built in the left operand and the slot pointed at it.
#include <cstring>

#include "core/logs/errorlog.h"
#include "core/text/conversions.h"
#include "core/text/cstring.h"
#include "core/text/textutil.h"
#include "core/value/valuearith.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/tokens.h"
#include "script/variables.h"

namespace {

bool IsLongPair(const CEvalValue* a, const CEvalValue* b)
{
    return a->m_type == kEvalLong && b->m_type == kEvalLong;
}

// Operators that change a variable receive its name as a text operand, so a missing, non-text or
// empty operand is rejected here before the name is used.
bool IsNameText(const CEvalValue* v)
{
    return v && v->IsString() && v->m_value.str->GetLength() > 0;
}

// Names are short: a plain loop beats a library call here.
bool HasDot(const char* text)
{
    for (; *text; ++text)
        if (*text == '.')
            return true;
    return false;
}

}  // namespace

// Picks the handler for an operator id; paired ids share one handler and are told apart by a bool.
// The assignments are not given the slot, so they leave it as the interpreter set it. False means
// that the run has failed.
bool CEvaluate::ApplyOperator(int32_t id, int32_t argCount, CEvalValue** slot, CEvalToken* token)
{
    switch (id) {
    case 0: return true;
    case kOpAdd:
    case kOpSubtract: return OpAddSub(id == kOpAdd, argCount, slot, token);
    case kOpMultiply:
    case kOpDivide: return OpMulDiv(id == kOpMultiply, argCount, slot, token);
    case kOpModulo: return OpMod(argCount, slot, token);
    case kOpGreater:
    case kOpLess:
    case kOpNotGreater:
    case kOpNotLess:
    case kOpEqual:
    case kOpNotEqual:
    case kOpNot:
    case kOpAnd:
    case kOpOr:
    case kOpXor:
    case kOpContains: return OpCompare(id, argCount, slot, token);
    case kOpAssign: return OpAssign(token);
    case kOpAddAssign:
    case kOpSubtractAssign:
    case kOpMultiplyAssign:
    case kOpDivideAssign:
    case kOpBitAndAssign:
    case kOpBitOrAssign:
    case kOpBitXorAssign: return processSetPlusMinusMultDiv(id, token);
    case kOpIncrement:
    case kOpDecrement: return OpIncrement(id == kOpIncrement, slot, token);
    case kOpBitAnd:
    case kOpBitOr:
    case kOpBitXor: return OpBitwise(id, argCount, slot, token);
    default:
        // "^^" and unknown ids have no operation: the run fails with a
        // syntax message at the operator rather than silently.
        return SetPendingError("F004", token);
    }
}

// One operand means unary plus or minus, two mean the binary form. Two Longs are computed in 32
// bits, two texts are joined by appending to the left operand, and other pairs go through the
// operators of CEvalValue.
bool CEvaluate::OpAddSub(bool add, int32_t argCount, CEvalValue** slot, CEvalToken* token)
{
    CEvalValue* right = nullptr;
    CEvalValue* left = nullptr;
    if (argCount == 1) {
        if (!m_stack.Pop(&right))
            return SetPendingError("F004", token);
        if (add) {
            *slot = right;
        } else if (right->m_type == kEvalLong) {
            // Negating in unsigned arithmetic avoids signed overflow: -2147483648 has no positive
            // counterpart in 32 bits and comes out unchanged.
            right->m_value.i = static_cast<int32_t>(0u - static_cast<uint32_t>(right->m_value.i));
            *slot = right;
        } else {
            (*slot)->Assign(-*right);
        }
        return true;
    }
    // The right operand was pushed last and so comes off first. A wrong argument count fails
    // before anything is popped.
    if (argCount != 2 || !m_stack.Pop(&right) || !m_stack.Pop(&left))
        return SetPendingError("F004", token);
    if (IsLongPair(left, right)) {
        // Unsigned addition wraps instead of overflowing, so 2147483647 + 1 gives -2147483648.
        const uint32_t a = static_cast<uint32_t>(left->m_value.i);
        const uint32_t b = static_cast<uint32_t>(right->m_value.i);
        left->m_value.i = static_cast<int32_t>(add ? a + b : a - b);
        *slot = left;
        return true;
    }
    if (add && left->IsString() && right->IsString()) {
        *left->MutableText() += *right->m_value.str;
        *slot = left;
        return true;
    }
    (*slot)->Assign(add ? *left + *right : *left - *right);
    return true;
}

// Two Longs give a Long for division as well as for multiplication, with the quotient left to
// EvalIntDivide. Other pairs take whatever type the CEvalValue operators return.
bool CEvaluate::OpMulDiv(bool multiply, int32_t argCount, CEvalValue** slot, CEvalToken* token)
{
    CEvalValue* right = nullptr;
    CEvalValue* left = nullptr;
    if (argCount != 2 || !slot || !m_stack.Pop(&right) || !m_stack.Pop(&left))
        return SetPendingError("F004", token);
    if (IsLongPair(left, right)) {
        const int32_t a = left->m_value.i;
        const int32_t b = right->m_value.i;
        // The product keeps its low 32 bits: 65536 * 65536 gives 0.
        left->m_value.i =
            multiply ? static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)) : EvalIntDivide(a, b);
        *slot = left;
        return true;
    }
    (*slot)->Assign(multiply ? *left * *right : *left / *right);
    return true;
}

// The result is an integer whatever the operand types are, since operands that are not both Long
// are first converted with GetInt.
bool CEvaluate::OpMod(int32_t argCount, CEvalValue** slot, CEvalToken* token)
{
    CEvalValue* right = nullptr;
    CEvalValue* left = nullptr;
    if (argCount != 2 || !slot || !m_stack.Pop(&right) || !m_stack.Pop(&left))
        return SetPendingError("F004", token);
    // A zero divisor leaves the left operand, as division does.
    if (IsLongPair(left, right))
        (*slot)->SetInt(EvalIntModulo(left->m_value.i, right->m_value.i));
    else
        (*slot)->SetInt(EvalIntModulo(left->GetInt(), right->GetInt()));
    return true;
}

// Leaves a logical 0 or 1 in the slot. NOT takes one operand and is dealt with first; the other
// operators take two, with a short road for comparing two Longs.
bool CEvaluate::OpCompare(int32_t id, int32_t argCount, CEvalValue** slot, CEvalToken* token)
{
    CEvalValue* right = nullptr;
    CEvalValue* left = nullptr;
    if (id == kOpNot) {
        if (argCount != 1 || !m_stack.Pop(&right))
            return SetPendingError("F004", token);
        // A value that is not logical is judged by the low 16 bits of its integer form, so an
        // AsInt of 65536 counts as zero and NOT gives 1.
        const bool result = right->IsLogical() ? right->m_value.b == 0 : static_cast<int16_t>(right->AsInt()) == 0;
        (*slot)->SetLogical(result ? 1 : 0);
        return true;
    }
    if (argCount != 2 || !m_stack.Pop(&right) || !m_stack.Pop(&left))
        return SetPendingError("F004", token);
    bool result = false;
    // This test needs the six comparison ids to be numbered up to kOpNotEqual and AND, OR, XOR and
    // the text search above it. A logical id let in here would end in the default branch and be
    // computed as not-equal.
    if (IsLongPair(left, right) && id <= kOpNotEqual) {
        const int32_t a = left->m_value.i;
        const int32_t b = right->m_value.i;
        switch (id) {
        case kOpGreater: result = a > b; break;
        case kOpLess: result = a < b; break;
        case kOpNotGreater: result = a <= b; break;
        case kOpNotLess: result = a >= b; break;
        case kOpEqual: result = a == b; break;
        default: result = a != b; break;
        }
        (*slot)->SetLogical(result ? 1 : 0);
        return true;
    }
    switch (id) {
    case kOpGreater: result = left->IsGreater(*right); break;
    case kOpLess: result = left->IsLess(*right); break;
    case kOpNotGreater: result = left->IsNotGreater(*right); break;
    case kOpNotLess: result = left->IsNotLess(*right); break;
    case kOpEqual: result = EvalValuesEqual(left, right); break;
    case kOpNotEqual: result = EvalValuesDiffer(left, right); break;
    case kOpAnd: result = EvalValuesBothTrue(left, right); break;
    case kOpOr: result = EvalValuesEitherTrue(left, right); break;
    case kOpXor: {
        // XorValue changes the object it is called on, so it works on a copy and the truth of the
        // combined value is the answer.
        CEvalValue combined(*left);
        combined.XorValue(*right);
        result = combined.IsTrue();
        break;
    }
    case kOpContains: {
        // The left operand is the text looked for and the right one the text searched. Both are
        // formatted first, so operands of other types are compared by their text. An empty left
        // text counts as contained in everything.
        CString needle;
        CString haystack;
        left->Format(needle, 8);
        right->Format(haystack, 8);
        result = needle.IsEmpty() || StrAt(needle.GetText(), haystack.GetText(), 1) > 0;
        break;
    }
    default: return SetPendingError("F004", token);
    }
    (*slot)->SetLogical(result ? 1 : 0);
    return true;
}

// The operation changes the left temporary in place and the slot is pointed at it. The dispatcher
// sends only three ids here, so the default branch is XOR.
bool CEvaluate::OpBitwise(int32_t id, int32_t argCount, CEvalValue** slot, CEvalToken* token)
{
    CEvalValue* right = nullptr;
    CEvalValue* left = nullptr;
    if (argCount != 2 || !slot || !m_stack.Pop(&right) || !m_stack.Pop(&left))
        return SetPendingError("F004", token);
    switch (id) {
    case kOpBitAnd: left->AndValue(*right); break;
    case kOpBitOr: left->OrValue(*right); break;
    default: left->XorValue(*right); break;
    }
    *slot = left;
    return true;
}

// The stack holds the target's name below the value. A member target is stored by its own routine;
// other names first try the place cached in the token and fall back to SetVariable, which looks
// the name up.
bool CEvaluate::OpAssign(CEvalToken* token)
{
    CEvalValue* value = nullptr;
    CEvalValue* target = nullptr;
    const bool hasValue = m_stack.Pop(&value);
    const bool hasTarget = hasValue && m_stack.Pop(&target);
    const bool isName = hasTarget && IsNameText(target);
    if (isName) {
        const char* name = target->m_value.str->GetText();
        bool ok = true;
        if (IsMemberTarget(name))
            ok = StoreMemberTarget(kOpAssign, name, *value, nullptr, token);
        else if (!AssignCached(name, value, token))
            ok = SetVariable(name, value, token);
        // The roads above have all finished with the value by now, so its content can be dropped.
        value->Clear();
        return ok;
    }
    // A note on what was missing goes to the message list, then the
    // syntax error at the operator.
    CString note = "b1 = ";
    // With a single operand on the stack the finished note reads "b1 = true; b2 = false; b3 =
    // false;".
    note += hasValue ? "true" : "false";
    note += "; b2 = ";
    note += hasTarget ? "true" : "false";
    note += "; b3 = ";
    note += isName ? "true" : "false";
    note += ";";
    if (EnsureErrorLog())
        GetErrorLog()->AddError("W000", m_errors.sourceLabel, token ? token->m_sourceOffset : 0,
                                m_currentText ? m_currentText : "", note);
    return SetPendingError("F004", token);
}

// Writes straight to the place the token remembers, without a lookup by name. False means that
// nothing was written and the caller must use SetVariable, so an index operand has to stay on the
// stack until success is certain.
bool CEvaluate::AssignCached(const char* name, const CEvalValue* value, CEvalToken* token)
{
    void* cached = token ? token->m_cachedValue : nullptr;
    if (!cached || HasDot(name))
        return false;
    CEvalValue* target = nullptr;
    if (name[0] == '[') {
        // "[1]NAME": the token caches the array; the index is on the stack.
        // Anything unusual (a negative or missing index) takes the full road.
        CEvalValue* indexValue = nullptr;
        // Only the exact prefix "[1]" passes. The index is peeked at, not popped, because
        // SetVariable still needs it if this road is given up.
        if (name[1] != '1' || name[2] != ']' || !m_stack.PeekFromTop(0, &indexValue))
            return false;
        const int32_t index = indexValue->m_type == kEvalLong ? indexValue->m_value.i : indexValue->GetInt();
        if (index < 0)
            return false;
        CEvalArray* array = static_cast<CEvalArray*>(cached);
        // When StoreCompact declines the value, the element itself is fetched, growing the array
        // if needed, and is assigned below like a plain variable.
        if (array->StoreCompact(index, *value)) {
            m_stack.Pop(nullptr);
            return true;
        }
        target = array->GetOrGrow(index);
        if (!target)
            return false;
        m_stack.Pop(nullptr);
    } else if (name[0] == '_') {
        if (IsReloadFlagName(name))
            return false;  // noted by SetVariable
        // A pending reset of the error variables comes before the write.
        FlushErrorReset();
        // The local pointer was read before the flush, so the token is asked again; if its cache
        // is now empty, the full road is taken.
        target = static_cast<CEvalValue*>(token->m_cachedValue);
        if (!target)
            return false;
    } else {
        target = static_cast<CEvalValue*>(cached);
    }
    // Assigning to a reference changes the value it leads to and keeps the reference itself. If it
    // leads to nothing, the value is dropped and the assignment still counts as done.
    if (target->IsReference()) {
        if (CEvalValue* inner = const_cast<CEvalValue*>(FollowEvalReference(target)))
            inner->Assign(*value);
    } else {
        target->Assign(*value);
    }
    return true;
}

// Finds the value that a compound assignment or a step is to change, through the token's cache, an
// array index or a lookup by name. After changing target.place the caller must call CommitTarget,
// which writes back or frees what this call set up.
bool CEvaluate::FindTarget(const CEvalValue* name, CEvalToken* token, CEvalTarget& target)
{
    const char* text = name->m_value.str->GetText();
    // The operators using this read the old value before changing it, so a pending reset has to be
    // carried out before the place is looked up.
    if (text[0] == '_')
        FlushErrorReset();
    if (token && token->m_cachedValue && text[0] != '[' && !HasDot(text)) {
        target.place = static_cast<CEvalValue*>(token->m_cachedValue);
        return true;
    }
    if (text[0] == '[' && !HasDot(text)) {
        CEvalArray* array = PopIndexedArray(text, token, &target.index);
        // Indexes count from zero, so index 4 needs room for 5 elements. If Reserve or Read fails,
        // no place is set and E001 is reported below.
        if (array && array->IsCompact()) {
            // The element is changed in a copy, which goes back afterwards.
            if (array->Reserve(target.index + 1) && array->Read(target.index, target.copy)) {
                // The place now points into the target object itself, so that object must not be
                // copied or moved before CommitTarget.
                target.place = &target.copy;
                target.compact = array;
            }
        } else if (array) {
            target.place = array->GetOrGrow(target.index);
        }
    } else {
        bool isProperty = false;
        int32_t indexCount = 0;
        target.place = FindVariable(text, token, &isProperty, &target.isTemporary, true, &indexCount);
    }
    if (!target.place)
        ReportErrorAt("E001", false, text, token);
    return target.place != nullptr;
}

// Ends what FindTarget began. A temporary place is deleted, and the token's cache is cleared so
// that it cannot keep pointing at it; an element of a compact array is written back from its copy.
// The place must not be read after this call.
bool CEvaluate::CommitTarget(CEvalTarget& target, CEvalToken* token)
{
    if (target.isTemporary) {
        delete target.place;
        if (token)
            token->ClearCache();
    }
    return !target.compact || target.compact->Put(target.index, target.copy);
}

// Changes the target in place and is shared by variables, array elements and object members. The
// test for two Longs relies on += and -= having the lowest ids of the compound operators; the
// others go to the switch, whose default is XOR.
void CEvaluate::ApplyCompound(int32_t id, CEvalValue* target, const CEvalValue& value)
{
    if (target->m_type == kEvalLong && value.m_type == kEvalLong && id <= kOpSubtractAssign) {
        // Wraps like the plain operators: 2147483647 += 1 leaves -2147483648.
        const uint32_t a = static_cast<uint32_t>(target->m_value.i);
        const uint32_t b = static_cast<uint32_t>(value.m_value.i);
        target->m_value.i = static_cast<int32_t>(id == kOpAddAssign ? a + b : a - b);
        return;
    }
    switch (id) {
    case kOpAddAssign:
        if (target->IsString() && value.IsString()) {
            // Appending grows the buffer geometrically, without zero-filling
            // the room the next appends overwrite.
            *target->MutableText() += *value.m_value.str;
        } else {
            target->AddValue(value);
        }
        break;
    case kOpSubtractAssign: target->SubValue(value); break;
    case kOpMultiplyAssign: target->MulValue(value); break;
    case kOpDivideAssign: target->DivValue(value); break;
    case kOpBitAndAssign: target->AndValue(value); break;
    case kOpBitOrAssign: target->OrValue(value); break;
    default: target->XorValue(value); break;
    }
}

// Tries the kinds of target in a fixed order: a member target, a member of an object, then a
// variable or array element. Only the last goes through FindTarget and CommitTarget.
bool CEvaluate::processSetPlusMinusMultDiv(int32_t id, CEvalToken* token)
{
    CEvalValue* value = nullptr;
    CEvalValue* name = nullptr;
    if (!m_stack.Pop(&value) || !m_stack.Pop(&name) || !IsNameText(name))
        return SetPendingError("F004", token);
    if (IsMemberTarget(name->m_value.str->GetText()))
        return StoreMemberTarget(id, name->m_value.str->GetText(), *value, nullptr, token);
    // A negative answer means that the name is no object member and the search goes on; 0 is a
    // failure and 1 a finished change.
    if (const int32_t changed = ChangeObjectMember(name->m_value.str->GetText(), id, *value, token); changed >= 0)
        return changed > 0;
    CEvalTarget target;
    if (!FindTarget(name, token, target))
        return false;
    ApplyCompound(id, target.place, *value);
    return CommitTarget(target, token);
}

// Reads the member, changes the value read and stores it back under the same name. For a member
// holding 10, += 5 reads 10, makes 15 and hands 15 to SetVariable.
int32_t CEvaluate::ChangeObjectMember(const char* name, int32_t id, const CEvalValue& value, CEvalToken* token)
{
    if (name[0] == '[' || !HasDot(name))
        return -1;
    CEvalValue current;
    CEvalValue* slot = &current;
    // The call receives the address of the pointer and may point it at another value, so later
    // steps use slot and not current.
    const int32_t read = ReadObjectMember(name, &slot);
    if (read == 0)
        return -1;
    if (read < 0)
        return 0;
    ApplyCompound(id, slot, value);
    return SetVariable(name, slot, token) ? 1 : 0;
}

// Changes the variable by one and leaves the new value as the result. The name operand is popped
// here; an array index, if there is one, is taken by FindTarget.
bool CEvaluate::OpIncrement(bool increment, CEvalValue** slot, CEvalToken* token)
{
    CEvalValue* name = nullptr;
    if (!slot || !m_stack.Pop(&name) || !IsNameText(name))
        return SetPendingError("F004", token);
    if (IsMemberTarget(name->m_value.str->GetText())) {
        // A member of a call's result moves by one as += 1 moves it.
        CEvalValue one;
        one.SetInt(1);
        return StoreMemberTarget(increment ? kOpAddAssign : kOpSubtractAssign, name->m_value.str->GetText(), one, *slot,
                                 token);
    }
    CEvalTarget found;
    if (!FindTarget(name, token, found))
        return false;
    CEvalValue* target = found.place;
    const int32_t step = increment ? 1 : -1;
    switch (target->m_type) {
    case kEvalString: {
        CString text = *target->m_value.str;
        text.TrimLeft();
        text.TrimRight();
        // Text that is not a number stays as it is, including its outer spaces, and is not an
        // error.
        if (text.IsNumber()) {
            // A decimal point or comma selects two decimals and a point in the result: "1,5"
            // incremented becomes "2.50", while " 9 " becomes "10".
            if (text.FindChar('.') >= 0 || text.FindChar(',') >= 0) {
                text.ReplaceChar(',', '.');
                target->SetCString(FixedToString(StrToDouble(text.GetText()) + step, 2, '.'));
            } else {
                target->SetCString(IntToString(TextToInt(text.GetText()) + step));
            }
        }
        break;
    }
    // A logical is set rather than counted: an increment makes it 1 and a decrement 0, whatever it
    // was.
    case kEvalLogical: target->SetLogical(increment ? 1 : 0); break;
    case kEvalShort:
    case kEvalLong:
    case kEvalFloat:
    case kEvalDouble:
    case kEvalChar:
    case kEvalByte:
    case kEvalDate:  // one step moves a date by a day (by a second when it has a time of day)
        target->AddInt(step);
        break;
    // Other types cannot be stepped; the value stays unchanged and is still given as the result.
    default: break;
    }
    (*slot)->Assign(*target);
    // The commit comes after the copy into the slot because it may delete the place being copied.
    return CommitTarget(found, token);
}
