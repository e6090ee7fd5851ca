// Built-ins of the json package: JSONDATA writes one JSON member, JSONFIELD
// reads one member of a JSON object or array, UPLOADJSON loads a JSON text
// into a data context, PARSEXML passes the events of the tag-text parser
// to a script function.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/formats/json.h"
#include "core/formats/tagparser.h"
#include "core/tables/table.h"
#include "core/text/isodate.h"
#include "core/text/textutil.h"
#include "core/value/evaltext.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/context_args.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"

namespace {

bool funcJSONDATA(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcJSONFIELD(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcPARSEXML(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcUPLOADJSON(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);

constexpr BuiltinRow kJsonRows[] = {
    {120, funcJSONDATA},
    {121, funcJSONFIELD},
    {143, funcPARSEXML},
    {225, funcUPLOADJSON},
};

// The JSON form of a value: numbers unquoted (doubles with 6 decimals,
// null when not finite), dates "YYYY-MM-DDThh:mm:ss", texts escaped,
// binary values "0x..." in quotes, logical true/false; anything else "".
CString JsonValueText(const CEvalValue& value)
{
    switch (value.GetType()) {
    case kEvalFloat:
    case kEvalDouble: {
        const double x = value.GetDouble();
        return std::isfinite(x) ? DoubleToString(x, 6) : CString("null");
    }
    case kEvalShort:
    case kEvalLong:
    case kEvalChar:
    case kEvalByte: return IntToString(value.GetInt());
    case kEvalDate: {
        const CDateTime date = value.GetDate();
        if (date.IsEmpty())
            return "\"\"";
        return CString("\"") + IsoDateTimeText(date) + "\"";
    }
    case kEvalString: {
        CString text = "\"";
        text += JsonEscapeString(value.GetText());
        text += "\"";
        return text;
    }
    case kEvalBinary: {
        const CBinary* data = value.GetBinary();
        CString text = "\"";
        text += BytesToHexString(data ? data->GetData() : nullptr, data ? data->GetLength() : 0);
        text += "\"";
        return text;
    }
    case kEvalLogical: return value.IsTrue() ? "true" : "false";
    default: return "\"\"";
    }
}

// JSONDATA(name, value): "name":value.
bool funcJSONDATA(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 2 || !slot || !args.Pop(evaluator, argCount) || !args[0]->IsString())
        return false;
    CString text = "\"";
    text += args[0]->GetText();
    text += "\":";
    text += JsonValueText(*args[1]);
    (*slot)->SetCString(text);
    return true;
}

// JSONFIELD(json text, name | index [, default]): the member's value as
// text, else the default, else false.
bool funcJSONFIELD(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountIn(argCount, {2, 3}) || !slot || !args.Pop(evaluator, argCount))
        return false;
    if (!args[0]->IsString() || !(args[1]->IsString() || args[1]->IsNumeric()))
        return false;
    CString key;
    if (args[1]->IsNumeric()) {
        key = kJsonDefaultField;
        if (args[1]->GetInt() != 0)
            key += IntToString(args[1]->GetInt());
    } else {
        key = args[1]->GetText();
    }
    JsonVariableStore members;
    JsonParseObject(&members, args[0]->GetText());
    const CEvalValue* found = members.FindVariable(key);
    if (found) {
        const CEvalValue copy = *found;
        **slot = copy;
    } else if (argCount == 3) {
        const CEvalValue copy = *args[2];
        **slot = copy;
    } else {
        (*slot)->SetLogical(0);
    }
    return true;
}

// Sets a text unless the value holds that text already: a parameter of
// the last call keeps its text from call to call, and consecutive events
// mostly repeat their parent's name and kind. A text of the value's own is
// written over in its buffer.
void SetArgumentText(CEvalValue& value, const char* text)
{
    if (value.IsString()) {
        CEvalText* held = CEvalText::Of(value.m_value.str);
        const size_t length = std::strlen(text);
        if (held->IsShareable() && static_cast<size_t>(held->GetLength()) == length &&
            std::memcmp(held->GetText(), text, length) == 0) {
            value.m_byRef = 0;
            return;
        }
        if (held->IsShareable() && !held->IsShared() && held->AssignBytes(text, static_cast<int>(length))) {
            value.m_byRef = 0;
            return;
        }
    }
    value.SetString(text);
}

// One PARSEXML run: the function is resolved once (the token keeps it while
// no function is replaced); each event's values are written straight into
// its parameters, or into values of the run's own for the first call.
struct ParseXmlCall final : CEvaluate::CArgumentWriter {
    ParseXmlCall(CEvaluate* owner, const char* name, int32_t sourceOffset)
        : evaluator(owner),
          function(name),
          token(name, 0, 5, 0, 0, sourceOffset, 0, 0)
    {}
    void Write(CEvalValue* const* params, int32_t count) override
    {
        if (count < 5)
            return;
        params[4]->SetLogical(end ? 1 : 0);
        SetArgumentText(*params[3], text);
        SetArgumentText(*params[2], name);
        SetArgumentText(*params[1], kind);
        SetArgumentText(*params[0], context);
    }
    CEvaluate* evaluator;
    CString function;
    CEvalToken token;
    CEvalValue values[5];
    CEvalValue result;
    // The event being passed on.
    const char* context = nullptr;
    const char* kind = nullptr;
    const char* name = nullptr;
    const char* text = nullptr;
    bool end = false;
};

// One parser event: the script function gets parent, kind, name, value and
// the end flag; its result and its failure are not looked at.
void ParseXmlUserCallback(void* user, const char* context, const char* kind, const char* name, const char* text,
                          int32_t end, CTagTextParser*)
{
    auto* call = static_cast<ParseXmlCall*>(user);
    call->context = context;
    call->kind = kind;
    call->name = name;
    call->text = text;
    call->end = end != 0;
    CEvalValue* spare[5];
    for (size_t i = 0; i < 5; ++i)
        spare[i] = &call->values[i];
    CEvalValue* slot = &call->result;
    call->evaluator->CallUserFunctionWriting(call->function, *call, spare, 5, &slot, &call->token);
    call->result.Clear();
}

// PARSEXML(xml text, function name [, attribute markers]): true when the
// whole text was parsed.
bool funcPARSEXML(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountIn(argCount, {2, 3}) || !slot || !args.Pop(evaluator, argCount))
        return false;
    const bool markers =
        argCount == 3 && args[2]->GetRawBytes().GetLength() > 0 && args[2]->GetRawBytes().GetData()[0] != 0;
    if (!args[0]->IsString() || !args[1]->IsString())
        return false;
    const CString name = args[1]->GetText();
    if (!evaluator.FindUserFunction(name)) {
        CString argument = "'";
        argument += name;
        argument += "'";
        evaluator.ReportErrorAt("E002", false, argument, nullptr);
        return false;
    }
    ParseXmlCall call(&evaluator, name, evaluator.m_currentToken ? evaluator.m_currentToken->m_sourceOffset : 0);
    CTagTextParser parser(ParseXmlUserCallback, &call, markers);
    // The text is read where it lies: the argument holds a reference of
    // its own, so a change of the variable it came from (made by the
    // function) gives that variable a copy and leaves the text as it is.
    return ReturnLogical(evaluator, slot, parser.Parse(args[0]->GetText()));
}

// UPLOADJSON(context name, json text [, field name]): the context made
// anew from the JSON text (texts only).
bool funcUPLOADJSON(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountIn(argCount, {2, 3}) || !slot || !args.Pop(evaluator, argCount))
        return false;
    if (argCount == 3 && !args[2]->IsString())
        return false;
    if (!args[0]->IsString() || !args[1]->IsString())
        return false;
    const CString name = args[0]->GetText();
    const CString json = args[1]->GetText();
    const CString field = argCount == 3 ? CString(args[2]->GetText()) : CString();
    if (IsBlankText(name) || IsBlankText(json))
        return ReturnLogical(evaluator, slot, false);
    evaluator.RemoveContext(name);
    int32_t cursorNumber = -1;
    const int32_t index = evaluator.AddContext(name, "LOCAL:fld int", evaluator.CurrentDatabase(), &cursorNumber);
    CEvalContext* context = index >= 0 ? evaluator.GetContextAt(index) : nullptr;
    CContextCursor* cursor =
        context && context->GetCursorCount() > 0 ? context->GetCursorAt(context->GetCursorCount() - 1) : nullptr;
    CTable* table = cursor ? cursor->m_table : nullptr;
    const bool loaded = table && JsonToTable(json, table, field.IsEmpty() ? nullptr : field.GetText());
    if (loaded)
        evaluator.InvalidateCaches();
    return ReturnLogical(evaluator, slot, loaded);
}

}  // namespace

std::span<const BuiltinRow> JsonBuiltinRows()
{
    return kJsonRows;
}
