// dunvane-event: sets, resets or waits for a named event of the service
// from a script, e.g. the node exchange's immediate pass:
//   dunvane-event set 'Global\TRMKPrepareTransfer'
//   dunvane-event wait 'Global\TRMKCompleteTransfer' 5000
// Exit code 0 on success (the event was set, or came within the time),
// 1 when the wait timed out, 2 for bad use or an event that cannot be had.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/sync.h"
#include "platform/kernel/winerror.h"

int main(int argc, char** argv)
{
    if (argc < 3 ||
        (std::strcmp(argv[1], "set") != 0 && std::strcmp(argv[1], "reset") != 0 && std::strcmp(argv[1], "wait") != 0)) {
        std::fprintf(stderr, "usage: dunvane-event set|reset|wait NAME [TIMEOUT-MS]\n");
        return 2;
    }
    // The name is taken as ASCII (the service's event names are).
    std::u16string name;
    for (const char* p = argv[2]; *p; ++p)
        name.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    // Opened, or created when the service has not made it yet, so that a
    // wait can begin before the service starts.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    if (!event) {
        std::fprintf(stderr, "dunvane-event: cannot open %s (error %u)\n", argv[2],
                     static_cast<unsigned>(GetLastError()));
        return 2;
    }
    int code = 0;
    if (std::strcmp(argv[1], "set") == 0) {
        SetEvent(event);
    } else if (std::strcmp(argv[1], "reset") == 0) {
        ResetEvent(event);
    } else {
        const DWORD timeout = argc > 3 ? static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)) : INFINITE;
        code = WaitForSingleObject(event, timeout) == WAIT_OBJECT_0 ? 0 : 1;
    }
    CloseHandle(event);
    return code;
}
