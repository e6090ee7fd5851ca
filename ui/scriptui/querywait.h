// ADDCONTEXT's wait message in a program with windows: when the evaluator
// has no wait window of its own, each call with a message text starts a
// thread that waits 200 ms for the query to end and otherwise shows the
// text in a please-wait box on its own thread (a plain window of the window
// layer, as the framework's window objects belong to the program's thread),
// pumping that thread's messages until the query ends.
#pragma once

#include <memory>
#include <string>

#include "platform/window/winuser.h"
#include "script/waitnotice.h"

class CQueryWaitThread : public CQueryWaitNotice {
public:
    CQueryWaitThread() = default;
    ~CQueryWaitThread() override;  // ends a notice still begun
    CQueryWaitThread(const CQueryWaitThread&) = delete;
    CQueryWaitThread& operator=(const CQueryWaitThread&) = delete;

    void Begin(const char* text) override;
    void End() override;

    // The maker InstallScriptUiServices installs.
    static std::unique_ptr<CQueryWaitNotice> Make();

    // The box shown last (its window while it shows, then null) and its
    // text: what a test sees of the thread's window.
    struct Shown {
        HWND window = nullptr;
        std::string text;
        int count = 0;  // boxes shown since the process started
    };
    static Shown LastShown();

private:
    HANDLE m_event = nullptr;  // set when the query ended; the thread closes it
};
