// Message dispatch helpers that are not members of CGWnd: the
// pre-translation walk, the relations the help and message-loop code walk,
// auto-centring of dialogs, data exchange and the help-engine seam.
#pragma once

#include "platform/window/winuser.h"

class CGWnd;

// From the message's window up the parent chain, each framework window's
// PreTranslateMessage runs; true at the first that consumes the message.
// The walk stops after `top`.
BOOL WalkPreTranslateTree(HWND top, MSG* msg);

// For a framework window: its owner object's window, else the framework
// window of its Win32 parent; for another window: its parent when it is a
// child, else its owner.
HWND GetParentOrOwner(HWND hWnd);
// The last window of the GetParentOrOwner chain (the window itself when
// the chain is empty; null for null).
HWND DispatchTopLevelParent(HWND hWnd);

// The position a WM_HSCROLL or WM_VSCROLL request carries: the tracking
// position while the thumb is dragged, else the current one, of the bar
// control in `control` or else the window's own bar.
int ScrollRequestPosition(HWND self, UINT message, UINT request, HWND control);

// After WM_INITDIALOG: centres a hidden top-level dialog that its
// OnInitDialog did not move and whose owner is disabled or not a framework
// window. `wasVisible` and `oldRect` are the state before the message.
void AutoCenterDialog(CGWnd* dialog, BOOL wasVisible, const RECT& oldRect);

// The context of one data exchange.
struct CGDataExchange {
    BOOL m_bSaveAndValidate = FALSE;
    CGWnd* m_pDlgWnd = nullptr;
    HWND m_hWndLastControl = nullptr;  // the control that failed
    BOOL m_bEditLastControl = FALSE;   // that control is a text box
};

// Runs the dialog's DoDataExchange with a new context while the calling
// thread's object names the dialog as the window exchanging data. A thrown
// framework exception is reported (MB_ICONEXCLAMATION), deleted, and the
// answer is false.
BOOL UpdateDialogData(CGWnd* dialog, BOOL saveAndValidate);

// While a tooltip is shown, input reaches the loop here first: the tooltip
// is hidden; a button pressed on it is replayed as input so that it reaches
// the window underneath (consumed: true); other input addressed to it goes
// to its keyboard or mouse target. Null only hides.
BOOL RelayToolTipMessage(MSG* msg);

// The help engine. Until one is installed WinHelp calls do nothing and
// answer FALSE; tests install a recorder.
using CGWinHelpHandler = BOOL (*)(HWND owner, const char* helpFile, UINT command, DWORD_PTR data);
CGWinHelpHandler SetWinHelpHandler(CGWinHelpHandler handler);
BOOL CallWinHelp(HWND owner, const char* helpFile, UINT command, DWORD_PTR data);
