#include "ui/controls/entry/winmain.h"

#include "core/base/process.h"
#include "core/text/charclass.h"
#include "ui/controls/printsetup/printsetup.h"
#include "ui/controls/printsetup/printsetup_preview.h"
#include "ui/controls/toolbar/previewbar.h"
#include "ui/framework/app.h"
#include "ui/framework/wndclass.h"

int WinMain(HINSTANCE instance, HINSTANCE prevInstance, const char* commandLine, int showCommand)
{
    // The built-in case tables: no program carries a resource to replace them.
    InitCaseMaps();
    // Print setup and printing through the dialog use the system's window.
    InstallPrintSetupWindow();
    if (!InitFramework(instance, prevInstance, commandLine, showCommand))
        return -1;
    InstallPreviewToolBar();
    InstallPrintSetupPreview();
    CGWinApp* app = GetApp();
    if (!app || !app->InitInstance())
        return -1;
    return app->InitThread() ? app->Run() : app->ExitInstance();
}
