// Drag and drop inside the process: windows register a drop target, and
// DoDragDrop runs the drag as a modal loop on the calling thread, asking
// the source whether to go on and the target under the cursor what it
// would take.
#pragma once

#include "platform/ole/dataobj.h"
#include "platform/window/winuser.h"

// Makes target the drop target of the window (a reference is kept until
// RevokeDragDrop or the window goes). DRAGDROP_E_INVALIDHWND for a window
// that does not exist, DRAGDROP_E_ALREADYREGISTERED when it has one.
HRESULT RegisterDragDrop(HWND hWnd, IDropTarget* target);
// DRAGDROP_E_NOTREGISTERED when the window has no drop target.
HRESULT RevokeDragDrop(HWND hWnd);
// The drop target registered for the window, without a new reference; null
// when none.
IDropTarget* GetRegisteredDropTarget(HWND hWnd);

// Runs a drag: the mouse is captured (by the window under the pointer); every mouse or key message (and a
// 50 ms tick while the pointer rests, so that targets can scroll) asks the
// source's QueryContinueDrag, then tells the target under the pointer (the
// nearest window up the parent chain with a registered target) DragEnter,
// DragOver or DragLeave, and the source GiveFeedback. DRAGDROP_S_DROP when
// the source dropped (Drop was called on the target when it accepted an
// effect; *effect is the target's answer), DRAGDROP_S_CANCEL when the
// drag was cancelled or a WM_QUIT arrived (put back in the queue); *effect
// is then DROPEFFECT_NONE.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowedEffects, DWORD* effect);

// The MK_* bits of the mouse buttons and of Shift and Ctrl, as the thread's
// key state has them.
DWORD GetDragKeyState();

// A data object over the clipboard as it is now: GetData hands out a copy
// of the clipboard's block for formats with an HGLOBAL medium; no formats
// can be set or enumerated.
HRESULT OleGetClipboard(IDataObject** data);

// Puts the data object on the clipboard: every format it offers in global
// memory is rendered onto the emptied clipboard at once, and a reference is
// kept while it is the current one. Null empties the clipboard.
// CLIPBRD_E_CANT_OPEN when another window holds the clipboard open.
HRESULT OleSetClipboard(IDataObject* data);
// S_OK while the data object is the one last set and the clipboard still
// holds what it put there; S_FALSE otherwise.
HRESULT OleIsCurrentClipboard(IDataObject* data);
// Lets the current data object go; its data stays on the clipboard.
HRESULT OleFlushClipboard();
