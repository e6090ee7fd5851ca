// blankovar: the report-form designer.
//
//   blankovar [/c"ODBC connection string" | /sd[server:]database | /oDSN]
//             [/uUSER] [/psPASSWORD] [/ptPORT] [/tcTEMPLATE] [/rcREPORT
//             [/rp"PARAMETERS"] [/pv | /pr [/pcCOPIES] | /xl | /n"FILE"]]
//             [/sh] [/sm] [/al] [/eLOGFILE] [/pfPARAMETERFILE] [/fWINDOW]
//
// With DISPLAY set it opens on the X display; without one it runs only
// unattended starts (/sh, /xl, /pr, or /n without /pv). A start while a
// designer of the same user runs on the same connection (or names none)
// hands its command line to that designer and ends.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "designer/app.h"
#include "platform/kernel/codepage.h"
#include "platform/window/msgboxwnd.h"
#include "platform/x11/x11display.h"
#include "ui/controls/entry/winmain.h"

int main(int argc, char** argv)
{
    // The system's texts are code page 1251; the terminal's are UTF-8.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(Utf8ToCp1251(argv[i]));
    StartupSwitches asked;
    SwitchParser(asked).ParseArguments(arguments);
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        if (!UseX11Display()) {
            std::fprintf(stderr, "blankovar: cannot open the X display %s\n", display);
            return 1;
        }
        // Questions and messages are windows the user answers; an
        // unattended run asks nothing and its messages go to standard error.
        if (!asked.IsUnattended())
            UseWindowMessageBoxes();
    } else if (!asked.IsUnattended()) {
        std::fprintf(stderr, "blankovar: no X display\n");
        return 1;
    }
    int code = 0;
    {
        CBlankovarApp app;
        app.SetArguments(arguments);
        const std::string line = JoinArguments(arguments);
        code = WinMain(nullptr, nullptr, line.c_str(), SW_SHOW);
        if (app.Outcome() != StartOutcome::Running) {
            app.ExitInstance();
            code = app.FailureExitCode();
        }
    }
    CloseX11Display();
    return code;
}
