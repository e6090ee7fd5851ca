// A dialog of the framework with a step the test runs once the modal loop
// waits for the user (its first idle tick): the test looks at the dialog
// and plays the user there. A step stopped by a failed assertion ends the
// dialog, so that the test goes on to report it instead of waiting.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "platform/kernel/msgbox.h"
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
            if (::testing::Test::HasFatalFailure() && this->m_hWnd)
                this->EndModalLoop(IDCANCEL);
            return 0;
        }
        return Dialog::WindowProc(message, wParam, lParam);
    }
};
