// The text box headless: editing, undo and redo, the edit-control messages
// (bounded copies), the password box that never hands its text out,
// formats, masks, the template and the parsing of values.
#include "ui/controls/textbox/textbox.h"

#include "platform/kernel/globalmem.h"
#include "support/clipboard_text.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/textbox/textchars.h"
#include "ui/framework/wndutil.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps the notification code, the high word of wParam, of each WM_COMMAND that reaches the
// parent. Tests clear the list before the step they check, or an older notice would satisfy Saw.
struct Owner : CGWnd {
    std::vector<int> codes;
    BOOL OnCommand(WPARAM w, LPARAM) override
    {
        codes.push_back(HIWORD(w));
        return TRUE;
    }
    bool Saw(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
};

class TextBoxTest : public FrameworkWindowTest {
protected:
    // The decimal separator is fixed here so that the expected number texts don't hang on the
    // system's settings. The codes are cleared last, after the queue is drained, so that notices
    // from creating and focusing the box don't count.
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 50, 50, 300, 100, nullptr, 0));
        ASSERT_TRUE(box.CreateBox(&owner, 0, 701));
        box.MoveWindow(10, 10, 200, 24);
        box.m_decimalSeparator = ',';
        SetFocus(box.m_hWnd);
        DrainQueue();
        owner.codes.clear();
    }
    // Characters go straight to the box as WM_CHAR, with no key-down before them. The loop
    // variable is unsigned because a Cyrillic byte in a signed char would be negative and reach
    // wParam sign-extended.
    void Type(const std::string& text)
    {
        for (unsigned char c : text)
            SendMessageA(box.m_hWnd, WM_CHAR, c, 0);
    }
    // The held keys are injected and drained before the key is sent, so that the box finds them
    // down when it handles WM_KEYDOWN. The key itself is sent, not posted, so it never passes
    // through TranslateMessage and no WM_CHAR follows: Ctrl+C here brings no control character.
    void Key(UINT vk, std::initializer_list<UINT> held = {})
    {
        for (UINT h : held)
            InjectKey(h, true);
        DrainQueue();
        SendMessageA(box.m_hWnd, WM_KEYDOWN, vk, 0);
        for (UINT h : held)
            InjectKey(h, false);
        DrainQueue();
    }
    static std::string ClipboardText() { return testsupport::ClipboardText(); }
    Owner owner;
    CCTextBox box;
};

// Ё is pinned as no letter although А and я are letters. In the Windows Cyrillic code page it lies
// outside the run from А to я, so a plain range test leaves it out.
TEST(TextCharsTest, ClassesEscapesAndWordMoves)
{
    EXPECT_FALSE(IsLetterChar(static_cast<unsigned char>('Ё')));
    EXPECT_FALSE(IsLetterChar('_'));
    EXPECT_TRUE(IsLetterChar(static_cast<unsigned char>('я')));
    EXPECT_TRUE(IsLetterChar(static_cast<unsigned char>('А')));
    EXPECT_TRUE(IsWordChar('5'));
    EXPECT_FALSE(IsWordChar('_'));
    EXPECT_FALSE(IsWordChar('-'));

    // The control character takes one place in the text and three on the display, so b is at index
    // 2 in the text and at 1 + 3 = 4 on the display. A display position inside the escape maps
    // back to the start of the escape.
    const std::string text = "a\rb";
    EXPECT_EQ(EscapeControlChars(text), "a#0Db");
    EXPECT_EQ(DisplayIndexOf(text, 2), 4);
    EXPECT_EQ(TextIndexOfDisplay(text, 2), 1);  // inside the escape: before it
    EXPECT_EQ(TextIndexOfDisplay(text, 4), 2);
    EXPECT_EQ(UnescapeHexRange("x#0d#41", 0, 4), "x\r#41");  // only inside the range

    EXPECT_EQ(FindWordEnd("ab cd", 0), 2);
    // Index 2 is the space after the first word. The search skips it and runs to the end of the
    // next word, 5.
    EXPECT_EQ(FindWordEnd("ab cd", 2), 5);
    EXPECT_EQ(FindWordStart("ab cd", 5), 3);
}

TEST_F(TextBoxTest, TypingNotifiesAndStopsAtTheMaximumLength)
{
    Type("Привет");
    EXPECT_EQ(box.Text(), "Привет");
    EXPECT_TRUE(owner.Saw(EN_UPDATE));
    EXPECT_TRUE(owner.Saw(EN_CHANGE));
    EXPECT_EQ(SendMessageA(box.m_hWnd, EM_GETMODIFY, 0, 0), 1);

    box.SetText("12345", false);
    box.SetMaxLength(5);
    // An index of -2 puts the caret at the end of the text.
    box.SetCaretIndex(-2);
    owner.codes.clear();
    Type("x");
    EXPECT_EQ(box.Text(), "12345");
    EXPECT_TRUE(owner.Saw(EN_MAXTEXT));
    // The overwrite flag belongs to the class, not to one box, so it must be switched off again or
    // later tests would overwrite too. In this mode the x replaces the 3 and the length stays 5,
    // which is why the full box takes it.
    CCTextBox::OverwriteMode() = true;
    box.SetCaretIndex(2);
    Type("x");
    CCTextBox::OverwriteMode() = false;
    EXPECT_EQ(box.Text(), "12x45");
}

TEST_F(TextBoxTest, UndoAndRedoWalkTheSavedSteps)
{
    Type("a");
    Type("b");
    Type("c");
    EXPECT_EQ(box.Undo(), 1);
    EXPECT_EQ(box.Text(), "ab");
    box.Undo();
    EXPECT_EQ(box.Text(), "a");
    EXPECT_EQ(box.Redo(), 1);
    EXPECT_EQ(box.Text(), "ab");
    box.Redo();
    EXPECT_EQ(box.Text(), "abc");

    // An edit after an Undo drops the redo steps.
    box.Undo();
    Type("x");
    EXPECT_EQ(box.Text(), "abx");
    EXPECT_EQ(box.Redo(), 0);

    // Ten steps at most: undoing everything stops at "abc", the state
    // ten steps before the last.
    box.SetText("", false);
    box.ClearUndo();
    Type("abcdefghijkl");
    // Each typed letter is a step of its own. The texts from twelve letters down to three are ten
    // states, the current one included; further Undo calls change nothing.
    for (int i = 0; i < 20; ++i)
        box.Undo();
    EXPECT_EQ(box.Text(), "abc");
}

TEST_F(TextBoxTest, BufferCopiesNeverPassTheCallersSize)
{
    box.SetText("Накладная 15", false);
    char buffer[8];
    std::memset(buffer, 'Z', sizeof buffer);
    // The size of 5 includes the terminating null: four characters and the null fill bytes 0 to 4,
    // so byte 5 is the first that must keep its Z.
    EXPECT_EQ(SendMessageA(box.m_hWnd, WM_GETTEXT, 5, reinterpret_cast<LPARAM>(buffer)), 4);
    EXPECT_STREQ(buffer, "Накл");
    EXPECT_EQ(buffer[5], 'Z');

    // EM_GETLINE: the first WORD of the buffer is its size.
    std::memset(buffer, 'Z', sizeof buffer);
    const WORD size = 6;
    std::memcpy(buffer, &size, sizeof size);
    // The six bytes are filled with text and no null is added, so the result is read by its
    // length. Only a buffer with room to spare, as the one of 32 below, ends in a null. The size
    // has to be written before each call because the text overwrites it.
    EXPECT_EQ(SendMessageA(box.m_hWnd, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer)), 6);
    EXPECT_EQ(std::string(buffer, 6), "Наклад");
    EXPECT_EQ(buffer[6], 'Z');
    char roomy[32];
    const WORD big = sizeof roomy;
    std::memcpy(roomy, &big, sizeof big);
    EXPECT_EQ(SendMessageA(box.m_hWnd, EM_GETLINE, 0, reinterpret_cast<LPARAM>(roomy)), 12);
    EXPECT_STREQ(roomy, "Накладная 15");
}

TEST_F(TextBoxTest, MessagesAnswerAsAnEditControl)
{
    box.SetText("один два", false);
    // EM_SETSEL takes a start and an end, the end not included: 5 to 8 is the second word.
    // SetSelection, used in other tests here, takes a start and a length instead.
    SendMessageA(box.m_hWnd, EM_SETSEL, 5, 8);
    DWORD start = 0, end = 0;
    EXPECT_EQ(SendMessageA(box.m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)),
              MAKELRESULT(5, 8));
    EXPECT_EQ(start, 5u);
    EXPECT_EQ(end, 8u);
    EXPECT_EQ(SendMessageA(box.m_hWnd, WM_GETTEXTLENGTH, 0, 0), 8);
    EXPECT_EQ(SendMessageA(box.m_hWnd, EM_GETLINECOUNT, 0, 0), 1);
    // A wParam of 1 makes the replacement undoable, which the EM_CANUNDO below relies on.
    SendMessageA(box.m_hWnd, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>("три"));
    EXPECT_EQ(box.Text(), "один три");
    EXPECT_EQ(SendMessageA(box.m_hWnd, EM_CANUNDO, 0, 0), 1);
    SendMessageA(box.m_hWnd, EM_UNDO, 0, 0);
    EXPECT_EQ(box.Text(), "один два");
    EXPECT_EQ(SendMessageA(box.m_hWnd, EM_CANREDO, 0, 0), 1);
    SendMessageA(box.m_hWnd, EM_REDO, 0, 0);
    EXPECT_EQ(box.Text(), "один три");
    // Setting the limit returns it and also drops the steps saved so far, so there is nothing left
    // to undo.
    EXPECT_EQ(SendMessageA(box.m_hWnd, EM_SETUNDOLIMIT, 3, 0), 3);
    EXPECT_EQ(SendMessageA(box.m_hWnd, EM_CANUNDO, 0, 0), 0);
    SendMessageA(box.m_hWnd, EM_SETREADONLY, 1, 0);
    Type("x");
    EXPECT_EQ(box.Text(), "один три");
    SendMessageA(box.m_hWnd, EM_SETREADONLY, 0, 0);

    // WM_CLEAR empties the whole text, not only the selection.
    SendMessageA(box.m_hWnd, EM_SETSEL, 0, 1);
    SendMessageA(box.m_hWnd, WM_CLEAR, 0, 0);
    EXPECT_EQ(box.Text(), "");
}

TEST_F(TextBoxTest, EditKeysCopyCutPasteAndMoveByWords)
{
    box.SetText("ab cd", false);
    Key(VK_RIGHT, {VK_CONTROL});
    // Ctrl+Right stops at the end of a word, not at the start of the next one: 2, then 5.
    EXPECT_EQ(box.Caret(), 2);
    Key(VK_RIGHT, {VK_CONTROL});
    EXPECT_EQ(box.Caret(), 5);
    Key(VK_LEFT, {VK_SHIFT});
    Key(VK_LEFT, {VK_SHIFT});
    EXPECT_EQ(box.SelLength(), 2);
    Key('C', {VK_CONTROL});
    EXPECT_EQ(ClipboardText(), "cd");
    Key('X', {VK_CONTROL});
    EXPECT_EQ(box.Text(), "ab ");
    // After Home the paste goes in front and leaves the caret at 2. Backspace then takes the d
    // before the caret, and Delete the a after it, leaving three characters for Ctrl+A.
    Key(VK_HOME);
    Key('V', {VK_CONTROL});
    EXPECT_EQ(box.Text(), "cdab ");
    Key(VK_BACK);
    EXPECT_EQ(box.Text(), "cab ");
    Key(VK_DELETE);
    EXPECT_EQ(box.Text(), "cb ");
    Key('A', {VK_CONTROL});
    EXPECT_EQ(box.SelLength(), 3);
}

TEST_F(TextBoxTest, APasswordBoxNeverHandsItsTextOut)
{
    // Both the clipboard and the primary selection get a known text first, so that any copy out of
    // the box would show as a change. The keys, the window messages and the menu command are all
    // tried, and a cut must also leave the text in place.
    CopyTextToClipboard(owner.m_hWnd, "прежнее");
    SetPrimarySelectionText("прежнее");
    box.SetInputMask("P*");
    box.SetText("тайна", false);
    EXPECT_EQ(box.DisplayText(), "*****");
    box.SelectAll(false);
    Key('C', {VK_CONTROL});
    Key(VK_INSERT, {VK_CONTROL});
    SendMessageA(box.m_hWnd, WM_COPY, 0, 0);
    SendMessageA(box.m_hWnd, WM_CUT, 0, 0);
    Key('X', {VK_CONTROL});
    SendMessageA(box.m_hWnd, WM_COMMAND, kTextCmdCopy, 0);
    EXPECT_EQ(ClipboardText(), "прежнее");
    EXPECT_EQ(box.Text(), "тайна");
    std::string primary;
    ASSERT_TRUE(GetPrimarySelectionText(&primary));
    EXPECT_EQ(primary, "прежнее");
    // Word moves still follow the real text.
    box.SetText("ab cd", false);
    // The display is five asterisks with no space in it, yet the caret stops at 2, the end of the
    // first real word.
    Key(VK_RIGHT, {VK_CONTROL});
    EXPECT_EQ(box.Caret(), 2);
    EXPECT_EQ(SendMessageA(box.m_hWnd, EM_GETPASSWORDCHAR, 0, 0), '*');
}

TEST_F(TextBoxTest, ControlCharactersShowEscapedAndCtrlShiftTTurnsEscapesBack)
{
    box.InsertText("a\rb", true);
    EXPECT_EQ(box.DisplayText(), "a#0Db");
    box.SetText("x#0dy", false);
    // Start 1 and length 3 cover exactly the escape, which Ctrl+Shift+T turns into one carriage
    // return.
    box.SetSelection(1, 3, false);
    Key('T', {VK_CONTROL, VK_SHIFT});
    EXPECT_EQ(box.Text(), "x\ry");
}

TEST(TextBoxNumberTextTest, TheNumberRule)
{
    // The separator stays even with no decimals, so 12.7 rounds to 13 followed by a comma. A value
    // between -1 and 0 keeps its minus sign although its whole part is 0.
    struct Case {
        double value;
        int precision;
        const char* text;
    } cases[] = {{1234.5, 2, "1234,50"}, {0.5, 2, "0,50"}, {0.05, 2, "0,05"},
                 {-0.05, 2, "-0,05"},    {12.7, 0, "13,"}, {-3, 1, "-3,0"}};
    for (const Case& c : cases)
        EXPECT_EQ(CCTextBox::NumberText(c.value, c.precision, ','), c.text) << c.value;
}

TEST_F(TextBoxTest, NumberBoxesKeepTheirSeparator)
{
    box.SetFormat(kTextBoxNumber, 6, 2, -1);
    box.SetText("", false);
    Type("125");
    Type(",");
    // The text has no decimals yet, and the comma sends the caret to 0. Return then parses the
    // value and writes it out with both decimals.
    EXPECT_EQ(box.Caret(), 0);
    Key(VK_RETURN);
    EXPECT_EQ(box.Text(), "125,00");
    EXPECT_DOUBLE_EQ(box.NumberValue(), 125);

    box.SetNumberValue(12.5, false);
    box.SetCaretIndex(-2);
    // In a text that already has its comma, at index 2, a typed comma selects the decimals behind
    // it. The next digit therefore replaces both, giving 12,7 until ParseValue pads it to 12,70.
    Type(",");
    EXPECT_EQ(box.SelStart(), 3);
    EXPECT_EQ(box.SelLength(), 2);
    Type("7");
    EXPECT_EQ(box.Text(), "12,7");
    box.ParseValue();
    EXPECT_EQ(box.Text(), "12,70");

    // The selection covers the 2, the comma and the 7 of 12,70. The digits go but the separator
    // stays, which leaves 1,0.
    box.SetSelection(1, 3, false);
    box.DeleteSelection(true);
    EXPECT_EQ(box.Text(), "1,0");

    box.SetNumberValue(1.5, false);
    box.SetCaretIndex(-2);
    Type("e");
    EXPECT_EQ(box.Text(), "1,50e");
    box.SetCaretIndex(0);
    // A second e is refused even at the front, and the caret moves to 5, behind the one already
    // there.
    Type("e");
    EXPECT_EQ(box.Text(), "1,50e");
    EXPECT_EQ(box.Caret(), 5);

    // Text that is no number shows 0.
    box.SetText("", false);
    box.InsertText("e", false);
    box.ParseValue();
    EXPECT_EQ(box.Text(), "0,00");
}

TEST_F(TextBoxTest, IntegerAndLogicalBoxes)
{
    box.SetIntegerValue(5, false);
    // A minus is a switch for the sign, not a character put at the caret: it adds the sign and
    // moves the caret along with the digits, and the next one takes both back.
    Type("-");
    EXPECT_EQ(box.Text(), "-5");
    EXPECT_EQ(box.Caret(), 1);
    Type("-");
    EXPECT_EQ(box.Text(), "5");
    EXPECT_EQ(box.Caret(), 0);
    Type("x");
    EXPECT_EQ(box.Text(), "5");
    box.SetText(" 4 2 ", false);
    box.ParseValue();
    EXPECT_EQ(box.IntValue(), 42);

    box.SetFormat(kTextBoxLogical, -1, -1, -1);
    box.SetIntegerValue(0, false);
    EXPECT_EQ(box.Text(), "Ложь");
    Type(" ");
    EXPECT_EQ(box.Text(), "Истина");
    Type(" ");
    EXPECT_EQ(box.Text(), "Ложь");
    for (const char* yes : {"y", "Д", "1"}) {
        // Each round starts from false again, or the first accepted key would make the others
        // pass.
        box.SetIntegerValue(0, false);
        Type(yes);
        EXPECT_EQ(box.Text(), "Истина") << yes;
    }
    Type("n");
    EXPECT_EQ(box.Text(), "Ложь");
    // 256 has a low byte of 0 and shows as false, so not every nonzero integer counts as true
    // here.
    box.SetIntegerValue(256, false);
    EXPECT_EQ(box.Text(), "Ложь");
}

TEST_F(TextBoxTest, DateMasksFollowTheOrderAndSeparator)
{
    struct Case {
        int order;
        char separator;
        const char* date;
        const char* dateTime;
    } cases[] = {{4, '.', "99.99.9999", "99.99.9999 99:99:99"},
                 {0, '.', "99.99.99", "99.99.99 99:99:99"},
                 {7, '-', "9999-99-99", "9999-99-99 99:99:99"}};
    for (const Case& c : cases) {
        box.m_dateOrder = c.order;
        box.m_dateSeparator = c.separator;
        EXPECT_EQ(std::string(CCTextBox::GetDateMask(&box)), c.date) << c.order;
        EXPECT_EQ(std::string(CCTextBox::GetDateTimeMask(&box)), c.dateTime) << c.order;
    }
    // Without a box the mask is an empty string and not a null pointer, from which std::string
    // could not be built.
    EXPECT_EQ(std::string(CCTextBox::GetDateMask(nullptr)), "");
}

TEST_F(TextBoxTest, DateBoxesFillTheirSlots)
{
    box.m_dateOrder = 4;
    box.m_dateSeparator = '.';
    box.SetFormat(kTextBoxDate, -1, -1, -1);
    EXPECT_EQ(box.Text(), "  .  .    ");
    Type("1");
    Type(".");  // a separator on a digit slot is refused
    // The 5 fills the second day slot, and the 0 and 3 pass over the fixed point into the month.
    // The separators need not be typed.
    Type("503");
    EXPECT_EQ(box.Text(), "15.03.    ");
    Type("2024");
    // Backspace blanks the slot and shifts nothing, so the template keeps its length and the 4 can
    // go back into the same place.
    Key(VK_BACK);
    EXPECT_EQ(box.Text(), "15.03.202 ");
    Type("4");
    Key(VK_RETURN);
    // The date is packed with the year from bit 16 up, the month from bit 8 and the day lowest.
    EXPECT_EQ(box.DateValue().date, (2024u << 16) | (3u << 8) | 15u);
    EXPECT_EQ(box.Text(), "15.03.2024");

    // A box with no digit holds the empty date; digits that make no date
    // are refused and kept as typed, the last date staying.
    box.SetFormat(kTextBoxDate, -1, -1, -1);
    Type("99");
    EXPECT_EQ(box.Text(), "99.  .    ");
    box.ParseValue();
    EXPECT_EQ(box.Text(), "99.  .    ");
    EXPECT_EQ(box.DateValue().date, (2024u << 16) | (3u << 8) | 15u);
    // Setting the format again lays out blank slots. Parsing those stores 0 over the last date,
    // while the digits 99 before had left it alone.
    box.SetFormat(kTextBoxDate, -1, -1, -1);
    box.ParseValue();
    EXPECT_EQ(box.DateValue().date, 0u);
}

// Text typed that the value type cannot hold is refused with a message
// for the person and left as typed by ParseValue; what it can hold is
// taken.
TEST_F(TextBoxTest, TextTheValueCannotHoldIsRefusedAndKept)
{
    // The limit of 15 counts the digits of the value, not the characters typed: 19 characters with
    // leading zeros pass as 12, while the four characters 1e20 are refused. The dates turn on the
    // calendar, so 29 February passes in 2024 and not in 2023.
    struct Case {
        int type;
        const char* typed;
        const char* shown;  // the text after typing
        const char* says;   // a part of the message; null: taken
    } cases[] = {
        {kTextBoxNumber, "1234567890123456789", "1234567890123456789", "15"},
        {kTextBoxNumber, "1000000000000000", "1000000000000000", "15"},
        {kTextBoxNumber, "999999999999999", "999999999999999", nullptr},
        {kTextBoxNumber, "0000000000000000012", "0000000000000000012", nullptr},
        {kTextBoxNumber, "1e20", "1e20", "15"},
        {kTextBoxInteger, "2147483647", "2147483647", nullptr},
        {kTextBoxInteger, "2147483648", "2147483648", "2147483647"},
        {kTextBoxInteger, "99999999999", "99999999999", "2147483647"},
        {kTextBoxDate, "31022026", "31.02.2026", "31.02.2026"},
        {kTextBoxDate, "29022023", "29.02.2023", "29.02.2023"},
        {kTextBoxDate, "29022024", "29.02.2024", nullptr},
        {kTextBoxDate, "", "  .  .    ", nullptr},
        {kTextBoxText, "31.02.2026", "31.02.2026", nullptr},
    };
    // The largest whole number of 15 digits goes through exactly.
    box.SetFormat(kTextBoxNumber, -1, 2, -1);
    box.SetText("", false);
    // A double holds whole numbers exactly up to 2 to the power 53, about 9.007e15, so fifteen
    // nines come back unchanged.
    Type("999999999999999");
    box.ParseValue();
    EXPECT_EQ(box.Text(), "999999999999999,00");
    EXPECT_DOUBLE_EQ(box.NumberValue(), 999999999999999.0);
    box.m_dateOrder = 4;
    box.m_dateSeparator = '.';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        box.SetFormat(c.type, -1, c.type == kTextBoxNumber ? 2 : -1, -1);
        box.SetText("", false);
        // For a date the format is set once more after the text was emptied, since that lays out
        // the blank slots. The row with nothing typed expects to find them.
        if (c.type == kTextBoxDate)
            box.SetFormat(c.type, -1, -1, -1);
        Type(c.typed);
        ASSERT_EQ(box.Text(), c.shown);
        CString message;
        EXPECT_EQ(box.RefusesTypedText(&message), c.says != nullptr);
        // Only refused text is parsed here. Accepted text would be written out anew in its format,
        // so it could differ from what was typed.
        if (c.says) {
            EXPECT_NE(std::string(message.GetText()).find(c.says), std::string::npos) << message.GetText();
            box.ParseValue();
            EXPECT_EQ(box.Text(), c.shown);
        }
    }
}

TEST_F(TextBoxTest, MasksFilterAndAccumulate)
{
    box.SetInputMask("!");
    // This mask turns letters into capitals, Cyrillic ones included.
    Type("abв");
    EXPECT_EQ(box.Text(), "ABВ");
    box.ResetDefaults();
    box.SetInputMask("9");
    // The second mask adds to the first and does not replace it. With both set, the letter and the
    // digit are stopped and only the space gets through. ResetDefaults is what drops earlier
    // masks.
    box.SetInputMask("A");
    Type("a1 ");
    EXPECT_EQ(box.Text(), " ");

    // A template that begins with a literal: Left from the first slot goes
    // to the template's end.
    box.ResetDefaults();
    // The digit slots are 1 to 3 between the brackets at 0 and 4, so the caret starts at 1 and the
    // end is 5.
    box.SetTemplateText("(999)");
    EXPECT_EQ(box.Caret(), 1);
    Key(VK_LEFT);
    EXPECT_EQ(box.Caret(), 5);
}

}  // namespace
