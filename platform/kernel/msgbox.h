// Message boxes. Until the window manager shows real ones, a message box
// goes to the installed handler (tests and the window manager set one) or,
// without a handler, is written to standard error and answered IDOK.
#pragma once

#include "platform/kernel/windef.h"

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Text and caption are code page 1251.
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

// Receives every message box; returns the button pressed. Null restores the
// default. Returns the previous handler.
using MessageBoxHandler = int (*)(HWND owner, const char* text, const char* caption, UINT type);
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
