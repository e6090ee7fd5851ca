// Accelerator tables: keys that stand for menu commands. A table is made
// from ACCEL entries (or registered under a resource name and loaded by
// it); TranslateAcceleratorA turns a matching key message into WM_COMMAND
// (high word 1) to the window. A command whose item the window's menu
// shows disabled is swallowed without WM_COMMAND.
#pragma once

#include "platform/window/winuser.h"

struct HACCEL__;
using HACCEL = HACCEL__*;

#define FVIRTKEY 0x01u
#define FNOINVERT 0x02u
#define FSHIFT 0x04u
#define FCONTROL 0x08u
#define FALT 0x10u

struct ACCEL {
    BYTE fVirt;  // FVIRTKEY: key is a virtual-key code, else a character
    WORD key;
    WORD cmd;
};

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// The number of entries; copies at most `count` of them when a buffer is
// given.
int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count);
// The program's accelerator resources: a copy of the entries under a name
// (or MAKEINTRESOURCEA id); LoadAcceleratorsA makes a table of them (null
// when there is no such resource).
bool RegisterAcceleratorResource(LPCSTR name, const ACCEL* entries, int count);
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
// True when the message was an accelerator (it must then not be
// translated or dispatched).
int TranslateAcceleratorA(HWND hWnd, HACCEL table, MSG* msg);
