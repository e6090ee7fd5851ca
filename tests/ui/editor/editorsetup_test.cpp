// The code editor's set-up: styles and settings, indentation after braces,
// brace highlighting and its clearing, call tips, completion, search, key
// help, and the word lists built from an injected result table.
#include "tests/ui/editor/editor_fixture.h"

#include "core/tables/table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Rows as the word query returns them.
struct WordRow {
    const char* name;
    const char* description;
    const char* full;
    const char* note;
    // The number becomes the "?N" mark after the name in the completion list and picks the keyword
    // list: 11 and 16 go to list 1, 9 and 20 to list 2, 12 to list 3.
    int flag;
};

// The order matters, because the expected lists below follow it. ODD stands right before Z so that
// its missing mark and blank show up as the joined item "ODDZ?12".
const WordRow kRows[] = {
    {"ABS", "ABS(Число)", "", "Абсолютное значение числа.", 12},
    {"ABSOLUTE", "ABSOLUTE(x)", "Full text", "", 12},
    {"ACOS", "ACOS(x)", "", "", 12},
    {"ЦЕНА", "Базовое понятие. Поле: price\nТип: N", "", "Цена товара", 11},
    {"ВЫРУЧКА", "Выражение: a+b\nТип: N", "", "", 16},
    {"КУРС", "Периодическая константа.Текущее значение:1\nТип: N", "", "", 9},
    {"НДС", "Константа. Значение: 20\nТип: N", "", "", 20},
    {"ODD", "odd", "odd full", "", 3},
    {"Z", "z", "", "", 12},
};

// Returns void because ASSERT_EQ may only be used in functions that do; a failed assertion leaves
// this helper, not the calling test.
void FillWordTable(CTable& table, const std::string& longFull = "")
{
    ASSERT_EQ(table.Create("words(name text, description_ text, fulldescr text, note text, flag int)", true), 0);
    for (const WordRow& row : kRows) {
        ASSERT_EQ(table.AppendBlank(), 0);
        // Field numbers follow the column order given to Create above: 0 is name, 4 is flag.
        table.SetFieldText(0, row.name);
        table.SetFieldText(1, row.description);
        // Only the row with flag 16, ВЫРУЧКА, takes the caller's long text; the other rows keep
        // their own.
        table.SetFieldText(2, row.flag == 16 && !longFull.empty() ? longFull.c_str() : row.full);
        table.SetFieldText(3, row.note);
        table.SetFieldInt(4, row.flag);
    }
}

class EditorSetupTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The delay is not tied to a window, so each test starts by setting it again; this
        // replaces the 30 or 60000 that another test may have left.
        SetEditorBraceDelay(1000);
    }
    const char* LoadWords(const std::string& longFull = "")
    {
        // The table is destroyed on return while tests go on using the returned pointer, so the
        // word list must not point into the table's storage.
        CTable table;
        FillWordTable(table, longFull);
        return BuildEditorWordLists(table);
    }
};

TEST_F(EditorSetupTest, StylesAndSettings)
{
    CCodeEditor& ed = Component();
    // 55 is the number under which the "tavro" lexer is registered.
    EXPECT_EQ(Sci(SCI_GETLEXER), 55);
    EXPECT_EQ(Sci(SCI_GETSTYLEBITS), 7);
    // The last argument is what Scintilla returns when the property is not set. It is chosen to
    // differ from the expected value here and in the next check, so an unset property fails both.
    EXPECT_EQ(Sci(SCI_GETPROPERTYINT, reinterpret_cast<WPARAM>("fold.comment"), 0), 1);
    EXPECT_EQ(Sci(SCI_GETPROPERTYINT, reinterpret_cast<WPARAM>("fold.compact"), 1), 0);
    EXPECT_EQ(Sci(SCI_GETMARGINWIDTHN, 0), 40);
    EXPECT_EQ(Sci(SCI_GETMARGINWIDTHN, 1), 20);
    // The folder mask has its top bit set, so the signed result is compared as 32 unsigned bits.
    EXPECT_EQ(static_cast<uint32_t>(Sci(SCI_GETMARGINMASKN, 1)), SC_MASK_FOLDERS);
    EXPECT_TRUE(Sci(SCI_GETMARGINSENSITIVEN, 1));
    EXPECT_EQ(ed.MarkerOf(SC_MARKNUM_FOLDER).symbol, SC_MARK_BOXPLUS);
    EXPECT_EQ(ed.MarkerOf(SC_MARKNUM_FOLDERTAIL).symbol, SC_MARK_LCORNERCURVE);
    EXPECT_EQ(ed.MarkerOf(SC_MARKNUM_FOLDEROPENMID).back, RGB(0, 0, 128));
    EXPECT_EQ(Sci(SCI_GETAUTOMATICFOLD), 7);
    EXPECT_EQ(Sci(SCI_GETMODEVENTMASK), 0x11E3);
    EXPECT_EQ(Sci(SCI_GETTABWIDTH), 4);
    const struct {
        int style;
        COLORREF fore, back;
        bool bold, italic;
        int size;
    } styles[] = {
        {0, RGB(0, 0, 0), RGB(255, 255, 255), false, false, 9},
        {2, RGB(0, 128, 0), RGB(255, 255, 255), false, false, 9},
        {9, RGB(0, 0, 240), RGB(255, 255, 255), true, false, 9},
        {10, RGB(0, 0, 0), RGB(255, 255, 255), true, false, 9},
        {40, RGB(0, 0, 127), RGB(220, 255, 220), true, true, 9},
        {26, RGB(236, 72, 236), RGB(255, 255, 255), true, false, 9},
        {27, RGB(0, 90, 97), RGB(255, 255, 255), false, false, 9},
        {STYLE_LINENUMBER, RGB(0, 0, 0), RGB(208, 208, 208), false, false, 8},
        {STYLE_BRACEBAD, RGB(255, 255, 255), RGB(255, 0, 0), true, false, 9},
        {STYLE_CALLTIP, RGB(0, 0, 128), RGB(255, 255, 255), false, false, 8},
    };
    for (const auto& s : styles) {
        // The style number is streamed into each check because a failure inside the loop would not
        // otherwise tell which row it came from.
        EXPECT_EQ(Sci(SCI_STYLEGETFORE, s.style), static_cast<LRESULT>(s.fore)) << s.style;
        EXPECT_EQ(Sci(SCI_STYLEGETBACK, s.style), static_cast<LRESULT>(s.back)) << s.style;
        EXPECT_EQ(Sci(SCI_STYLEGETBOLD, s.style), s.bold) << s.style;
        EXPECT_EQ(Sci(SCI_STYLEGETITALIC, s.style), s.italic) << s.style;
        EXPECT_EQ(Sci(SCI_STYLEGETSIZE, s.style), s.size) << s.style;
    }
    EXPECT_EQ(ed.StyleOf(STYLE_LINENUMBER).font, "Arial");
    // Colouring through the component: ЕСЛИ is a statement.
    SetText("ЕСЛИ x {15.03.2024}");
    EXPECT_EQ(Sci(SCI_GETSTYLEAT, 0), 9);
    // Each Cyrillic letter takes one byte, so the brace is at 7 and position 8 is the first digit.
    // A date in braces is coloured as one piece in style 10.
    EXPECT_EQ(Sci(SCI_GETSTYLEAT, 8), 10);
}

TEST_F(EditorSetupTest, EnterIndentsAndClosingBraceOutdents)
{
    SetText("");
    Type("if x {\n");
    // The new line takes one step of 4 columns after the open brace. With a tab width of 4 that is
    // the single tab seen in the text below.
    EXPECT_EQ(Sci(SCI_GETLINEINDENTATION, 1), 4);
    EXPECT_EQ(Caret(), Sci(SCI_GETLINEINDENTPOSITION, 1));
    Type("y\n");
    EXPECT_EQ(Sci(SCI_GETLINEINDENTATION, 2), 4);
    Type("}");
    // Typing the brace removes the indentation that the line inherited from "y".
    EXPECT_EQ(Sci(SCI_GETLINEINDENTATION, 2), 0);
    EXPECT_EQ(Text(), "if x {\r\n\ty\r\n}");
    // The braces are highlighted as a pair, at their new places.
    EXPECT_EQ(Component().BraceHighlightA(), static_cast<int>(Text().size()) - 1);
    // Position 5 is the opening brace. The closing one is at 12, the last character; had the tab
    // before it stayed, it would be at 13.
    EXPECT_EQ(Component().BraceHighlightB(), 5);
    EXPECT_EQ(Component().BraceHighlightStyle(), STYLE_BRACELIGHT);
}

TEST_F(EditorSetupTest, UnmatchedBracketIsClearedLater)
{
    // The short delay must run out within the waiting loop below, which makes at most 500 rounds
    // of about 5 ms.
    SetEditorBraceDelay(30);
    SetText("x");
    Sci(SCI_GOTOPOS, 1);
    Type(")");
    EXPECT_EQ(Component().BraceHighlightA(), 1);
    EXPECT_EQ(Component().BraceHighlightStyle(), STYLE_BRACEBAD);
    // The worker sends the clearing message to the window's thread.
    for (int n = 0; n < 500 && Component().BraceHighlightA() != -1; ++n) {
        // The window belongs to this thread, so the message is handled only when the queue is
        // drained here; sleeping alone would leave the highlight in place.
        DrainQueue();
        Sleep(5);
    }
    EXPECT_EQ(Component().BraceHighlightA(), -1);
}

TEST_F(EditorSetupTest, ANewerBracketKeepsItsHighlight)
{
    // The first pair gets a short delay and the second a very long one. The loop then waits about
    // 300 ms, enough for the first clearing to fall due but not the second, so a highlight that
    // vanishes was removed by the older request.
    SetEditorBraceDelay(100);
    SetText("");
    Type("(a)");
    int first = Component().BraceHighlightA();
    SetEditorBraceDelay(60000);
    Type("(b)");
    for (int n = 0; n < 60; ++n) {
        DrainQueue();
        Sleep(5);
    }
    EXPECT_NE(first, Component().BraceHighlightA());
    // The text is "(a)(b)": the first pair closes at 2, the second opens at 3 and closes at 5.
    EXPECT_EQ(Component().BraceHighlightA(), 5);
    EXPECT_EQ(Component().BraceHighlightB(), 3);
}

TEST_F(EditorSetupTest, CallTips)
{
    LoadWords();
    SetText("");
    Type("x = abs(");
    CCodeEditor& ed = Component();
    ASSERT_TRUE(ed.CallTipActive());
    // The lookup ignores case, and the tip joins the row's description and note with a line feed.
    // The highlight covers the 10 characters of the description.
    EXPECT_EQ(ed.CallTipText(), "ABS(Число)\nАбсолютное значение числа.");
    EXPECT_EQ(ed.CallTipHighlightStart(), 0);
    EXPECT_EQ(ed.CallTipHighlightEnd(), 10);
    Type("1)");
    EXPECT_FALSE(ed.CallTipActive());
    // Inside a string nothing is shown.
    SetText("s = 'abs");
    Sci(SCI_GOTOPOS, 8);
    Type("(");
    EXPECT_FALSE(ed.CallTipActive());
    // At the start of the text the probe two characters back reads as
    // outside a string.
    SetText("Z");
    EditorShowCallTip(editor, 1, 1, false, false);
    ASSERT_TRUE(ed.CallTipActive());
    EXPECT_EQ(ed.CallTipText(), "z");
    // Dwelling shows the tip, the end of the dwell takes it away.
    Sci(SCI_CALLTIPCANCEL);
    SCNotification scn{};
    // The notification is filled in by hand and passed straight to the handler, so the test needs
    // no mouse movement.
    scn.nmhdr = {editor, 100, SCN_DWELLSTART};
    scn.position = 1;
    EditorOnNotify(editor, &scn);
    EXPECT_TRUE(ed.CallTipActive());
    scn.nmhdr.code = SCN_DWELLEND;
    EditorOnNotify(editor, &scn);
    EXPECT_FALSE(ed.CallTipActive());
}

TEST_F(EditorSetupTest, LongTipsBreakAndFullTipsGoToTheClipboard)
{
    std::string longText(100, 'x');
    // With "a " in front, this blank is at index 87 of the full text. The wrap after 81 characters
    // puts it at offset 6 of the second line, too early to become a line feed, so it must survive
    // as a blank.
    longText.replace(85, 1, " ");
    LoadWords("a " + longText);
    SetText("ВЫРУЧКА");
    EditorShowCallTip(editor, 1, 7, true, false);
    CCodeEditor& ed = Component();
    ASSERT_TRUE(ed.CallTipActive());
    // The full text was wrapped after 81 characters; then a blank after 80
    // characters of a line becomes a line feed.
    std::string expected = "Понятие: ВЫРУЧКА\na " + longText.substr(0, 79) + "\n" + longText.substr(79);
    EXPECT_EQ(ed.CallTipText(), expected);
    Sci(SCI_CALLTIPCANCEL);
    // With the last argument set the text goes to the clipboard and no tip opens. The fourth
    // argument is false here, so it is the description that is copied and not the long text.
    EditorShowCallTip(editor, 1, 7, false, true);
    EXPECT_FALSE(ed.CallTipActive());
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard keeps ownership of this handle: it is unlocked after reading but must not be
    // freed, and the text must be read before CloseClipboard.
    HANDLE h = GetClipboardData(CF_TEXT);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "Понятие: ВЫРУЧКА\nВыражение: a+b\nТип: N");
    GlobalUnlock(h);
    CloseClipboard();
}

TEST_F(EditorSetupTest, CompletionAndKeyHelp)
{
    const char* list = LoadWords();
    SetText("y = aBs");
    Sci(SCI_GOTOPOS, 7);
    EditorCompleteWord(editor, list);
    CCodeEditor& ed = Component();
    ASSERT_TRUE(ed.AutoCompleteActive());
    ASSERT_EQ(ed.AutoCompleteItems().size(), 2u);
    // The word before the caret is matched as a prefix without regard to case, so "aBs" finds ABS
    // and ABSOLUTE but not ACOS. In Scintilla the "?12" suffix selects the item's image.
    EXPECT_EQ(ed.AutoCompleteItems()[0], "ABS?12");
    EXPECT_EQ(ed.AutoCompleteItems()[1], "ABSOLUTE?12");
    // Closes the list so that the next check cannot see this one still open.
    Sci(SCI_AUTOCCANCEL);
    SetText("y = qqq");
    Sci(SCI_GOTOPOS, 7);
    EditorCompleteWord(editor, list);
    EXPECT_FALSE(ed.AutoCompleteActive());
    SetText("y = ");
    Sci(SCI_GOTOPOS, 4);
    ShowAutoComplete(editor, list);
    ASSERT_TRUE(ed.AutoCompleteActive());
    // Nine rows give eight items, because ODD and Z run together into one.
    EXPECT_EQ(ed.AutoCompleteItems().size(), 8u);
    Sci(SCI_AUTOCCANCEL);

    ShowEditorHelp(editor);
    ASSERT_TRUE(ed.CallTipActive());
    EXPECT_EQ(ed.CallTipText(), kEditorHelpText);
    // The first 60 characters are exactly the first two lines, line feeds included.
    EXPECT_EQ(ed.CallTipText().substr(0, 60), "КРАТКАЯ СПРАВКА.\nCTRL-C\t\t\t\t Копировать выделенный фрагмент.\n");
    EXPECT_NE(ed.CallTipText().find("\nCTRL-SHIFT-SPACE\t Открытие списка"), std::string::npos);
    EXPECT_NE(ed.CallTipText().find("\nESC\t\t\t\t\t Выход без сохранения."), std::string::npos);
    // The heading has 16 characters; the highlight also takes in its line feed.
    EXPECT_EQ(ed.CallTipHighlightEnd(), 17);
}

TEST_F(EditorSetupTest, Search)
{
    SetText("foo bar foo bar");
    Sci(SCI_GOTOPOS, 0);
    EXPECT_EQ(EditorFindNext(editor, "bar", false, false, 0), 4);
    EXPECT_EQ(Sci(SCI_GETSELECTIONSTART), 4);
    EXPECT_EQ(Sci(SCI_GETSELECTIONEND), 7);
    // The search goes on from the selection left by the previous match, so the same call now finds
    // 12, and the next one finds nothing until wrapping is allowed.
    EXPECT_EQ(EditorFindNext(editor, "bar", false, false, 0), 12);
    EXPECT_EQ(EditorFindNext(editor, "bar", false, false, 0), -1);
    EXPECT_EQ(EditorFindNext(editor, "bar", true, false, 0), 4);
    // Backward with wrap finds a match after the caret.
    Sci(SCI_GOTOPOS, 2);
    EXPECT_EQ(EditorFindNext(editor, "bar", false, true, 0), -1);
    EXPECT_EQ(EditorFindNext(editor, "bar", true, true, 0), 12);
    EXPECT_EQ(Caret(), 12);
    // A backward match is selected with the caret at its front and the anchor at its end, 12 + 3.
    EXPECT_EQ(Sci(SCI_GETANCHOR), 15);
    // A selection longer than the text keeps the search inside it.
    Sci(SCI_SETSEL, 0, 7);
    int start = -1, end = -1;
    EXPECT_EQ(EditorFindText(editor, "foo", &start, &end, true, 0), 0);
    EXPECT_EQ(end, 3);
}

TEST_F(EditorSetupTest, WordListsFromRows)
{
    const char* list = LoadWords();
    ASSERT_NE(list, nullptr);
    // Flags other than 9, 11, 12, 16 and 20 have no mark and no blank.
    EXPECT_STREQ(list, "ABS?12 ABSOLUTE?12 ACOS?12 ЦЕНА?11 ВЫРУЧКА?16 КУРС?9 НДС?20 ODDZ?12");
    // Names are lower-cased and each is followed by a blank, which suits a lexer that lower-cases
    // words before the lookup.
    EXPECT_EQ(EditorWordList(1), "цена выручка ");
    EXPECT_EQ(EditorWordList(2), "курс ндс ");
    EXPECT_EQ(EditorWordList(3), "abs absolute acos z ");
    // ODD is counted although its flag puts it in no keyword list.
    EXPECT_EQ(EditorWordCount(), 9);
    // A second load reuses the lists; a new editor's lexer knows them.
    EXPECT_EQ(LoadEditorWordLists(nullptr), list);
    HWND second = CreateEditorWindow(parent, 101, false);
    SendMessageA(second, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("цена + курс"));
    EXPECT_EQ(SendMessageA(second, SCI_GETSTYLEAT, 0, 0), 8);
    EXPECT_EQ(SendMessageA(second, SCI_GETSTYLEAT, 7, 0), 10);
    // Passing false on creation leaves out the line number margin, which is 40 wide in the
    // fixture's editor.
    EXPECT_EQ(SendMessageA(second, SCI_GETMARGINWIDTHN, 0, 0), 0);
    FreeEditorWordLists();
    EXPECT_EQ(EditorWordCount(), 0);
    EXPECT_EQ(LoadEditorWordLists(nullptr), nullptr);
}

TEST(EditorWordSql, StatementTexts)
{
    // On SQL Server the "#" put before the name makes a temporary table that belongs to one
    // connection, so these statements have to share a connection.
    EXPECT_EQ(
        EditorWordsCreateSql("T1"),
        "CREATE TABLE #T1\t\t\t\t\t\t(name varchar(250), description_ varchar(250),\t\t\t fulldescr varchar(4096), "
        "note varchar(250), flag int )\t");
    // The builder trims outer blanks and doubles the quote, turning " it's " into 'it''s'. The
    // flag 12 is not a parameter; the builder supplies it.
    std::string insert = EditorWordsInsertSql("T1", "ABS", "ABS(Число)", " it's ", "short");
    EXPECT_EQ(insert.substr(0, 40), "INSERT INTO #T1 ( name, description_, fu");
    EXPECT_NE(insert.find("'ABS', 'ABS(Число)',\t\t'it''s',\t\t\t\t\t\t\t\t'short', 12 )"), std::string::npos);
    std::string select = EditorWordsSelectSql("T1");
    EXPECT_EQ(select.find("SELECT name, description_, fulldescr, note, flag\t"), 0u);
    EXPECT_NE(select.find("FROM #T1\t\t\t"), std::string::npos);
    EXPECT_NE(select.find("dbo.fn_getconstantval_str( sprconstants.code, '' )"), std::string::npos);
    EXPECT_NE(select.find("'Базовое понятие. Поле: '"), std::string::npos);
    const std::string tail = "ORDER BY UPPER( name ) COLLATE Cyrillic_General_BIN ";
    EXPECT_EQ(select.substr(select.size() - tail.size()), tail);
}

}  // namespace
