// The frame every control of a form reads its description keys through:
// the value readings, the member and menu readers, "attributes and empty
// elements set nothing", the common keys, the control's own keys and the
// window-style keys, in that order.
#pragma once

#include <cstdint>

#include "forms/elements.h"
#include "forms/vocabulary.h"

class CGWnd;
class CTagTextParser;

// One call of a control's SetProperty, with the value readings done.
struct ControlKeyCall {
    DescriptionRecord* record = nullptr;
    const char* key = nullptr;
    const char* value = nullptr;
    int32_t integer = 0;  // the leading integer; 1 for a true word whose integer is 0
    bool truth = false;   // the integer is not 0, or the first letter is T, Y, Д or И
    CTagTextParser* reader = nullptr;
};

// The reading state a control keeps while its descriptions are read.
struct ControlReadState {
    MemberState members;
    MenuState menu;
};

// Steps before the keys: false when there is no record, when the member
// or menu reader took the call, or when it is not the end of an element
// with a key and a value that are both non-blank. Otherwise true with the
// readings in *call.
bool BeginControlKey(CGWnd* wnd, ControlReadState* state, DescriptionRecord* record, const char* owner, const char* key,
                     const char* value, int end, CTagTextParser* reader, ControlKeyCall* call);

// The common key reader: true when the key is a common key, with its code
// (the value is in the record then).
bool ReadCommonKey(CGWnd* wnd, const ControlKeyCall& call, int32_t* code);

// The common codes every windowed control applies alike: Left, Top,
// Width, Height (the window's rectangle in the form), Alignment, the four
// colours (roles 2, 1, 4, 3), TransparentColor, ToolTip, the seven font
// keys, Visible, Enabled (the state flag, repainted) and
// ShowMenuOnCursor. False for the other codes, which the control applies
// by its own table.
bool ApplyCommonWindowKey(CGWnd* wnd, int32_t code, const DescriptionRecord& record);

// The last step: WindowStyle and WindowStyleEx; anything else is ignored.
void ApplyWindowStyleKey(CGWnd* wnd, const ControlKeyCall& call);
