// Sends one message to an editor window (the set-up's shorthand).
#pragma once

#include "platform/window/winuser.h"

inline LRESULT Sci(HWND editor, UINT msg, WPARAM w = 0, LPARAM l = 0)
{
    return SendMessageA(editor, msg, w, l);
}
