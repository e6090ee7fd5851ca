// The forms build of a control by its description type code: the object
// a form's control stands on.
#pragma once

#include <cstdint>

class CObject;
class CGWnd;

// A new control of that type in its forms build, owned by the caller; null
// for a type whose forms build is not here (the caller then makes the
// plain control).
CObject* NewFormControl(int32_t type);

// The button marks of a form: pressed by Esc (cancel) or Ctrl+Enter
// (default). False for a window that is not a form's button.
bool IsCancelButton(const CGWnd* wnd);
bool IsDefaultButton(const CGWnd* wnd);
// Presses a form's button as a click ends (false: not one).
bool PressFormButton(CGWnd* wnd);
