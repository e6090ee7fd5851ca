// The display backend seam. The headless backend (the only one so far)
// keeps every window in memory and is driven by the calls below: input is
// injected, and the message layer's clock can be a virtual one that moves
// only when a test advances it, so that timers are deterministic.
#pragma once

#include "platform/window/winuser.h"

// The screen the windows live on (default 1920 by 1080, as the
// drawing layer's screen DC assumes).
void SetDisplaySize(int width, int height);

// With the virtual clock on, timers and message times read a clock that
// starts at 0 and moves only through AdvanceVirtualClock (which wakes the
// waiting threads). Off, they read GetTickCount.
void UseVirtualClock(bool on);
bool VirtualClockInUse();
void AdvanceVirtualClock(DWORD ms);
// The milliseconds timers and message times read: GetTickCount, or the
// virtual clock when it is on.
DWORD GetWindowClock();

// Injected input goes where the user's would: a mouse message (WM_MOUSEMOVE,
// WM_LBUTTONDOWN, ..., WM_MOUSEWHEEL and WM_MOUSEHWHEEL with the wheel delta
// in mouseData) at a screen point passes the WH_MOUSE_LL hooks, moves the
// cursor and is queued for the capture window, else for the window under the point (as the
// WM_NC* message with the hit-test code outside the client area). A second
// button-down inside the double-click time and distance becomes
// WM_*BUTTONDBLCLK for classes with CS_DBLCLKS. Keys go to the focus window
// (or the active window), as WM_SYSKEYDOWN while Alt is down or without a
// focus window; the key state follows. Answers FALSE when a hook dropped the
// event or no window took it.
BOOL InjectMouse(UINT message, POINT screen, DWORD mouseData = 0);
BOOL InjectKey(UINT vk, bool down);
// Key down and key up.
BOOL InjectKeyPress(UINT vk);

// Keyboard layouts: "00000409" (English, the default) and "00000419"
// (Russian). With KLF_ACTIVATE the layout becomes the active one.
struct HKL__;
using HKL = HKL__*;
#define KLF_ACTIVATE 0x00000001u
HKL LoadKeyboardLayoutA(LPCSTR id, UINT flags);
HKL ActivateKeyboardLayout(HKL layout, UINT flags);
HKL GetKeyboardLayout(DWORD thread);

// Clears injected-input state between tests: key states, cursor position,
// the double-click memory.
void ResetInputState();
