// Finding the windows related to a window object or handle, and placing a
// window for a bar layout; operations of the framework that need window
// objects (the handle-only ones are in wndutil.h).
#pragma once

#include "ui/framework/wnd.h"

// The window object of the top-level (non-child) window above the
// object's window; null without one.
CGWnd* GetTopLevelWindowObject(const CGWnd* wnd);

// The top-level window above `hWnd` (walking parents while WS_CHILD); for
// null, the last active popup of the main window's top-level window. With
// `disabled`: when the topmost ancestor (parents and owners) is enabled and
// is not the answer, it is disabled and handed back for the caller to
// enable again; otherwise *disabled is null. Owns modal dialogs and
// message boxes.
HWND GetTopLevelHwnd(HWND hWnd, HWND* disabled);

// The framework window with the id below `hWnd`: the direct child with
// that id is searched first (its descendants before itself), then each
// child in z-order, depth first. Null when none.
CGWnd* FindDescendantWindow(HWND hWnd, int id);

// Moves and sizes the window to `rect` (parent client coordinates) without
// z-order change or activation, through the layout's deferred positions
// when it has them; nothing when the window is there already.
void RepositionWindow(CGLayoutRecord* layout, HWND hWnd, const RECT& rect);

// Closes the list of the combo box that has the focus (a drop-down list
// itself, or a drop-down whose edit field has it), unless it is `spare`.
void CloseFocusedComboDropDown(HWND spare);
