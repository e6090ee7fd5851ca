// Small operations on window handles used throughout the framework and its
// controls: style bits, texts, the clipboard, centring, visiting children
// and the wheel setting.
#pragma once

#include "platform/window/winuser.h"

#include <string>

// New value = (old without `remove`) with `add`. False when nothing
// changes; otherwise the value is set and, with SWP flags, the frame is
// refreshed by SetWindowPos without moving, sizing, z-order or activation.
bool ModifyWindowLongBits(UINT swpFlags, DWORD remove, HWND hWnd, int index, DWORD add);
bool ModifyStyle(HWND hWnd, DWORD remove, DWORD add, UINT swpFlags = 0);
bool ModifyStyleEx(HWND hWnd, DWORD remove, DWORD add, UINT swpFlags = 0);

// Sets the text only when it differs from the window's (texts of more
// than 256 characters are always set).
void SetWindowTextIfChanged(HWND hWnd, const char* text);

// Puts the text on the clipboard as CF_TEXT and CF_UNICODETEXT; nothing
// when the clipboard cannot be opened.
void CopyTextToClipboard(HWND owner, const char* text);
// The clipboard's CF_TEXT (up to its block's end); empty when there is none
// or the clipboard cannot be opened.
std::string ReadClipboardText(HWND owner);

// Centres the window: a child on `over`'s client area (default: its
// parent) inside the parent's client area; any other window on `over`
// (default: its owner, or the window the owner names through
// CGM_CENTERTARGET) when visible and not minimised, else on the work area,
// inside the work area. With a width and height of 0 or more it also gets
// that size about the same centre.
void CenterWindowOver(HWND hWnd, HWND over, int width, int height);

// SendMessageA to each child in z-order; `deep` goes depth first into
// their children.
void SendMessageToDescendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool deep);
// The first visible child (z-order) whose window rectangle holds the
// client point and whose id is not 0xFFFF; null when none.
HWND ChildWindowFromPointVisible(HWND hWnd, POINT client);
// Lines a wheel notch scrolls; 3 when the setting cannot be read.
int GetWheelScrollLines();
