// The text controls on an X display as a person uses them. One test runs
// against each of them (the text box and the multi-line text window):
// Russian and Latin typing through xdotool, Ctrl+A drawing the whole text as
// selected, and Ctrl+C handing it to another program (xclip). Then what only
// one of them does: the text window's mouse selection and scrolling while
// dragging below it; the text box's paste from other programs, undo, the
// primary selection and the password box. TAVRO_SHOTS names a folder for
// pictures of the window.
#include "x11_fixture.h"

#include "platform/kernel/codepage.h"
#include "support/pg_cluster.h"
#include "ui/controls/editbox/editbox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/wndclass.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace x11test;

// What the shared test needs of a text control.
class TextEntry {
public:
    virtual ~TextEntry() = default;
    virtual const char* Name() const = 0;
    // Its top-level window's height, and the control made in it.
    virtual int TopHeight() const = 0;
    virtual bool Create(CGWnd* top) = 0;
    virtual CGWnd& Window() = 0;
    virtual std::string Text() const = 0;
    virtual int SelectedChars() const = 0;
    // A client point on the top row of the text, and the screen colour a
    // selection gives it.
    virtual POINT TextPoint() const = 0;
    virtual uint32_t SelectedPixel() const = 0;
};

class EditBoxEntry : public TextEntry {
public:
    const char* Name() const override { return "editbox"; }
    int TopHeight() const override { return 140; }
    bool Create(CGWnd* top) override
    {
        if (!box.CreateBox(top, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 802))
            return false;
        box.MoveWindow(10, 10, 300, 120);
        return true;
    }
    CGWnd& Window() override { return box; }
    std::string Text() const override { return box.ParagraphCount() == 1 ? box.Paragraph(0).text : "(none)"; }
    int SelectedChars() const override { return box.ParagraphCount() == 1 ? box.Paragraph(0).selLength : -1; }
    // The top row of the first letter; the selection is white on black.
    POINT TextPoint() const override { return POINT{8, 4}; }
    uint32_t SelectedPixel() const override { return 0x000000u; }

    CCEditBox box;
};

class TextBoxEntry : public TextEntry {
public:
    const char* Name() const override { return "textbox"; }
    int TopHeight() const override { return 60; }
    bool Create(CGWnd* top) override
    {
        if (!box.CreateBox(top, 0, 801))
            return false;
        box.MoveWindow(10, 10, 300, 26);
        return true;
    }
    CGWnd& Window() override { return box; }
    std::string Text() const override { return box.Text(); }
    int SelectedChars() const override { return box.SelLength(); }
    // The top row of the text area in the middle of the (centred) text.
    POINT TextPoint() const override { return POINT{box.GetClientSize().cx / 2, box.m_marginY}; }
    uint32_t SelectedPixel() const override { return Rgb(GetSysColor(COLOR_HIGHLIGHT)); }

    CCTextBox box;
};

// A top-level window holding one text control with the keyboard focus, and
// the keyboard's Latin and Russian groups.
class X11TextEntryFixture : public X11Test {
protected:
    virtual std::unique_ptr<TextEntry> MakeEntry() const = 0;
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        entry_ = MakeEntry();
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ASSERT_TRUE(Shell("setxkbmap -display " + ServerName() + " us,ru"));
        ASSERT_TRUE(top_.CreateEx(0, "Ввод", WS_POPUP | WS_VISIBLE, 100, 100, 320, entry_->TopHeight(), nullptr, 0));
        ASSERT_TRUE(entry_->Create(&top_));
        SetFocus(entry_->Window().m_hWnd);
        ASSERT_TRUE(Shell("xdotool mousemove 200 125"));
        Settle();
        ASSERT_TRUE(PumpUntil([&] { return HasXFocus(top_.m_hWnd); }));
    }
    void TearDown() override
    {
        if (entry_)
            entry_->Window().DestroyWindow();
        top_.DestroyWindow();
        Shell("setxkbmap -display " + ServerName() + " us");
        Settle();
    }
    POINT BoxScreen(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(entry_->Window().m_hWnd, &p);
        return p;
    }
    POINT BoxScreen(POINT client) const { return BoxScreen(client.x, client.y); }
    void Shot(const std::string& name) { X11Test::Shot(top_.m_hWnd, name); }
    // Types the text with xdotool and waits until the control holds it.
    void Type(const std::string& text)
    {
        ASSERT_TRUE(Shell("xdotool type --delay 5 '" + Cp1251ToUtf8(text) + "'"));
        ASSERT_TRUE(PumpUntil([&] { return entry_->Text() == text; })) << entry_->Text();
    }

    CGWnd top_;
    std::unique_ptr<TextEntry> entry_;
};

// ---- the test every text control passes -----------------------------------------------------

using EntryMaker = std::unique_ptr<TextEntry> (*)();

class X11TextEntryTest : public X11TextEntryFixture, public ::testing::WithParamInterface<EntryMaker> {
protected:
    std::unique_ptr<TextEntry> MakeEntry() const override { return GetParam()(); }
};

TEST_P(X11TextEntryTest, TypingSelectingAllAndCopyingToAnotherProgram)
{
    const std::string text = "Счёт №5 ok";
    ASSERT_NO_FATAL_FAILURE(Type(text));
    Settle();
    const POINT inText = BoxScreen(entry_->TextPoint());
    EXPECT_EQ(ScreenPixel(inText), Rgb(GetSysColor(COLOR_WINDOW)));

    ASSERT_TRUE(Shell("xdotool key ctrl+a ctrl+c"));
    ASSERT_TRUE(PumpUntil([&] { return entry_->SelectedChars() == static_cast<int>(text.size()); }))
        << entry_->SelectedChars();
    Settle();
    EXPECT_EQ(ScreenPixel(inText), entry_->SelectedPixel());
    EXPECT_EQ(DifferingPixels(top_.m_hWnd, false), 0);
    Shot(std::string(entry_->Name()) + "-selected-all");
    ASSERT_TRUE(PumpUntil([&] { return Output("xclip -selection clipboard -o") == Cp1251ToUtf8(text); }))
        << Output("xclip -selection clipboard -o");
}

std::unique_ptr<TextEntry> MakeTextBox()
{
    return std::make_unique<TextBoxEntry>();
}
std::unique_ptr<TextEntry> MakeEditBox()
{
    return std::make_unique<EditBoxEntry>();
}

INSTANTIATE_TEST_SUITE_P(TextControls, X11TextEntryTest, ::testing::Values(&MakeTextBox, &MakeEditBox),
                         [](const ::testing::TestParamInfo<EntryMaker>& info) {
                             return std::string(info.param()->Name());
                         });

// ---- the multi-line text window -------------------------------------------------------------

class X11EditBoxTest : public X11TextEntryFixture {
protected:
    std::unique_ptr<TextEntry> MakeEntry() const override { return std::make_unique<EditBoxEntry>(); }
    CCEditBox& Box() { return static_cast<EditBoxEntry&>(*entry_).box; }
};

TEST_F(X11EditBoxTest, SelectingWithTheMouseAndCopyingThePart)
{
    CCEditBox& box = Box();
    const std::string text = "Счёт №5 ok";
    ASSERT_NO_FATAL_FAILURE(Type(text));
    Settle();
    const int h = box.Paragraph(0).height;
    const POINT letter = BoxScreen(8, 4);

    // Select the first word with the mouse.
    const POINT from = BoxScreen(3, 3 + h / 2);
    const POINT to = BoxScreen(3 + 2 + box.CaretPixel().x / 2, 3 + h / 2);
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(from) + " mousedown 1 mousemove " + Quoted(to) + " mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return box.Paragraph(0).selLength > 0 && box.PressCount() == 0; }));
    Settle();
    const int selected = box.Paragraph(0).selLength;
    EXPECT_EQ(box.Paragraph(0).selStart, 0);
    EXPECT_EQ(ScreenPixel(letter), 0x000000u);
    // Past the selection the window colour stays.
    EXPECT_EQ(ScreenPixel(BoxScreen(box.GetClientSize().cx - 20, 4)), Rgb(GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(DifferingPixels(top_.m_hWnd, false), 0);
    Shot("editbox-selected");

    ASSERT_TRUE(Shell("xdotool key ctrl+c"));
    const std::string expected = Cp1251ToUtf8(text.substr(0, static_cast<size_t>(selected)));
    ASSERT_TRUE(PumpUntil([&] { return Output("xclip -selection clipboard -o") == expected; }))
        << Output("xclip -selection clipboard -o");
}

TEST_F(X11EditBoxTest, DraggingBelowTheWindowKeepsScrolling)
{
    CCEditBox& box = Box();
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "строка " + std::to_string(i) + "\r\n";
    box.SetText(text.c_str());
    Settle();
    const int h = box.Paragraph(0).height;
    const POINT inside = BoxScreen(20, 3 + h / 2);
    const POINT below = BoxScreen(20, box.GetClientSize().cy + 30);
    // In the background, so that the program sees the press and captures the
    // mouse before the pointer moves out, as it would for a person.
    ASSERT_TRUE(Shell("(xdotool mousemove " + Quoted(inside) + " mousedown 1 sleep 0.3 mousemove " + Quoted(below) +
                      ") >/dev/null 2>&1 &"));
    ASSERT_TRUE(PumpUntil([&] { return box.LastVisibleParagraph() == box.ParagraphCount() - 1; }))
        << box.FirstVisibleParagraph();
    EXPECT_GT(box.SelectionEnd().para, 10);
    ASSERT_TRUE(Shell("xdotool mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return box.PressCount() == 0; }));
    Settle();
    // The last lines are on the screen, selected: black behind them.
    EXPECT_EQ(DifferingPixels(top_.m_hWnd, false), 0);
    Shot("editbox-scrolled");
    const int first = box.FirstVisibleParagraph();
    EXPECT_GT(first, 40);
    // The wheel scrolls back up a line.
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(BoxScreen(50, 50)) + " click 4"));
    ASSERT_TRUE(PumpUntil([&] { return box.FirstVisibleParagraph() == first - 1; })) << box.FirstVisibleParagraph();
}

// ---- the text box ---------------------------------------------------------------------------

class X11TextBoxTest : public X11TextEntryFixture {
protected:
    std::unique_ptr<TextEntry> MakeEntry() const override { return std::make_unique<TextBoxEntry>(); }
    CCTextBox& Box() { return static_cast<TextBoxEntry&>(*entry_).box; }
};

TEST_F(X11TextBoxTest, SelectingOffersThePrimarySelectionAndPastingAndUndoWork)
{
    CCTextBox& box = Box();
    const std::string text = "Счёт №5 ok";
    ASSERT_NO_FATAL_FAILURE(Type(text));
    ASSERT_TRUE(Shell("xdotool key ctrl+a ctrl+c"));
    ASSERT_TRUE(PumpUntil([&] { return box.SelLength() == static_cast<int>(text.size()); }));
    ASSERT_TRUE(PumpUntil([&] { return Output("xclip -selection clipboard -o") == Cp1251ToUtf8(text); }));
    // Selecting offered the text as the primary selection too.
    EXPECT_EQ(Output("xclip -selection primary -o"), Cp1251ToUtf8(text));

    // Another program's text replaces the selection on Ctrl+V.
    const std::string path = ::testing::TempDir() + "x11_textbox_in.txt";
    std::ofstream(path, std::ios::binary) << Cp1251ToUtf8("Итого: 100,00");
    ASSERT_TRUE(Shell("xclip -selection clipboard -i " + path));
    ASSERT_TRUE(Shell("xdotool key ctrl+v"));
    ASSERT_TRUE(PumpUntil([&] { return box.Text() == "Итого: 100,00"; })) << box.Text();
    std::remove(path.c_str());

    // Undo brings the typed text back.
    ASSERT_TRUE(Shell("xdotool key ctrl+z"));
    ASSERT_TRUE(PumpUntil([&] { return box.Text() == text; })) << box.Text();
    Shot("textbox-undone");
}

TEST_F(X11TextBoxTest, APasswordBoxShowsStarsAndCopiesNothing)
{
    CCTextBox& box = Box();
    box.SetInputMask("P*");
    ASSERT_NO_FATAL_FAILURE(Type("секрет"));
    const std::string path = testsupport::TempDir() + "/x11_textbox_before.txt";
    std::ofstream(path, std::ios::binary) << "before";
    ASSERT_TRUE(Shell("xclip -selection clipboard -i " + path));
    ASSERT_TRUE(Shell("xclip -selection primary -i " + path));
    ASSERT_TRUE(Shell("xdotool key ctrl+a ctrl+c ctrl+x"));
    ASSERT_TRUE(PumpUntil([&] { return box.SelLength() == 6; }));
    Settle();
    EXPECT_EQ(box.Text(), "секрет");
    EXPECT_EQ(Output("xclip -selection clipboard -o"), "before");
    EXPECT_EQ(Output("xclip -selection primary -o"), "before");
    Shot("textbox-password");
    std::remove(path.c_str());
}

}  // namespace
