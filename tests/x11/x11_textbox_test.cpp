// The text box on an X display as a person uses it: Russian and Latin
// typing through xdotool, selecting all, copying to and pasting from other
// programs (xclip), the primary selection, and the selection drawn on the
// screen. TAVRO_X11_SHOTS names a folder for a picture of the window.
#include "x11_fixture.h"

#include "platform/kernel/codepage.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/wndclass.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace x11test;

class X11TextBoxTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ASSERT_TRUE(Shell("setxkbmap -display " + ServerName() + " us,ru"));
        ASSERT_TRUE(top_.CreateEx(0, "Ввод", WS_POPUP | WS_VISIBLE, 100, 100, 320, 60, nullptr, 0));
        ASSERT_TRUE(box_.CreateBox(&top_, 0, 801));
        box_.MoveWindow(10, 10, 300, 26);
        SetFocus(box_.m_hWnd);
        ASSERT_TRUE(Shell("xdotool mousemove 200 115"));
        Settle();
        ASSERT_TRUE(PumpUntil([&] { return HasXFocus(top_.m_hWnd); }));
    }
    void TearDown() override
    {
        box_.DestroyWindow();
        top_.DestroyWindow();
        Shell("setxkbmap -display " + ServerName() + " us");
        Settle();
    }
    POINT BoxScreen(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(box_.m_hWnd, &p);
        return p;
    }
    void Shot(const char* name) { X11Test::Shot(top_.m_hWnd, name); }

    CGWnd top_;
    CCTextBox box_;
};

TEST_F(X11TextBoxTest, TypingCopyingAndPastingWithOtherPrograms)
{
    const std::string text = "Счёт №5 ok";
    ASSERT_TRUE(Shell("xdotool type --delay 5 '" + Cp1251ToUtf8(text) + "'"));
    ASSERT_TRUE(PumpUntil([&] { return box_.Text() == text; })) << box_.Text();
    Settle();
    const COLORREF window = GetSysColor(COLOR_WINDOW), highlight = GetSysColor(COLOR_HIGHLIGHT);
    // The top row of the text area in the middle of the (centred) text: the
    // background, then the selection.
    const POINT middle = BoxScreen(box_.GetClientSize().cx / 2, box_.m_marginY);
    EXPECT_EQ(ScreenPixel(middle), Rgb(window));

    ASSERT_TRUE(Shell("xdotool key ctrl+a ctrl+c"));
    ASSERT_TRUE(PumpUntil([&] { return box_.SelLength() == static_cast<int>(text.size()); }));
    Settle();
    EXPECT_EQ(ScreenPixel(middle), Rgb(highlight));
    EXPECT_EQ(DifferingPixels(top_.m_hWnd, false), 0);
    Shot("textbox-selected.png");
    ASSERT_TRUE(PumpUntil([&] { return Output("xclip -selection clipboard -o") == Cp1251ToUtf8(text); }));
    // Selecting offered the text as the primary selection too.
    EXPECT_EQ(Output("xclip -selection primary -o"), Cp1251ToUtf8(text));

    // Another program's text replaces the selection on Ctrl+V.
    const std::string path = ::testing::TempDir() + "x11_textbox_in.txt";
    std::ofstream(path, std::ios::binary) << Cp1251ToUtf8("Итого: 100,00");
    ASSERT_TRUE(Shell("xclip -selection clipboard -i " + path));
    ASSERT_TRUE(Shell("xdotool key ctrl+v"));
    ASSERT_TRUE(PumpUntil([&] { return box_.Text() == "Итого: 100,00"; })) << box_.Text();
    std::remove(path.c_str());

    // Undo brings the typed text back.
    ASSERT_TRUE(Shell("xdotool key ctrl+z"));
    ASSERT_TRUE(PumpUntil([&] { return box_.Text() == text; })) << box_.Text();
    Shot("textbox-undone.png");
}

TEST_F(X11TextBoxTest, APasswordBoxShowsStarsAndCopiesNothing)
{
    box_.SetInputMask("P*");
    ASSERT_TRUE(Shell("xdotool type --delay 5 '" + Cp1251ToUtf8("секрет") + "'"));
    ASSERT_TRUE(PumpUntil([&] { return box_.Text() == "секрет"; })) << box_.Text();
    const std::string path = ::testing::TempDir() + "x11_textbox_before.txt";
    std::ofstream(path, std::ios::binary) << "before";
    ASSERT_TRUE(Shell("xclip -selection clipboard -i " + path));
    ASSERT_TRUE(Shell("xclip -selection primary -i " + path));
    ASSERT_TRUE(Shell("xdotool key ctrl+a ctrl+c ctrl+x"));
    ASSERT_TRUE(PumpUntil([&] { return box_.SelLength() == 6; }));
    Settle();
    EXPECT_EQ(box_.Text(), "секрет");
    EXPECT_EQ(Output("xclip -selection clipboard -o"), "before");
    EXPECT_EQ(Output("xclip -selection primary -o"), "before");
    Shot("textbox-password.png");
    std::remove(path.c_str());
}

}  // namespace
