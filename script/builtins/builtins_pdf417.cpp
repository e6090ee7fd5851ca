// Built-in of the pdf417 package: PDF417 turns a text into the decimal
// codeword rows that barcode cells of kind 3 paint.
#include <string_view>

#include "core/barcode/pdf417encode.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/builtins_strings.h"
#include "script/evaluate.h"

namespace {

// PDF417(text, result type [, level [, codewords per row]]). A result code
// other than 0 is reported as E020 with the code in _ERRORCODE; the result
// is still the encoder's text (the symbol for the lowered-level warning,
// else empty).
bool funcPDF417(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 4) || !slot || !args.Pop(evaluator, argCount))
        return false;
    int32_t columns = 0, level = 0;
    if (argCount >= 4) {
        if (!args[3]->IsNumeric())
            return false;
        columns = args[3]->AsInt();
    }
    if (argCount >= 3) {
        if (!args[2]->IsNumeric())
            return false;
        level = args[2]->AsInt();
    }
    if (!args[1]->IsString() || !args[0]->IsString())
        return false;
    const char type = args[1]->GetText()[0];
    const std::string_view text = StringBytes(args[0]);
    int32_t code = 0;
    CString rows = Pdf417Encode(text.data(), static_cast<int32_t>(text.size()), type, level, columns, &code);
    *slot = args[0];
    args[0]->SetCString(rows);
    if (code != 0) {
        CString message;
        message.Format("Ошибка № %d. %s", code, Pdf417ErrorText(code));
        evaluator.ReportErrorAt("E020", false, message, nullptr);
        evaluator.SetErrorVariables(code, "E020", Pdf417ErrorText(code));
    }
    return true;
}

constexpr BuiltinRow kPdf417Rows[] = {
    {144, funcPDF417},
};

}  // namespace

std::span<const BuiltinRow> Pdf417BuiltinRows()
{
    return kPdf417Rows;
}
