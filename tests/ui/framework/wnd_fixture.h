// Shared set-up for the window-object tests: the framework classes are
// registered, the virtual clock is on, and every queue is drained after
// each test.
#pragma once

#include "platform/kernel/msgbox.h"
#include "platform/window/display.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class FrameworkWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        UseVirtualClock(true);
        ResetInputState();
    }

    void TearDown() override
    {
        DrainQueue();
        UseVirtualClock(false);
    }

    static void DrainQueue()
    {
        MSG m;
        for (int n = 0; n < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++n)
            DispatchMessageA(&m);
    }

    // A plain top-level framework window.
    static bool CreateTop(CGWnd& wnd, DWORD style = WS_POPUP, const char* className = nullptr)
    {
        return wnd.CreateEx(0, "top", style, 10, 10, 200, 100, nullptr, 0, nullptr, className);
    }
};

// Records message boxes instead of showing them.
struct MessageBoxRecorder {
    struct Box {
        std::string text;
        std::string caption;
        UINT type;
        HWND owner;
    };
    static inline std::vector<Box> boxes;
    static int Handler(HWND owner, const char* text, const char* caption, UINT type)
    {
        boxes.push_back({text ? text : "", caption ? caption : "", type, owner});
        return IDOK;
    }
    MessageBoxRecorder() : previous(SetMessageBoxHandler(&Handler)) { boxes.clear(); }
    ~MessageBoxRecorder() { SetMessageBoxHandler(previous); }
    MessageBoxHandler previous;
};
