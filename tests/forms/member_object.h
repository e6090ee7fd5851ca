// A small automation object for the forms tests: it takes the members a
// description adds (IFormMembers) and answers their names through
// IDispatch: GetIDsOfNames gives each member an id, a property read gives
// its value. Method scripts are kept as text.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/text/charclass.h"
#include "core/value/oleobject.h"
#include "forms/elements.h"
#include "platform/ole/oleauto.h"

namespace formstest {

// Stands in for a scriptable object: values stored through IFormMembers are read and written by
// name through IDispatch. A caller first turns a name into an id with GetIDsOfNames, then passes
// that id to Invoke. Both walk m_values in the same sorted order, so an id is a position and holds
// only while the set of names is unchanged. Arrays and method scripts are just recorded, for a
// test to look up in the public maps.
class CMemberObject final : public IDispatch, public IFormMembers {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // IUnknown is answered with the IDispatch base, so both requests give the same pointer.
        // The casts matter because each base has its own address within the object.
        if (iid == IID_IUnknown || iid == IID_IDispatch)
            *object = static_cast<IDispatch*>(this);
        else if (iid == IID_IFormMembers)
            *object = static_cast<IFormMembers*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (count != 1)
            return DISP_E_UNKNOWNNAME;
        // Names are stored in upper case by the Add methods, so the lookup folds the request the
        // same way and case does not matter.
        const std::string name = Upper(AnsiFromBSTR(names[0]));
        // Tested before the values, so a set m_onClose hides a property called CLOSEWINDOW.
        if (name == "CLOSEWINDOW" && m_onClose) {
            ids[0] = kCloseId;
            return S_OK;
        }
        int id = 1;
        for (const auto& entry : m_values) {
            if (entry.first == name) {
                ids[0] = id;
                return S_OK;
            }
            ++id;
        }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        if (id == kCloseId && m_onClose) {
            m_onClose();
            if (result)
                VariantInit(result);
            return S_OK;
        }
        int i = 1;
        for (auto& entry : m_values) {
            // The post-increment compares the position and then moves on: with ALPHA and BETA
            // stored, id 2 skips ALPHA at 1 and matches BETA at 2.
            if (i++ != id)
                continue;
            if (flags & DISPATCH_PROPERTYGET) {
                VariantInit(result);
                return EvalValueToVariant(&entry.second, result) ? S_OK : S_FALSE;
            }
            if (p && p->cArgs == 1)
                return EvalValueFromVariant(&entry.second, &p->rgvarg[0]) ? S_OK : E_FAIL;
            return DISP_E_BADPARAMCOUNT;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    HRESULT AddDynamicProperty(const char* name, const CEvalValue& value) override
    {
        m_values[Upper(name)] = value;
        return S_OK;
    }
    HRESULT AddArrayProperty(const char* name, int32_t count) override
    {
        m_arrays[Upper(name)] = count;
        return S_OK;
    }
    HRESULT AddScriptMethod(const char* name, const char* script, const char* parameters) override
    {
        // Script and parameters share one string, so script "x" with parameters "a" is kept as
        // "x|a".
        m_methods[Upper(name)] = std::string(script) + "|" + parameters;
        return S_OK;
    }

    std::map<std::string, CEvalValue> m_values;
    std::map<std::string, int32_t> m_arrays;
    std::map<std::string, std::string> m_methods;
    // The method CloseWindow() of scripts, when set.
    std::function<void()> m_onClose;
    static constexpr DISPID kCloseId = 1000;

private:
    // Private, so the object can only live on the heap and end through Release.
    ~CMemberObject() = default;
    static std::string Upper(std::string text)
    {
        for (char& c : text)
            c = ToUpperChar(static_cast<unsigned char>(c));
        return text;
    }
    // The creator holds the first reference and must give it up with Release.
    ULONG m_refs = 1;
};

}  // namespace formstest
