// The text box and the spinner of forms: CCTextBox and CSpinnerBox reading
// their keys from the form description (value types, date orders, masks,
// cue banner, the spin keys) and firing their change events to the form.
#pragma once

#include <cstdint>

#include "forms/controls/controlkeys.h"
#include "ui/controls/spinner/spinnerbox.h"
#include "ui/controls/textbox/textbox.h"

// The value type a Type word names: INT 1, CHAR 2, FLOAT and DOUBLE 3,
// BOOL and LOGICAL 5, DATETIME 6, DATE 9, no word 8; -1 for another word.
int32_t TextBoxTypeFromWord(const char* value);
// The date order a DateFormat word names: DMY 0, MDY 1, YDM 2, DMY4 4,
// MDY4 5, YDM4 6, YMD4 7, TIME 8, no word 3; -1 for another word (the
// order stays).
int32_t DateOrderFromWord(const char* value);

// The common keys of the text box (and the boxes built on it) by their
// code; TransparentColor and the keys without meaning set nothing.
void ApplyTextBoxCommonKey(CCTextBox* box, int32_t code, const DescriptionRecord& record);
// The own keys the text boxes share after Type (MaxUndo .. Value); false
// for another key. `spinner` applies the format again after the number keys.
bool ApplySharedTextKey(CCTextBox* box, const ControlKeyCall& call, bool spinner);

class CFormTextBox : public CCTextBox {
public:
    // Left-aligned text in a sunken border unless the description says
    // otherwise: the border shows where to type.
    CFormTextBox()
    {
        m_alignment = 1;
        m_borderStyle = 2;
    }

    BOOL ApplyDescription(const char* text, int layer) override;
    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader) override;

protected:
    // The user changed the text: EVENT_INTERACTIVECHANGE to the form
    // (without a form, the owner hears EN_CHANGE).
    void NotifyChange() override;
    // The program set the text: EVENT_PROGRAMMATICCHANGE.
    void OnValueSet() override;

private:
    ControlReadState m_reading;
};

class CFormSpinner : public CSpinnerBox {
public:
    // A sunken border unless the description says otherwise.
    CFormSpinner() { m_borderStyle = 2; }

    BOOL ApplyDescription(const char* text, int layer) override;
    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader) override;

protected:
    void NotifyChange() override;
    void OnValueSet() override;

private:
    ControlReadState m_reading;
};
