// CoISpinner: the automation object of a form's spinner ("SPINNER", type
// 17): every text box member (emptyvalue as 326), the button colour,
// layout, range, step and repeat timing (320-327) and changeandsetvalue
// and checkvalue (1320, 1321).
#pragma once

#include "automation/textboxobject.h"

extern const IID IID_ISpinner;

class CSpinnerBox;

class CoISpinner : public CoITextbox {
public:
    CoISpinner();

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoISpinner"; }
    const MemberName* OwnNames(int32_t* count) const override;
    bool TakesText(DISPID id) const override;
    HRESULT InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result) override;

private:
    CSpinnerBox* Spinner() const;
};
