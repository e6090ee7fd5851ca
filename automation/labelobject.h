// CoILabelCtrl: the automation object of a form's drawn label (ILabelCtrl
// over IObject, type 5, class name "STATIC"). A label has no window: its
// members act on the drawn item (CStatic). Built so far: caption (also
// named text), alignment, visible, left, top, width, height, autosize,
// transparent and refresh; the font, colour, limit, enabled and anchor
// members answer E_NOTIMPL with a text saying so. Without a label every
// member fails with OLE_E_BLANK.
#pragma once

#include "automation/object.h"

class CStatic;

extern const IID IID_ILabelCtrl;

class CoILabelCtrl : public IObject {
public:
    CoILabelCtrl();

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    bool KeepsDispatchIds() const override { return false; }

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoILabelCtrl"; }
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

private:
    CStatic* Label() const;
};
