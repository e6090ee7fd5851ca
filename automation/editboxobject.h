// CoIEditbox: the automation object of a form's multi-line edit box
// ("EDITBOX"): its text, selection, lines, caret, limits, cue banner and
// margins (350-370) and the editing methods (1350-1370), beside the window
// object's members; it answers `readonly` (76) and the read of `modified`
// (77) itself. Every member is a message to the editing window, which maps
// them onto its own text, selection, undo and settings; without a window
// gets read 0, false or an empty text and the rest does nothing.
#pragma once

#include "automation/controlobject.h"

extern const IID IID_IEditbox;

class CEdit;

class CoIEditbox : public CoIControlObject {
public:
    CoIEditbox();

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIEditbox"; }
    const MemberName* OwnNames(int32_t* count) const override;
    bool TakesText(DISPID id) const override { return id == 353 || id == 357; }
    HRESULT InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result) override;
    HRESULT WindowProperty(DISPID id, const PutValue* put, int32_t item, VARIANT* result) override;

private:
    CEdit* Box() const;
    HRESULT Property(DISPID id, DISPPARAMS* params, const ControlPut& put, VARIANT* result);
    HRESULT Method(DISPID id, DISPPARAMS* params, VARIANT* result);
};
