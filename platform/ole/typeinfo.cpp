// Table-built type information and the walk over an object's readable
// properties.
#include "platform/ole/typeinfo.h"

#include <memory>

// Builds type information from a caller's member table and walks an object's type information to
// list the properties it can read. CreateTableTypeInfo splits the table into variables and
// functions, each numbered on its own. ListReadableProperties asks the object for its type
// information, takes the member counts, then fetches each description, looks up the name by member
// id and hands the description back. ReadablePropertyNames runs the same walk and keeps the names
// alone. The walk goes through the ITypeInfo interface, so it does not depend on the table-built
// class.
const IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

class CTableTypeInfo final : public CRefCounted<ITypeInfo> {
public:
    CTableTypeInfo(const TypeMember* members, size_t count)
    {
        // Variables and functions are numbered apart, each in table order: a table of property,
        // method, property gives variables 0 and 1 and function 0. Null texts become empty ones
        // because std::string cannot be built from a null pointer.
        for (size_t i = 0; i < count; ++i) {
            const TypeMember& m = members[i];
            Entry e{m.name ? m.name : "", m.doc ? m.doc : "", m.id, m.variable, m.kind, m.params, m.type};
            (m.variable ? m_vars : m_funcs).push_back(e);
        }
    }

    bool Answers(REFIID iid) const override { return iid == IID_ITypeInfo; }

    HRESULT GetTypeAttr(TYPEATTR** attr) override
    {
        if (!attr)
            return E_POINTER;
        *attr = new TYPEATTR{IID_IDispatch, 0, TKIND_DISPATCH, static_cast<uint16_t>(m_funcs.size()),
                             static_cast<uint16_t>(m_vars.size())};
        return S_OK;
    }
    HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) override
    {
        if (!desc)
            return E_POINTER;
        if (index >= m_funcs.size())
            return TYPE_E_ELEMENTNOTFOUND;
        const Entry& e = m_funcs[index];
        *desc = new FUNCDESC{e.id, FUNC_DISPATCH, e.kind, e.params, e.type};
        return S_OK;
    }
    HRESULT GetVarDesc(UINT index, VARDESC** desc) override
    {
        if (!desc)
            return E_POINTER;
        if (index >= m_vars.size())
            return TYPE_E_ELEMENTNOTFOUND;
        const Entry& e = m_vars[index];
        *desc = new VARDESC{e.id, VAR_DISPATCH, e.type};
        return S_OK;
    }
    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) override
    {
        // Variables are searched before functions and the first match wins, so accessors that
        // share an id all answer with the name and documentation of the earliest one in the table.
        const Entry* found = nullptr;
        for (const auto* list : {&m_vars, &m_funcs})
            for (const Entry& e : *list)
                if (!found && e.id == id)
                    found = &e;
        if (!found)
            return TYPE_E_ELEMENTNOTFOUND;
        if (name)
            *name = SysAllocStringFromAnsi(found->name.c_str());
        if (doc)
            *doc = found->doc.empty() ? nullptr : SysAllocStringFromAnsi(found->doc.c_str());
        if (helpContext)
            *helpContext = 0;
        if (helpFile)
            *helpFile = nullptr;
        return S_OK;
    }
    // Each description comes from new in its Get method and holds no memory of its own, so a plain
    // delete gives it back in full.
    void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
    void ReleaseFuncDesc(FUNCDESC* desc) override { delete desc; }
    void ReleaseVarDesc(VARDESC* desc) override { delete desc; }

private:
    struct Entry {
        std::string name;
        std::string doc;
        MEMBERID id;
        bool variable;
        INVOKEKIND kind;
        int16_t params;
        VARTYPE type;
    };
    std::vector<Entry> m_vars, m_funcs;
};

// The member's name, empty when the type information has none, and its
// documentation text when asked for.
std::string MemberName(ITypeInfo* info, MEMBERID id, std::string* docText = nullptr)
{
    BSTR name = nullptr;
    BSTR doc = nullptr;
    // A failed lookup returns before docText is written, so the caller's text keeps its earlier
    // value.
    if (FAILED(info->GetDocumentation(id, &name, docText ? &doc : nullptr, nullptr, nullptr)))
        return {};
    std::string text = AnsiFromBSTR(name);
    SysFreeString(name);
    if (docText)
        *docText = doc ? AnsiFromBSTR(doc) : std::string();
    SysFreeString(doc);
    return text;
}

}  // namespace

ITypeInfo* CreateTableTypeInfo(const TypeMember* members, size_t count)
{
    return new CTableTypeInfo(members, count);
}

HRESULT ReadablePropertyNames(IDispatch* dispatch, std::vector<std::string>* names)
{
    if (!names)
        return E_POINTER;
    std::vector<ReadableProperty> properties;
    // Names are appended to what the caller already has. Every failure in the walk comes before
    // its first entry, so a failed call adds nothing; a null dispatch is also caught there.
    const HRESULT hr = ListReadableProperties(dispatch, &properties);
    for (ReadableProperty& property : properties)
        names->push_back(std::move(property.name));
    return hr;
}

HRESULT ListReadableProperties(IDispatch* dispatch, std::vector<ReadableProperty>* properties)
{
    if (!dispatch || !properties)
        return E_POINTER;
    ITypeInfo* info = nullptr;
    HRESULT hr = dispatch->GetTypeInfo(0, 0, &info);
    if (FAILED(hr))
        return hr;
    // Success with a null pointer counts as having no type information.
    if (!info)
        return E_NOTIMPL;
    TYPEATTR* attr = nullptr;
    hr = info->GetTypeAttr(&attr);
    if (FAILED(hr) || !attr) {
        info->Release();
        return FAILED(hr) ? hr : E_FAIL;
    }
    for (UINT i = 0; i < attr->cVars; ++i) {
        VARDESC* var = nullptr;
        // A member whose description cannot be had is passed over, so the rest are still listed.
        if (FAILED(info->GetVarDesc(i, &var)) || !var)
            continue;
        std::string name = MemberName(info, var->memid);
        if (!name.empty())
            properties->push_back(ReadableProperty{std::move(name), {}});
        info->ReleaseVarDesc(var);
    }
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* func = nullptr;
        if (FAILED(info->GetFuncDesc(i, &func)) || !func)
            continue;
        // Property puts and plain methods are dropped here, so a property with both a get and a
        // put function is listed once.
        if (func->invkind == INVOKE_PROPERTYGET) {
            std::string doc;
            std::string name = MemberName(info, func->memid, &doc);
            if (!name.empty()) {
                std::string signature;
                // A get function named Cell with two parameters and no documentation is listed as
                // Cell with the signature "Cell[]"; with no parameters the signature stays empty.
                // It has to be built before the name is moved away below.
                if (func->cParams > 0)
                    signature = doc.empty() ? name + "[]" : doc;
                properties->push_back(ReadableProperty{std::move(name), std::move(signature)});
            }
        }
        info->ReleaseFuncDesc(func);
    }
    // The attributes go back first, since the Release after it may destroy the object that has to
    // free them.
    info->ReleaseTypeAttr(attr);
    info->Release();
    return S_OK;
}
