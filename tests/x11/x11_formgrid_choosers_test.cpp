// The choosers form on a display of its own, stored in PostgreSQL: the
// supplier's select button opens the selection window over the query,
// Down and Enter take a row; a prefix typed into the box is resolved when
// the box is left; the goods group comes from the tree and a picture from
// the image selection form, on the plain display and under a window
// manager. Screenshots go to $TAVRO_SHOTS when it is set.
#include "platform/kernel/codepage.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using x11test::U;

class X11FormGridChoosers : public x11test::X11OutputTest {
protected:
    X11FormGridChoosers() : X11OutputTest("formgrid_choosers.txt") {}
    void Click(int x, int y)
    {
        ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.3 click 1"));
    }
    void Keys(const char* keys) { ASSERT_TRUE(Shell(std::string("xdotool key --delay 150 ") + keys)); }
};

class X11FormGridChoosersBoth : public x11test::BothDisplays<X11FormGridChoosers> {};
INSTANTIATE_TEST_SUITE_P(, X11FormGridChoosersBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11FormGridChoosersBoth, TheStoredFormsBoxesTakeTheirChoices)
{
    // The Russian letters come from the layout's second group, as a person
    // with a Russian layout types them.
    ASSERT_TRUE(Shell("setxkbmap us,ru"));
    ASSERT_NO_FATAL_FAILURE(StoreExampleForm(
        "choosers.xml", "CHOOSERS", "Выбор",
        {"DROP TABLE IF EXISTS demo_suppliers", "CREATE TABLE demo_suppliers (code varchar(10), name varchar(60))",
         "INSERT INTO demo_suppliers VALUES ('S01', 'Зелёная ферма'), ('S02', 'Северная мельница'), "
         "('S03', 'Чайный дом'), ('S04', 'Молочный двор')",
         "DROP TABLE IF EXISTS demo_groups",
         "CREATE TABLE demo_groups (ic integer, parent integer, name varchar(60), code varchar(10))",
         "INSERT INTO demo_groups VALUES (1, 0, 'Продукты', 'G01'), (2, 1, 'Напитки', 'G02'), "
         "(3, 0, 'Бытовая химия', 'G07')"}));
    ASSERT_TRUE(StartProgram(std::string(TAVRO_FORMGRID) + " --connect '" + testsupport::PgConnect() +
                                 "' --object CHOOSERS --seconds 120",
                             output));
    int supplierX = 0, supplierY = 0, groupX = 0, groupY = 0, pictureX = 0, pictureY = 0;
    ASSERT_TRUE(WaitFor([&] { return PrintedPoint("Кнопка Picture: ", &pictureX, &pictureY); }, 30))
        << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(PrintedPoint("Кнопка Supplier: ", &supplierX, &supplierY));
    ASSERT_TRUE(PrintedPoint("Кнопка Group: ", &groupX, &groupY));
    Shot("formgrid_choosers_open");

    // The select button: the rows of the query by name; Down, Enter (the
    // second by name).
    Click(supplierX, supplierY);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Shot("formgrid_choosers_supplier_window");
    Keys("Down Return");
    ASSERT_TRUE(WaitFor([&] { return Printed("Supplier: Молочный двор"); }, 10)) << testsupport::ReadFileBytes(output);

    // A typed prefix, resolved on leaving the box: the window opens on the
    // row that contains it and Enter takes it.
    Click(supplierX - 120, supplierY);
    Keys("ctrl+Delete");
    ASSERT_TRUE(Shell("xdotool type --delay 40 '" + U("Чай") + "'"));
    Keys("Tab");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Shot("formgrid_choosers_typed");
    Keys("Return");
    ASSERT_TRUE(WaitFor([&] { return Printed("Supplier: Чайный дом"); }, 10)) << testsupport::ReadFileBytes(output);

    // The goods group from the tree: the first group, Enter.
    Click(groupX, groupY);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Shot("formgrid_choosers_tree");
    Keys("Down Up Return");
    ASSERT_TRUE(WaitFor([&] { return Printed("Group: Продукты"); }, 10)) << testsupport::ReadFileBytes(output);

    // The folder: the dialog's caption is a text a person reads, not the
    // name of a resource the database does not hold; Esc leaves the box.
    int folderX = 0, folderY = 0;
    ASSERT_TRUE(PrintedPoint("Кнопка Folder: ", &folderX, &folderY));
    Click(folderX, folderY);
    ASSERT_TRUE(WaitFor([&] { return FindTitled(U("Выбор папки")).has_value(); }, 10))
        << "a folder dialog titled "
        << (FindTitled("@Sys_GetFolderOpenFileTitle") ? "@Sys_GetFolderOpenFileTitle" : "?");
    Shot("formgrid_choosers_folder");
    Keys("Escape");
    ASSERT_TRUE(WaitFor([&] { return !FindTitled(U("Выбор папки")).has_value(); }, 10));

    // A picture: the form opens under the box with picture 0 selected;
    // Right, Down moves to the picture below the second (seven a row);
    // Enter takes it.
    Click(pictureX, pictureY);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Shot("formgrid_choosers_picture");
    Keys("Right Down Return");
    ASSERT_TRUE(WaitFor([&] { return Printed("Picture: 8"); }, 10)) << testsupport::ReadFileBytes(output);
    // Beside its number the box shows the picture itself (the blue
    // triangle), in the square left of its two 18-pixel buttons.
    const int pictureMiddle = pictureX - 2 * 18;
    const RECT square{pictureMiddle - 9, pictureY - 9, pictureMiddle + 9, pictureY + 9};
    auto blue = [](uint32_t p) { return (p & 0xFF) > 120 && ((p >> 16) & 0xFF) < 80; };
    EXPECT_TRUE(WaitFor([&] { return CountPixels(square, blue) > 20; }, 5)) << CountPixels(square, blue);
    Shot("formgrid_choosers_chosen");
    ASSERT_TRUE(Shell("xdotool key alt+F4"));
}

}  // namespace
