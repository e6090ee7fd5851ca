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
    // An omitted maximum reaches the escape function as 0. A given one is passed on unchecked,
    // negative values included.
    int32_t maximum = argCount == 2 ? args[1]->GetInt() : 0;
    // The text is taken out before the result overwrites the same argument value, which then
    // serves as the return value.
    CString text = ArgumentText(args[0]);
    args[0]->SetCString(escape(text, maximum));
    *slot = args[0];
    return true;
}

}  // namespace

// Gives the code of the first character or byte. A number gives its low byte, so 321 (0x141) gives
// 65 and -1 gives 255; an empty string gives 0 from its terminator.
bool funcASC(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* value = PopSingleArgument(evaluator, argCount, slot);
    if (!value)
        return false;
    // The code is worked out in full before SetInt, because SetInt replaces the very value it is
    // read from.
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
    // The length is passed explicitly because code 0 would end a C string at once and leave the
    // text empty. Only the low byte counts: 321 gives the character with code 65.
    CString text;
    text.AssignBytes(&ch, 1);
    value->SetCString(text);
    return true;
}

// ITEM(text or binary, index): the code of the character or byte at the
// index, 0 beyond the end. ITEM(variable name, index, new value): changes
// that element of the variable's text or binary value (padding a text with
// blanks, a binary value with zero bytes, up to the index) and gives its
// previous code.
bool funcITEM(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 3) || !slot || !args.Pop(evaluator, argCount))
        return false;
    if (!args[1]->IsNumeric())
        return false;
    // The index counts from 0, unlike the 1-based positions of ISDIGIT and ISSYMBOL: ITEM("ABC",
    // 1) gives 66.
    const int32_t index = args[1]->GetInt();
    int32_t code = 0;
    if (argCount == 2) {
        // A negative index, or a first argument that is neither text nor binary, is no failure:
        // code stays 0 and the call succeeds.
        if (index >= 0 && args[0]->IsString()) {
            const std::string_view text = StringBytes(args[0]);
            if (static_cast<size_t>(index) < text.size())
                code = static_cast<unsigned char>(text[static_cast<size_t>(index)]);
        } else if (index >= 0 && args[0]->IsBinary()) {
            const CBinary* data = args[0]->GetBinary();
            if (index < data->GetLength())
                code = data->GetByteAt(index);
        }
        args[0]->SetInt(code);
        *slot = args[0];
        return true;
    }
    if (!args[0]->IsString())
        return false;
    // The new value as a copy: resolving the name may reuse temporaries.
    const CEvalValue update(*args[2]);
    // The name is copied out first, since setting args[0] to 0 below destroys the text it came
    // from.
    const CString name = args[0]->GetText();
    *slot = args[0];
    // This 0 is the answer when the call ends early on a negative index, which leaves the variable
    // alone without even looking it up.
    args[0]->SetInt(0);
    if (index < 0)
        return true;
    bool isProperty = false, isTemporary = false;
    int32_t indexCount = 0;
    CEvalValue* target = evaluator.FindVariable(name, nullptr, &isProperty, &isTemporary, true, &indexCount);
    if (!target)
        return false;
    // A non-empty string supplies its first byte, so "AB" stores 65. Anything else, an empty
    // string included, goes through GetInt and keeps the low byte.
    const uint8_t byte = update.IsString() && update.GetText()[0] ? static_cast<uint8_t>(update.GetText()[0])
                                                                  : static_cast<uint8_t>(update.GetInt() & 0xFF);
    if (target->IsString()) {
        // The edit is made on a copy that carries its own length, so zero bytes inside the text do
        // not cut it short.
        std::string text(StringBytes(target));
        // With "abc" and index 5 the text grows to 6 characters, blanks fill positions 3 to 5, and
        // position 5 then takes the new byte; code stays 0 because nothing was there before.
        if (static_cast<size_t>(index) >= text.size())
            text.resize(static_cast<size_t>(index) + 1, ' ');
        else
            code = static_cast<unsigned char>(text[static_cast<size_t>(index)]);
        text[static_cast<size_t>(index)] = static_cast<char>(byte);
        target->SetStringBytes(text.data(), static_cast<int>(text.size()));
    } else if (target->IsBinary()) {
        // Changes go into a local object and reach the variable only through SetBinary, so a
        // failed enlargement returns before anything is stored.
        CBinary data(*target->GetBinary());
        if (index >= data.GetLength()) {
            const int old = data.GetLength();
            uint8_t* bytes = data.GetBufferSetLength(index + 1);
            if (!bytes)
                return false;
            // Clears every added byte from the old end up to the index; the last one is
            // overwritten by SetByteAt below.
            for (int i = old; i <= index; ++i)
                bytes[i] = 0;
        } else {
            code = data.GetByteAt(index);
        }
        data.SetByteAt(index, byte);
        target->SetBinary(data);
    }
    // Still 0 when the index lay past the old end, or when the variable holds neither text nor
    // binary and was left unchanged.
    args[0]->SetInt(code);
    return true;
}

bool funcSTRINGTOARRAY(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* value = PopSingleArgument(evaluator, argCount, slot);
    if (!value || !value->IsString())
        return false;
    // StringBytes only views the value's own storage, so the bytes are copied before SetBytes
    // replaces that storage. Zero bytes are kept, as the length comes from the view.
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
    // A null pointer counts as length 0. Bytes 65 66 0 67 give "AB", so a text with zero bytes
    // does not survive a round trip through STRINGTOARRAY.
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
    // Filled separately because target may be value itself, which must stay intact until its bytes
    // have been read.
    CBinary bytes;
    if (target && target->IsInt64()) {
        // The 8 bytes are copied in the machine's own order: on a little-endian processor 258
        // gives 2, 1 and six zeros.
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
    // The quote is given as text, of which the first character counts, or as a code: 39 means the
    // apostrophe. An empty text gives character 0.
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
    // An unset variable gives an empty text, so a script cannot tell it from one set to nothing.
    // The converted temporary lives until the end of this statement, long enough for SetString to
    // read it.
    value->SetString(found ? Utf8ToCp1251(found).c_str() : "");
    return true;
}

bool funcUNIQUENAME(CEvaluate&, int32_t argCount, CEvalValue** slot)
{
    // With no arguments nothing is popped, so the slot must already point at a value, and the
    // result is written into that one.
    if (argCount != 0 || !slot || !*slot)
        return false;
    (*slot)->SetCString(MakeUniqueName(nullptr));
    return true;
}
