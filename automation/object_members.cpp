// IObject: dynamic members, functions of loaded script libraries and the
// resources of the form.
#include <cstring>
#include <vector>

#include "automation/dispargs.h"
#include "automation/object.h"
#include "core/value/evalvalue.h"
#include "core/value/variantconv.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "forms/scriptdepo.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/muldiv.h"
#include "script/evaluate.h"
#include "script/objects/automation.h"
#include "script/variables.h"

namespace {

// The evaluator's current variables and arrays, with their ownership marks,
// replaced by an object's own for a call and put back afterwards.
class CInstalledLocals {
public:
    // With install false, or with no evaluator, m_evaluator stays null and both constructor and
    // destructor do nothing, so a caller can declare the object without a branch of its own.
    CInstalledLocals(CEvaluate* evaluator, CVariableDict* variables, CArrayDict* arrays, bool install)
        : m_evaluator(install ? evaluator : nullptr)
    {
        if (!m_evaluator)
            return;
        // Both pointers and both ownership marks are read before SetVariables and SetArrays
        // overwrite them. The object's dictionaries go in marked as not owned, because they still
        // belong to the object after the call.
        m_variables = evaluator->GetLocals();
        m_variablesOwned = evaluator->LocalsOwned();
        m_arrays = evaluator->GetArrays();
        m_arraysOwned = evaluator->ArraysOwned();
        evaluator->SetVariables(variables, false, false);
        evaluator->SetArrays(arrays, false, false);
    }
    ~CInstalledLocals()
    {
        if (!m_evaluator)
            return;
        m_evaluator->SetVariables(m_variables, m_variablesOwned, false);
        m_evaluator->SetArrays(m_arrays, m_arraysOwned, false);
    }
    // A copy would put the saved dictionaries back a second time, at a moment when others may be
    // installed.
    CInstalledLocals(const CInstalledLocals&) = delete;
    CInstalledLocals& operator=(const CInstalledLocals&) = delete;

private:
    CEvaluate* m_evaluator;
    CVariableDict* m_variables = nullptr;
    bool m_variablesOwned = false;
    CArrayDict* m_arrays = nullptr;
    bool m_arraysOwned = false;
};

// THIS and THISFORM (with their Russian names) set to an object and its
// form for a call, among the evaluator's global variables: a function
// runs in a scope of its own and sees the globals. The previous values, or
// their absence, come back.
class CBoundObjectNames {
public:
    CBoundObjectNames(CEvaluate& evaluator, const CEvalValue& self, const CEvalValue& form)
        : m_globals(evaluator.GetGlobals())
    {
        Bind(0, self);
        Bind(2, form);
    }
    // Names that Bind left alone are skipped. Of the others, one that had a value gets the saved
    // copy back, and one that was absent before is removed, so it does not stay behind as a
    // global.
    ~CBoundObjectNames()
    {
        for (int i = 0; i < 4; ++i) {
            if (!m_set[i])
                continue;
            if (m_had[i])
                m_globals->Set(kNames[i], &m_saved[i]);
            else
                m_globals->Remove(kNames[i]);
        }
    }
    CBoundObjectNames(const CBoundObjectNames&) = delete;
    CBoundObjectNames& operator=(const CBoundObjectNames&) = delete;

private:
    // The order matters: Bind takes the index of the first name of a pair and writes that one and
    // the next, so 0 covers the two names of the object and 2 those of the form.
    static constexpr const char* kNames[4] = {"THIS", "ЭТОТОБЪЕКТ", "THISFORM", "ЭТАФОРМА"};

    bool Read(int i)
    {
        const CEvalValue* found = m_globals->Find(kNames[i]);
        // The value itself is kept, since Bind is about to overwrite the entry that was found.
        if (found)
            m_saved[i].Assign(*found);
        return found != nullptr;
    }

    void Bind(int first, const CEvalValue& value)
    {
        m_had[first] = Read(first);
        m_had[first + 1] = Read(first + 1);
        // When both names already hold the value, as in a nested call on the same object, nothing
        // is written and m_set stays false. The inner destructor then leaves the names to the
        // outer call that set them.
        const bool same = m_had[first] && EvalValuesEqual(&m_saved[first], &value) && m_had[first + 1] &&
                          EvalValuesEqual(&m_saved[first + 1], &value);
        if (same || !m_globals)
            return;
        m_globals->Set(kNames[first], &value);
        m_globals->Set(kNames[first + 1], &value);
        m_set[first] = m_set[first + 1] = true;
    }

    CVariableDict* m_globals;
    CEvalValue m_saved[4];
    bool m_had[4] = {};
    bool m_set[4] = {};
};

// The arguments as evaluator values, in the order given.
std::vector<CEvalValue> ValuesOf(const DISPPARAMS* params, bool reversed)
{
    std::vector<CEvalValue> values(params->cArgs);
    // IDispatch callers pass the last argument first. With three arguments and reversed set, i = 0
    // reads rgvarg[2], i = 1 reads rgvarg[1] and i = 2 reads rgvarg[0], which gives the written
    // order.
    for (UINT i = 0; i < params->cArgs; ++i)
        EvalValueFromVariant(&values[i], &params->rgvarg[reversed ? params->cArgs - 1 - i : i]);
    return values;
}

}  // namespace

// The flags and the arguments choose among three meanings of one name: without a property flag it
// is a script to run, with an index it is an array element, and otherwise it is a scalar variable
// of the object.
HRESULT IObject::InvokeDynamicMember(int32_t index, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // A caller that cannot tell a method from a property sends both flags: DISPATCH_METHOD (1)
    // with DISPATCH_PROPERTYGET (2) makes 3, and that is handled as a property read.
    if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT))) {
        // A method: the object's script of that name.
        const CString name = m_dynamicNames.GetAt(index);
        CEvalValue self;
        SetEvalDispatch(&self, this);
        CEvalValue form;
        SetEvalDispatch(&form, GetFormObject());
        std::vector<CEvalValue> values = ValuesOf(params, false);
        // The entries point at self, form and the elements of values, so these must outlive the
        // run, and values must not grow once its addresses are taken. Entries with an empty name
        // are the positional ones.
        ScriptArguments arguments{{"THIS", &self}, {"ЭТОТОБЪЕКТ", &self}, {"THISFORM", &form}, {"ЭТАФОРМА", &form}};
        for (const CEvalValue& value : values)
            arguments.push_back({CString(), &value});
        CScriptDepo* scripts = m_metadata ? m_metadata->GetScriptDepo() : nullptr;
        // Without a script depot or an evaluator nothing runs: the result is left as it came and
        // the call still succeeds.
        if (scripts && m_evaluator) {
            CEvalValue out;
            if (m_ownLocals)
                RunInOwnLocals(scripts, name, arguments, &out);
            else
                scripts->RunScript(ScriptOwner(), name, m_evaluator, &arguments, &out, nullptr);
            EvalValueToVariant(&out, result);
        }
        return S_OK;
    }
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    const VARIANT* value = nullptr;
    int32_t indexAt = -1;
    if (put) {
        // Named arguments stand first in rgvarg, in the same order as their ids, so the index of
        // DISPID_PROPERTYPUT is also the index of the new value. A put without it is refused.
        for (UINT i = 0; params->rgdispidNamedArgs && i < params->cNamedArgs; ++i) {
            if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) {
                if (i < params->cArgs)
                    value = &params->rgvarg[i];
                break;
            }
        }
        if (!value)
            return SetError(E_INVALIDARG);
        int32_t positions[1] = {-1};
        int32_t count = 0;
        ListNamedArgs(params, 1, positions, &count);
        // One listed position inside the argument list makes this a put to an array element.
        // Otherwise indexAt stays -1 and the scalar is written.
        if (count == 1 && static_cast<UINT>(positions[0]) < params->cArgs)
            indexAt = positions[0];
    } else if (params->cArgs >= 1) {
        indexAt = 0;
    }
    CEvalValue stored;
    if (indexAt >= 0) {
        const CString name = m_dynamicNames.GetAt(index);
        const int32_t element = VariantToInt(&params->rgvarg[indexAt]);
        if (put) {
            EvalValueFromVariant(&stored, value);
            if (!SetArrayElement(name, element, stored))
                return SetError(E_INVALIDARG);
            return S_OK;
        }
        if (!result)
            return SetError(E_INVALIDARG);
        // A missing element is no error: the result stays as it was and S_OK is returned.
        if (GetArrayElement(name, element, &stored))
            EvalValueToVariant(&stored, result);
        return S_OK;
    }
    // Scalar: the variable under the upper-case name.
    const CString* key = m_dynamicNames.UpperAt(index);
    if (!key)
        return SetError(E_INVALIDARG);
    CEvalValue* variable = GetVariables()->Find(*key);
    if (put) {
        // A put creates the variable when it does not exist yet, while a get of a missing one
        // succeeds and leaves the result alone.
        if (!variable)
            variable = GetVariables()->Add(*key, nullptr);
        if (!variable)
            return SetError(E_INVALIDARG);
        EvalValueFromVariant(variable, value);
        return S_OK;
    }
    if (!result)
        return SetError(E_INVALIDARG);
    if (variable)
        EvalValueToVariant(variable, result);
    return S_OK;
}

// Runs a script on the object's own dictionaries instead of through RunScript. Parameters are
// filled first, then the text is evaluated, then the object names are removed, all while those
// dictionaries are installed. With no script, or a blank one, out keeps its value.
void IObject::RunInOwnLocals(CScriptDepo* scripts, const CString& name, const ScriptArguments& arguments,
                             CEvalValue* out)
{
    ScriptRecord* script = scripts->FindOrLoadScript(ScriptOwner(), name);
    if (!script || script->text.IsBlank())
        return;
    // The script runs in the object's own variables: its parameters and
    // what it assigns stay there; the four object names go afterwards, so
    // that the object holds no reference to itself.
    CInstalledLocals installed(m_evaluator, GetVariables(), GetArrays(), true);
    // The object's variables outlive the call, so every parameter starts as logical 0. Otherwise
    // one that was not passed this time would still hold its value from an earlier run.
    CEvalValue no;
    no.SetLogical(0);
    for (const CString& parameter : script->parameters)
        GetVariables()->Set(parameter.GetText(), &no);
    size_t nextUnnamed = 0;
    for (const ScriptArgument& entry : arguments) {
        // Named entries are stored under their own names and do not use up a parameter. With
        // parameters A and B and a single unnamed value 5, A becomes 5 and B stays logical 0;
        // unnamed values beyond the last parameter are dropped.
        if (!entry.name.IsEmpty())
            GetVariables()->Set(entry.name.GetText(), entry.value);
        else if (nextUnnamed < script->parameters.size())
            GetVariables()->Set(script->parameters[nextUnnamed++].GetText(), entry.value);
    }
    const CString text = script->text;  // the record may be replaced by the script itself
    m_evaluator->Evaluate(text.GetText(), out);
    for (const char* bound : {"THIS", "ЭТОТОБЪЕКТ", "THISFORM", "ЭТАФОРМА"})
        GetVariables()->Remove(bound);
}

// Calls a script library function with the object and its form bound to the global names. S_FALSE
// is the answer to property access, to a missing evaluator and to a call that fails, and the
// result is then untouched.
HRESULT IObject::InvokeLibraryFunction(int32_t index, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    if (flags & (DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT))
        return S_FALSE;
    if (!m_evaluator)
        return S_FALSE;
    const CString function = m_libraryFunctions.GetAt(index);
    const bool direct = AutomationStateOf(*m_evaluator).directOrder;
    // With directOrder set the values keep the order of rgvarg; without it they are turned round
    // to the order in which they were written.
    std::vector<CEvalValue> values = ValuesOf(params, !direct);
    // These point into values, which must therefore keep its size until the call is over.
    std::vector<CEvalValue*> pointers;
    for (CEvalValue& value : values)
        pointers.push_back(&value);
    CEvalValue self;
    SetEvalDispatch(&self, this);
    CEvalValue form;
    SetEvalDispatch(&form, GetFormObject());
    CEvalValue out;
    bool ok = false;
    {
        // The block ends both replacements before the result is converted. The names are bound
        // last and so restored first, then the locals. The locals change only for an object with
        // m_ownLocals, the names in either case.
        CInstalledLocals installed(m_evaluator, GetVariables(), GetArrays(), m_ownLocals);
        CBoundObjectNames bound(*m_evaluator, self, form);
        ok = m_evaluator->CallFunctionByName(function, pointers.data(), static_cast<int32_t>(pointers.size()), &out);
    }
    if (ok && result)
        EvalValueToVariant(&out, result);
    return ok ? S_OK : S_FALSE;
}

// The type is compared in upper case under an English or a Russian name, and an unknown one gives
// S_FALSE. Whatever out holds is released before it is filled, so it must arrive as an initialised
// VARIANT.
HRESULT IObject::GetResource(const char* type, const char* name, int32_t image, int32_t language, VARIANT* out)
{
    // The low word of a locale id is the language id: 0x00010407 gives 0x0407.
    if (language < 1)
        language = static_cast<int32_t>(GetThreadLocale() & 0xFFFF);
    CFormResources* resources = m_metadata ? m_metadata->GetResources() : nullptr;
    const CString kind = CString(type ? type : "").Upper();
    // The callers ignore the returned value and go on with the target they prepared. With no
    // resources this yields an empty face name, colour 0, an empty string or an array without
    // elements.
    auto load = [&](int32_t resourceType, void* target, int32_t length, int32_t imageNumber) {
        if (!resources)
            return false;
        ResourceRequest request{resourceType, name, language, target, length, resources->GetCache(resourceType),
                                imageNumber};
        return resources->LoadResource(request);
    };
    if (kind == "FONT" || kind == "ШРИФТ") {
        LOGFONTA font{};
        // 60 is the full size of LOGFONTA: five 4-byte fields, eight single bytes and a face name
        // of 32.
        load(kResourceFont, &font, 60, -1);
        // One byte longer than lfFaceName, so that a name filling all 32 bytes still ends in a
        // zero.
        char face[sizeof font.lfFaceName + 1] = {};
        for (size_t i = 0; i < sizeof font.lfFaceName && font.lfFaceName[i]; ++i)
            face[i] = font.lfFaceName[i];
        CString text;
        // A negative lfHeight is a character height, turned here into a positive size: -20 gives
        // -(-20 * 72 / 120) = 12. A weight of 700 or more counts as bold.
        text.Format("%s,%d,%d,%d%d", face, -MulDiv(font.lfHeight, 72, 120), font.lfWeight >= 700 ? 1 : 0,
                    font.lfItalic ? 1 : 0, font.lfUnderline ? 1 : 0);
        VariantClear(out);
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringFromAnsi(text);
        return S_OK;
    }
    if (kind == "COLOR" || kind == "ЦВЕТ") {
        COLORREF colour = 0;
        load(kResourceColor, &colour, 4, -1);
        VariantClear(out);
        out->vt = VT_I4;
        out->lVal = static_cast<LONG>(colour);
        return S_OK;
    }
    if (kind == "STRING" || kind == "СТРОКА") {
        CString text;
        load(kResourceText, &text, 0, -1);
        VariantClear(out);
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringFromAnsi(text);
        return S_OK;
    }
    if (kind == "IMAGE" || kind == "ИЗОБРАЖЕНИЕ") {
        CBinary dib;
        if (m_metadata)
            load(kResourceImage, &dib, 0, image);
        // An image of length 0 still gives a valid byte array with no elements, and the copy is
        // skipped. Once stored in out, the array belongs to the caller.
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(dib.GetLength()));
        if (array) {
            if (dib.GetLength() > 0)
                std::memcpy(array->pvData, dib.GetData(), static_cast<size_t>(dib.GetLength()));
            VariantClear(out);
            out->vt = VT_ARRAY | VT_UI1;
            out->parray = array;
        }
        return S_OK;
    }
    return S_FALSE;
}
