// Built-ins of context indexes: CREATEINDEX builds an index file over a
// context's cursor and makes it the order of its moves and expression
// searches, SELECTINDEX chooses the order, FINDINDEX seeks a key (and
// FINDCONTINUE the next record with the same key).
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/context_args.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"

namespace {

// CREATEINDEX(context name, key expression [, key length [, unique [, index
// file name]]]): the index number, or -1 (no context, no cursor with an
// open table) or the index's negative code (-119: a key expression over 488
// characters). Without a file name the index file is a temporary one that
// goes with the context.
bool funcCREATEINDEX(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 5) || !slot || !args.Pop(evaluator, argCount))
        return false;
    const CString fileName = ArgText(args[4]);
    const bool unique = args[3] && args[3]->AsInt() != 0;
    const int32_t keyLength = args[2] ? args[2]->AsInt() : 0;
    const CString expression = ArgText(args[1]);
    const CString name = ArgText(args[0]);
    int32_t number = -1;
    CEvalContext* context = evaluator.GetContext(name, &number);
    const int32_t result =
        context ? context->CreateIndex(true, fileName, number, keyLength, expression, unique, &evaluator) : -1;
    return ReturnCount(evaluator, slot, result);
}

// FINDINDEX(context name, key [, index number]): true when the key was found
// (the cursor then stands on its record). Without an index number the
// cursor's active index is searched.
bool funcFINDINDEX(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 3) || !slot || !args.Pop(evaluator, argCount))
        return false;
    const int32_t indexNumber = args[2] ? args[2]->AsInt() : -1;
    // A copy: the search may run key expressions, which reuse temporaries.
    const CEvalValue key(*args[1]);
    CEvalContext* context = nullptr;
    int32_t number = -1;
    if (!args[0]->IsString() || !ContextArgument(evaluator, args[0], &context, &number))
        return false;
    return ReturnLogical(evaluator, slot, context && context->FindKey(number, indexNumber, key));
}

// SELECTINDEX(context name, index number): orders the index's cursor by it;
// a number of no index (-1) returns the context's cursor to table order.
bool funcSELECTINDEX(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 2 || !slot || !args.Pop(evaluator, argCount))
        return false;
    CEvalContext* context = nullptr;
    int32_t number = -1;
    if (!args[0]->IsString() || !ContextArgument(evaluator, args[0], &context, &number))
        return false;
    return ReturnLogical(evaluator, slot, context && context->SelectIndex(number, args[1]->AsInt()));
}

constexpr BuiltinRow kContextIndexRows[] = {
    {61, funcCREATEINDEX},
    {95, funcFINDINDEX},
    {164, funcSELECTINDEX},
};

}  // namespace

std::span<const BuiltinRow> ContextIndexBuiltinRows()
{
    return kContextIndexRows;
}
