// A message to an editor window; 0 without one.
#pragma once

#include "platform/window/winuser.h"

inline LRESULT Sci(HWND editor, UINT msg, WPARAM w = 0, LPARAM l = 0)
{
    return editor ? SendMessageA(editor, msg, w, l) : 0;
}
