// Print settings (command 57606) for the active report or template.
#include "designer/app.h"
#include "designer/mainframe.h"

void CBlankovarApp::OnPrintSettings()
{
    if (CBv_MainFrame* frame = MainFrame())
        frame->ShowNotBuilt();
}
