// The framework's window classes: a fixed set registered once per process
// by InitFramework, all with the framework window procedure, and private
// classes named after their style, cursor, background and icon.
#pragma once

#include "platform/window/winuser.h"

#include <string>

#define CG_WNDCLASS_WINDOW "CGWINDOW"
#define CG_WNDCLASS_SPLITTER "CGSPLITTERWINDOW"
#define CG_WNDCLASS_BUTTON "CGWODBLCBUTTONWINDOW"
#define CG_WNDCLASS_TEXT "CGTEXTWINDOW"
#define CG_WNDCLASS_LIST "CGLISTDOXWINDOW"
#define CG_WNDCLASS_CONTROLBAR "CGCONTROLBARWINDOW"
#define CG_WNDCLASS_FRAME "CGFRAMEWINDOW"
#define CG_WNDCLASS_VIEW "CGVIEWWINDOW"
#define CG_WNDCLASS_PREVIEW "CGPREVIEWWINDOW"
#define CG_WNDCLASS_WIDGET "CWIDGET"

// Start-up values of the process, kept by InitFramework.
struct CGFrameworkStartup {
    HINSTANCE instance = nullptr;
    HINSTANCE prevInstance = nullptr;
    std::string commandLine;
    int showCommand = 0;
    bool classesRegistered = false;
};

const CGFrameworkStartup& GetFrameworkStartup();

// Called by InitFramework with the stored values when set (the application
// object copies them into itself when it exists). Answers the previous one.
using CGFrameworkInitListener = void (*)(const CGFrameworkStartup& startup);
CGFrameworkInitListener SetFrameworkInitListener(CGFrameworkInitListener listener);

// Stores the start-up values (the command line as a copy) and registers the
// fixed classes unless they are registered already. Answers true.
bool InitFramework(HINSTANCE instance, HINSTANCE prevInstance, const char* commandLine, int showCommand);

// Registers each fixed class whose name has no atom yet; answers true.
bool RegisterFrameworkClasses();
// Unregisters the fixed classes this copy of the framework registered (a
// shared library going away takes its window procedure with it); classes
// that still have windows stay.
void UnregisterFrameworkClasses();

// "CG:%x:%x:%x:%x:%x" (instance, style, cursor, brush, icon) when any of
// cursor, brush and icon is given, else "CG:%x:%x"; registered on first
// request. The name lives in one shared buffer that the next call
// overwrites; null when registration fails.
const char* RegisterPrivateWindowClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                                       HICON icon = nullptr);
