/*
 * Carries script reads, writes and method calls on dotted names through to IDispatch. The path
 * functions at the end resolve a name to a wrapper object and a member, then hand over to the
 * property and method functions. Where there are arguments, those take them from the evaluator's
 * value stack, hold them as VARIANTs in a CVariantArgs for the length of the call, and convert the
 * result back into a script value. The top of the stack is the argument written last, and by
 * default it goes into slot 0, the reverse order IDispatch expects; directOrder turns this round
 * for method calls and indexed reads.
 */
#include "script/objects/automation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/text/textutil.h"
#include "platform/kernel/trynew.h"
#include "script/evaluate.h"

namespace {

struct DispatchText {
    uint32_t hr;
    const char* text;
};

const DispatchText kDispatchTexts[] = {
    {0x80020003u, "Метод или свойство не найдены."},
    {0x80020004u, "Параметр не найден."},
    {0x80020005u, "Неправильный тип параметра."},
    {0x80020006u, "Неизвестное имя или имя параметра."},
    {0x80020007u, "Объект не поддерживает именованых параметров."},
    {0x8002000Au, "Ошибка арифметического переполнения при преобразовании параметра."},
    {0x8002000Cu, "Неизвестный идентификатор."},
    {0x8002000Eu, "Неправильное количество параметров."},
    {0x8002000Fu, "Пропущен обязательный параметр."},
};

// VARIANTs of one call, cleared and freed together; byRef[i] holds the
// converted value of a by-reference argument that args[i] points at.
class CVariantArgs {
public:
    // A negative count is treated as 0, and one element more than needed is allocated, so a count
    // of 0 still gives real arrays. Check Valid() before using the object, since an allocation may
    // have failed.
    explicit CVariantArgs(int32_t count)
        : m_count(count > 0 ? count : 0),
          m_args(TryNewArray<VARIANT>(static_cast<size_t>(m_count) + 1)),
          m_byRef(TryNewArray<VARIANT>(static_cast<size_t>(m_count) + 1)),
          m_names(TryNewArray<CEvalValue*>(static_cast<size_t>(m_count) + 1))
    {
        if (!Valid())
            return;
        // Each slot must be initialised before the destructor sees it: VariantClear on an
        // uninitialised VARIANT would act on a random type and pointer.
        for (int32_t i = 0; i <= m_count; ++i) {
            VariantInit(&m_args[i]);
            VariantInit(&m_byRef[i]);
            m_names[i] = nullptr;
        }
    }
    ~CVariantArgs()
    {
        if (!Valid())
            return;
        // Clearing a VT_BYREF variant does not free what it points at, so a by-reference value is
        // released once, through m_byRef.
        for (int32_t i = 0; i <= m_count; ++i) {
            VariantClear(&m_args[i]);
            VariantClear(&m_byRef[i]);
        }
    }
    bool Valid() const { return m_args && m_byRef && m_names; }
    VARIANT* Args() { return m_args.get(); }

    // Converts value into slot i (by reference when its flag is set).
    bool Set(int32_t i, CEvalValue* value, bool allowByRef)
    {
        if (!value)
            return false;
        // A value goes by reference only if the call allows it, the value is flagged for it and it
        // has a name, because WriteBack needs the name to find the variable.
        if (!allowByRef || !value->m_byRef || value->HasNoName())
            return EvalValueToVariant(value, &m_args[i]);
        if (!EvalValueToVariant(value, &m_byRef[i]))
            return false;
        // The type gains the by-reference bit, so a VT_I4 (3) becomes 0x4003. The union members
        // share one address, so the pointer to llVal serves for the other types too.
        m_args[i].vt = static_cast<VARTYPE>(m_byRef[i].vt | VT_BYREF);
        m_args[i].byref = &m_byRef[i].llVal;
        // Only the pointer is kept, so the value must stay alive until WriteBack has run. A null
        // entry marks an argument passed by value.
        m_names[i] = value;
        return true;
    }

    // By-reference arguments read back into the variables of their names.
    void WriteBack(CEvaluate& evaluator)
    {
        // Slots are written in ascending order, so a variable passed by reference twice ends with
        // the value of the higher slot. A value that cannot be converted back leaves its variable
        // unchanged.
        for (int32_t i = 0; i < m_count; ++i) {
            if (!m_names[i])
                continue;
            CEvalValue changed;
            if (EvalValueFromVariant(&changed, &m_byRef[i]))
                evaluator.SetVariable(m_names[i]->GetName()->GetText(), &changed);
        }
    }

private:
    int32_t m_count;
    std::unique_ptr<VARIANT[]> m_args;
    std::unique_ptr<VARIANT[]> m_byRef;
    std::unique_ptr<CEvalValue*[]> m_names;
};

// Stricter than SUCCEEDED(): only 0 and 1 count as success, and any other non-negative code is
// treated as a failure.
bool Succeeded01(HRESULT hr)
{
    return hr == S_OK || hr == S_FALSE;
}

}  // namespace

// Gives a reference into the evaluator's own state, so a flag set by COMPARAMORDER is seen by
// later calls on the same evaluator.
CEvalAutomationState& AutomationStateOf(CEvaluate& evaluator)
{
    return evaluator.PackageState<CEvalAutomationState>();
}

CString FormatDispatchError(const char* name, HRESULT hr)
{
    char head[160];
    // The longest result is 100 characters of name, 4 for ": 0x", 8 digits, a space and the
    // terminator: 114 bytes, which fits in head. For "Open" and 0x80020003 it gives "Open:
    // 0x80020003 ".
    std::snprintf(head, sizeof head, "%.100s: 0x%x ", name ? name : "", static_cast<uint32_t>(hr));
    CString text(head);
    for (const DispatchText& entry : kDispatchTexts)
        if (entry.hr == static_cast<uint32_t>(hr))
            text += entry.text;
    return text;
}

void SetOleError(CEvaluate& evaluator, HRESULT hr, const char* text)
{
    evaluator.FlushErrorReset();
    CString description(text ? text : "");
    // With hr 0 the text stands alone. Otherwise "Busy" with a system text of "Denied" and a line
    // break becomes "Busy (Denied)", while a blank text becomes just "Denied".
    if (hr != 0) {
        std::string system = SystemTextOfResult(hr);
        std::string clean;
        for (char c : system)
            if (c != '\r' && c != '\n')
                clean += c;
        if (IsBlankText(description)) {
            description = clean.c_str();
        } else {
            description += " (";
            description += clean.c_str();
            description += ")";
        }
    }
    evaluator.SetVariableInt("_OLEERRORCODE", hr);
    evaluator.SetVariableText("_OLEERRORDESCRIPTION", description);
}

void RecordOleError(CEvaluate& evaluator, HRESULT hr)
{
    std::string description;
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it there, so it has to be
    // released here and a second call would not find it again.
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR text = nullptr;
        if (SUCCEEDED(info->GetDescription(&text)))
            description = AnsiFromBSTR(text);
        SysFreeString(text);
        info->Release();
    }
    // A description is recorded even when hr is a success code. A failure without one passes an
    // empty text, which makes SetOleError use the system's text.
    if (!Succeeded01(hr) || !description.empty())
        SetOleError(evaluator, hr, description.c_str());
}

bool OleCallMethod(CEvalOleObject* object, const char* name, CEvaluate& evaluator, int32_t count, CEvalValue* result,
                   bool order)
{
    if (!name || !object)
        return false;
    VARIANT out;
    VariantInit(&out);
    HRESULT hr = S_OK;
    bool ok = false;
    // Without arguments there is nothing to pop or write back, so the shorter call is used.
    if (count <= 0) {
        hr = object->CallMethod0(name, &out);
        ok = Succeeded01(hr);
    } else {
        CVariantArgs args(count);
        if (!args.Valid())
            return false;
        for (int32_t i = 0; i < count; ++i) {
            CEvalValue* value = nullptr;
            // Pops run from the last argument to the first. For f(a, b, c) the standard order puts
            // c, b, a into slots 0, 1, 2; the direct order puts c into slot 2 and a into slot 0.
            if (!evaluator.PopArgument(&value) || !args.Set(order ? count - 1 - i : i, value, true)) {
                // An argument that cannot travel: nothing is called.
                for (int32_t rest = i + 1; rest < count; ++rest)
                    evaluator.PopArgument(&value);
                return false;
            }
        }
        hr = object->InvokeByName(name, args.Args(), static_cast<UINT>(count), &out, DISPATCH_METHOD);
        ok = Succeeded01(hr);
        // This has to happen inside the block, because the destructor of args clears the converted
        // values the write-back reads.
        if (ok)
            args.WriteBack(evaluator);
    }
    // A method that returned nothing still gives the script a logical value, taken from the result
    // code.
    if (ok && out.vt == VT_EMPTY) {
        out.vt = VT_BOOL;
        out.boolVal = hr == S_OK ? VARIANT_TRUE : VARIANT_FALSE;
    }
    // A result of 2 fails the call like other codes but leaves the recorded error alone.
    if (!ok && hr != 2)
        RecordOleError(evaluator, hr);
    // A failed call with arguments clears the result, while a failed call without arguments leaves
    // it as it was.
    if (result && (ok || count > 0)) {
        if (ok)
            EvalValueFromVariant(result, &out);
        else
            result->Clear();
    }
    VariantClear(&out);
    return ok;
}

bool OleGetProperty(CEvalOleObject* object, const char* name, CEvaluate& evaluator, int32_t count, CEvalValue* result,
                    bool peek, bool order)
{
    // A plain property goes straight to the wrapper; this branch neither touches the stack nor
    // reports a message.
    if (count <= 0)
        return object && object->GetPropertySimple(name, result);
    if (!object || !object->GetDispatch() || !name)
        return false;
    CVariantArgs args(count);
    if (!args.Valid())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        CEvalValue* value = nullptr;
        // Peeking at depth i yields the same sequence as popping i times, so both ways fill the
        // same slots. Arguments go by value here, so nothing is written back to variables.
        const bool read = peek ? evaluator.m_stack.PeekFromTop(i, &value) : evaluator.PopArgument(&value);
        if (!read || !args.Set(order ? count - 1 - i : i, value, false))
            return false;
    }
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = object->InvokeByName(name, args.Args(), static_cast<UINT>(count), &out, DISPATCH_PROPERTYGET);
    const bool ok = Succeeded01(hr);
    if (!ok) {
        evaluator.ReportErrorAt("E014", false, FormatDispatchError(name, hr), nullptr);
        RecordOleError(evaluator, hr);
    } else if (result) {
        EvalValueFromVariant(result, &out);
    }
    VariantClear(&out);
    return ok;
}

bool OleSetProperty(CEvalOleObject* object, const char* name, CEvaluate& evaluator, int32_t count,
                    const CEvalValue* value)
{
    CEvalValue* popped = nullptr;
    // A value left on the stack lies above the index arguments and must come off before them.
    if (!value) {
        if (!evaluator.PopArgument(&popped) || !popped)
            return false;
        value = popped;
    }
    if (!object || !name)
        return false;
    if (count <= 0)
        return object->SetPropertySimple(name, *value);
    CVariantArgs args(count + 1);
    if (!args.Valid())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        CEvalValue* index = nullptr;
        // Slot 0 is kept for the new value and the indexes follow in reverse. For Item(a, b) = v
        // the slots are v, b, a. The direct-order flag plays no part in writes.
        if (!evaluator.PopArgument(&index) || !args.Set(i + 1, index, false))
            return false;
    }
    // The cast only fits Set's parameter type: with by-reference off, no pointer to the value is
    // kept for a write-back.
    if (!args.Set(0, const_cast<CEvalValue*>(value), false))
        return false;
    return Succeeded01(object->PutPropertyWithArgs(name, args.Args(), static_cast<UINT>(count + 1)));
}

namespace {

// The automation object a dotted path ends at (its member in *member):
// 1 found, 0 no automation object, -1 a failed walk (reported).
int32_t ResolveAutomation(CEvaluate& evaluator, const char* path, int32_t argCount, CEvalValue* object, CString* member)
{
    const int32_t found = evaluator.ResolveObjectPath(path, object, member, argCount);
    // Only a result of 2 from the path walk counts as an automation object. Other non-negative
    // results become 0, which lets the caller try other meanings of the name.
    return found < 0 ? -1 : found == 2 ? 1 : 0;
}

}  // namespace

int32_t ReadAutomationMember(CEvaluate& evaluator, const char* path, CEvalValue* out, CEvalToken* token)
{
    CEvalValue object;
    CString member;
    const int32_t found = ResolveAutomation(evaluator, path, 0, &object, &member);
    if (found <= 0)
        return found;
    return ReadAutomationProperty(evaluator, EvalOleObjectOf(&object), member, out, token);
}

int32_t ReadAutomationProperty(CEvaluate& evaluator, CEvalOleObject* wrapper, const char* member, CEvalValue* out,
                               CEvalToken* token)
{
    // Reading into a local value keeps out unchanged when the read fails.
    CEvalValue value;
    if (wrapper && wrapper->GetPropertySimple(member, &value)) {
        out->Assign(value);
        return 1;
    }
    // A missing wrapper has no last result to ask for, so the message carries E_POINTER
    // (0x80004003) instead.
    evaluator.ReportErrorAt("E013", false, FormatDispatchError(member, wrapper ? wrapper->GetLastResult() : E_POINTER),
                            token);
    return -1;
}

int32_t WriteAutomationProperty(CEvaluate& evaluator, CEvalOleObject* wrapper, const char* member,
                                const CEvalValue& value, CEvalToken* token)
{
    if (wrapper && wrapper->SetPropertySimple(member, value))
        return 1;
    evaluator.ReportErrorAt("E013", false, FormatDispatchError(member, wrapper ? wrapper->GetLastResult() : E_POINTER),
                            token);
    return -1;
}

int32_t CallAutomationMember(CEvaluate& evaluator, const char* path, int32_t argCount, CEvalValue* out,
                             CEvalToken* token)
{
    CEvalValue object;
    CString member;
    const int32_t found = ResolveAutomation(evaluator, path, argCount, &object, &member);
    if (found <= 0)
        return found;
    return CallAutomationMethod(evaluator, EvalOleObjectOf(&object), member, argCount, out, token);
}

int32_t CallAutomationMethod(CEvaluate& evaluator, CEvalOleObject* wrapper, const char* member, int32_t argCount,
                             CEvalValue* out, CEvalToken* token)
{
    // OleCallMethod may clear its result on failure; the local value takes that, and out changes
    // only on success.
    CEvalValue value;
    if (wrapper &&
        OleCallMethod(wrapper, member, evaluator, argCount, &value, AutomationStateOf(evaluator).directOrder)) {
        out->Assign(value);
        return 1;
    }
    evaluator.ReportErrorAt("E014", false, FormatDispatchError(member, wrapper ? wrapper->GetLastResult() : E_POINTER),
                            token);
    return -1;
}

int32_t ReadIndexedAutomationMember(CEvaluate& evaluator, const char* path, int32_t argCount, CEvalValue* out,
                                    CEvalToken* token)
{
    (void)token;
    CEvalValue object;
    CString member;
    const int32_t found = ResolveAutomation(evaluator, path, argCount, &object, &member);
    if (found <= 0)
        return found;
    CEvalOleObject* wrapper = EvalOleObjectOf(&object);
    CEvalValue value;
    // The arguments are popped rather than peeked at, so a successful read leaves none of them on
    // the stack.
    if (!OleGetProperty(wrapper, member, evaluator, argCount, &value, false, AutomationStateOf(evaluator).directOrder))
        return -1;
    out->Assign(value);
    return 1;
}

int32_t WriteAutomationMember(CEvaluate& evaluator, const char* path, const CEvalValue* value, CEvalToken* token)
{
    int32_t count = 0;
    // "[2]Obj.Item" gives a count of 2 and the path "Obj.Item", as atoi stops at the bracket. An
    // opening bracket without a closing one is answered with 0, as not being an automation path.
    if (path[0] == '[') {
        const char* close = std::strchr(path, ']');
        if (!close)
            return 0;
        count = std::atoi(path + 1);
        path = close + 1;
    }
    CEvalValue object;
    CString member;
    const int32_t found = ResolveAutomation(evaluator, path, 0, &object, &member);
    if (found <= 0)
        return found;
    CEvalOleObject* wrapper = EvalOleObjectOf(&object);
    // A count of 0 or less, as in "[0]", is a plain write, which reports its own failure. A null
    // value skips both writes and ends in the E013 message below.
    if (value && count <= 0)
        return WriteAutomationProperty(evaluator, wrapper, member, *value, token);
    if (value && OleSetProperty(wrapper, member, evaluator, count, value))
        return 1;
    evaluator.ReportErrorAt("E013", false, FormatDispatchError(member, wrapper ? wrapper->GetLastResult() : E_POINTER),
                            token);
    return -1;
}
