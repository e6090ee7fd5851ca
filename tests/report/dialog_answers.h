// Preset answers for the designer dialogs' tests: message boxes answered
// from a queue (IDOK when it is empty) and recorded, a scratch registry
// with a profile key for the dialog host, and key presses played through a
// dialog's key handling.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/msgbox.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "platform/window/display.h"
#include "report/dialog_frame.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/framework/dialog.h"

struct PresetMessageBoxes {
    struct Box {
        std::string text, caption;
        UINT type;
        HWND owner;
    };
    static inline std::vector<Box> shown;
    static inline std::deque<int> answers;
    static int Handler(HWND owner, const char* text, const char* caption, UINT type)
    {
        shown.push_back({text ? text : "", caption ? caption : "", type, owner});
        if (answers.empty())
            return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    PresetMessageBoxes() : previous(SetMessageBoxHandler(&Handler))
    {
        shown.clear();
        answers.clear();
    }
    ~PresetMessageBoxes() { SetMessageBoxHandler(previous); }
    MessageBoxHandler previous;
};

// A registry of the test's own; the host's profile key lies in it.
struct ScratchProfile : DesignerDialogHost {
    ScratchProfile()
    {
        char pattern[] = "/tmp/tavro-dialogs-XXXXXX";
        folder = mkdtemp(pattern);
        if (const char* old = std::getenv("TAVRO_REGISTRY_DIR"))
            previous = old, hadPrevious = true;
        setenv("TAVRO_REGISTRY_DIR", (folder / "registry").c_str(), 1);
        previousHost = SetDialogHost(this);
    }
    ~ScratchProfile() override
    {
        SetDialogHost(previousHost);
        if (hadPrevious)
            setenv("TAVRO_REGISTRY_DIR", previous.c_str(), 1);
        else
            unsetenv("TAVRO_REGISTRY_DIR");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    HKEY OpenProfileKey() override
    {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, "software\\tavro\\blankovar", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &key, nullptr);
        return key;
    }
    HWND MainWindow() override { return main; }
    HWND main = nullptr;
    std::filesystem::path folder;
    std::string previous;
    bool hadPrevious = false;
    DesignerDialogHost* previousHost = nullptr;
};

// A key pressed while `target` has the focus, as the dialog's loop hands
// it to the dialog first (Ctrl and Shift held as asked).
inline void DispatchWaiting()
{
    MSG m;
    for (int n = 0; n < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++n)
        DispatchMessageA(&m);
}

inline BOOL PressKey(CGDialog& dialog, HWND target, UINT vk, bool ctrl = false, bool shift = false)
{
    // The key state follows the key messages as they are taken.
    if (ctrl)
        InjectKey(VK_CONTROL, true);
    if (shift)
        InjectKey(VK_SHIFT, true);
    DispatchWaiting();
    MSG msg{};
    msg.hwnd = target;
    msg.message = WM_KEYDOWN;
    msg.wParam = vk;
    const BOOL taken = dialog.PreTranslateMessage(&msg);
    if (shift)
        InjectKey(VK_SHIFT, false);
    // The key-ups are taken by the next key or the dialog's loop (taking
    // them here could take the message that wakes an ended loop).
    if (ctrl)
        InjectKey(VK_CONTROL, false);
    return taken;
}

// A dialog with a step the test runs at the dialog's first idle moment,
// given the derived test class itself (Self) so it reaches the answers
// that class keeps.
template <class Self, class Base>
struct Played : Base {
    using Base::Base;
    std::function<void(Self&)> step;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CGM_IDLETICK && step) {
            auto run = std::move(step);
            step = nullptr;
            run(static_cast<Self&>(*this));
            return 0;
        }
        return Base::WindowProc(message, wParam, lParam);
    }
};

// A control's command as its dialog receives it (code 0: a click).
inline void Command(HWND dialog, int id, int code = 0)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

inline std::string Text(HWND dialog, int id)
{
    char text[1024] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

inline bool Shown(HWND dialog, int id)
{
    return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
}

inline bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// The control of an id as its framework object.
// The texts of one column of a list box, row by row.
inline std::vector<std::string> Rows(const CCListBox& list, int column = 0)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetCount(); ++i)
        rows.push_back(list.GetItemText(i, column).GetText());
    return rows;
}

template <class Control>
Control* ControlOf(HWND dialog, int id)
{
    return dynamic_cast<Control*>(CGWnd::FromHandle(GetDlgItem(dialog, id)));
}

// An owner window for the dialogs, the scratch profile with it as the
// main window, and preset message boxes.
class DesignerDialogTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(CreateTop(owner, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        owner.MoveWindow(100, 80, 900, 700);
        profile.main = owner.m_hWnd;
    }
    void TearDown() override
    {
        owner.DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    ScratchProfile profile;
    PresetMessageBoxes boxes;
    CGWnd owner;
};

// A click of the mouse on a control (a check box or radio button changes
// its state and tells the dialog, as the user's click does).
inline void Click(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}
