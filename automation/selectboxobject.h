// CoISelectbox: the automation object of a form's selection box
// ("SELECTBOX", type 16): every text box member (selectonentry as 351,
// emptyvalue as 352), the chosen code, name and lists, and the settings of
// the chooser: select and source kinds, sources, fields, buttons, the file
// dialog and the image set (319-350). A put stores its setting and nothing
// else; text and value assignments forget the choice.
#pragma once

#include "automation/textboxobject.h"

extern const IID IID_ISelectbox;

class CSelectBox;

class CoISelectbox : public CoITextbox {
public:
    CoISelectbox();

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoISelectbox"; }
    const MemberName* OwnNames(int32_t* count) const override;
    bool TakesText(DISPID id) const override;
    HRESULT InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result) override;
    // DATE boxes read as a VT_DATE too.
    void ReadValue(CCTextBox* box, VARIANT* result) override;

private:
    CSelectBox* Select() const;
    HRESULT Setting(CSelectBox* box, DISPID id, const ControlPut& put, VARIANT* result);
};
