// The printer property sheet on an X display as a person uses it, against
// a private cupsd: the mouse chooses the orientation and presses OK or
// Cancel, straight through DocumentProperties and from the print-setup
// window's "Свойства принтера" link. TAVRO_SHOTS names a folder for
// pictures of the sheet.
// The spooler header before Xlib, whose Status macro would break it.
#include "platform/print/propsheet.h"
#include "platform/print/winspool.h"

#include "x11_fixture.h"

#include "core/text/conversions.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/dialog.h"
#include "platform/window/stdctrls.h"
#include "support/cups_server.h"
#include "tests/ui/controls/scripted_setup.h"
#include "ui/framework/printers.h"
#include "ui/framework/wndclass.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <string>

namespace {

using namespace x11test;

// The user's steps in the sheet, each taken once what it waits for is
// there; they run while the sheet's own modal loop is idle.
struct SheetSteps {
    struct Step {
        std::function<bool(HWND)> ready;
        std::function<void(HWND)> act;
    };
    std::deque<Step> steps;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool timedOut = false;

    void Then(std::function<bool(HWND)> ready, std::function<void(HWND)> act)
    {
        steps.push_back({std::move(ready), std::move(act)});
    }
    void OnIdle(HWND sheet)
    {
        if (steps.empty())
            return;
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            steps.clear();
            EndDialog(sheet, 99);
            return;
        }
        // What a step waits for may send the program nothing: a timer
        // keeps the loop turning (behind the display's input, which a
        // posted message would not be).
        SetTimer(sheet, kTick, 10, nullptr);
        if (steps.front().ready(sheet)) {
            auto act = std::move(steps.front().act);
            steps.pop_front();
            act(sheet);
        }
    }
    static constexpr UINT_PTR kTick = 0x5EE7;
};

SheetSteps* g_steps = nullptr;

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_ENTERIDLE && w == MSGF_DIALOGBOX && g_steps) {
        g_steps->OnIdle(reinterpret_cast<HWND>(l));
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

class X11PrintPropertiesTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        if (!cups_.Start() || !cups_.AddCupsPdfQueue("cpdf"))
            GTEST_SKIP() << cups_.Error();
        g_steps = &steps_;
    }
    void TearDown() override
    {
        g_steps = nullptr;
        if (owner_ && IsWindow(owner_))
            DestroyWindow(owner_);
        Settle();
    }
    HWND Owner()
    {
        RegisterClassOnce("PrintPropsOwner", OwnerProc);
        owner_ = CreateWindowExA(0, "PrintPropsOwner", "Печать", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 400,
                                 nullptr, nullptr, nullptr, nullptr);
        Settle();
        return owner_;
    }
    static POINT Centre(HWND sheet, int id)
    {
        RECT r{};
        GetWindowRect(GetDlgItem(sheet, id), &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The person's part: the sheet gets the keyboard once it is up, the
    // mouse chooses the orientation, and then presses `button`.
    void ChooseLandscapeThenPress(SheetSteps& steps, int button, const char* shot)
    {
        steps.Then([](HWND sheet) { return IsWindowVisible(sheet) != FALSE; },
                   [](HWND sheet) { Shell("xdotool windowfocus " + std::to_string(X11WindowOf(sheet))); });
        steps.Then([](HWND sheet) { return HasXFocus(sheet); },
                   [](HWND sheet) { ASSERT_TRUE(ClickAt(Centre(sheet, print::kSheetLandscape))); });
        steps.Then([](HWND sheet) { return IsDlgButtonChecked(sheet, print::kSheetLandscape) == BST_CHECKED; },
                   [=, this](HWND sheet) {
                       landscapeChecked_ = true;
                       portraitCleared_ = IsDlgButtonChecked(sheet, print::kSheetPortrait) == BST_UNCHECKED;
                       UpdateWindow(sheet);
                       Shot(sheet, shot);
                       ASSERT_TRUE(ClickAt(Centre(sheet, button)));
                   });
    }

    testsupport::CupsServer cups_;
    SheetSteps steps_;
    HWND owner_ = nullptr;
    bool landscapeChecked_ = false, portraitCleared_ = false;
};

DEVMODEA SettingsOf(const char* printer)
{
    DEVMODEA dm{};
    EXPECT_EQ(DocumentPropertiesA(nullptr, nullptr, printer, &dm, nullptr, DM_OUT_BUFFER), IDOK);
    return dm;
}

}  // namespace

TEST_F(X11PrintPropertiesTest, TheMouseTurnsThePageAndOkKeepsIt)
{
    HWND owner = Owner();
    DEVMODEA dm = SettingsOf("cpdf");
    ASSERT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
    ChooseLandscapeThenPress(steps_, IDOK, "printprops-landscape");
    const LONG answer =
        DocumentPropertiesA(owner, nullptr, "cpdf", &dm, &dm, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    EXPECT_FALSE(steps_.timedOut);
    EXPECT_TRUE(landscapeChecked_);
    EXPECT_TRUE(portraitCleared_);
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_TRUE(dm.dmFields & DM_ORIENTATION);
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_A4);
}

TEST_F(X11PrintPropertiesTest, TheMouseTurnsThePageAndCancelForgetsIt)
{
    HWND owner = Owner();
    DEVMODEA dm = SettingsOf("cpdf");
    const DEVMODEA before = dm;
    ChooseLandscapeThenPress(steps_, IDCANCEL, "printprops-cancel");
    const LONG answer =
        DocumentPropertiesA(owner, nullptr, "cpdf", &dm, &dm, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    EXPECT_FALSE(steps_.timedOut);
    EXPECT_TRUE(landscapeChecked_);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0);
}

TEST_F(X11PrintPropertiesTest, ThePrintSetupLinkOpensTheSheet)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    ScriptedSetup setup;
    int orientation = 0, orientationChosen = 0;
    setup.script = [&](ScriptedSetup& s) {
        ASSERT_TRUE(PumpUntil([&] { return HasXFocus(s.m_hWnd); }));
        Settle();
        // The sheet is the setup window's: its idle messages take the steps.
        ChooseLandscapeThenPress(steps_, IDOK, "printprops-fromsetup");
        std::function<void(HWND)> relay = [&](HWND sheet) {
            steps_.OnIdle(sheet);
            if (!steps_.steps.empty())
                s.dialogSteps.push_front(relay);
        };
        s.dialogSteps.push_back(relay);
        CGWnd* link = s.Control(IDC_PS_PROPERTIES);
        ASSERT_NE(link, nullptr);
        RECT r{};
        GetClientRect(link->m_hWnd, &r);
        ASSERT_TRUE(ClickAt(ScreenPoint(link->m_hWnd, r.right / 3, r.bottom / 2)));
        // The click opens the sheet inside this loop; it returns here once
        // the sheet is gone.
        ASSERT_TRUE(PumpUntil([&] { return steps_.steps.empty() && IsWindowEnabled(s.m_hWnd); }));
        orientation = s.m_orientation;
        orientationChosen = TextToInt(s.Selector(IDC_PS_ORIENTATION)->GetText());
        s.Click(IDC_PS_PRINT);
    };
    ASSERT_EQ(setup.DoModal(), 1);
    EXPECT_FALSE(steps_.timedOut);
    EXPECT_TRUE(landscapeChecked_);
    EXPECT_EQ(orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(orientationChosen, DMORIENT_LANDSCAPE);
    EXPECT_EQ(GetDevModeField(setup.m_params.hDevMode, DM_ORIENTATION), DMORIENT_LANDSCAPE);
}
