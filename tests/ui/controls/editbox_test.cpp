// The multi-line text window headless: paragraphs, typing, the selection
// and the clipboard, the messages, scrolling and painting.
#include "ui/controls/editbox/editbox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/scrollinfo.h"
#include "support/clipboard_text.h"
#include "tests/ui/framework/wnd_fixture.h"

namespace {

// Drives a text box inside a parent window that records each notification code it gets, so a test
// can check both the text and what the parent was told. Text, selection and scroll position are
// read back through the box's accessors, and drawing through pixels of its client area. Messages
// sent straight to the box act at once, while injected keys and mouse moves wait until DrainQueue.
// Since setting the text notifies too, tests that count codes clear the list after their
// preparations.
struct Owner : CGWnd {
    std::vector<int> codes;
    // The high word of wParam is the notification code. The control's id and handle are not looked
    // at, so a second child would be counted along with the box.
    BOOL OnCommand(WPARAM w, LPARAM) override
    {
        codes.push_back(HIWORD(w));
        return TRUE;
    }
    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
};

class EditBoxTest : public FrameworkWindowTest {
protected:
    // The parent must exist before the box. Giving the box the focus sends notices of its own, so
    // the queue is drained first and the codes are cleared last, and each test starts counting
    // from zero.
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, nullptr, 0));
        ASSERT_TRUE(box.CreateBox(&owner, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 701));
        box.MoveWindow(10, 10, 200, 100);
        SetFocus(box.m_hWnd);
        DrainQueue();
        owner.codes.clear();
    }
    // Goes in the reverse order of SetUp: the child, its parent, then the base fixture.
    void TearDown() override
    {
        box.DestroyWindow();
        owner.DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    void Type(const std::string& text)
    {
        // Each byte is sent as one WM_CHAR. The unsigned type matters for Cyrillic letters, whose
        // bytes are above 127 and would otherwise be sign-extended into a huge wParam.
        for (unsigned char c : text)
            SendMessageA(box.m_hWnd, WM_CHAR, c, 0);
    }
    // Injects the keys instead of sending WM_KEYDOWN, because a sent message does not change the
    // keyboard state and the modifier would not count as held. The modifier goes down first and
    // comes up last.
    void Shortcut(UINT vk, UINT modifier)
    {
        InjectKey(modifier, true);
        InjectKey(vk, true);
        InjectKey(vk, false);
        InjectKey(modifier, false);
        DrainQueue();
    }
    static std::string ClipboardText() { return testsupport::ClipboardText(); }
    // The ASSERT ends only this helper; the calling test is marked as failed but runs on.
    static void SetClipboardText(const char* text) { ASSERT_TRUE(testsupport::SetClipboardText(text)); }
    // Joins the paragraphs with "|". A box with no paragraph and one with a single empty paragraph
    // both give "", so tests that care about the difference also check ParagraphCount.
    std::string Paragraphs() const
    {
        std::string out;
        for (int i = 0; i < box.ParagraphCount(); ++i)
            out += (i ? "|" : "") + box.Paragraph(i).text;
        return out;
    }
    // Takes client coordinates. UpdateWindow paints what is still pending first; without it the
    // pixel could show the state before the last change.
    COLORREF Pixel(int x, int y)
    {
        ::UpdateWindow(box.m_hWnd);
        HDC dc = GetDC(box.m_hWnd);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(box.m_hWnd, dc);
        return c;
    }
    // Whether some pixel of the rectangle has the colour.
    bool AnyPixel(RECT r, COLORREF colour)
    {
        ::UpdateWindow(box.m_hWnd);
        HDC dc = GetDC(box.m_hWnd);
        bool found = false;
        // Both loops stop at the first match. The right and bottom edges are exclusive, as usual
        // for a RECT.
        for (int y = r.top; y < r.bottom && !found; ++y)
            for (int x = r.left; x < r.right && !found; ++x)
                found = GetPixel(dc, x, y) == colour;
        ReleaseDC(box.m_hWnd, dc);
        return found;
    }
    // The client area's top left corner on the screen; injected mouse points are built from it
    // because they are screen coordinates.
    POINT Origin() const
    {
        POINT p{0, 0};
        ClientToScreen(box.m_hWnd, &p);
        return p;
    }
    // Each line ends with a break, yet the last one adds no empty paragraph, so n lines make
    // exactly n paragraphs, numbered 0 to n - 1.
    std::string ManyLines(int n)
    {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "строка " + std::to_string(i) + "\r\n";
        return text;
    }
    // Declared before the box so that it is destroyed after it.
    Owner owner;
    CCEditBox box;
};

TEST_F(EditBoxTest, TextIsSplitIntoParagraphsAtBreaks)
{
    // Two break characters in a row, alike or mixed, count as one break. In "a\n\n\nb" the first
    // two end "a" and the third ends an empty paragraph, which gives "a||b".
    struct Case {
        const char* text;
        const char* paragraphs;
    } cases[] = {
        {"a\r\nb\n\nc", "a|b|c"},
        {"a\rb\n\rc", "a|b|c"},
        {"one", "one"},
        {"a\r\n", "a"},
        {"a\n\n\nb", "a||b"},  // a third break makes an empty paragraph
        {"", ""},
    };
    for (const Case& c : cases) {
        box.SetText(c.text);
        EXPECT_EQ(Paragraphs(), c.paragraphs) << c.text;
    }
    box.SetText("a\r\nb\n\nc");
    EXPECT_EQ(box.ParagraphCount(), 3);
    EXPECT_EQ(box.Paragraph(0).runs.size(), 1u);
    EXPECT_EQ(box.Paragraph(0).lines.size(), 1u);
    EXPECT_GT(box.Paragraph(0).height, 8);
    // Setting the text resets and notifies.
    EXPECT_EQ(owner.Count(EN_UPDATE), 7);
    EXPECT_EQ(owner.Count(EN_CHANGE), 7);
    EXPECT_EQ(SendMessageA(box.m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x\ny")), 1);
    EXPECT_EQ(Paragraphs(), "x|y");
}

TEST_F(EditBoxTest, TypingIntoAnEmptyWindowCreatesTheFirstParagraph)
{
    // A fresh box holds no paragraph at all, not an empty one; the first typed character has to
    // create it.
    EXPECT_EQ(box.ParagraphCount(), 0);
    Type("Пр");
    EXPECT_EQ(Paragraphs(), "Пр");
    EXPECT_EQ(box.Caret(), (CEditPos{0, 2}));
    EXPECT_TRUE(box.IsModified());
    // One update and one change for each of the two characters.
    EXPECT_EQ(owner.Count(EN_UPDATE), 2);
    EXPECT_EQ(owner.Count(EN_CHANGE), 2);
    // Control characters are not inserted but still notify.
    Type("\x01");
    EXPECT_EQ(Paragraphs(), "Пр");
    EXPECT_EQ(owner.Count(EN_CHANGE), 3);
    // Tab inserts the tab width in blanks (none by default).
    Type("\t");
    EXPECT_EQ(Paragraphs(), "Пр");
    box.SetTabWidth(2);
    Type("\tz");
    EXPECT_EQ(Paragraphs(), "Пр  z");
}

TEST_F(EditBoxTest, ReadOnlyInsertsNothingButStillSendsChange)
{
    box.SetText("abc");
    SendMessageA(box.m_hWnd, EM_SETREADONLY, 1, 0);
    // SetText has already notified, so its codes are dropped before the typing is counted.
    owner.codes.clear();
    Type("x");
    EXPECT_EQ(Paragraphs(), "abc");
    EXPECT_EQ(owner.Count(EN_CHANGE), 1);
    EXPECT_EQ(owner.Count(EN_UPDATE), 0);
    EXPECT_FALSE(box.IsModified());
}

TEST_F(EditBoxTest, TypingReplacesTheSelection)
{
    box.SetText("first\r\nsecond\r\nthird");
    // From character 3 of paragraph 0 to character 2 of paragraph 2. Each paragraph keeps its own
    // share: "st" in the first, all 6 characters of "second", and "th" in the third.
    box.SetSelection(0, 3, 2, 2, true);
    EXPECT_EQ(box.Paragraph(0).selStart, 3);
    EXPECT_EQ(box.Paragraph(0).selLength, 2);
    EXPECT_EQ(box.Paragraph(1).selLength, 6);
    EXPECT_EQ(box.Paragraph(2).selLength, 2);
    Type("Z");
    // The middle paragraph was left empty and went.
    EXPECT_EQ(Paragraphs(), "firZ|ird");
    // The Z went in where the selection began, at 3, and the caret stands after it. The first and
    // last paragraphs stay separate, unlike after a Backspace at a paragraph's start.
    EXPECT_EQ(box.Caret(), (CEditPos{0, 4}));
    // Anchor and end coincide, so no selection is left after the replacement.
    EXPECT_EQ(box.Anchor(), box.SelectionEnd());
}

TEST_F(EditBoxTest, CopyPutsTheSelectedTextOnTheClipboard)
{
    // A copy without a selection leaves the user's clipboard alone.
    SetClipboardText("keep me");
    box.SetText("alpha\r\nбета\r\ngamma");
    SendMessageA(box.m_hWnd, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), "keep me");

    // Takes "alpha" from character 2 and "бета" up to character 3. The paragraph boundary between
    // them is copied as "\r\n".
    box.SetSelection(0, 2, 1, 3, true);
    SendMessageA(box.m_hWnd, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), "pha\r\nбет");

    // Ctrl+A, Ctrl+C and Ctrl+Insert.
    Shortcut('A', VK_CONTROL);
    Shortcut('C', VK_CONTROL);
    EXPECT_EQ(ClipboardText(), "alpha\r\nбета\r\ngamma");
    box.SetSelection(2, 0, 2, 3, true);
    Shortcut(VK_INSERT, VK_CONTROL);
    EXPECT_EQ(ClipboardText(), "gam");
    // Selected backwards gives the same text.
    box.SetSelection(1, 3, 0, 2, true);
    Shortcut('C', VK_CONTROL);
    EXPECT_EQ(ClipboardText(), "pha\r\nбет");
}

TEST_F(EditBoxTest, CutCopiesAndDeletesUnlessReadOnly)
{
    box.SetText("hello world");
    // Characters 5 to 10, the end being exclusive: the blank and "world".
    box.SetSelection(0, 5, 0, 11, true);
    owner.codes.clear();
    Shortcut('X', VK_CONTROL);
    EXPECT_EQ(ClipboardText(), " world");
    EXPECT_EQ(Paragraphs(), "hello");
    EXPECT_TRUE(box.IsModified());
    EXPECT_EQ(owner.Count(EN_UPDATE), 1);

    box.SetText("read only");
    box.SetReadOnly(true);
    box.SetSelection(0, 0, 0, 4, true);
    // On a read-only box the cut still copies, so the clipboard changes to "read" while the text
    // stays.
    SendMessageA(box.m_hWnd, WM_CUT, 0, 0);
    EXPECT_EQ(ClipboardText(), "read");
    EXPECT_EQ(Paragraphs(), "read only");
}

TEST_F(EditBoxTest, PasteInsertsTheClipboardText)
{
    box.SetText("ab");
    // Start and end are equal, which only places the caret between "a" and "b".
    box.SetSelection(0, 1, 0, 1, false);
    SetClipboardText("12\r\n34");
    Shortcut('V', VK_CONTROL);
    // The break in the pasted text splits the paragraph at the caret: "a" takes "12", and "34"
    // goes before the "b". The caret ends after the pasted part, at 2 in paragraph 1, where the
    // next paste goes in.
    EXPECT_EQ(Paragraphs(), "a12|34b");
    EXPECT_EQ(box.Caret(), (CEditPos{1, 2}));
    SetClipboardText("!");
    Shortcut(VK_INSERT, VK_SHIFT);
    EXPECT_EQ(Paragraphs(), "a12|34!b");
}

TEST_F(EditBoxTest, GetTextReturnsTheTextWithItsLength)
{
    box.SetText("line one\nline two");
    // 8 + 2 + 8: the single "\n" that was set is counted, and returned, as "\r\n".
    EXPECT_EQ(SendMessageA(box.m_hWnd, WM_GETTEXTLENGTH, 0, 0), 18);
    char buffer[64];
    // Filled with 'x' so that the string comparison passes only if the box writes the terminating
    // zero itself.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(SendMessageA(box.m_hWnd, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 18);
    EXPECT_STREQ(buffer, "line one\r\nline two");
    char small[5];
    // The size includes the terminating zero, so 5 bytes hold 4 characters, and the answer counts
    // only those.
    EXPECT_EQ(SendMessageA(box.m_hWnd, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 4);
    EXPECT_STREQ(small, "line");
    EXPECT_EQ(SendMessageA(box.m_hWnd, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(small)), 0);
    // No selection was made here, yet the whole text goes and not even an empty paragraph remains.
    SendMessageA(box.m_hWnd, WM_CLEAR, 0, 0);
    EXPECT_EQ(box.ParagraphCount(), 0);
    EXPECT_EQ(SendMessageA(box.m_hWnd, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(EditBoxTest, EditMessageAnswers)
{
    RECT r{};
    SendMessageA(box.m_hWnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    // The text area is the client area less 3 pixels on each side; the mouse and pixel tests add
    // the same 3 to reach the first line.
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, box.GetClientSize().cx - 3);
    EXPECT_EQ(r.bottom, box.GetClientSize().cy - 3);
    // Asked of an empty box with lParam 0. The line count is 1 although there is no paragraph, and
    // EM_FMTLINES and EM_CHARFROMPOS hand back their wParam.
    struct Case {
        UINT message;
        WPARAM wParam;
        LRESULT answer;
    } cases[] = {
        {EM_GETSEL, 0, -1},       {EM_SETSEL, 0, 0},
        {EM_GETLINECOUNT, 0, 1},  {EM_GETMARGINS, 0, 3},
        {EM_GETLIMITTEXT, 0, -1}, {EM_FMTLINES, 7, 7},
        {EM_CHARFROMPOS, 9, 9},   {EM_LINEINDEX, 1, 0},
        {EM_LINELENGTH, 1, 0},    {EM_GETFIRSTVISIBLELINE, 0, 0},
        {EM_POSFROMCHAR, 1, 0},   {EM_LIMITTEXT, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(box.m_hWnd, c.message, c.wParam, 0), c.answer) << std::hex << c.message;
    EXPECT_EQ(SendMessageA(box.m_hWnd, EM_GETMODIFY, 0, 0), 0);
    SendMessageA(box.m_hWnd, EM_SETMODIFY, 1, 0);
    EXPECT_EQ(SendMessageA(box.m_hWnd, EM_GETMODIFY, 0, 0), 1);
    EXPECT_EQ(SendMessageA(box.m_hWnd, WM_GETDLGCODE, 0, 0), 133);
}

TEST_F(EditBoxTest, FocusNotifiesAndShiftIsCounted)
{
    SetFocus(owner.m_hWnd);
    DrainQueue();
    EXPECT_EQ(owner.Count(EN_KILLFOCUS), 1);
    SetFocus(box.m_hWnd);
    DrainQueue();
    EXPECT_EQ(owner.Count(EN_SETFOCUS), 1);
    SendMessageA(box.m_hWnd, WM_KEYDOWN, VK_SHIFT, 0);
    // Bit 30 of lParam says the key was already down. Were repeats counted, one release would not
    // bring the count back to 0.
    SendMessageA(box.m_hWnd, WM_KEYDOWN, VK_SHIFT, 1 << 30);  // repeat
    EXPECT_EQ(box.ShiftCount(), 1);
    SendMessageA(box.m_hWnd, WM_KEYUP, VK_SHIFT, 0);
    EXPECT_EQ(box.ShiftCount(), 0);
    owner.codes.clear();
    SendMessageA(box.m_hWnd, WM_KEYDOWN, VK_BACK, 0);
    SendMessageA(box.m_hWnd, WM_KEYDOWN, VK_DELETE, 0);
    // The box is empty, so neither key has anything to delete, but each still sends EN_CHANGE.
    EXPECT_EQ(owner.Count(EN_CHANGE), 2);
}

TEST_F(EditBoxTest, BackspaceDeleteAndTheCaretKeys)
{
    box.SetText("ab\r\ncd");
    // Sent directly, so it acts at once but leaves the keyboard state alone; that is why Shift is
    // injected further down.
    auto key = [&](UINT vk) { SendMessageA(box.m_hWnd, WM_KEYDOWN, vk, 0); };
    key(VK_DOWN);
    key(VK_END);
    EXPECT_EQ(box.Caret(), (CEditPos{1, 2}));
    key(VK_HOME);
    key(VK_BACK);  // joins the paragraphs
    EXPECT_EQ(Paragraphs(), "abcd");
    EXPECT_EQ(box.Caret(), (CEditPos{0, 2}));
    // The caret stands at 2, after the "b", which goes; Delete then takes the "c" that follows it.
    key(VK_BACK);
    EXPECT_EQ(Paragraphs(), "acd");
    key(VK_DELETE);
    EXPECT_EQ(Paragraphs(), "ad");
    EXPECT_TRUE(box.IsModified());
    Type("\r");  // Enter inserts nothing
    EXPECT_EQ(Paragraphs(), "ad");
    // Shift extends the selection from the anchor.
    key(VK_HOME);
    // Must be drained before the arrow keys are sent, so that Shift already counts as held when
    // they arrive.
    InjectKey(VK_SHIFT, true);
    DrainQueue();
    SendMessageA(box.m_hWnd, WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageA(box.m_hWnd, WM_KEYDOWN, VK_RIGHT, 0);
    InjectKey(VK_SHIFT, false);
    DrainQueue();
    EXPECT_EQ(box.Paragraph(0).selLength, 2);
    key(VK_DELETE);
    // Deleting all the characters leaves one empty paragraph, unlike WM_CLEAR, which leaves none.
    EXPECT_EQ(box.ParagraphCount(), 1);
    EXPECT_EQ(Paragraphs(), "");
    // Delete at the end of a paragraph joins the next one.
    box.SetText("x\ny");
    key(VK_END);
    key(VK_DELETE);
    EXPECT_EQ(Paragraphs(), "xy");
    // Read-only changes nothing.
    box.SetReadOnly(true);
    key(VK_BACK);
    EXPECT_EQ(Paragraphs(), "xy");
    // The caret still moves in a read-only box: from 1, where the join left it, to 0.
    key(VK_LEFT);
    EXPECT_EQ(box.Caret(), (CEditPos{0, 0}));
}

TEST_F(EditBoxTest, MouseSelectsAndDraggingBelowKeepsScrolling)
{
    box.SetText(ManyLines(40).c_str());
    // Without wrapping a paragraph is a single line, so its height is the line height.
    const int lineHeight = box.Paragraph(0).height;
    const POINT origin = Origin();
    // A click puts the caret at the character under the pointer.
    InjectMouse(WM_LBUTTONDOWN, POINT{origin.x + 3 + 1, origin.y + 3 + lineHeight + 2});
    DrainQueue();
    // The point is one pixel right of the margin and one line down, which is the start of the
    // second paragraph.
    EXPECT_EQ(box.Caret(), (CEditPos{1, 0}));
    EXPECT_EQ(box.PressCount(), 1);
    // Dragging within the window selects.
    InjectMouse(WM_MOUSEMOVE, POINT{origin.x + 150, origin.y + 3 + 2 * lineHeight + 2});
    DrainQueue();
    EXPECT_EQ(box.SelectionEnd().para, 2);
    EXPECT_GT(box.Paragraph(1).selLength, 0);
    // Below the window the move comes again and again while the button is down.
    InjectMouse(WM_MOUSEMOVE, POINT{origin.x + 50, origin.y + 140});
    DrainQueue();
    // A single injected move scrolled this far: 140 lies below the box, which is 100 high, and the
    // move repeats within this one drain until the last paragraph is visible.
    EXPECT_GT(box.FirstVisibleParagraph(), 5);
    EXPECT_EQ(box.LastVisibleParagraph(), box.ParagraphCount() - 1);  // down to the end
    EXPECT_EQ(box.SelectionEnd().para, box.LastVisibleParagraph());
    // Released outside the window; the mouse capture still brings the message to the box, which
    // then gives the capture up.
    InjectMouse(WM_LBUTTONUP, POINT{origin.x + 50, origin.y + 140});
    DrainQueue();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(box.PressCount(), 0);
    const int first = box.FirstVisibleParagraph();
    InjectMouse(WM_MOUSEMOVE, POINT{origin.x + 50, origin.y + 150});
    DrainQueue();
    EXPECT_EQ(box.FirstVisibleParagraph(), first);  // no button, no scrolling
}

TEST_F(EditBoxTest, VerticalScrolling)
{
    box.SetText(ManyLines(30).c_str());
    const int h = box.Paragraph(0).height;
    SendMessageA(box.m_hWnd, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(box.FirstVisibleParagraph(), 1);
    // The offset is negative when scrolled down: one line gives minus one line height.
    EXPECT_EQ(box.VerticalOffset(), -h);
    SendMessageA(box.m_hWnd, WM_VSCROLL, SB_LINEUP, 0);
    SendMessageA(box.m_hWnd, WM_VSCROLL, SB_LINEUP, 0);  // stays at the top
    EXPECT_EQ(box.FirstVisibleParagraph(), 0);
    // A page down brings the last visible paragraph to the top, so one paragraph stays in view
    // across the page.
    const int last = box.LastVisibleParagraph();
    SendMessageA(box.m_hWnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(box.FirstVisibleParagraph(), last);
    SendMessageA(box.m_hWnd, WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(box.FirstVisibleParagraph(), 0);
    SendMessageA(box.m_hWnd, WM_VSCROLL, SB_BOTTOM, 0);
    // Scrolling to the bottom puts the last of the 30 paragraphs at the top of the window, not a
    // last full page.
    EXPECT_EQ(box.FirstVisibleParagraph(), 29);
    SendMessageA(box.m_hWnd, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(box.FirstVisibleParagraph(), 0);
    // The wheel: down for a negative delta.
    SendMessageA(box.m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    // One wheel notch of 120 moves one paragraph, like a line scroll.
    EXPECT_EQ(box.FirstVisibleParagraph(), 1);
    SendMessageA(box.m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(box.FirstVisibleParagraph(), 0);
    // Scrolling moved the caret with the text.
    SendMessageA(box.m_hWnd, WM_VSCROLL, SB_LINEDOWN, 0);
    // The caret is still in the first line, which now lies one line height above the top margin of
    // 3, so its position is negative.
    EXPECT_EQ(box.CaretPixel().y, 3 - h);
}

TEST_F(EditBoxTest, HorizontalScrolling)
{
    box.SetText("a rather long line that runs far past the right edge of the window");
    SendMessageA(box.m_hWnd, WM_HSCROLL, SB_LINELEFT, 0);
    EXPECT_EQ(box.HorizontalOffset(), 0);  // at offset 0 nothing changes
    SendMessageA(box.m_hWnd, WM_HSCROLL, SB_LINERIGHT, 0);
    // One step is 15 pixels, and the offset turns negative as the view moves right.
    EXPECT_EQ(box.HorizontalOffset(), -15);
    SendMessageA(box.m_hWnd, WM_HSCROLL, SB_PAGERIGHT, 0);
    // A page is the full client width and adds to the 15 already scrolled. The step left then
    // takes back the 15 and the page left takes back the width, ending at exactly 0.
    EXPECT_EQ(box.HorizontalOffset(), -15 - box.GetClientSize().cx);
    SendMessageA(box.m_hWnd, WM_HSCROLL, SB_LINELEFT, 0);
    EXPECT_EQ(box.HorizontalOffset(), -box.GetClientSize().cx);
    SendMessageA(box.m_hWnd, WM_HSCROLL, SB_PAGELEFT, 0);
    EXPECT_EQ(box.HorizontalOffset(), 0);
    SendMessageA(box.m_hWnd, WM_HSCROLL, SB_PAGERIGHT, 0);
    SendMessageA(box.m_hWnd, WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(box.HorizontalOffset(), 0);
}

TEST_F(EditBoxTest, WrappingCutsAtWordsAndLongWords)
{
    box.SetWrap(true);
    box.SetText("слово слово слово слово слово слово слово слово");
    const CEditParagraph& p = box.Paragraph(0);
    ASSERT_GT(p.lines.size(), 1u);
    int total = 0;
    for (const CEditLine& l : p.lines) {
        // The lengths add up to the whole text and no line starts with a blank, so the blank at a
        // break belongs to the line it ends.
        total += l.length;
        // Lines break between words: each starts with a letter.
        EXPECT_NE(p.text[static_cast<size_t>(l.start)], ' ');
    }
    EXPECT_EQ(total, static_cast<int>(p.text.size()));
    // Holds because the wrapped lines of this paragraph are all equally high.
    EXPECT_EQ(p.height, p.lines[0].height * static_cast<int>(p.lines.size()));
    // A word wider than the window is cut where it reaches the width.
    box.SetText(std::string(80, 'W').c_str());
    EXPECT_GT(box.Paragraph(0).lines.size(), 1u);
    // Narrower window, more lines.
    const size_t before = box.Paragraph(0).lines.size();
    // Only the width changes, from 200 to 120; the resize alone must wrap the existing text again.
    box.MoveWindow(10, 10, 120, 100);
    EXPECT_GT(box.Paragraph(0).lines.size(), before);
}

TEST_F(EditBoxTest, SelectionIsDrawnWhiteOnBlack)
{
    box.SetText("MMMM MMMM");
    const int h = box.Paragraph(0).height;
    // Unselected: dark text on the window colour.
    const RECT firstWord{3, 3, 30, 3 + h};
    EXPECT_TRUE(AnyPixel(firstWord, GetSysColor(COLOR_WINDOW)));
    EXPECT_FALSE(AnyPixel(firstWord, RGB(0, 0, 0)) && !AnyPixel(firstWord, GetSysColor(COLOR_WINDOW)));
    box.SetSelection(0, 0, 0, 4, true);
    // The text starts at y = 3, so row 4 lies in the background strip over the letters.
    EXPECT_EQ(Pixel(8, 4), RGB(0, 0, 0));  // black background above the glyphs
    EXPECT_TRUE(AnyPixel(firstWord, RGB(255, 255, 255)));
    // The unselected word keeps the window colour.
    const RECT secondWord{60, 3, 80, 3 + h};
    // Black alone is allowed here, as the letters may be dark; black with no window colour at all
    // would mean the selection had spilled over.
    EXPECT_FALSE(AnyPixel(secondWord, RGB(0, 0, 0)) && !AnyPixel(secondWord, GetSysColor(COLOR_WINDOW)));
}

TEST_F(EditBoxTest, HoverTurnsHotAndBack)
{
    EXPECT_EQ(box.HotState(), 8);
    const POINT origin = Origin();
    InjectMouse(WM_MOUSEMOVE, POINT{origin.x + 20, origin.y + 20});
    DrainQueue();
    EXPECT_EQ(box.HotState(), 1);
    // 300 and 200 lie outside the box, which is 200 x 100. The clock is moved on before the queue
    // is drained, so a timed check of the pointer can fall due.
    InjectMouse(WM_MOUSEMOVE, POINT{origin.x + 300, origin.y + 200});
    AdvanceVirtualClock(100);
    DrainQueue();
    EXPECT_EQ(box.HotState(), 8);
}

}  // namespace
