// CoICombobox: the automation object of a form's combo box ("COMBOBOX"):
// its drop-down list's rows, columns, pictures and sizes, its value and
// text (400-421) and the list methods and fills (1400-1409), beside the
// window object's members. The list may come later than the object: until
// then its readers answer their defaults and its setters do nothing.
#pragma once

#include "automation/controlobject.h"

extern const IID IID_ICombobox;

class CFormComboBox;

class CoICombobox : public CoIControlObject {
public:
    CoICombobox();

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoICombobox"; }
    const MemberName* OwnNames(int32_t* count) const override;
    bool TakesText(DISPID id) const override { return id == 410 || id == 412 || id == 419; }
    int32_t IndexPositions() const override { return 3; }
    HRESULT InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result) override;

private:
    CFormComboBox* Box() const;
    HRESULT Property(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result);
    HRESULT Indexed(DISPID id, DISPPARAMS* params, const ControlPut& put, VARIANT* result);
    HRESULT Method(DISPID id, DISPPARAMS* params, VARIANT* result);
    HRESULT FillFromQuery(DISPPARAMS* params, VARIANT* result);
};
