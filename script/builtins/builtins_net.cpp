/*
 * Reports a handle missing from a connection list, its number passed as text.
 */
#include "script/builtins/builtins_net.h"

#include "script/evaluate.h"

void ReportUnknownConnection(CEvaluate& evaluator, int32_t handle)
{
    evaluator.ReportErrorAt("E021", false, IntToString(handle), nullptr);
}
