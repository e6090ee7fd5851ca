// String built-ins on character codes and byte arrays, the escaping
// built-ins for SQL, scripts and exchange files, the environment and
// unique names.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/process.h"
#include "platform/kernel/codepage.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtins_strings.h"
#include "script/evaluate.h"

namespace {

// STDF and STDE: value[, maximum length].
bool Escape(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot, CString (*escape)(const char*, int))
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !slot || !args.Pop(evaluator, argCount))
        return false;
    int32_t maximum = argCount == 2 ? args[1]->GetInt() : 0;
    CString text = ArgumentText(args[0]);
    args[0]->SetCString(escape(text, maximum));
    *slot = args[0];
    return true;
}

}  // namespace

bool funcASC(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* value = PopSingleArgument(evaluator, argCount, slot);
    if (!value)
        return false;
    int32_t code;
    if (value->IsNumeric())
        code = value->GetInt() & 0xFF;
    else if (value->IsBinary())
        code = value->GetBinary()->GetByteAt(0);
    else if (value->IsString())
        code = static_cast<unsigned char>(value->GetText()[0]);
    else
        return false;
    value->SetInt(code);
    return true;
}

bool funcCHR(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* value = PopSingleArgument(evaluator, argCount, slot);
    if (!value || !value->IsNumeric())
        return false;
    // One character, even code 0.
    const char ch = static_cast<char>(value->GetInt() & 0xFF);
    CString text;
    text.AssignBytes(&ch, 1);
    value->SetCString(text);
    return true;
}

bool funcSTRINGTOARRAY(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* value = PopSingleArgument(evaluator, argCount, slot);
    if (!value || !value->IsString())
        return false;
    std::string bytes(StringBytes(value));
    value->SetBytes(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

bool funcARRAYTOSTRING(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* value = PopSingleArgument(evaluator, argCount, slot);
    if (!value || !value->IsBinary())
        return false;
    const CBinary* bin = value->GetBinary();
    const char* data = reinterpret_cast<const char*>(bin->GetData());
    // The text ends at the first zero byte.
    size_t n = data ? strnlen(data, static_cast<size_t>(bin->GetLength())) : 0;
    CString text(data, static_cast<int>(n));
    value->SetCString(text);
    return true;
}

bool funcTOARRAY(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* value = PopSingleArgument(evaluator, argCount, slot);
    if (!value)
        return false;
    // Integers of 16 and 32 bits and floats give their 4 payload bytes, a
    // 64-bit integer its 8; a reference gives its instance's bytes.
    const CEvalValue* target = FollowEvalReference(value);
    CBinary bytes;
    if (target && target->IsInt64()) {
        int64_t n = target->GetInt64();
        bytes.Assign(&n, 8);
    } else if (target) {
        bytes = target->GetRawBytes();
    }
    value->SetBinary(bytes);
    return true;
}

bool funcSTDF(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return Escape(evaluator, argCount, slot, SqlEscapeText);
}

bool funcSTDE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return Escape(evaluator, argCount, slot, EncodeListValue);
}

bool funcSTDA(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 2 || !slot || !args.Pop(evaluator, argCount))
        return false;
    char quote = args[1]->IsString() ? args[1]->GetText()[0] : static_cast<char>(args[1]->GetInt() & 0xFF);
    CString text = ArgumentText(args[0]);
    args[0]->SetCString(QuoteExpressionString(text, quote));
    *slot = args[0];
    return true;
}

bool funcENVVAR(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* value = PopSingleArgument(evaluator, argCount, slot);
    if (!value)
        return false;
    // The process environment is UTF-8; names and values are converted.
    CString name = ArgumentText(value);
    std::string utf8Name = Cp1251ToUtf8(name.GetText());
    const char* found = std::getenv(utf8Name.c_str());
    value->SetString(found ? Utf8ToCp1251(found).c_str() : "");
    return true;
}

bool funcUNIQUENAME(CEvaluate&, int32_t argCount, CEvalValue** slot)
{
    if (argCount != 0 || !slot || !*slot)
        return false;
    (*slot)->SetCString(MakeUniqueName(nullptr));
    return true;
}
