// The print-setup window on an X display as a person uses it, against a
// private cupsd: the mouse opens a selector and picks a row, the keyboard
// types a page list (Russian letters in it are skipped), Enter moves on,
// Ctrl+Enter saves; the painted labels and dotted lines are read back from
// the screen. TAVRO_SHOTS names a folder for pictures.
// The spooler header before Xlib, whose Status macro would break it.
#include "platform/print/winspool.h"

#include "x11_fixture.h"

#include "core/text/conversions.h"
#include "platform/kernel/codepage.h"
#include "support/cups_server.h"
#include "tests/ui/controls/scripted_setup.h"
#include "ui/framework/printers.h"
#include "ui/framework/wnd_dispatch.h"
#include "ui/framework/wndclass.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace x11test;

class X11PrintSetupTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        if (!cups_.Start())
            GTEST_SKIP() << cups_.Error();
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ASSERT_TRUE(Shell("setxkbmap -display " + ServerName() + " us,ru"));
    }
    void TearDown() override
    {
        if (!IsSkipped())
            Shell("setxkbmap -display " + ServerName() + " us");
        Settle();
    }
    static bool Dark(uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 100 && ((rgb >> 8) & 0xFF) < 100; }
    // Dark pixels of a client rectangle of the window, as the screen shows it.
    static int Ink(HWND w, int left, int top, int right, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (Dark(ScreenPixel(ScreenPoint(w, x, y))))
                    ++n;
        return n;
    }

    // Pumps as a program's message loop does, each message offered to the
    // windows' pre-translation first (where the window turns its keys),
    // until `done` holds (10 s at most).
    static bool PumpTranslatedUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (!WalkPreTranslateTree(nullptr, &m)) {
                    TranslateMessage(&m);
                    DispatchMessageA(&m);
                }
                if (done())
                    return true;
            }
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    testsupport::CupsServer cups_;
};

}  // namespace

TEST_F(X11PrintSetupTest, MouseAndKeysChooseTypeAndSave)
{
    ScriptedSetup setup;
    setup.m_params.flags = PD_SHOWMARGINS | PD_NOSELECTION | PD_NOCURRENTPAGE;
    setup.m_params.marginPreset = 1;
    int labelInk = 0, dotted = 0, gaps = 0, orientation = 0, rangeAfterPages = 0;
    bool focusMoved = false;
    std::string typed;
    setup.script = [&](ScriptedSetup& s) {
        ASSERT_TRUE(PumpUntil([&] { return HasXFocus(s.m_hWnd); }));
        Settle();
        X11Test::Shot(s.m_hWnd, "printsetup-open");
        // "Копии:" is painted at (250, 50); the vertical dotted line at x 455
        // alternates ink and gaps.
        labelInk = Ink(s.m_hWnd, 250, 50, 300, 72);
        for (int y = 100; y < 140; ++y)
            (Dark(ScreenPixel(ScreenPoint(s.m_hWnd, 455, y))) ? dotted : gaps)++;

        // The mouse pages the panel down on its scroll bar, opens the
        // orientation selector and picks "Альбомная".
        RECT client{};
        GetClientRect(s.m_hWnd, &client);
        ASSERT_TRUE(ClickAt(ScreenPoint(s.m_hWnd, client.right - 5, client.bottom - 20)));
        ASSERT_TRUE(PumpUntil([&] { return s.ScrollOffset() > 0; }));
        Settle();
        CPSComboBox* box = s.Selector(IDC_PS_ORIENTATION);
        ASSERT_TRUE(ClickAt(ScreenPoint(box->m_hWnd, 200, 26)));
        ASSERT_TRUE(PumpUntil([&] { return box->IsOpen(); }));
        Settle();
        ASSERT_TRUE(ClickAt(ScreenPoint(box->GetList()->m_hWnd, 200, 3 + 52 + 26)));
        ASSERT_TRUE(PumpUntil([&] { return !box->IsOpen(); }));
        orientation = s.m_orientation;

        // The page list typed with Russian words in it, then Enter.
        auto* pages = dynamic_cast<CCTextBox*>(s.Control(IDC_PS_PAGES));
        ASSERT_TRUE(ClickAt(ScreenPoint(pages->m_hWnd, 100, 12)));
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == pages->m_hWnd; }));
        const std::string text = "5-3; стр 7";
        ASSERT_TRUE(Shell("xdotool type --delay 5 '" + Cp1251ToUtf8(text) + "'"));
        ASSERT_TRUE(PumpUntil([&] { return pages->Text() == text; })) << pages->Text();
        typed = pages->Text();
        ASSERT_TRUE(Shell("xdotool key Return"));
        ASSERT_TRUE(PumpTranslatedUntil([&] { return GetFocus() != pages->m_hWnd; }));
        focusMoved = true;
        rangeAfterPages = TextToInt(s.Selector(IDC_PS_RANGE)->GetText());
        Settle();
        X11Test::Shot(s.m_hWnd, "printsetup-typed");
        ASSERT_TRUE(Shell("xdotool key ctrl+Return"));
        PumpTranslatedUntil([&] { return !s.ContinueModal(); });
    };
    ASSERT_EQ(setup.DoModal(), 1);
    EXPECT_GT(labelInk, 20);
    EXPECT_GT(dotted, 10);
    EXPECT_GT(gaps, 10);
    EXPECT_EQ(orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(typed, "5-3; стр 7");
    EXPECT_TRUE(focusMoved);
    EXPECT_EQ(rangeAfterPages, 2);
    const PrintParams& p = setup.m_params;
    EXPECT_EQ(GetDevModeField(p.hDevMode, DM_ORIENTATION), DMORIENT_LANDSCAPE);
    EXPECT_TRUE(p.flags & PD_PAGENUMS);
    EXPECT_EQ(PagePairs(p), (Pairs{{3, 5}, {7, 7}}));
}

// Esc shuts an open selector first, then the window, as "Отмена" does.
TEST_F(X11PrintSetupTest, EscShutsTheOpenSelectorThenTheWindow)
{
    ScriptedSetup setup;
    setup.m_params.flags = PD_NOSELECTION | PD_NOCURRENTPAGE;
    bool selectorShut = false, windowStayed = false, escClosed = false;
    setup.script = [&](ScriptedSetup& s) {
        ASSERT_TRUE(PumpUntil([&] { return HasXFocus(s.m_hWnd); }));
        CPSComboBox* box = s.Selector(IDC_PS_ORIENTATION);
        ::SetFocus(box->m_hWnd);
        box->OpenDropDown();
        ASSERT_TRUE(PumpUntil([&] { return box->IsOpen(); }));
        ASSERT_TRUE(Shell("xdotool key Escape"));
        selectorShut = PumpTranslatedUntil([&] { return !box->IsOpen(); });
        windowStayed = s.ContinueModal();
        ASSERT_TRUE(Shell("xdotool key Escape"));
        escClosed = PumpTranslatedUntil([&] { return !s.ContinueModal(); });
        if (!escClosed)
            s.Click(IDC_PS_CANCEL);
    };
    EXPECT_EQ(setup.DoModal(), 2);
    EXPECT_TRUE(escClosed);
    EXPECT_TRUE(selectorShut);
    EXPECT_TRUE(windowStayed);
}

TEST_F(X11PrintSetupTest, ScrollingThePanelMovesItsRows)
{
    ScriptedSetup setup;
    setup.m_params.flags = PD_SHOWMARGINS | PD_SHOWSCALE;
    int before = 0, after = 0, offset = 0;
    setup.script = [&](ScriptedSetup& s) {
        ASSERT_TRUE(PumpUntil([&] { return HasXFocus(s.m_hWnd); }));
        before = s.Placed(IDC_PS_SCALE).top;
        // The wheel is the scroll bar's; the page-down of the bar moves a page.
        SendMessageA(s.m_hWnd, WM_VSCROLL, SB_PAGEDOWN, 0);
        Settle();
        offset = s.ScrollOffset();
        after = s.Placed(IDC_PS_SCALE).top;
        X11Test::Shot(s.m_hWnd, "printsetup-scrolled");
        s.Click(IDC_PS_CANCEL);
    };
    EXPECT_EQ(setup.DoModal(), 2);
    EXPECT_EQ(before, 737);
    EXPECT_GT(offset, 0);
    EXPECT_EQ(after, 737 - offset);
}
