// The multi-line text window on an X display as a person uses it: Russian
// and Latin typing through xdotool, selecting with the mouse, the
// selection drawn white on black, copying to another program (xclip), and
// dragging below the window to scroll. TAVRO_X11_SHOTS names a folder for
// pictures of the window.
#include "x11_fixture.h"

#include "platform/kernel/codepage.h"
#include "ui/controls/editbox/editbox.h"
#include "ui/framework/wndclass.h"

#include <cstdlib>
#include <string>

namespace {

using namespace x11test;

class X11EditBoxTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ASSERT_TRUE(Shell("setxkbmap -display " + ServerName() + " us,ru"));
        ASSERT_TRUE(top_.CreateEx(0, "Текст", WS_POPUP | WS_VISIBLE, 100, 100, 320, 140, nullptr, 0));
        ASSERT_TRUE(box_.CreateBox(&top_, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 802));
        box_.MoveWindow(10, 10, 300, 120);
        SetFocus(box_.m_hWnd);
        ASSERT_TRUE(Shell("xdotool mousemove 200 125"));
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
    CCEditBox box_;
};

TEST_F(X11EditBoxTest, TypingSelectingAndCopyingToAnotherProgram)
{
    const std::string text = "Счёт №5 ok";
    ASSERT_TRUE(Shell("xdotool type --delay 5 '" + Cp1251ToUtf8(text) + "'"));
    ASSERT_TRUE(PumpUntil([&] { return box_.ParagraphCount() == 1 && box_.Paragraph(0).text == text; }))
        << (box_.ParagraphCount() ? box_.Paragraph(0).text : "(none)");
    Settle();
    const int h = box_.Paragraph(0).height;
    // The top row of the first letter: the window colour, then black once
    // selected.
    const POINT letter = BoxScreen(8, 4);
    EXPECT_EQ(ScreenPixel(letter), Rgb(GetSysColor(COLOR_WINDOW)));

    // Select the first word with the mouse.
    const POINT from = BoxScreen(3, 3 + h / 2);
    const POINT to = BoxScreen(3 + 2 + box_.CaretPixel().x / 2, 3 + h / 2);
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(from) + " mousedown 1 mousemove " + Quoted(to) + " mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return box_.Paragraph(0).selLength > 0 && box_.PressCount() == 0; }));
    Settle();
    const int selected = box_.Paragraph(0).selLength;
    EXPECT_EQ(box_.Paragraph(0).selStart, 0);
    EXPECT_EQ(ScreenPixel(letter), 0x000000u);
    // Past the selection the window colour stays.
    EXPECT_EQ(ScreenPixel(BoxScreen(box_.GetClientSize().cx - 20, 4)), Rgb(GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(DifferingPixels(top_.m_hWnd, false), 0);
    Shot("editbox-selected.png");

    ASSERT_TRUE(Shell("xdotool key ctrl+c"));
    const std::string expected = Cp1251ToUtf8(text.substr(0, static_cast<size_t>(selected)));
    ASSERT_TRUE(PumpUntil([&] { return Output("xclip -selection clipboard -o") == expected; }))
        << Output("xclip -selection clipboard -o");

    // Ctrl+A and Ctrl+C copy everything.
    ASSERT_TRUE(Shell("xdotool key ctrl+a ctrl+c"));
    ASSERT_TRUE(PumpUntil([&] { return Output("xclip -selection clipboard -o") == Cp1251ToUtf8(text); }));
}

TEST_F(X11EditBoxTest, DraggingBelowTheWindowKeepsScrolling)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "строка " + std::to_string(i) + "\r\n";
    box_.SetText(text.c_str());
    Settle();
    const int h = box_.Paragraph(0).height;
    const POINT inside = BoxScreen(20, 3 + h / 2);
    const POINT below = BoxScreen(20, box_.GetClientSize().cy + 30);
    // In the background, so that the program sees the press and captures the
    // mouse before the pointer moves out, as it would for a person.
    ASSERT_TRUE(Shell("(xdotool mousemove " + Quoted(inside) + " mousedown 1 sleep 0.3 mousemove " + Quoted(below) +
                      ") >/dev/null 2>&1 &"));
    ASSERT_TRUE(PumpUntil([&] { return box_.LastVisibleParagraph() == box_.ParagraphCount() - 1; }))
        << box_.FirstVisibleParagraph();
    EXPECT_GT(box_.SelectionEnd().para, 10);
    ASSERT_TRUE(Shell("xdotool mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return box_.PressCount() == 0; }));
    Settle();
    // The last lines are on the screen, selected: black behind them.
    EXPECT_EQ(DifferingPixels(top_.m_hWnd, false), 0);
    Shot("editbox-scrolled.png");
    const int first = box_.FirstVisibleParagraph();
    EXPECT_GT(first, 40);
    // The wheel scrolls back up a line.
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(BoxScreen(50, 50)) + " click 4"));
    ASSERT_TRUE(PumpUntil([&] { return box_.FirstVisibleParagraph() == first - 1; })) << box_.FirstVisibleParagraph();
}

}  // namespace
