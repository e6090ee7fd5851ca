// The front every control's SetProperty shares while its description is
// read: the value readings, the member and menu readers, "attributes and
// empty elements set nothing", the common key reader; then the common keys
// most controls apply alike. What is left (the control's own keys, then
// the window-style keys) is the control's.
#pragma once

#include <cstdint>

#include "forms/elements.h"
#include "forms/vocabulary.h"

class CGWnd;

// What a control keeps between the calls of one description: the member
// and menu element being read.
struct ControlReadState {
    MemberState members;
    MenuState menu;
};

// The result of the front.
enum class ControlKeyStep {
    kDone,    // taken (member, menu) or nothing to set
    kCommon,  // a common key: `code` says which, the value is in the record
    kOwn,     // the control's own keys, then the window-style keys
};

struct ControlKeyCall {
    const char* key = nullptr;
    const char* value = nullptr;
    int32_t number = 0;  // the integer reading (1 for a true word)
    bool truth = false;  // the truth reading
    int32_t code = 0;    // the common key's code
};

// Steps 1-6 of every control: null record, the readings, the member
// reader (with the window's object, its form's object, name and
// evaluator), the menu reader, then only element ends with a non-blank key
// and value go on, to the common key reader.
ControlKeyStep ReadControlKey(CGWnd* wnd, ControlReadState* state, DescriptionRecord* record, const char* key,
                              const char* value, int end, ControlKeyCall* call);

// Steps 2-4 alone, for controls whose elements mean more than keys (the
// page control's Page): the readings, then the member and the menu
// readers; true when one of them took the call.
void ReadControlValue(const char* key, const char* value, ControlKeyCall* call);
bool OfferMemberAndMenu(CGWnd* wnd, ControlReadState* state, const char* key, const char* value, int end);

// The common keys the controls apply alike: Left, Top, Width, Height (the
// creation rectangle), Alignment, the four colours (roles 2, 1, 4, 3),
// ToolTip, the seven font keys, Visible (initially visible), Enabled (the
// enabled-state flag, repainted) and ShowMenuOnCursor. False for another
// code (the control decides).
bool ApplySharedCommonKey(CGWnd* wnd, int32_t code, const DescriptionRecord& record);

// Whole-word comparison without regard to case (the system's table).
bool IsKey(const char* key, const char* name);
