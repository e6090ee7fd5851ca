// CoIForm: the automation object of a form (IForm over IWindow). Scripts
// set the form's window settings through it, load a description by object
// id or build one from XML text, add, find and remove controls while the
// form runs, reach each control as a member named like it (100000 + its
// index) and run the form modally. It wraps a form that made it
// (attaching: the form owns itself) or makes a form of its own (the
// factory's, which it owns).
#pragma once

#include <cstdint>

#include "automation/window.h"
#include "core/value/evalvalue.h"

class CForm;

class CoIForm : public IWindow {
public:
    static constexpr DISPID kControlBase = 100000;

    // An object without a form (the attaching path wraps one afterwards).
    CoIForm();
    ~CoIForm() override;
    // The factory's object: a new, empty form of its own over the
    // environment's data source, metadata and this object's evaluator.
    static IObject* MakeWithOwnForm();

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;
    bool KeepsDispatchIds() const override { return false; }

    // The wrapped form, or null.
    CForm* GetForm() const;
    // The value scripts write to modalresult (empty until written).
    const CEvalValue& GetModalResultValue() const { return m_modalValue; }

protected:
    bool Answers(REFIID iid) const override;
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

private:
    HRESULT BoolProperty(DISPID id, bool put, const VARIANT* value, VARIANT* result);
    HRESULT LoadForm(DISPPARAMS* params, bool child);
    HRESULT CreateForm(DISPPARAMS* params, VARIANT* result);
    HRESULT CreateSimple(DISPPARAMS* params);
    HRESULT AddObject(DISPID id, DISPPARAMS* params, VARIANT* result);
    HRESULT RemoveObject(DISPID id, DISPPARAMS* params);
    HRESULT ModalMember(DISPID id, DISPPARAMS* params, VARIANT* result);

    CEvalValue m_modalValue;
};

// The type code of a control type name of addobject ("BUTTON" 1 ...
// "FORMSEPARATOR" 13, any case); 0 for an unknown name.
int32_t ControlTypeOfName(const char* name);
// Registers the form and separator classes with the object factory (once;
// the form's constructor calls it, so any program with forms has them).
void RegisterFormObjects();
