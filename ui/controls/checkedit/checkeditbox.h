// The edit box check dialog (template 148, "Ввод текста"): the multi-line
// edit box with a sample text and the buttons "Ввести" and "Отмена". The
// sample and the layout are here; the dialog itself waits for the dialog
// layer, so running it fails with a text saying so.
#pragma once

#include "core/text/cstring.h"
#include "platform/window/winuser.h"

struct CheckEditLayout {
    RECT ok;      // button 1
    RECT cancel;  // button 2
    RECT edit;    // the edit box, id 1031
};

// 28 numbered lines "N. Hello World!!!" joined by CR LF; line 8 repeats the
// greeting ten times.
CString CheckEditSampleText();
// Button 2 10 pixels from the right, button 1 5 pixels left of it, both 5
// above the bottom; the edit box fills the rest with a 4-pixel margin.
CheckEditLayout LayOutCheckEdit(int width, int height, SIZE okSize, SIZE cancelSize);
// IDOK or IDCANCEL once the dialog runs; -1 with *error until then.
int RunCheckEditBox(HWND parent, CString* error);
