// The service program. "dunvane -s" or "dunvane -sNAME" runs the service
// (instance NAME) in the foreground until SIGTERM or SIGINT.
#include <unistd.h>

#include <cstdio>

#include "platform/kernel/svcctl.h"
#include "service/dunvane.h"

int main(int argc, char** argv)
{
    SetServiceLaunchFromArgs(argc, argv);
    const int code = DunvaneMain(argc, argv);
    // Sessions of clients still connected end with the process, as they do
    // when a Windows process exits: without running the static destructors
    // under their feet.
    std::fflush(nullptr);
    _exit(code);
}
