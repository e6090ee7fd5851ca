#include "script/builtins/builtins_net.h"

#include "script/evaluate.h"

void ReportUnknownConnection(CEvaluate& evaluator, int32_t handle)
{
    evaluator.ReportErrorAt("E021", false, IntToString(handle), nullptr);
}

bool TakeNumber(const CEvalValue* value, int32_t* out)
{
    if (!value || !value->IsNumeric())
        return false;
    *out = value->GetInt();
    return true;
}

bool TakeText(const CEvalValue* value, CString* out)
{
    if (!value || !value->IsString())
        return false;
    *out = value->GetText();
    return true;
}
