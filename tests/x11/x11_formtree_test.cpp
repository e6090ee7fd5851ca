// The goods groups tree of examples/formtree as a person uses it: formdemo
// opens groups.xml over a PostgreSQL database holding the demo groups; a
// click and Right expand a group, Space marks it, typed Russian letters
// find a group, Enter edits its name in place and Enter keeps the typed
// one. What the screen shows is what the program drew after each step.
#include "platform/kernel/codepage.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using x11test::U;

class X11FormTree : public x11test::X11ProgramTest {
protected:
    static std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
};

using X11FormTreeBoth = x11test::BothDisplays<X11FormTree>;
INSTANTIATE_TEST_SUITE_P(, X11FormTreeBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11FormTreeBoth, TheGroupsExpandMarkFindAndAreRenamed)
{
    testsupport::UseTestOdbcIni();
    testsupport::OdbcSession pg(testsupport::PgConnect());
    ASSERT_TRUE(pg.connected()) << pg.error();
    std::ifstream in(std::string(TAVRO_SOURCE_DIR) + "/examples/formtree/groups.sql", std::ios::binary);
    std::ostringstream groups;
    groups << in.rdbuf();
    for (const std::string& sql : {std::string("DELETE FROM sprres WHERE folder = 1"), Utf8ToCp1251(groups.str())}) {
        const auto r = pg.Run(sql);
        ASSERT_TRUE(r.ok) << sql.substr(0, 200) << ": " << r.error;
    }
    // Russian letters come from the layout's second group.
    ASSERT_TRUE(Shell("setxkbmap us,ru"));
    const std::string output = testsupport::TempDir() + "/formtree.txt";
    ASSERT_TRUE(StartProgram(std::string(TAVRO_FORMDEMO) + " " + TAVRO_SOURCE_DIR +
                                 "/examples/formtree/groups.xml --connect '" + testsupport::PgConnect() +
                                 "' --seconds 90",
                             output));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = FindTitled(U("Группы товаров"))).has_value(); }, 30))
        << testsupport::ReadFileBytes(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    form = FindTitled(U("Группы товаров"));
    ASSERT_TRUE(form);
    Shot("formtree_open");
    ExpectShowsWhatWasDrawn(form->id);
    // The tree stands at (8, 8) of the form's client (below its caption).
    const RECT r = form->rect;
    const RECT tree{r.left + 4 + 8, r.top + 19 + 8, r.left + 4 + 8 + 344, r.top + 19 + 8 + 290};
    const auto dark = [](uint32_t p) { return (p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60; };
    const int closed = CountPixels(tree, dark);
    EXPECT_GT(closed, 20) << "no group names drawn";

    // The first group («Бытовая химия»): selected, expanded, marked.
    ASSERT_TRUE(Shell("xdotool mousemove " + At(tree.left + 90, tree.top + 5 + 9) +
                      " sleep 0.3 click 1 sleep 0.3 key --delay 100 Right space"));
    ASSERT_TRUE(WaitFor([&] { return CountPixels(tree, dark) > closed + 20; }, 10)) << CountPixels(tree, dark);
    Shot("formtree_expanded");
    ExpectShowsWhatWasDrawn(form->id);

    // Typed letters find «Продукты»: the selection moves there. Enter
    // edits its name, and the typed name and Enter keep it: the tree shows
    // another picture then.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::vector<uint32_t> marked = ScreenPixels(tree);
    ASSERT_TRUE(Shell("xdotool type --delay 60 '" + U("про") + "'"));
    EXPECT_TRUE(WaitFor([&] { return ScreenPixels(tree) != marked; }, 10)) << "the typed letters found nothing";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const std::vector<uint32_t> found = ScreenPixels(tree);
    Shot("formtree_found");
    ExpectShowsWhatWasDrawn(form->id);
    ASSERT_TRUE(Shell("xdotool key Return sleep 0.5"));
    ASSERT_TRUE(Shell("xdotool type --delay 60 '" + U("Еда") + "'"));
    ASSERT_TRUE(Shell("xdotool sleep 0.2 key Return"));
    EXPECT_TRUE(WaitFor([&] { return ScreenPixels(tree) != found; }, 10)) << "the name did not change";
    Shot("formtree_renamed");
    ExpectShowsWhatWasDrawn(form->id);
    EXPECT_TRUE(ProgramRunning()) << testsupport::ReadFileBytes(output);
}

}  // namespace
