// The program's menu resources: a menu kept under a name (or a
// MAKEINTRESOURCEA id) that LoadMenuA copies into a new menu each time,
// sub-menus included.
#pragma once

#include "platform/window/winuser.h"

// Keeps a copy of the menu under the name (the caller keeps its own menu).
bool RegisterMenuResource(LPCSTR name, HMENU menu);
// A new copy of the named menu; null (ERROR_RESOURCE_NAME_NOT_FOUND) when
// there is no such resource.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
