// CoIProgressBar: the automation object of a form's progress bar
// ("PROGRESSBAR", type 18): base, value, percent, style and bar width
// (380-384) and updatebar (1380), beside the window object's members.
#pragma once

#include "automation/controlobject.h"

extern const IID IID_IProgressBar;

class CCommonProgress;

class CoIProgressBar : public CoIControlObject {
public:
    CoIProgressBar();

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIProgressBar"; }
    const MemberName* OwnNames(int32_t* count) const override;
    bool TakesText(DISPID) const override { return false; }
    HRESULT InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result) override;

private:
    CCommonProgress* Bar() const;
};
