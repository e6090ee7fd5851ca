// Message boxes as dialogs of the window layer: the text (lines broken at
// CR LF or LF), the buttons the type's low four bits choose (OK; OK and
// Cancel; Abort, Retry and Ignore; Yes, No and Cancel; Yes and No; Retry and
// Cancel), the first button as default (the second or third with
// MB_DEFBUTTON2 / MB_DEFBUTTON3). Esc and the close box answer Cancel when
// the box has it, OK when OK is its only button, and nothing otherwise.
#pragma once

#include "platform/kernel/msgbox.h"
#include "platform/window/winuser.h"

#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_SYSTEMMODAL 0x00001000u

// The word a box's button shows for a result code (IDOK ... IDNO: "OK",
// "Отмена", "Прервать", "Повтор", "Пропустить", "Да", "Нет"); empty for
// any other code.
const char* MessageBoxButtonWord(int id);

// Runs the box modally over the owner (none: centred on the screen) and
// answers the button pressed (IDOK ... IDNO); IDCANCEL when it cannot be
// shown.
int ShowMessageBoxWindow(HWND owner, const char* text, const char* caption, UINT type);

// Sends every MessageBoxA of the process to ShowMessageBoxWindow; a program
// with windows calls it at start-up. A box asked without an owner (and not
// system-modal) is owned by the calling thread's active window.
void UseWindowMessageBoxes();
