// The code editor on an X display as a person uses it: Russian and Latin
// typing through xdotool with the colours on the screen, indentation after
// Enter, the completion list chosen with the keys, a call tip after an
// opening parenthesis, a fold shut by a click in the margin, and a call tip
// while the mouse rests on a word. TAVRO_SHOTS names a folder for
// pictures of the window.
#include "x11_fixture.h"

#include "core/tables/table.h"
#include "platform/kernel/codepage.h"
#include "ui/editor/editor.h"
#include "ui/editor/editorsetup.h"
#include "ui/framework/wndclass.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using namespace x11test;

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_NOTIFY) {
        auto* scn = reinterpret_cast<const SCNotification*>(l);
        EditorOnNotify(scn->nmhdr.hwndFrom, scn);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, w, l);
}

class X11EditorTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ASSERT_TRUE(Shell("setxkbmap -display " + ServerName() + " us,ru"));
        RegisterClassOnce("X11EditorHost", HostProc);
        top_ = CreateWindowExA(0, "X11EditorHost", "Сценарий", WS_POPUP | WS_VISIBLE, 100, 100, 560, 300, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(top_, nullptr);
        editor_ = CreateEditorWindow(top_, 100, true);
        ASSERT_NE(editor_, nullptr);
        MoveWindow(editor_, 0, 0, 560, 300, TRUE);
        SetFocus(editor_);
        ASSERT_TRUE(Shell("xdotool mousemove 400 380"));
        Settle();
        ASSERT_TRUE(PumpUntil([&] {
            Window w;
            int revert;
            XGetInputFocus(Probe(), &w, &revert);
            return w == X11WindowOf(top_);
        }));
    }
    void TearDown() override
    {
        if (top_)
            DestroyWindow(top_);
        FreeEditorWordLists();
        Shell("setxkbmap -display " + ServerName() + " us");
        Settle();
    }
    CCodeEditor& Ed() { return *EditorFromWindow(editor_); }
    std::string Text() { return Ed().Document().Text(); }
    LRESULT Sci(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(editor_, msg, w, l); }
    // The screen point of a client point of the editor.
    POINT Screen(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(editor_, &p);
        return p;
    }
    // Pixels near a colour in a box of the screen.
    int PixelsNear(POINT topLeft, int width, int height, COLORREF colour)
    {
        int n = 0;
        uint32_t want = Rgb(colour);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t got = ScreenPixel({topLeft.x + x, topLeft.y + y});
                int d = std::abs(static_cast<int>(got >> 16) - static_cast<int>(want >> 16)) +
                        std::abs(static_cast<int>((got >> 8) & 255) - static_cast<int>((want >> 8) & 255)) +
                        std::abs(static_cast<int>(got & 255) - static_cast<int>(want & 255));
                n += d < 40;
            }
        return n;
    }
    void Shot(const char* name) { X11Test::Shot(top_, name); }
    static void LoadWords()
    {
        CTable rows;
        ASSERT_EQ(rows.Create("words(name text, description_ text, fulldescr text, note text, flag int)", true), 0);
        const char* names[] = {"ABS", "ABSOLUTE", "ACOS"};
        for (const char* name : names) {
            rows.AppendBlank();
            rows.SetFieldText(0, name);
            rows.SetFieldText(1, (std::string(name) + "(Число)").c_str());
            rows.SetFieldText(3, "Абсолютное значение числа.");
            rows.SetFieldInt(4, 12);
        }
        ASSERT_NE(BuildEditorWordLists(rows), nullptr);
    }

    HWND top_ = nullptr;
    HWND editor_ = nullptr;
};

TEST_F(X11EditorTest, RussianTypingIsColouredAndIndented)
{
    // "ЕСЛИ" typed in the Russian layout is a statement: blue and bold.
    const std::string first = "ЕСЛИ x > 1 {";
    ASSERT_TRUE(Shell("xdotool type --delay 5 '" + Cp1251ToUtf8(first) + "'"));
    ASSERT_TRUE(PumpUntil([&] { return Text() == first; })) << Text();
    ASSERT_TRUE(Shell("xdotool key Return"));
    ASSERT_TRUE(Shell("xdotool type --delay 5 \"" + Cp1251ToUtf8("s = 'ёлка'") + "\""));
    const std::string expected = first + "\r\n\ts = 'ёлка'";
    ASSERT_TRUE(PumpUntil([&] { return Text() == expected; })) << Text();
    Settle();
    EXPECT_EQ(Sci(SCI_GETLINEINDENTATION, 1), 4);
    const int h = Ed().LineHeight();
    POINT word = Screen(Ed().PointFromPosition(0).x, Ed().PointFromPosition(0).y);
    POINT text = Screen(Ed().PointFromPosition(first.size() + 7).x, Ed().PointFromPosition(first.size() + 7).y);
    EXPECT_GT(PixelsNear(word, 30, h, RGB(0, 0, 240)), 10);
    EXPECT_GT(PixelsNear(text, 40, h, RGB(255, 0, 0)), 10);
    // The line-number margin is grey on the screen.
    EXPECT_EQ(ScreenPixel(Screen(3, 2)), Rgb(RGB(208, 208, 208)));
    EXPECT_EQ(DifferingPixels(top_, false), 0);
    Shot("editor-typed");
    // The text goes to other programs through the clipboard.
    ASSERT_TRUE(Shell("xdotool key ctrl+a ctrl+c"));
    std::string seen;
    auto withoutCr = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
        return s;
    };
    EXPECT_TRUE(PumpUntil([&] {
        seen = Output("xclip -selection clipboard -o");
        return withoutCr(seen) == withoutCr(Cp1251ToUtf8(expected));
    })) << seen;
}

TEST_F(X11EditorTest, CompletionCallTipAndFolding)
{
    LoadWords();
    const char* list = LoadEditorWordLists(nullptr);
    ASSERT_TRUE(
        Shell("xdotool type --delay 5 'if a' && xdotool key Return && xdotool type '{' && xdotool key Return && "
              "xdotool type --delay 5 'x = ab'"));
    ASSERT_TRUE(PumpUntil([&] { return Text() == "if a\r\n{\r\n\tx = ab"; })) << Text();
    EditorCompleteWord(editor_, list);
    ASSERT_TRUE(Ed().AutoCompleteActive());
    Settle();
    // The list lies below the word: white with the selected entry framed.
    POINT below = Screen(Ed().PointFromPosition(Text().size()).x,
                         Ed().PointFromPosition(Text().size()).y + Ed().LineHeight() + 4);
    EXPECT_GT(PixelsNear(below, 60, 30, RGB(255, 255, 255)), 200);
    Shot("editor-completion");
    ASSERT_TRUE(Shell("xdotool key Down Return"));
    ASSERT_TRUE(PumpUntil([&] { return Text() == "if a\r\n{\r\n\tx = ABSOLUTE"; })) << Text();
    ASSERT_TRUE(Shell("xdotool type --delay 5 '('"));
    ASSERT_TRUE(PumpUntil([&] { return Ed().CallTipActive(); }));
    EXPECT_EQ(Ed().CallTipText(), "ABSOLUTE(Число)\nАбсолютное значение числа.");
    Settle();
    Shot("editor-calltip");
    ASSERT_TRUE(Shell("xdotool type --delay 5 '1)'"));
    ASSERT_TRUE(PumpUntil([&] { return !Ed().CallTipActive(); }));
    ASSERT_TRUE(Shell("xdotool key Return"));
    ASSERT_TRUE(Shell("xdotool type --delay 5 '}'"));
    ASSERT_TRUE(PumpUntil([&] { return Text() == "if a\r\n{\r\n\tx = ABSOLUTE(1)\r\n}"; })) << Text();

    // A click on the box of the header line shuts the fold.
    Settle();
    POINT box = Screen(40 + 10, Ed().LineHeight() / 2);
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(box) + " click 1"));
    ASSERT_TRUE(PumpUntil([&] { return !Ed().LineVisible(1); }));
    Settle();
    EXPECT_FALSE(Ed().LineVisible(3));
    // The line below the header now shows nothing of the hidden text.
    POINT second = Screen(Ed().TextLeft(), Ed().LineHeight() + 1);
    EXPECT_EQ(PixelsNear(second, 80, Ed().LineHeight() - 2, RGB(0, 0, 0)), 0);
    EXPECT_EQ(DifferingPixels(top_, false), 0);
    Shot("editor-folded");
}

TEST_F(X11EditorTest, ACallTipWhileTheMouseRests)
{
    LoadWords();
    SetupEditorKeywords(editor_, true);
    Sci(SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("y = acos(2)"));
    Settle();
    // The tip is of the word that ends nearest the pointer: rest it on the
    // right half of the word's last letter.
    POINT p = Ed().PointFromPosition(8);
    POINT over = Screen(p.x - 2, p.y + Ed().LineHeight() / 2);
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(over)));
    ASSERT_TRUE(PumpUntil([&] { return Ed().CallTipActive(); }));
    EXPECT_EQ(Ed().CallTipText(), "ACOS(Число)\nАбсолютное значение числа.");
    Settle();
    Shot("editor-dwell");
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted({over.x + 200, over.y + 100})));
    ASSERT_TRUE(PumpUntil([&] { return !Ed().CallTipActive(); }));
}

}  // namespace
