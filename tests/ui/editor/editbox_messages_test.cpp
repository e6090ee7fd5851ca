// The component under the edit box's class "SCINTILLA_A": the edit-control
// messages, the word runs 2520 and 2521, the settings an edit box sends.
#include "tests/ui/editor/editor_fixture.h"

#include "platform/window/editmsg.h"
#include "platform/window/scrollinfo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class EditBoxWindow : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        box = CreateWindowExA(0, "scintilla_a", "", 0x56011044, 0, 0, 300, 200, parent, reinterpret_cast<HMENU>(7),
                              nullptr, nullptr);
        ASSERT_NE(box, nullptr);
    }
    LRESULT Em(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(box, msg, w, l); }
    void Put(const char* text) { Em(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }
    std::string Get()
    {
        std::string text(static_cast<size_t>(Em(WM_GETTEXTLENGTH)) + 1, '\0');
        text.resize(static_cast<size_t>(Em(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
        return text;
    }
    HWND box = nullptr;
};

TEST_F(EditBoxWindow, WordRunsAroundTheCaret)
{
    const struct {
        const char* text;
        int caret;  // -1: the end
        int left, right;
    } cases[] = {
        {"abc.defgh.ij", 7, 9, 9},  // between f and g
        {"abc.defgh.ij", -1, 12, 12},
        {"abc.def x", 8, 7, 1},  // right after the blank
        {"abc.def ", -1, 7, 0},  // ends with a blank
        {"  x", 1, 0, 1},        // no word before
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        Put(c.text);
        const int caret = c.caret < 0 ? static_cast<int>(Em(WM_GETTEXTLENGTH)) : c.caret;
        EXPECT_EQ(Em(2520, caret, 0), c.left) << c.text << " @" << caret;
        EXPECT_EQ(Em(2521, caret, 0), c.right) << c.text << " @" << caret;
    }
    // With a buffer the run is copied without a terminator.
    Put("abc.defgh.ij");
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(Em(2520, 7, reinterpret_cast<LPARAM>(buffer)), 9);
    EXPECT_EQ(std::string(buffer, 10), "abc.defgh#");
    // The code editor's class keeps its dotted word before the position.
    SetText("abc.defgh.ij");
    EXPECT_EQ(Sci(SCI_GETDOTTEDWORDBEFORE, 7, 0), 7);
}

TEST_F(EditBoxWindow, TextSelectionAndLines)
{
    Put("first\r\nsecond line\r\nthird");
    EXPECT_EQ(Get(), "first\r\nsecond line\r\nthird");
    EXPECT_EQ(Em(EM_GETLINECOUNT), 3);
    EXPECT_EQ(Em(EM_LINEINDEX, 2), 20);
    EXPECT_EQ(Em(EM_LINEINDEX, 3), -1);
    EXPECT_EQ(Em(EM_LINEFROMCHAR, 8), 1);
    EXPECT_EQ(Em(EM_LINELENGTH, 8), 11);
    // The selection either way round; EM_GETSEL gives start and end.
    Em(EM_SETSEL, 10, 7);
    DWORD start = 0, end = 0;
    Em(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 7u);
    EXPECT_EQ(end, 10u);
    EXPECT_EQ(Em(EM_LINEFROMCHAR, static_cast<WPARAM>(-1)), 1);
    EXPECT_EQ(Em(EM_LINEINDEX, static_cast<WPARAM>(-1)), 7);
    Em(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("SEC"));
    EXPECT_EQ(Get(), "first\r\nSECond line\r\nthird");
    EXPECT_EQ(Em(EM_GETMODIFY), 1);
    EXPECT_EQ(Em(EM_UNDO), 1);
    EXPECT_EQ(Get(), "first\r\nsecond line\r\nthird");
    // EM_GETLINE: the size in the first word, no terminator.
    char line[32] = {};
    *reinterpret_cast<WORD*>(line) = 6;
    EXPECT_EQ(Em(EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 6);
    EXPECT_EQ(std::string(line, 6), "second");
    EXPECT_EQ(Em(EM_GETLINE, 9, reinterpret_cast<LPARAM>(line)), 0);
    // The modified flag follows EM_SETMODIFY and typing.
    Em(EM_SETMODIFY, 0);
    EXPECT_EQ(Em(EM_GETMODIFY), 0);
    Em(EM_SETSEL, 0, 0);
    SendMessageA(box, WM_CHAR, 'x', 0);
    EXPECT_EQ(Em(EM_GETMODIFY), 1);
    Em(EM_SETMODIFY, 0);
    Em(EM_SETMODIFY, 1);
    EXPECT_EQ(Em(EM_GETMODIFY), 1);
    // A point and a character position answer each other.
    const LRESULT xy = Em(EM_POSFROMCHAR, 9);
    const LRESULT hit = Em(EM_CHARFROMPOS, 0, MAKELPARAM(LOWORD(xy) + 1, HIWORD(xy) + 1));
    EXPECT_EQ(LOWORD(hit), 9);
    EXPECT_EQ(HIWORD(hit), 1);
    EXPECT_EQ(Em(EM_POSFROMCHAR, 999), -1);
}

TEST_F(EditBoxWindow, SettingsAnEditBoxSends)
{
    // Read-only keeps out typing and replacing.
    Put("abc");
    Em(EM_SETREADONLY, TRUE);
    Em(EM_SETSEL, 0, 3);
    Em(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("zz"));
    SendMessageA(box, WM_CHAR, 'q', 0);
    EXPECT_EQ(Get(), "abc");
    Em(EM_SETREADONLY, FALSE);
    // One tab stop is the tab width.
    const int stop = 4;
    Em(EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    EXPECT_EQ(Em(SCI_GETTABWIDTH), 4);
    // Both margins in one message; the left one moves the text.
    const int textLeft = EditorFromWindow(box)->TextLeft();
    Em(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(5, 7));
    EXPECT_EQ(Em(EM_GETMARGINS), MAKELONG(5, 7));
    EXPECT_EQ(EditorFromWindow(box)->TextLeft(), textLeft + 5);
    // The text limit holds typing and replacements back.
    Em(EM_LIMITTEXT, 5);
    EXPECT_EQ(Em(EM_GETLIMITTEXT), 5);
    Em(EM_SETSEL, 3, 3);
    Em(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("defg"));
    SendMessageA(box, WM_CHAR, 'h', 0);
    EXPECT_EQ(Get(), "abcde");
    // The cue banner goes in and comes back as wide text.
    const WCHAR banner[] = u"Комментарий";
    EXPECT_EQ(Em(EM_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(banner)), 1);
    WCHAR back[32] = {};
    EXPECT_EQ(Em(EM_GETCUEBANNER, reinterpret_cast<WPARAM>(back), 32), 1);
    EXPECT_EQ(std::u16string(back), std::u16string(banner));
    // No horizontal scroll bar once it is turned off.
    Em(SCI_SETHSCROLLBAR, 0);
    EXPECT_EQ(Em(SCI_GETHSCROLLBAR), 0);
    EXPECT_EQ(GetWindowLongA(box, GWL_STYLE) & WS_HSCROLL, 0);
    // Balloon tips are not built: the messages report failure.
    EXPECT_EQ(Em(EM_SHOWBALLOONTIP), 0);
}

}  // namespace
