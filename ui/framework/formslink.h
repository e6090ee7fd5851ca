// What window code asks of the forms engine (forms/), which sits above the
// framework: firing a form event, the forms handling of a window's
// messages, applying descriptions and running expressions. The forms
// library installs it (InstallFormsLink in forms/formwnd.h); until then a
// window fires no event and the operations that need it answer false.
#pragma once

#include "platform/window/winuser.h"

class CGWnd;

// The form events, numbered as their scripts are named (forms/events.h has
// the names).
enum FormEvent : int {
    kEventActivate = 0,
    kEventActivatePage = 1,
    kEventAfterDeactivatePopup = 2,
    kEventAfterRowColChanged = 3,
    kEventBeforeActivatePopup = 4,
    kEventBeforeRowColChanged = 5,
    kEventBeginDrag = 6,
    kEventClick = 7,
    kEventCollapsed = 8,
    kEventCollapsing = 9,
    kEventColumnMoved = 10,
    kEventColumnResizing = 11,
    kEventCommand = 12,
    kEventDblClick = 13,
    kEventDestroy = 14,
    kEventDownClick = 15,
    kEventDragDrop = 16,
    kEventDragOver = 17,
    kEventDragScroll = 18,
    kEventExClick = 19,
    kEventExpanded = 20,
    kEventExpanding = 21,
    kEventGotFocus = 22,
    kEventInit = 23,
    kEventInteractiveChange = 24,
    kEventProgrammaticChange = 25,
    kEventKeyPress = 26,
    kEventLostFocus = 27,
    kEventMenuSelected = 28,
    kEventMiddleClick = 29,
    kEventMiddleDown = 30,
    kEventMouseDown = 31,
    kEventMouseEnter = 32,
    kEventMouseLeave = 33,
    kEventMouseMove = 34,
    kEventMouseUp = 35,
    kEventMouseWheel = 36,
    kEventMoved = 37,
    kEventNodeClick = 38,
    kEventNodeDblClick = 39,
    kEventResized = 40,
    kEventRightClick = 41,
    kEventRightDown = 42,
    kEventSorted = 43,
    kEventValid = 44,
    kEventWhen = 45,
    kEventClose = 46,
    kEventHScrolled = 47,
    kEventVScrolled = 48,
    kEventUnload = 49,
    kEventGridWhen = 57,
    kEventGridValid = 58,
    kEventTimer = 70,
    kEventBarcode = 79,
    kEventSelected = 80,
    kFormEventCount = 81,
};

struct CGFormsLink {
    // Fires the event, without arguments of its own, on the receiver with
    // the sender's object and name; false when a script vetoed.
    BOOL (*fireEvent)(CGWnd* receiver, int event, CGWnd* sender);
    // The forms handling of a message before the framework's: false stops
    // the message (it is reported as not handled).
    BOOL (*beforeMessage)(CGWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The forms handling after the framework's (the window may be gone).
    void (*afterMessage)(CGWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL (*applyObjectDescriptions)(CGWnd* wnd);
    void (*runExpression)(CGWnd* wnd, UINT id, const char* text);
    // The window object is being destroyed: its automation object learns
    // it (before the window releases it), or its name leaves the metadata.
    void (*windowGone)(CGWnd* wnd);
    // Fires the event with `count` integer arguments (2, 3 or 4: the
    // operations of two, three and four integers) on the receiver.
    BOOL (*fireEventArgs)(CGWnd* receiver, int event, CGWnd* sender, int count, const int* args);
};

// Fires through the installed link; true (nothing vetoed) without a link,
// receiver or sender.
BOOL FireFormEventArgs(CGWnd* receiver, int event, CGWnd* sender, int count, const int* args);

// Null uninstalls.
void SetFormsLink(const CGFormsLink* link);
const CGFormsLink* GetFormsLink();
