// EXPORTDATA: writes data of the database into a file as an export
// template stored in the database prescribes.
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/context_args.h"
#include "script/builtins/exporttpl.h"
#include "script/evaluate.h"

namespace {

bool funcEXPORTDATA(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);

constexpr BuiltinRow kExportTemplateRows[] = {
    {87, funcEXPORTDATA},
};

// EXPORTDATA(template code or name): true when the export ran to its end.
bool funcEXPORTDATA(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !slot || !args.Pop(evaluator, argCount))
        return false;
    CString code;
    if (!TakeText(args[0], &code) || code.IsEmpty())
        return ReturnLogical(evaluator, slot, false);
    CTemplateExport exporter(evaluator, evaluator.m_database);
    return ReturnLogical(evaluator, slot, exporter.Run(code));
}

}  // namespace

std::span<const BuiltinRow> ExportTemplateBuiltinRows()
{
    return kExportTemplateRows;
}
