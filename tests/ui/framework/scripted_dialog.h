// A dialog of the framework with a step the test runs once the modal loop
// waits for the user (its first idle tick): the test looks at the dialog
// and plays the user there.
#pragma once

#include <functional>
#include <utility>

#include "ui/framework/wnd.h"

template <class Dialog>
struct ScriptedDialog : Dialog {
    using Dialog::Dialog;
    std::function<void(ScriptedDialog&)> step;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CGM_IDLETICK && step) {
            auto run = std::move(step);
            step = nullptr;
            run(*this);
            return 0;
        }
        return Dialog::WindowProc(message, wParam, lParam);
    }
};
