// A dialog of the layer's standard controls on X, used as a person would:
// Russian and Latin text typed with xdotool reaches the text boxes as code
// page 1251, Tab and Shift+Tab move the focus, Space ticks a check box,
// and Esc ends the dialog with Cancel. The dialog's pixels are checked on
// the screen.
#include "x11_fixture.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/dialog.h"
#include "platform/window/stdctrls.h"

#include <X11/XKBlib.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace x11test;

// One modeless dialog is built from an in-memory template, and the test drives it from outside
// through shell commands while its own thread pumps the messages. Input shows up in the controls
// only after that thread has dispatched it, so results are awaited with Until, which alternates
// DialogSettle with a condition. RecordingProc passes the closing command back through g_commands,
// which SetUp empties before each dialog is created.
constexpr int kName = 100;
constexpr int kCity = 101;
constexpr int kCheck = 102;

std::vector<int> g_commands;

// TRUE for WM_INITDIALOG lets the dialog manager focus the first tab stop, kName, which the test's
// first check relies on.
INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        g_commands.push_back(LOWORD(wParam));
        // No modal loop waits for this result, so the test reads g_commands and the window's
        // visibility instead.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

class X11DialogTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // A skip in the base SetUp still returns here normally, so the rest must be left out
        // explicitly.
        if (IsSkipped())
            return;
        // Both layouts are loaded because the test types Cyrillic and Latin; TearDown goes back to
        // us alone.
        ASSERT_TRUE(Shell("setxkbmap -display " + ServerName() + " us,ru"));
        g_commands.clear();
        // Template sizes are dialog units, so the tests read pixel positions back with
        // GetWindowRect. The order of the items is the Tab order: name, city, check box, OK,
        // Cancel.
        DialogTemplateBuilder t(WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 0, 200, 90, "Анкета");
        t.AddItem(SS_LEFT, 8, 10, 40, 10, 0xFFFF, "STATIC", "Имя:");
        t.AddItem(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 8, 140, 12, kName, "EDIT", "");
        t.AddItem(SS_LEFT, 8, 26, 40, 10, 0xFFFF, "STATIC", "Город:");
        t.AddItem(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 24, 140, 12, kCity, "EDIT", "");
        t.AddItem(WS_TABSTOP | BS_AUTOCHECKBOX, 50, 42, 100, 10, kCheck, "BUTTON", "Постоянный");
        t.AddItem(WS_TABSTOP | BS_DEFPUSHBUTTON, 70, 66, 55, 14, IDOK, "BUTTON", "OK");
        t.AddItem(WS_TABSTOP, 135, 66, 55, 14, IDCANCEL, "BUTTON", "Отмена");
        dialog_ = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, RecordingProc, 0);
        ASSERT_NE(dialog_, nullptr);
        RECT r;
        GetWindowRect(dialog_, &r);
        ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(r.left + 20) + " " + std::to_string(r.top + 40)));
        // No window manager runs here: the dialog is given the keyboard as
        // one would.
        ASSERT_TRUE(Shell("xdotool windowfocus " + std::to_string(X11WindowOf(dialog_))));
        // The focus change comes from another X client, so typing must wait until the server
        // reports this window as focused.
        ASSERT_TRUE(Until([&] {
            Window w;
            int revert;
            XGetInputFocus(Probe(), &w, &revert);
            return w == X11WindowOf(dialog_);
        }));
    }
    void TearDown() override
    {
        // dialog_ is still null when SetUp skipped or stopped early.
        if (dialog_ && IsWindow(dialog_))
            DestroyWindow(dialog_);
        Shell("setxkbmap -display " + ServerName() + " us");
        Settle();
    }
    // The test's own loop runs the dialog's keyboard interface.
    void DialogSettle()
    {
        // Dispatching can itself cause new X traffic, so syncing and draining are repeated.
        for (int i = 0; i < 3; ++i) {
            X11Sync();
            MSG m;
            // IsDialogMessageA returns true once it has handled a message, such as Tab or Escape;
            // dispatching that one again would process it twice.
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                if (!IsWindow(dialog_) || !IsDialogMessageA(dialog_, &m)) {
                    TranslateMessage(&m);
                    DispatchMessageA(&m);
                }
        }
        X11Sync();
    }
    // Pumps before each check and gives up after ten seconds, returning false. The condition runs
    // on the window's own thread, so it may call GetFocus.
    bool Until(const std::function<bool()>& done)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            DialogSettle();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::string Text(int id)
    {
        char buf[128] = {};
        GetDlgItemTextA(dialog_, id, buf, sizeof buf);
        return buf;
    }
    HWND dialog_ = nullptr;
};

TEST_F(X11DialogTest, TypingTabbingAndEscapeWorkAsAPersonUsesThem)
{
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, kName));
    // These are code page 1251 bytes, one per letter, converted to UTF-8 only for xdotool. Ё and ё
    // lie outside that page's contiguous А to я range.
    const std::string russian = "Пётр Ёжиков";
    ASSERT_TRUE(Shell("xdotool type --delay 5 '" + Cp1251ToUtf8(russian) + "'"));
    ASSERT_TRUE(Until([&] { return Text(kName) == russian; })) << Text(kName);

    ASSERT_TRUE(Shell("xdotool key Tab"));
    ASSERT_TRUE(Until([&] { return GetFocus() == GetDlgItem(dialog_, kCity); }));
    ASSERT_TRUE(Shell("xdotool type --delay 5 'Omsk'"));
    ASSERT_TRUE(Until([&] { return Text(kCity) == "Omsk"; })) << Text(kCity);
    ASSERT_TRUE(Shell("xdotool key Tab"));
    ASSERT_TRUE(Until([&] { return GetFocus() == GetDlgItem(dialog_, kCheck); })) << GetDlgCtrlID(GetFocus());
    ASSERT_TRUE(Shell("xdotool key space"));
    ASSERT_TRUE(Until([&] { return IsDlgButtonChecked(dialog_, kCheck) == BST_CHECKED; }));
    // Two steps back: check box to city, then city to name.
    ASSERT_TRUE(Shell("xdotool key shift+Tab shift+Tab"));
    ASSERT_TRUE(Until([&] { return GetFocus() == GetDlgItem(dialog_, kName); }));

    // On the screen: the button face around the controls, the white box,
    // and dark text pixels in the name box.
    RECT box;
    GetWindowRect(GetDlgItem(dialog_, kName), &box);
    RECT face;
    GetWindowRect(GetDlgItem(dialog_, kCheck), &face);
    // The caption is shorter than the control, so its top right corner shows bare background.
    EXPECT_EQ(ScreenPixel(POINT{face.right - 2, face.top + 1}), Rgb(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(ScreenPixel(POINT{box.right - 4, box.bottom - 3}), Rgb(GetSysColor(COLOR_WINDOW)));
    int dark = 0;
    // The two-pixel inset keeps the border out of the count. Black (0) counts as dark, white
    // (0xFFFFFF) does not.
    for (int x = box.left + 2; x < box.left + 60; ++x)
        for (int y = box.top + 2; y < box.bottom - 2; ++y)
            dark += ScreenPixel(POINT{x, y}) < 0x404040 ? 1 : 0;
    EXPECT_GT(dark, 20);
    Shot(dialog_, "x11_dialog");

    ASSERT_TRUE(Shell("xdotool key Escape"));
    ASSERT_TRUE(Until([&] { return !g_commands.empty(); }));
    // Comparing the whole vector also fails if the command arrives twice.
    EXPECT_EQ(g_commands, std::vector<int>{IDCANCEL});
    EXPECT_FALSE(IsWindowVisible(dialog_));
}

}  // namespace
