// CEvalOleObject: what a value of type 9 points at, the wrapper of one
// IDispatch reference and the result of the last operation made through it.
// Values that copy one another share the wrapper (CEvalShared); the wrapper
// holds one reference on the interface and drops it when the last value
// goes. Every operation keeps its HRESULT as the last result: E_POINTER
// when the wrapper holds no interface, E_INVALIDARG for a missing name or
// output, DISP_E_EXCEPTION when the server throws.
#pragma once

#include <atomic>
#include <string>

#include "core/value/evalvalue.h"
#include "platform/ole/oleauto.h"

// The interface of the system's own automation objects (automation/): a
// put with index arguments names each of its arguments for them.
extern const IID IID_IObject;

// A native object that an automation object may wrap (a window, a drawn
// item) calls this from its destructor, so that the automation object
// forgets it instead of deleting it again; the automation model installs
// the handler.
using WrappedDestroyedHandler = void (*)(const void* wrapped);
void SetWrappedDestroyedHandler(WrappedDestroyedHandler handler);
void NotifyWrappedDestroyed(const void* wrapped);

// Objects whose names keep their dispatch ids until their member list
// changes (the system's own objects) tell so through two handlers the
// automation model installs. source, asked once per wrapper, gives what
// the object's names are versioned by (null for an object whose names are
// not known to keep their ids); version gives the version of the names of
// that source, a number that moves on whenever a name once resolved may
// resolve to another id. The source lives as long as the object.
//
// keeps tells whether an id a name resolved to may be remembered under the
// version (an object may keep only some of its ids). classKey gives the key
// of the source's class when the class has a fixed table of names (null
// otherwise), and shared whether an id is one of that table, which every
// object of the class gives for the name whatever the version; such ids
// are remembered once for all wrappers of the class, as objects made per
// call get a new wrapper each.
struct DispatchNamesHandlers {
    void* (*source)(IDispatch* dispatch) = nullptr;
    uint32_t (*version)(void* source) = nullptr;
    bool (*keeps)(void* source, DISPID id) = nullptr;
    bool (*shared)(void* source, DISPID id) = nullptr;
    const void* (*classKey)(void* source) = nullptr;
};
void SetDispatchNamesHandlers(const DispatchNamesHandlers& handlers);

class CEvalOleObject final : public CEvalShared {
public:
    // A new wrapper with one reference of its own (the caller's), holding
    // one more reference on dispatch (null: an empty wrapper).
    static CEvalOleObject* FromDispatch(IDispatch* dispatch);

    void AddRef() override { ++m_refs; }
    void Release() override;

    IDispatch* GetDispatch() const { return m_dispatch; }
    HRESULT GetLastResult() const { return m_lastResult; }

    // CLSIDFromProgID, then CoCreateInstance for IDispatch into this
    // (empty) wrapper.
    HRESULT CreateFromProgID(const char* progId, IUnknown* outer, DWORD context);
    HRESULT GetIDsOfNames(const WCHAR* name, DISPID* id);
    HRESULT InvokeMethod0(DISPID id, VARIANT* result);
    HRESULT CallMethod0(const char* name, VARIANT* result);
    // kind: DISPATCH_METHOD or DISPATCH_PROPERTYGET; args in IDispatch order.
    HRESULT InvokeWithArgs(DISPID id, VARIANT* args, UINT count, VARIANT* result, WORD kind);
    HRESULT InvokeByName(const char* name, VARIANT* args, UINT count, VARIANT* result, WORD kind);
    HRESULT GetPropertyById(DISPID id, VARIANT* result);
    HRESULT PutPropertyById(DISPID id, VARIANT* value);
    HRESULT GetPropertyByName(const char* name, VARIANT* result);
    HRESULT PutPropertyByName(const char* name, VARIANT* value);
    // args[0] is the value, the index arguments follow in the standard
    // reverse order (the last index first). Outside objects get them so,
    // the value named DISPID_PROPERTYPUT; the system's own objects (those
    // answering IID_IObject) get every argument named: the indexes first
    // with id 0, the value last with DISPID_PROPERTYPUT. The array is
    // reordered in place for them.
    HRESULT PutPropertyWithArgs(const char* name, VARIANT* args, UINT count);
    // Property read and write without arguments; true for S_OK and S_FALSE.
    bool GetPropertySimple(const char* name, CEvalValue* result);
    bool SetPropertySimple(const char* name, const CEvalValue& value);

private:
    explicit CEvalOleObject(IDispatch* dispatch);
    ~CEvalOleObject();
    HRESULT Keep(HRESULT hr) { return m_lastResult = hr; }
    // GetIDsOfNames for a code page 1251 name; the ids of an object that
    // keeps them (see DispatchNamesHandlers) are remembered for the last
    // few names, under the version of its names.
    HRESULT IdOfName(const char* name, DISPID* id);
    // The version of the object's names; false when its ids are not kept.
    bool NamesVersion(uint32_t* version);
    HRESULT SafeInvoke(DISPID id, WORD kind, DISPPARAMS* params, VARIANT* result);

    std::atomic<int32_t> m_refs{1};
    IDispatch* m_dispatch = nullptr;
    HRESULT m_lastResult = S_OK;
    // Ids remembered by name (the name as written, compared exactly; a
    // short name needs no allocation, as wrappers are made per call).
    struct KnownId {
        std::string name;
        DISPID id = DISPID_UNKNOWN;
        uint32_t version = 0;
    };
    static constexpr int kKnownIds = 4;
    KnownId m_known[kKnownIds];
    int m_knownNext = 0;            // the entry a new name replaces
    bool m_namesAsked = false;      // whether m_namesSource was asked for
    void* m_namesSource = nullptr;  // see DispatchNamesHandlers
};

// Invoke with DISPATCH_PROPERTYGET and no arguments; E_POINTER for a null
// interface or output.
HRESULT DispatchGetProperty(IDispatch* dispatch, DISPID id, VARIANT* result);
// The value as the named argument DISPID_PROPERTYPUT: objects, arrays and
// by-reference values go with DISPATCH_PROPERTYPUTREF first and, when that
// fails, with DISPATCH_PROPERTYPUT; others with DISPATCH_PROPERTYPUT only.
HRESULT DispatchPutProperty(IDispatch* dispatch, DISPID id, VARIANT* value);

// The wrapper a type 9 value holds (null for other values and for an
// automation value that arrived without one).
CEvalOleObject* EvalOleObjectOf(const CEvalValue* value);
// The value becomes type 9 with a new wrapper of dispatch (which gets one
// reference more); a null dispatch gives an empty wrapper.
void SetEvalDispatch(CEvalValue* value, IDispatch* dispatch);

// The value as a VARIANT (initialised first): short VT_I2, long VT_I4,
// float VT_R4, double VT_R8, date VT_DATE, object VT_DISPATCH with a
// reference of its own, logical VT_BOOL, char VT_I1, byte VT_UI1, string a
// new BSTR, binary a SAFEARRAY of bytes, others VT_EMPTY. False for no
// value, a date-less date, an empty object, a string or binary without
// data, or no memory.
bool EvalValueToVariant(const CEvalValue* value, VARIANT* out);
// The value from a VARIANT (left untouched): the numbers, dates, BSTRs,
// objects, VT_BOOL, VT_I1, VT_UI1, VT_DECIMAL as a double, numeric arrays
// as the binary of their element data; anything else a logical false.
// False only when a text or binary cannot be made or a bound not read.
bool EvalValueFromVariant(CEvalValue* value, const VARIANT* in);
