// LOADDATA: loads a data file of the XML exchange format into the database
// as its description file prescribes.
#include "core/text/textutil.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/context_args.h"
#include "script/builtins/exchange_loader.h"
#include "script/evaluate.h"

namespace {

bool funcLOADDATA(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);

constexpr BuiltinRow kLoadDataRows[] = {
    {126, funcLOADDATA},
};

// LOADDATA(description file, data file): true when the data file was read
// to its end; a failure is reported as E016 with the reader's text.
bool funcLOADDATA(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 2 || !slot || !args.Pop(evaluator, argCount))
        return false;
    CString descriptionFile, dataFile;
    if (!TakeText(args[0], &descriptionFile) || !TakeText(args[1], &dataFile) || IsBlankText(descriptionFile) ||
        IsBlankText(dataFile))
        return false;
    CExchangeDescNode root("ROOT", nullptr);
    root.m_kind = kExchangeReaderRoot;
    CString error;
    bool loaded = ReadExchangeDescription(descriptionFile, root, error);
    if (loaded) {
        CExchangeLoader loader(evaluator, evaluator.m_database);
        loaded = ReadExchangeData(dataFile, root, &loader, error);
    }
    if (!loaded)
        evaluator.ReportErrorAt("E016", false, error, nullptr);
    return ReturnLogical(evaluator, slot, loaded);
}

}  // namespace

std::span<const BuiltinRow> LoadDataBuiltinRows()
{
    return kLoadDataRows;
}
