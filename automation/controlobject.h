// The frame the automation objects of the form controls share (button,
// combo box): dispids below 100, 1001-1099 and from 200000 on are the
// window object's (IWindow); the class's own members take the low 16 bits
// of the others. A put names its value DISPID_PROPERTYPUT and is read as an
// integer and as a boolean (reals truncated, only VARIANT_TRUE is true) or,
// for a text property, must be VT_BSTR. Without a control every own member
// fails with OLE_E_BLANK.
#pragma once

#include <cstdint>

#include "automation/window.h"

class DispatchNameIndex;

// A put's value and the other named positions (the index arguments of an
// indexed put; a position not listed counts as 0).
struct ControlPut {
    bool put = false;
    const VARIANT* value = nullptr;
    int32_t integer = 0;
    VARIANT_BOOL boolean = VARIANT_FALSE;
    int32_t positions[3] = {0, 0, 0};
    int32_t positionCount = 0;

    bool IsTrue() const { return boolean == VARIANT_TRUE; }
};

class CoIControlObject : public IWindow {
public:
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;
    bool KeepsDispatchIds() const override { return false; }

protected:
    struct MemberName {
        const char* name;
        DISPID id;
    };
    // The class's own names in the order they are compared.
    virtual const MemberName* OwnNames(int32_t* count) const = 0;
    // The class's fixed names as one index made once per class: its own,
    // then the window object's shared ones and the base members'.
    const DispatchNameIndex& FixedNames() const { return m_fixedNames ? *m_fixedNames : BuildFixedNames(); }
    // Whether a put of the member takes a text (VT_BSTR only).
    virtual bool TakesText(DISPID id) const = 0;
    // How many named positions an indexed put lists (0: none).
    virtual int32_t IndexPositions() const { return 0; }
    // The member, with the error state reset and the put read.
    virtual HRESULT InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result) = 0;

    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

    // An image set by name (VT_BSTR) or number (anything else).
    int32_t ImageSetOfArgument(const VARIANT& value);
    // The name of an image set of the form resources; an empty text when
    // there are none or the set has no name.
    HRESULT ImageSetNameResult(int32_t set, VARIANT* result);
    // Fires an event of the control on its form and returns the script's
    // value; S_FALSE (nothing) without a control or a form.
    HRESULT FireForResult(int event, VARIANT* result);
    // The same with the event's argument: a number (FireEventArg1) or, when
    // text is set, a text (FireTextEvent).
    HRESULT FireForResult(int event, VARIANT* result, int32_t argument, const char* text);

private:
    // Finds or makes the class's index and keeps it in m_fixedNames.
    const DispatchNameIndex& BuildFixedNames() const;
    mutable const DispatchNameIndex* m_fixedNames = nullptr;  // see FixedNames
};

inline bool IsTextArgument(const VARIANT& v)
{
    return v.vt == VT_BSTR;
}

// Whether a dispid belongs to the window object (the shared members).
inline bool IsWindowDispid(DISPID id)
{
    return id < 100 || (id >= 1001 && id <= 1099) || id >= IObject::kDynamicBase;
}
