// Built-ins that work on the evaluator as a whole: EVALUATE, TYPE,
// EVALUATESAVE, EVALUATERESTORE and SUBTOTAL.
#include <cstring>

#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/context_args.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"

namespace {

// EVALUATE(program [, type letter]): the value of the program run in the
// current environment, converted by the letter: B or F double, C text, D
// date, I long, L logical; empty or not a string: unchanged. Any other
// letter fails the call. A failing program leaves its own messages.
bool funcEVALUATE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !slot || !args.Pop(evaluator, argCount))
        return false;
    char letter = 0;
    if (args[1] && args[1]->IsString()) {
        const char* type = args[1]->GetText();
        letter = type[0] >= 'a' && type[0] <= 'z' ? static_cast<char>(type[0] - 'a' + 'A') : type[0];
        if (letter && !std::strchr("BCDFIL", letter))
            return false;
    }
    if (!args[0]->IsString() || IsBlankText(args[0]->GetText()))
        return false;
    const CString program(args[0]->GetText());
    // Into a value of its own: the program reuses the temporaries.
    CEvalValue value;
    evaluator.Evaluate(program, &value);
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result)
        return false;
    switch (letter) {
    case 'B':
    case 'F': result->SetDouble(value.GetDouble()); break;
    case 'C': {
        CString text;
        value.Format(text, 8);
        result->SetCString(text);
        break;
    }
    case 'D': result->SetDate(value.GetDate()); break;
    case 'I': result->SetInt(value.GetInt()); break;
    case 'L': result->SetLogical(value.GetInt() != 0 ? 1 : 0); break;
    default: *result = value; break;
    }
    *slot = result;
    return true;
}

// TYPE(expression text): the letter of the type of its value, "U" when it
// fails or gives no value. The trial leaves no message and raises nothing.
bool funcTYPE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !slot || !args.Pop(evaluator, argCount))
        return false;
    CString text;
    args[0]->Format(text, 8);
    CEvalValue value;
    const bool ran = evaluator.EvaluateQuietly(text, &value);
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result)
        return false;
    result->SetString(ran ? value.GetTypeLetter() : "U");
    *slot = result;
    return true;
}

bool funcEVALUATESAVE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    if (argCount != 0 || !slot)
        return false;
    return ReturnLogical(evaluator, slot, evaluator.PushState(false));
}

bool funcEVALUATERESTORE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    if (argCount != 0 || !slot)
        return false;
    return ReturnLogical(evaluator, slot, evaluator.PopState(false));
}

// SUBTOTAL's aggregates: each pair of names (Russian, English) is one.
enum Aggregate { kNone = -1, kSum, kCount, kAverage, kMinimum, kMaximum };

Aggregate FindAggregate(const char* name)
{
    static const char* const kNames[] = {"СУММА", "SUM",     "КОЛИЧЕСТВО", "COUNT",    "СРЕДНЕЕ",
                                         "AVG",   "МИНИМУМ", "MIN",        "МАКСИМУМ", "MAX"};
    const CString text(name);
    for (int i = 0; i < 10; ++i)
        if (text.CompareNoCase(kNames[i]) == 0)
            return static_cast<Aggregate>(i / 2);
    return kNone;
}

// Puts the cursor's table back where it stood, on every way out.
class CPositionKeeper {
public:
    explicit CPositionKeeper(CTable* table) : m_table(table), m_position(table->GetRecNo()) {}
    ~CPositionKeeper() { m_table->Go(m_position); }
    CPositionKeeper(const CPositionKeeper&) = delete;
    CPositionKeeper& operator=(const CPositionKeeper&) = delete;

private:
    CTable* m_table;
    int m_position;
};

// SUBTOTAL(value expression, group expression, aggregate): the aggregate of
// the value over the current row and the rows right after it with the same
// group key, in the current context; the cursor does not move. Without a
// current context COUNT is 0 and the others empty.
bool funcSUBTOTAL(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 3 || !slot || !args.Pop(evaluator, argCount))
        return false;
    for (int32_t i = 0; i < 3; ++i)
        if (!args[i]->IsString() || IsBlankText(args[i]->GetText()))
            return false;
    const CString valueText(args[0]->GetText());
    const CString groupText(args[1]->GetText());
    const Aggregate aggregate = FindAggregate(args[2]->GetText());

    CEvalValue total;
    int32_t count = 0;
    if (evaluator.m_contexts.current >= 0) {
        CEvalContext* context = evaluator.GetContextAt(evaluator.m_contexts.current);
        CContextCursor* cursor = context ? context->GetCurrentCursor() : nullptr;
        if (!cursor || !cursor->HasOpenTable())
            return false;
        CEvalProgram valueProgram, groupProgram;
        if (!evaluator.Compile(valueText, &valueProgram) || !evaluator.Compile(groupText, &groupProgram))
            return false;
        CPositionKeeper keeper(cursor->m_table);
        CEvalValue firstKey;
        if (!evaluator.RunProgram(&firstKey, &groupProgram, groupText) ||
            !evaluator.RunProgram(&total, &valueProgram, valueText))
            return false;
        count = 1;
        while (cursor->Skip(1)) {
            CEvalValue key;
            if (!evaluator.RunProgram(&key, &groupProgram, groupText))
                return false;
            if (!EvalValuesEqual(&key, &firstKey))
                break;
            ++count;
            CEvalValue value;
            if (!evaluator.RunProgram(&value, &valueProgram, valueText))
                return false;
            if (aggregate == kSum || aggregate == kAverage)
                total.AddValue(value);
            else if ((aggregate == kMinimum && total.IsGreater(value)) ||
                     (aggregate == kMaximum && total.IsLess(value)))
                total = value;
        }
    }
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result)
        return false;
    switch (aggregate) {
    case kCount: result->SetInt(count); break;
    case kAverage: *result = count > 0 ? total / count : total; break;
    case kNone: result->SetLogical(0); break;
    default: *result = total; break;
    }
    *slot = result;
    return true;
}

constexpr BuiltinRow kEvaluatorRows[] = {
    {84, funcEVALUATE}, {85, funcEVALUATERESTORE}, {86, funcEVALUATESAVE}, {185, funcSUBTOTAL}, {222, funcTYPE},
};

}  // namespace

std::span<const BuiltinRow> EvaluatorBuiltinRows()
{
    return kEvaluatorRows;
}
