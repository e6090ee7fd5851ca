// The editing component through its messages, headless: text, search,
// braces, words, typing with its notifications, undo, folding by the
// lexer and by clicks in the fold margin, the autocompletion list.
#include "tests/ui/editor/editor_fixture.h"

#include "platform/window/scrollinfo.h"

#include <gtest/gtest.h>

namespace {

TEST_F(EditorTest, TextAndPositions)
{
    SetText("one\r\ntwo\nthree");
    EXPECT_EQ(Text(), "one\r\ntwo\nthree");
    EXPECT_EQ(Sci(SCI_GETLENGTH), 14);
    EXPECT_EQ(Sci(SCI_GETLINECOUNT), 3);
    EXPECT_EQ(Sci(SCI_POSITIONFROMLINE, 2), 9);
    EXPECT_EQ(Sci(SCI_GETLINEENDPOSITION, 0), 3);
    EXPECT_EQ(Sci(SCI_LINEFROMPOSITION, 10), 2);
    // A short buffer gets what fits and its terminator.
    char small[4];
    EXPECT_EQ(Sci(SCI_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 3);
    EXPECT_STREQ(small, "one");
    char range[8];
    Sci_TextRange tr{{5, 8}, range};
    EXPECT_EQ(Sci(SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr)), 3);
    EXPECT_STREQ(range, "two");
}

TEST_F(EditorTest, FindText)
{
    SetText("Alpha beta alphabet ALPHA");
    const struct {
        long from, to;
        int flags;
        long found;
    } cases[] = {
        {0, -1, 0, 0},
        {1, -1, 0, 11},
        {1, -1, SCFIND_MATCHCASE, 11},
        {1, -1, SCFIND_WHOLEWORD, 20},
        {25, 0, 0, 20},  // backward finds the last one first
        {25, 0, SCFIND_MATCHCASE, 11},
        {0, 5, SCFIND_WORDSTART, 0},
        {1, 19, SCFIND_WHOLEWORD, -1},
    };
    for (const auto& c : cases) {
        Sci_TextToFind ft{{c.from, c.to}, "alpha", {0, 0}};
        EXPECT_EQ(Sci(SCI_FINDTEXT, c.flags, reinterpret_cast<LPARAM>(&ft)), c.found) << c.from << " " << c.flags;
        if (c.found >= 0) {
            EXPECT_EQ(ft.chrgText.cpMax, c.found + 5);
        }
    }
}

TEST_F(EditorTest, BracesWordsAndTheDottedWord)
{
    SetText("f(a[1], ')', {b}) // )\nCTX.FIELD  (");
    EXPECT_EQ(Sci(SCI_BRACEMATCH, 1), 16);
    EXPECT_EQ(Sci(SCI_BRACEMATCH, 16), 1);
    EXPECT_EQ(Sci(SCI_BRACEMATCH, 3), 5);
    EXPECT_EQ(Sci(SCI_BRACEMATCH, 13), 15);
    EXPECT_EQ(Sci(SCI_BRACEMATCH, 0), -1);
    // The bracket inside the string has no partner of its own style.
    EXPECT_EQ(Sci(SCI_BRACEMATCH, 9), -1);
    const int end = static_cast<int>(Sci(SCI_GETLENGTH));
    char word[32];
    EXPECT_EQ(Sci(SCI_GETDOTTEDWORDBEFORE, end, reinterpret_cast<LPARAM>(word)), 9);
    EXPECT_STREQ(word, "CTX.FIELD");
    EXPECT_EQ(Sci(SCI_GETDOTTEDWORDBEFORE, end, 0), 9);
    EXPECT_EQ(Sci(SCI_GETDOTTEDWORDBEFORE, 0, reinterpret_cast<LPARAM>(word)), 0);
    EXPECT_STREQ(word, "");
    EXPECT_EQ(Sci(SCI_WORDSTARTPOSITION, end - 4, 1), end - 8);
    EXPECT_EQ(Sci(SCI_WORDENDPOSITION, end - 12, 1), end - 9);
}

TEST_F(EditorTest, TypingNotifiesAndUndoes)
{
    routeToSetup = false;
    SetText("");
    Sci(SCI_EMPTYUNDOBUFFER);
    notices.clear();
    Type("ab");
    ASSERT_EQ(Count(SCN_CHARADDED), 2);
    EXPECT_EQ(notices.back().ch, 'b');
    EXPECT_EQ(Count(SCN_MODIFIED), 2);
    // Events outside the mask are not sent.
    Sci(SCI_SETMODEVENTMASK, SC_MOD_DELETETEXT);
    notices.clear();
    Type("c");
    EXPECT_EQ(Count(SCN_MODIFIED), 0);
    Key(VK_BACK);
    EXPECT_EQ(Count(SCN_MODIFIED), 1);
    EXPECT_EQ(Text(), "ab");
    Sci(SCI_UNDO);
    EXPECT_EQ(Text(), "abc");
    Sci(SCI_UNDO);
    EXPECT_EQ(Text(), "");
    EXPECT_TRUE(Sci(SCI_CANREDO));
    Sci(SCI_REDO);
    EXPECT_EQ(Text(), "abc");
    // A selection is replaced by what is typed; Enter adds CR LF.
    Sci(SCI_SETSEL, 0, 2);
    Type("X\n");
    EXPECT_EQ(Text(), "X\r\nc");
    EXPECT_EQ(Caret(), 3);
}

// A comment in the first line folds nothing of the FUNCTION below it,
// whose "{" line makes it a header of its own.
TEST_F(EditorTest, ACommentAboveAFunctionFoldsNotTheFunction)
{
    SetText("// about\r\nFUNCTION f(x)\r\n{\r\n  RETURN x;\r\n}\r\nz");
    ASSERT_TRUE(Sci(SCI_GETFOLDLEVEL, 1) & SC_FOLDLEVELHEADERFLAG);
    EXPECT_EQ(Sci(SCI_GETLASTCHILD, 0, -1), 0);
    EXPECT_EQ(Sci(SCI_GETLASTCHILD, 1, -1), 4);
    Sci(SCI_TOGGLEFOLD, 0);
    for (int line = 1; line <= 5; ++line)
        EXPECT_TRUE(Sci(SCI_GETLINEVISIBLE, line)) << line;
}

TEST_F(EditorTest, FoldingFromTheLexerAndTheMargin)
{
    SetText("if x\r\n{\r\n  a\r\n  {\r\n    b\r\n  }\r\n}\r\nz");
    EXPECT_TRUE(Sci(SCI_GETFOLDLEVEL, 0) & SC_FOLDLEVELHEADERFLAG);
    EXPECT_EQ(Sci(SCI_GETLASTCHILD, 0, -1), 6);
    EXPECT_EQ(Sci(SCI_GETFOLDPARENT, 4), 2);
    Sci(SCI_TOGGLEFOLD, 2);
    EXPECT_FALSE(Sci(SCI_GETFOLDEXPANDED, 2));
    EXPECT_FALSE(Sci(SCI_GETLINEVISIBLE, 3));
    EXPECT_FALSE(Sci(SCI_GETLINEVISIBLE, 5));
    EXPECT_TRUE(Sci(SCI_GETLINEVISIBLE, 6));
    // A click on the outer header's marker shuts it, a second opens it and
    // the inner fold stays shut.
    int y = static_cast<int>(Sci(SCI_POINTYFROMPOSITION, 0, 0)) + 2;
    SendMessageA(editor, WM_LBUTTONDOWN, 0, MAKELPARAM(45, y));
    EXPECT_FALSE(Sci(SCI_GETLINEVISIBLE, 1));
    EXPECT_FALSE(Sci(SCI_GETLINEVISIBLE, 6));
    EXPECT_TRUE(Sci(SCI_GETLINEVISIBLE, 7));
    SendMessageA(editor, WM_LBUTTONDOWN, 0, MAKELPARAM(45, y));
    EXPECT_TRUE(Sci(SCI_GETLINEVISIBLE, 2));
    EXPECT_FALSE(Sci(SCI_GETLINEVISIBLE, 4));
    // Moving the caret into a hidden line opens its fold.
    Sci(SCI_GOTOPOS, Sci(SCI_POSITIONFROMLINE, 4));
    EXPECT_TRUE(Sci(SCI_GETLINEVISIBLE, 4));
    EXPECT_TRUE(Sci(SCI_GETFOLDEXPANDED, 2));
    // Joining a shut header to the line above shows its lines again.
    Sci(SCI_TOGGLEFOLD, 3 - 1);
    ASSERT_FALSE(Sci(SCI_GETLINEVISIBLE, 4));
    int from = static_cast<int>(Sci(SCI_GETLINEENDPOSITION, 1));
    Sci(SCI_SETSEL, from, Sci(SCI_POSITIONFROMLINE, 2));
    Key(VK_DELETE);
    EXPECT_EQ(Sci(SCI_GETLINECOUNT), 7);
    for (int line = 0; line < 7; ++line)
        EXPECT_TRUE(Sci(SCI_GETLINEVISIBLE, line)) << line;
}

TEST_F(EditorTest, AutoCompletionList)
{
    routeToSetup = false;
    SetText("x = ab");
    Sci(SCI_GOTOPOS, 6);
    SciText(SCI_AUTOCSHOW, 2, "ABS?12 ABSOLUTE?12 ACOS?12 AVG");
    ASSERT_TRUE(Sci(SCI_AUTOCACTIVE));
    EXPECT_EQ(Sci(SCI_AUTOCPOSSTART), 4);
    EXPECT_EQ(Component().AutoCompleteItems().size(), 4u);
    EXPECT_EQ(Sci(SCI_AUTOCGETCURRENT), 0);
    Type("so");
    EXPECT_EQ(Sci(SCI_AUTOCGETCURRENT), 1);
    Key(VK_RETURN);
    EXPECT_FALSE(Sci(SCI_AUTOCACTIVE));
    EXPECT_EQ(Text(), "x = ABSOLUTE");
    // A fill-up character completes and is typed after the word.
    Type(" ac");
    SciText(SCI_AUTOCSHOW, 2, "ABS?12 ABSOLUTE?12 ACOS?12 AVG");
    Type("(");
    EXPECT_EQ(Text(), "x = ABSOLUTE ACOS(");
    // Nothing matching closes the list; Escape closes it too.
    SciText(SCI_AUTOCSHOW, 0, "ABS AVG");
    Type("q");
    EXPECT_FALSE(Sci(SCI_AUTOCACTIVE));
    SciText(SCI_AUTOCSHOW, 0, "ABS AVG");
    Key(VK_ESCAPE);
    EXPECT_FALSE(Sci(SCI_AUTOCACTIVE));
}

TEST_F(EditorTest, ScrollingFollowsTheCaretAndTheBars)
{
    std::string text;
    for (int line = 0; line < 200; ++line)
        text += "line " + std::to_string(line) + " " + std::string(150, 'x') + "\r\n";
    SetText(text.c_str());
    EXPECT_EQ(Sci(SCI_GETFIRSTVISIBLELINE), 0);
    const int lines = static_cast<int>(Sci(SCI_LINESONSCREEN));
    ASSERT_GT(lines, 5);
    // Moving the caret far down and to the end of a line scrolls both ways.
    Sci(SCI_GOTOPOS, Sci(SCI_GETLINEENDPOSITION, 150));
    EXPECT_EQ(Sci(SCI_GETFIRSTVISIBLELINE), 150 - lines + 1);
    const int caretX = static_cast<int>(Sci(SCI_POINTXFROMPOSITION, 0, Caret()));
    EXPECT_GT(caretX, Component().TextLeft());
    EXPECT_LT(caretX, 480);
    SendMessageA(editor, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(Sci(SCI_GETFIRSTVISIBLELINE), 150 - lines);
    SendMessageA(editor, WM_HSCROLL, SB_LINELEFT, 0);
    EXPECT_LT(static_cast<int>(Sci(SCI_POINTXFROMPOSITION, 0, Caret())), caretX + 20);
    EXPECT_GT(static_cast<int>(Sci(SCI_POINTXFROMPOSITION, 0, Caret())), caretX);
    SendMessageA(editor, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(Sci(SCI_GETFIRSTVISIBLELINE), 150 - lines - 3);
    Key(VK_HOME);
    Sci(SCI_GOTOPOS, 0);
    EXPECT_EQ(Sci(SCI_GETFIRSTVISIBLELINE), 0);
    EXPECT_EQ(Sci(SCI_POINTXFROMPOSITION, 0, 0), Component().TextLeft());
}

TEST_F(EditorTest, DwellNotifications)
{
    routeToSetup = false;
    SetText("abc def");
    ASSERT_EQ(Sci(SCI_GETMOUSEDWELLTIME), 500);
    POINT p{static_cast<LONG>(Sci(SCI_POINTXFROMPOSITION, 0, 5)), static_cast<LONG>(Sci(SCI_POINTYFROMPOSITION, 0, 5))};
    notices.clear();
    SendMessageA(editor, WM_MOUSEMOVE, 0, MAKELPARAM(p.x + 1, p.y + 2));
    AdvanceVirtualClock(400);
    DrainQueue();
    EXPECT_EQ(Count(SCN_DWELLSTART), 0);
    AdvanceVirtualClock(150);
    DrainQueue();
    ASSERT_EQ(Count(SCN_DWELLSTART), 1);
    EXPECT_EQ(notices.back().position, 5);
    SendMessageA(editor, WM_MOUSEMOVE, 0, MAKELPARAM(p.x + 30, p.y + 2));
    EXPECT_EQ(Count(SCN_DWELLEND), 1);
}

}  // namespace
