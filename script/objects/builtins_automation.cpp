// Built-ins of automation objects: CREATEOBJECT and COMPARAMORDER.
#include "platform/ole/comclass.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/evaluate.h"
#include "script/objects/automation.h"

namespace {

constexpr int32_t kDefaultClassContext = 4;  // CLSCTX_LOCAL_SERVER

// CREATEOBJECT(ProgID [, class context]): a new automation object of the
// class registered under the ProgID. An unknown or failing class reports
// E015 with the name and the result code; the dispatcher then adds E003.
bool funcCREATEOBJECT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !slot || !args.Pop(evaluator, argCount))
        return false;
    int32_t context = kDefaultClassContext;
    if (argCount == 2) {
        if (!args[1]->IsNumeric())
            return false;
        context = args[1]->GetInt();
    }
    if (!args[0]->IsString() || !*args[0]->GetText())
        return false;
    const CString progId(args[0]->GetText());
    if (CEvalAutomationState& state = AutomationStateOf(evaluator); !state.initialized) {
        CoInitialize(nullptr);
        state.initialized = true;
    }
    CEvalValue holder;
    SetEvalDispatch(&holder, nullptr);
    CEvalOleObject* wrapper = EvalOleObjectOf(&holder);
    const HRESULT hr = wrapper->CreateFromProgID(progId, nullptr, static_cast<DWORD>(context));
    if (hr != S_OK) {
        evaluator.ReportErrorAt("E015", false, FormatDispatchError(progId, hr), nullptr);
        return false;
    }
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result)
        return false;
    *result = holder;
    *slot = result;
    return true;
}

// COMPARAMORDER(flag): true passes automation arguments in the order
// written (the first in the first element), false in the standard reverse
// order. Gives the flag set.
bool funcCOMPARAMORDER(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !slot || !args.Pop(evaluator, argCount))
        return false;
    CEvalAutomationState& state = AutomationStateOf(evaluator);
    state.directOrder = args[0]->IsTrue();
    args[0]->SetLogical(state.directOrder ? 1 : 0);
    *slot = args[0];
    return true;
}

const BuiltinRow kAutomationRows[] = {
    {48, funcCOMPARAMORDER},
    {63, funcCREATEOBJECT},
};

}  // namespace

std::span<const BuiltinRow> AutomationBuiltinRows()
{
    return kAutomationRows;
}
