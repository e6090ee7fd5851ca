// CoITextbox: the automation object of a form's text box ("TEXTBOX", type
// 2): its text, typed value and type, mask and format codes, caret and
// selection (300-320) and its editing commands (1300-1319), beside the
// window object's members. The selection box and the spinner objects are
// built on it and number a few of its members otherwise.
#pragma once

#include <vector>

#include "automation/controlobject.h"

extern const IID IID_ITextbox;

class CCTextBox;

class CoITextbox : public CoIControlObject {
public:
    CoITextbox();

    // The type code a type name gives: CHAR 2, CHAR_IC 8, INT 1, DOUBLE and
    // FLOAT 3, LOGICAL 5, DATETIME 6; any other name 0.
    static int32_t TypeOfName(const char* name);

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoITextBox"; }
    const MemberName* OwnNames(int32_t* count) const override;
    bool TakesText(DISPID id) const override;
    HRESULT InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result) override;
    // readonly (76) is the box's own read-only flag.
    HRESULT WindowProperty(DISPID id, const PutValue* put, int32_t item, VARIANT* result) override;

    CCTextBox* Box() const;
    // One member by its text box dispid (300-320, 1300-1319).
    HRESULT TextboxMember(DISPID id, DISPPARAMS* params, const ControlPut& put, VARIANT* result);
    // The typed value: INT as VT_I4, DOUBLE as VT_R8, DATETIME as VT_DATE,
    // any other type as the shown text.
    virtual void ReadValue(CCTextBox* box, VARIANT* result);
    // The text box's names with some dispids renumbered, then `extra`.
    static std::vector<MemberName> NamesWith(const std::vector<MemberName>& renumbered,
                                             const std::vector<MemberName>& extra);
    static const std::vector<MemberName>& TextboxNames();

private:
    HRESULT Property(DISPID id, const ControlPut& put, VARIANT* result);
    HRESULT Method(DISPID id, DISPPARAMS* params, VARIANT* result);
    void WriteValue(CCTextBox* box, const VARIANT& value);
};

// The VT_DATE of a box's date (0.0 for an empty date).
void SetVariantDateOf(VARIANT* out, const CCTextBox* box);
