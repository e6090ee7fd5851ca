// IWindow: the automation object of a window, the base of every
// window-like object of a form. Its shared members (properties 20-83,
// methods 1001-1058) are resolved by name but not built yet: a call
// answers DISP_E_MEMBERNOTFOUND, so that no script silently gets a dynamic
// property of such a name. Dispids below 20 and from 200000 up are the
// base object's.
#pragma once

#include "automation/object.h"

class IWindow : public IObject {
public:
    IWindow();

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;
    // The dispid of a shared member name (any case); DISPID_UNKNOWN when
    // the name is none of them.
    static DISPID SharedMemberId(const char* name);

    // The shared names are fixed: the ids keep as the base's do (for this
    // class itself; a class resolving names of its own decides anew).
    bool KeepsDispatchIds() const override;

protected:
    bool Answers(REFIID iid) const override;
};
