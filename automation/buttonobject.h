// CoIButton: the automation object of a form's button ("BUTTON"): its
// flags, pictures, caption, image set, marks and value (200-224) and the
// set-up methods, the optimal size and EVENT_EXCLICK (1200-1206), beside
// the window object's members.
#pragma once

#include "automation/controlobject.h"

extern const IID IID_IButton;

class CFormButton;

class CoIButton : public CoIControlObject {
public:
    CoIButton();

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIButton"; }
    const MemberName* OwnNames(int32_t* count) const override;
    bool TakesText(DISPID id) const override { return id == 208 || id == 214; }
    HRESULT InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result) override;

private:
    CFormButton* Button() const;
    HRESULT Property(DISPID id, const ControlPut& put, VARIANT* result);
    HRESULT Method(DISPID id, DISPPARAMS* params, VARIANT* result);

    RECT m_optimal{0, 0, 0, 0};
};
