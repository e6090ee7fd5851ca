// An automation class for the tests, registered under a ProgID in the
// registry of the test's own folder and served by a class object of the
// process: methods and properties that show what the caller passed.
//
//   Add(a, b)      a + b (VT_I4)          First(a, b)  rgvarg[0] as passed
//   Echo(x)        x                      Nothing()    S_OK, no result
//   NothingFalse() S_FALSE, no result     Twice(@x)    doubles a long, appends "!" to a text
//   Fail()         E_FAIL with error information "Сбой объекта"
//   Throw()        throws                 Bytes()      a 2 x 3 SAFEARRAY of bytes 1..6
//   Name           property               Child        a new object (VT_DISPATCH)
//   Cell[i, j]     indexed property       Obj          refuses PROPERTYPUTREF, takes PROPERTYPUT
//   Item(i)        the object's i-th part (VT_DISPATCH), the same object on every call
//   Calls          "kind:args" of the calls made, each argument "vt=value", "|" between calls
// Its type information lists Name as a variable, Add and Echo as methods,
// Child, Cell and Calls as property reads and Cell as a property write.
#pragma once

#include <atomic>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/ole/comclass.h"
#include "platform/ole/oleauto.h"
#include "platform/ole/typeinfo.h"

namespace testsupport {

inline const CLSID kTestObjectClsid = {0x5A1B2C3D, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

// GetIDsOfNames turns a name into a number, and Invoke switches on it. Arguments follow the
// automation convention of reverse order, so rgvarg[0] is the last one the caller wrote. Every
// call is logged in a text shared by all objects of the class, children included.
class CTestDispatch final : public CRefCounted<IDispatch> {
public:
    // Nothing in the class empties this text; a test that wants a fresh log clears it through the
    // returned reference.
    static std::string& Calls()
    {
        static std::string calls;
        return calls;
    }
    // Counts the objects now in existence, raised by the constructor and lowered by the
    // destructor, so a test can see whether a caller released everything it got.
    static std::atomic<int>& Live()
    {
        static std::atomic<int> live{0};
        return live;
    }

    CTestDispatch()
    {
        // VariantCopy clears its target first, so m_name must be a valid empty variant before the
        // first write.
        VariantInit(&m_name);
        ++Live();
    }

    bool Answers(REFIID iid) const override { return iid == IID_IDispatch; }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override
    {
        // The second field is the member's number and must agree with GetIDsOfNames: ADD stands
        // first and is 1, CELL stands twelfth and is 12. The write of Cell counts 3 arguments: the
        // two indexes and the new value.
        static const TypeMember kTypes[] = {
            {"Name", 10, true, INVOKE_PROPERTYGET, 0, VT_VARIANT},
            {"Add", 1, false, INVOKE_FUNC, 2, VT_I4},
            {"Echo", 3, false, INVOKE_FUNC, 1, VT_VARIANT},
            {"Child", 11, false, INVOKE_PROPERTYGET, 0, VT_DISPATCH},
            {"Cell", 12, false, INVOKE_PROPERTYGET, 2, VT_I4},
            {"Cell", 12, false, INVOKE_PROPERTYPUT, 3, VT_EMPTY},
            {"Calls", 14, false, INVOKE_PROPERTYGET, 0, VT_BSTR},
        };
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        *info = CreateTableTypeInfo(kTypes, sizeof kTypes / sizeof kTypes[0]);
        return S_OK;
    }
    // A name's number is its position in kMembers plus one, so "echo" is raised to ECHO, found at
    // index 2 and answered with 3. Reordering or inserting names would break the case numbers in
    // Invoke; new ones belong at the end. Only ASCII letters are folded.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        static const char* const kMembers[] = {"ADD",   "FIRST", "ECHO",  "NOTHING", "NOTHINGFALSE",
                                               "TWICE", "FAIL",  "THROW", "BYTES",   "NAME",
                                               "CHILD", "CELL",  "OBJ",   "CALLS",   "ITEM"};
        // A request for more than one name would include argument names, which are not offered.
        if (count != 1)
            return DISP_E_UNKNOWNNAME;
        std::string name = AnsiFromBSTR(names[0]);
        for (char& c : name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        for (DISPID i = 0; i < static_cast<DISPID>(sizeof kMembers / sizeof kMembers[0]); ++i) {
            if (name == kMembers[i]) {
                ids[0] = i + 1;
                return S_OK;
            }
        }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        // Logging comes first, so calls that are refused, fail or throw are in the log as well.
        Record(flags, p);
        const UINT n = p ? p->cArgs : 0;
        VARIANT* a = p ? p->rgvarg : nullptr;
        switch (id) {
        case 1:  // Add
            if (n != 2)
                return DISP_E_BADPARAMCOUNT;
            // Types must match exactly; nothing is converted, so a number passed as text is
            // refused.
            if (a[0].vt != VT_I4 || a[1].vt != VT_I4)
                return DISP_E_TYPEMISMATCH;
            SetLong(result, a[0].lVal + a[1].lVal);
            return S_OK;
        case 2:  // First
            // For First(1, 2) this gives 2, which shows the reverse order of the arguments.
            return n ? VariantCopy(result, &a[0]) : DISP_E_BADPARAMCOUNT;
        case 3:  // Echo
            return n == 1 ? VariantCopy(result, &a[0]) : DISP_E_BADPARAMCOUNT;
        case 4: return S_OK;
        case 5: return S_FALSE;
        case 6:  // Twice
            // The argument is changed in place, so it has to come by reference.
            if (n != 1 || !(a[0].vt & VT_BYREF))
                return DISP_E_TYPEMISMATCH;
            if (a[0].vt == (VT_I4 | VT_BYREF)) {
                *a[0].plVal *= 2;
            } else if (a[0].vt == (VT_BSTR | VT_BYREF)) {
                // The new text is built before the old string is freed, since it is made from it.
                // The caller's variable then owns the replacement.
                std::string text = AnsiFromBSTR(*a[0].pbstrVal) + "!";
                SysFreeString(*a[0].pbstrVal);
                *a[0].pbstrVal = SysAllocStringFromAnsi(text.c_str());
            } else {
                return DISP_E_TYPEMISMATCH;
            }
            return S_OK;
        case 7: {
            IErrorInfo* info = CreateErrorInfoText("Сбой объекта");
            SetErrorInfo(0, info);
            // SetErrorInfo holds its own reference, so only the one from creation is dropped here.
            info->Release();
            return E_FAIL;
        }
        case 8: throw std::runtime_error("server failure");
        case 9: {  // Bytes
            // Each bound is a count and a lower limit: the first dimension runs 0 to 1, the second
            // 1 to 3, which makes the 6 bytes filled below in storage order.
            SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 1}};
            SAFEARRAY* array = SafeArrayCreate(VT_UI1, 2, bounds);
            for (int i = 0; i < 6; ++i)
                static_cast<uint8_t*>(array->pvData)[i] = static_cast<uint8_t>(i + 1);
            VariantInit(result);
            result->vt = VT_ARRAY | VT_UI1;
            result->parray = array;
            return S_OK;
        }
        case 10:  // Name
            // The read flag is tested first; any other call with one argument stores a copy of it.
            if (flags & DISPATCH_PROPERTYGET)
                return VariantCopy(result, &m_name);
            return n == 1 ? VariantCopy(&m_name, &a[0]) : DISP_E_BADPARAMCOUNT;
        case 11: {  // Child
            if (!(flags & DISPATCH_PROPERTYGET))
                return DISP_E_MEMBERNOTFOUND;
            VariantInit(result);
            result->vt = VT_DISPATCH;
            // The reference from creation passes to the caller, who releases it.
            result->pdispVal = new CTestDispatch;
            return S_OK;
        }
        case 12: {  // Cell[i, j]
            if (flags & DISPATCH_PROPERTYGET) {
                if (n != 2)
                    return DISP_E_BADPARAMCOUNT;
                // With the order reversed, a[1] is i and a[0] is j, so Cell[2, 3] is looked up
                // under 203. Keys stay distinct as long as j is within 0 to 99. A cell never
                // written reads as 0.
                auto found = m_cells.find(a[1].lVal * 100 + a[0].lVal);
                SetLong(result, found == m_cells.end() ? 0 : found->second);
                return S_OK;
            }
            // In a property write the new value comes first and is named DISPID_PROPERTYPUT, which
            // shifts the indexes by one. Cell[2, 3] = 7 arrives as 7, 3, 2 and stores 7 under 203.
            if (n != 3 || p->cNamedArgs != 1 || p->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                return DISP_E_BADPARAMCOUNT;
            m_cells[a[2].lVal * 100 + a[1].lVal] = a[0].lVal;
            return S_OK;
        }
        case 13:  // Obj
            // Refusing the by-reference form makes a caller that tries it first fall back to a
            // plain PROPERTYPUT. The value is not kept.
            if (flags & DISPATCH_PROPERTYPUTREF)
                return DISP_E_MEMBERNOTFOUND;
            return S_OK;
        case 14: {  // Calls
            VariantInit(result);
            result->vt = VT_BSTR;
            // The text already ends with the entry for this very read, because Record ran before
            // the switch.
            result->bstrVal = SysAllocStringFromAnsi(Calls().c_str());
            return S_OK;
        }
        case 15: {  // Item(i)
            if (n != 1 || a[0].vt != VT_I4)
                return DISP_E_BADPARAMCOUNT;
            // The reference reaches into the map, so a new object is stored at once. The map keeps
            // one reference for as long as this object lives, and AddRef gives the caller a
            // separate one.
            CTestDispatch*& item = m_items[a[0].lVal];
            if (!item)
                item = new CTestDispatch;
            item->AddRef();
            VariantInit(result);
            result->vt = VT_DISPATCH;
            result->pdispVal = item;
            return S_OK;
        }
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // Private, so objects cannot live on the stack and end through Release. Items a caller still
    // holds outlive this object.
    ~CTestDispatch()
    {
        for (auto& item : m_items)
            item.second->Release();
        VariantClear(&m_name);
        --Live();
    }

    // Overwrites result without releasing what it held, so it must be non-null and own nothing.
    static void SetLong(VARIANT* result, LONG n)
    {
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = n;
    }

    // Writes the flags, then the arguments in rgvarg order, last one first: the method call Add(2,
    // 5) is logged as "1:3=5,3=2". Values appear for VT_I4 and VT_BSTR only; other types leave
    // nothing after the equals sign.
    static void Record(WORD flags, DISPPARAMS* p)
    {
        std::string& calls = Calls();
        if (!calls.empty())
            calls += "|";
        calls += std::to_string(flags) + ":";
        for (UINT i = 0; p && i < p->cArgs; ++i) {
            const VARIANT& v = p->rgvarg[i];
            calls += (i ? "," : "") + std::to_string(v.vt) + "=";
            if (v.vt == VT_I4)
                calls += std::to_string(v.lVal);
            else if (v.vt == VT_BSTR)
                calls += AnsiFromBSTR(v.bstrVal);
        }
    }

    VARIANT m_name;
    std::map<LONG, LONG> m_cells;
    std::map<LONG, CTestDispatch*> m_items;
};

class CTestDispatchFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object, so its count is a fixed number and Release never destroys
    // it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // Creation holds one reference and QueryInterface adds the caller's. The Release drops the
        // first, which also destroys the object if the interface was refused.
        auto* instance = new CTestDispatch;
        const HRESULT hr = instance->QueryInterface(iid, object);
        instance->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

// Registers the class under progId (in the registry of TAVRO_REGISTRY_DIR)
// for the local-server and in-process contexts; revoked when it goes.
class CScopedTestClass {
public:
    explicit CScopedTestClass(const char* progId = "Tavro.TestObject") : m_progId(progId)
    {
        // Static, so the registered pointer stays valid longer than any one registration, and all
        // instances share it.
        static CTestDispatchFactory factory;
        RegisterProgID(progId, kTestObjectClsid);
        CoRegisterClassObject(kTestObjectClsid, &factory, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &m_cookie);
    }
    ~CScopedTestClass()
    {
        // The cookie from registration names the entry to remove; the ProgID goes after it.
        CoRevokeClassObject(m_cookie);
        UnregisterProgID(m_progId.c_str());
    }

private:
    std::string m_progId;
    DWORD m_cookie = 0;
};

}  // namespace testsupport
