// The button of a form: CCButton taking its settings from the form
// description, reporting its click to the form (EVENT_CLICK, then the
// form's EVENT_COMMAND with 0, the command id and the button's window) and
// a user's change of a check box or radio button (EVENT_INTERACTIVECHANGE).
#pragma once

#include "forms/controls/controlkeys.h"
#include "ui/controls/button/button.h"

class CFormButton : public CCButton, private IControlKeys {
    CG_DECLARE_DYNCREATE(CFormButton)

public:
    // Button styles of descriptions (they are the frame styles).
    enum ButtonStyle : int { kStylePlain = 0, kStyleXp = 1, kStyleHypertext = 2, kStyleHeader = 3, kStyleFlat = 4 };

    CFormButton();

    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader) override;
    // The value set by the program: EVENT_PROGRAMMATICCHANGE follows.
    void SetValueByProgram(int value);
    // Pressed by the form's Esc or Ctrl+Enter, or by a script: the click's
    // events and command as a mouse click ends.
    void Click();

    bool m_separator = false;
    bool m_defaultButton = false;
    bool m_cancelButton = false;
    int m_backImageSet = -1;
    int m_backImageNumber = -1;

protected:
    void SendClick() override;
    // EVENT_EXCLICK to the form.
    bool DropDownPressed() override;

private:
    bool ApplyCommonKey(int32_t code, const DescriptionRecord& record) override;
    bool ApplyOwnKey(const ControlKeyCall& call) override;
    void ApplyType(const char* word);
    void LoadBackImageSet();

    ControlReadState m_reading;
};

// The button's style from a ButtonStyle value: a non-zero integer reading
// is the style; else "XP" 1, "FLAT" 4, "HEADER" 3, "HYPERTEXT" 2 (with
// *highlight set), any other word 0.
int ButtonStyleFromText(const char* value, int32_t integer, bool* highlight);
