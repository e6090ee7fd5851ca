// What the windowless items (label, group box, picture) share: they own
// no window, keep a rectangle in their owner's client area and a visible
// flag, and are painted by the owner in its own OnDraw.
#pragma once

#include "ui/framework/wnd.h"

// InvalidateRect of the owner's window with the rectangle and erase; with
// `update` the owner is painted at once unless its painting is suspended.
// Nothing (false) without an owner window or while hidden.
bool InvalidateWindowlessItem(CGWnd* owner, bool visible, const RECT& rect, bool update);
