// CoISciLexer: the automation object of a form's code editor
// ("SCILEXER", type 10): its texts, keyword lists, lexer, caret and
// selection (830-845), find and replace, editor messages, clipboard, undo,
// comments and the editor's find events (1830-1853), beside the window
// object's members; on it the window's `modified` (77) reports the
// editor's modified state.
#pragma once

#include "automation/controlobject.h"

extern const IID IID_ISciLexer;

class CSciLexerCtrl;

class CoISciLexer : public CoIControlObject {
public:
    CoISciLexer();

    // Whether `command` passes the message on: only messages whose
    // arguments are plain numbers, never one that reads or writes memory
    // through wParam or lParam.
    static bool CommandAllowed(int32_t message);

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoISciLexer"; }
    const MemberName* OwnNames(int32_t* count) const override;
    bool TakesText(DISPID id) const override { return (id >= 830 && id <= 839) || id == 841; }
    HRESULT InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result) override;
    HRESULT WindowProperty(DISPID id, const PutValue* put, int32_t item, VARIANT* result) override;

private:
    CSciLexerCtrl* Editor() const;
    HRESULT Property(CSciLexerCtrl* editor, DISPID id, const ControlPut& put, VARIANT* result);
    HRESULT Method(CSciLexerCtrl* editor, DISPID id, DISPPARAMS* params, VARIANT* result);
};
