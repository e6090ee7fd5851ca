// The designer's dictionaries as a person meets them: the choose button of
// an expression window opens the picker, a filter narrows the functions
// and a double click inserts one; the designer's about box opens from its
// help menu and closes with its OK button.
#include "platform/kernel/codepage.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <signal.h>

#include <cstdlib>
#include <string>

namespace {

using x11test::U;

class X11Dictionaries : public x11test::X11ProgramTest {
protected:
    void SetUp() override
    {
        X11ProgramTest::SetUp();
        if (IsSkipped())
            return;
        dir = UseOwnUserFolders();
        connect = testsupport::PgConnect();
    }
    std::optional<x11test::ScreenWindow> WaitForWindow(const char* title)
    {
        std::optional<x11test::ScreenWindow> found;
        WaitFor([&] { return (found = FindTitled(U(title))).has_value(); }, 30);
        return found;
    }
    bool Gone(const char* title)
    {
        return WaitFor([&] { return !FindTitled(U(title)).has_value(); }, 30);
    }
    bool Click(const x11test::ScreenWindow& w, int x, int y, int clicks = 1)
    {
        return Shell("xdotool mousemove " + std::to_string(w.rect.left + x) + " " + std::to_string(w.rect.top + y) +
                     " sleep 0.3 click --repeat " + std::to_string(clicks) + " --delay 80 1");
    }
    std::string dir, connect;
};

}  // namespace

using X11DictionariesBoth = x11test::BothDisplays<X11Dictionaries>;
INSTANTIATE_TEST_SUITE_P(, X11DictionariesBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11DictionariesBoth, TheChooseButtonInsertsAFunctionPickedByDoubleClick)
{
    const std::string output = dir + "/expression.txt";
    ASSERT_TRUE(StartProgram(std::string(TAVRO_DESIGNERDIALOGS) + " expression --connect '" + connect + "'", output));
    const auto editor = WaitForWindow("Ввод выражения.");
    ASSERT_TRUE(editor) << testsupport::ReadFileBytes(output);
    // The choose button's arrow, then "Выбрать функцию".
    ASSERT_TRUE(Click(*editor, 92, 278));
    Shot("dictionaries_choose_menu");
    ASSERT_TRUE(Click(*editor, 177, 324));
    const auto picker = WaitForWindow("Выбор понятия/функции");
    ASSERT_TRUE(picker);
    Shot("dictionaries_picker");
    // The filter "ABS": the matching built-ins shown at once.
    ASSERT_TRUE(Click(*picker, 423, 44));
    ASSERT_TRUE(Shell("xdotool type --delay 40 ABS"));
    ASSERT_TRUE(Click(*picker, 559, 45));
    Shot("dictionaries_picker_filtered");
    ExpectShowsWhatWasDrawn(picker->id);
    // A double click on "ABS(Число)" inserts it at the caret.
    ASSERT_TRUE(Click(*picker, 106, 96, 2));
    ASSERT_TRUE(Gone("Выбор понятия/функции"));
    Shot("dictionaries_inserted");
    ExpectShowsWhatWasDrawn(editor->id);
    ASSERT_TRUE(Click(*editor, 387, 278));
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }));
    EXPECT_NE(testsupport::ReadFileBytes(output).find(U("ABS(Число)СУММА(Продажи.Сумма) * 1.2")), std::string::npos)
        << testsupport::ReadFileBytes(output);
}

TEST_F(X11Dictionaries, TheDesignersAboutBoxShowsTheConnection)
{
    const std::string output = dir + "/about.txt";
    ASSERT_TRUE(StartProgram(std::string(TAVRO_BLANKOVAR) + " '/c" + connect + "'", output));
    const auto main = WaitForWindow("Генератор отчетных форм Tavro");
    ASSERT_TRUE(main) << testsupport::ReadFileBytes(output);
    // The help menu (the last), its only item.
    ASSERT_TRUE(Click(*main, 327, 9));
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(main->rect.left + 360) + " " +
                      std::to_string(main->rect.top + 32)));
    Shot("dictionaries_help_menu");
    ASSERT_TRUE(Click(*main, 360, 32));
    const auto about = WaitForWindow("О программе");
    ASSERT_TRUE(about) << testsupport::ReadFileBytes(output);
    Shot("dictionaries_about");
    // OK: 63 x 27 at 72 and 39 from the client's right and bottom.
    const int border = (about->rect.right - about->rect.left - 570) / 2;
    ASSERT_TRUE(Click(*about, about->rect.right - about->rect.left - border - 72 + 30,
                      about->rect.bottom - about->rect.top - border - 39 + 13));
    EXPECT_TRUE(Gone("О программе"));
    kill(programPid, SIGTERM);
    EXPECT_TRUE(Gone("Генератор отчетных форм Tavro"));
}

TEST_F(X11Dictionaries, TheClassEditorAddsAPropertyAndSavesTheClass)
{
    testsupport::OdbcSession(connect).Run("DELETE FROM blankovar_classes WHERE name='ZAKAZ'");
    const std::string output = dir + "/class.txt";
    ASSERT_TRUE(StartProgram(std::string(TAVRO_DESIGNERDIALOGS) + " class --connect '" + connect + "'", output));
    const auto editor = WaitForWindow("Карточка описания класса объектов");
    ASSERT_TRUE(editor) << testsupport::ReadFileBytes(output);
    // Client points from the window's outer corner: the frame is as wide
    // on every side, and the title bar lies above the client.
    const int width = editor->rect.right - editor->rect.left, height = editor->rect.bottom - editor->rect.top;
    const int border = 3, top = 18;
    const auto at = [&](int x, int y, int clicks = 1) { return Click(*editor, border + x, top + y, clicks); };
    ASSERT_TRUE(at(300, 20));
    ASSERT_TRUE(Shell("xdotool type --delay 40 ZAKAZ"));
    Shot("class_editor_named");
    // "Свойства", the third row of the tree, then the add button.
    ASSERT_TRUE(at(80, 232));
    ASSERT_TRUE(at(20, 176));
    const auto ask = WaitForWindow("Название свойства");
    ASSERT_TRUE(ask);
    Shot("class_editor_ask");
    ASSERT_TRUE(Shell("xdotool type --delay 40 SUMMA"));
    const int askWidth = ask->rect.right - ask->rect.left;
    ASSERT_TRUE(Click(*ask, askWidth - border - 170 + 37, top + 78));
    ASSERT_TRUE(Gone("Название свойства"));
    // The property's initial value, then "Сохранить".
    ASSERT_TRUE(at(550, 390));
    ASSERT_TRUE(Shell("xdotool type --delay 40 100"));
    Shot("class_editor_property");
    ASSERT_TRUE(Click(*editor, width - border - 205 + 50, height - border - 37 + 13));
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }));
    EXPECT_NE(testsupport::ReadFileBytes(output).find(U("новая строка")), std::string::npos)
        << testsupport::ReadFileBytes(output);
    const auto rows =
        testsupport::OdbcSession(connect).Run("SELECT properties FROM blankovar_classes WHERE name='ZAKAZ'");
    ASSERT_TRUE(rows.ok) << rows.error;
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0], "name=#SUMMA#;class_=##;field=##;initval=#100#;expr=##;");
}

TEST_F(X11Dictionaries, ThePickersAddObjectCommandOpensTheClassEditor)
{
    const std::string output = dir + "/objects.txt";
    ASSERT_TRUE(
        StartProgram(std::string(TAVRO_DESIGNERDIALOGS) + " picker-objects --connect '" + connect + "'", output));
    const auto picker = WaitForWindow("Выбор понятия/функции");
    ASSERT_TRUE(picker) << testsupport::ReadFileBytes(output);
    const int border = 3, top = 18;
    // The root "Объекты", then the second button: add an object.
    ASSERT_TRUE(Click(*picker, 61, 66));
    ASSERT_TRUE(Click(*picker, border + 46, top + 21));
    const auto editor = WaitForWindow("Карточка описания класса объектов");
    ASSERT_TRUE(editor) << testsupport::ReadFileBytes(output);
    Shot("class_editor_from_picker");
    // "Отмена" closes the editor and leaves the picker open.
    ASSERT_TRUE(Click(*editor, editor->rect.right - editor->rect.left - border - 95 + 40,
                      editor->rect.bottom - editor->rect.top - border - 37 + 13));
    ASSERT_TRUE(Gone("Карточка описания класса объектов"));
    EXPECT_TRUE(FindTitled(U("Выбор понятия/функции")).has_value());
    ASSERT_TRUE(Shell("xdotool key Escape"));
    EXPECT_TRUE(WaitFor([&] { return !ProgramRunning(); }));
}
