// The entry routine of every window program: the code page case tables,
// the framework's start-up and the application object's run.
#pragma once

#include "platform/window/winuser.h"

// -1 when the framework does not start, there is no application object or
// its InitInstance fails; else Run's result when InitThread agrees, and
// ExitInstance's when it does not.
int WinMain(HINSTANCE instance, HINSTANCE prevInstance, const char* commandLine, int showCommand);
