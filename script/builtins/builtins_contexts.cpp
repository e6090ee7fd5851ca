// Built-ins of the contexts package: data contexts made from SQL, moving
// through them and reading their position (ADDCONTEXT, ENDOFVIEW, GO,
// GOTOP, GOBOTTOM, SKIP, APPEND, RECCOUNT, RECNO), searching them (FIND,
// FINDCONTINUE), naming and removing them (CONTEXTNAME, REMOVECONTEXT).
// A name that denotes no context moves nothing: ENDOFVIEW gives true,
// RECCOUNT and RECNO 0, SKIP and FIND false.
#include <algorithm>
#include <memory>

#include "core/text/textutil.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/context_args.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/waitnotice.h"

bool ContextArgument(CEvaluate& evaluator, const CEvalValue* name, CEvalContext** context, int32_t* number)
{
    *context = nullptr;
    *number = -1;
    if (name && !name->IsString())
        return false;
    CString text;
    if (name)
        name->Format(text, 8);
    *context = evaluator.GetContext(name ? text.GetText() : nullptr, number);
    return true;
}

bool ReturnLogical(CEvaluate& evaluator, CEvalValue** slot, bool flag)
{
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result)
        return false;
    result->SetLogical(flag ? 1 : 0);
    *slot = result;
    return true;
}

bool ReturnCount(CEvaluate& evaluator, CEvalValue** slot, int32_t n)
{
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result)
        return false;
    result->SetInt(n);
    *slot = result;
    return true;
}

namespace {

// The common form "[context name]": pops 0 or 1 argument.
bool PopOptionalContext(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot, CEvalContext** context,
                        int32_t* number)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 0, 1) || !slot || !args.Pop(evaluator, argCount))
        return false;
    return ContextArgument(evaluator, args[0], context, number);
}

// ADDCONTEXT(SQL text, context name [, message text or flags [, connection]]):
// true when the query ran and its context became current. Flag 2 of a
// numeric third argument keeps an empty result from giving W001.
bool funcADDCONTEXT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 4) || !slot || !args.Pop(evaluator, argCount))
        return false;
    int32_t connection = evaluator.m_connections.current;
    if (argCount >= 4 && args[3]->IsNumeric())
        connection = args[3]->AsInt();  // a list of branches is not a connection: ignored
    if (!args[0]->IsString() || !args[1]->IsString())
        return false;
    const CString sql = args[0]->GetText();
    const CString name = args[1]->GetText();
    // A message text goes to the evaluator's wait window while the query
    // runs, else to one the program makes for the call (a program without
    // windows shows nothing); flags are read either way.
    const bool quiet = argCount >= 3 && args[2]->IsNumeric() && (args[2]->AsInt() & 2) != 0;
    const bool message = argCount >= 3 && args[2]->IsString() && !IsBlankText(args[2]->GetText());
    std::unique_ptr<CQueryWaitNotice> ownNotice;
    CQueryWaitNotice* notice = message ? evaluator.m_waitNotice.get() : nullptr;
    if (message && !notice)
        if (const QueryWaitNoticeMaker maker = GetQueryWaitNoticeMaker()) {
            ownNotice = maker();
            notice = ownNotice.get();
        }
    if (notice)
        notice->Begin(args[2]->GetText());
    evaluator.m_contexts.quietQuery = quiet;
    const bool made = evaluator.AddContext(name, sql, evaluator.GetConnectionDatabase(connection), nullptr) >= 0 &&
                      evaluator.SelectContext(name);
    evaluator.m_contexts.quietQuery = false;
    if (notice)
        notice->End();
    return ReturnLogical(evaluator, slot, made);
}

bool funcENDOFVIEW(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalContext* context = nullptr;
    int32_t number = -1;
    if (!PopOptionalContext(evaluator, argCount, slot, &context, &number))
        return false;
    return ReturnLogical(evaluator, slot, !context || context->IsEof(number));
}

// The forms "count [, context name]" of GO and APPEND: the count numeric.
bool PopCountAndContext(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot, int32_t least, int32_t* count,
                        CEvalContext** context, int32_t* number)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, least, 2) || !slot || !args.Pop(evaluator, argCount))
        return false;
    *count = 1;
    if (argCount >= 1) {
        if (!args[0]->IsNumeric())
            return false;
        *count = args[0]->AsInt();
    }
    return ContextArgument(evaluator, args[1], context, number);
}

bool funcGO(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalContext* context = nullptr;
    int32_t number = -1, position = 0;
    if (!PopCountAndContext(evaluator, argCount, slot, 1, &position, &context, &number))
        return false;
    if (context)
        context->GoToRecord(number, position);
    return true;
}

// GOTOP and GOBOTTOM([context name]): no value.
bool MoveToEnd(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot, bool (CEvalContext::*move)(int32_t))
{
    CEvalContext* context = nullptr;
    int32_t number = -1;
    if (!PopOptionalContext(evaluator, argCount, slot, &context, &number))
        return false;
    if (context)
        (context->*move)(number);
    return true;
}

bool funcGOTOP(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return MoveToEnd(evaluator, argCount, slot, &CEvalContext::GoTop);
}

bool funcGOBOTTOM(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return MoveToEnd(evaluator, argCount, slot, &CEvalContext::GoBottom);
}

// SKIP([count [, context name]]): the move's result; false at the end, at
// the first record and for no context.
bool funcSKIP(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalContext* context = nullptr;
    int32_t number = -1, count = 1;
    if (!PopCountAndContext(evaluator, argCount, slot, 0, &count, &context, &number))
        return false;
    return ReturnLogical(evaluator, slot, context && context->Skip(number, count));
}

// APPEND(count [, context name]): appends 0 to 1000 blank records.
bool funcAPPEND(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalContext* context = nullptr;
    int32_t number = -1, count = 0;
    if (!PopCountAndContext(evaluator, argCount, slot, 1, &count, &context, &number))
        return false;
    if (context)
        context->AppendBlankRecords(number, std::clamp(count, 0, 1000));
    return true;
}

// RECCOUNT and RECNO([context name]): 0 for no context.
bool ReadPosition(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot,
                  int32_t (CEvalContext::*read)(int32_t) const)
{
    CEvalContext* context = nullptr;
    int32_t number = -1;
    if (!PopOptionalContext(evaluator, argCount, slot, &context, &number))
        return false;
    return ReturnCount(evaluator, slot, context ? (context->*read)(number) : 0);
}

bool funcRECCOUNT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return ReadPosition(evaluator, argCount, slot, &CEvalContext::GetRecordCount);
}

bool funcRECNO(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return ReadPosition(evaluator, argCount, slot, &CEvalContext::GetRecNo);
}

// FIND(context name, expression) or FIND(context name, field name, value):
// true when a record was found; the cursor stands on it. An empty third
// argument (an unset variable) searches by the expression.
bool funcFIND(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 3) || !slot || !args.Pop(evaluator, argCount))
        return false;
    if (!args[0]->IsString() || !args[1]->IsString())
        return false;
    CString name, text;
    args[0]->Format(name, 8);
    args[1]->Format(text, 8);
    // A copy: the search runs scripts, which may reuse the temporaries.
    CEvalValue value;
    if (args[2])
        value = *args[2];
    int32_t number = -1;
    bool found = false;
    if (CEvalContext* context = evaluator.GetContext(name, &number)) {
        if (value.IsEmpty())
            found = context->FindByExpression(number, text, &evaluator);
        else
            found = context->FindByField(number, text, &value);
    }
    return ReturnLogical(evaluator, slot, found);
}

// FINDCONTINUE(context name): the next record the last search accepts.
bool funcFINDCONTINUE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !slot || !args.Pop(evaluator, argCount))
        return false;
    if (!args[0]->IsString() || IsBlankText(args[0]->GetText()))
        return false;
    const CString name = args[0]->GetText();
    int32_t number = -1;
    CEvalContext* context = evaluator.GetContext(name, &number);
    const bool found = context && context->FindContinue(number, &evaluator);
    return ReturnLogical(evaluator, slot, found);
}

// CONTEXTNAME(): the current context's (upper-case) name, empty when none.
bool funcCONTEXTNAME(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    if (argCount != 0 || !slot)
        return false;
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result)
        return false;
    const CEvalContext* context = evaluator.GetContextAt(evaluator.m_contexts.current);
    result->SetCString(context ? context->GetName() : CString());
    *slot = result;
    return true;
}

// REMOVECONTEXT(context name): removes the context; no value.
bool funcREMOVECONTEXT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !slot || !args.Pop(evaluator, argCount))
        return false;
    if (!args[0]->IsString() || IsBlankText(args[0]->GetText()))
        return false;
    evaluator.RemoveContext(CString(args[0]->GetText()));
    return true;
}

constexpr BuiltinRow kContextRows[] = {
    {37, funcAPPEND},    {55, funcADDCONTEXT},   {56, funcCONTEXTNAME}, {58, funcREMOVECONTEXT}, {82, funcENDOFVIEW},
    {92, funcFIND},      {93, funcFINDCONTINUE}, {108, funcGO},         {109, funcGOBOTTOM},     {112, funcGOTOP},
    {155, funcRECCOUNT}, {156, funcRECNO},       {171, funcSKIP},
};

}  // namespace

std::span<const BuiltinRow> ContextBuiltinRows()
{
    return kContextRows;
}
