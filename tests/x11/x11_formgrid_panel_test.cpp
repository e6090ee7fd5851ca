// The panel of the goods form on a display of its own: the form stored in
// PostgreSQL, its panel refreshing on its timer; a click on the link line
// runs its command, the expand button collapses and expands the panel.
// Screenshots go to $TAVRO_SHOTS when it is set.
#include "platform/kernel/codepage.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using x11test::U;

class X11FormGridPanel : public x11test::X11OutputTest {
protected:
    X11FormGridPanel() : X11OutputTest("formgrid_panel.txt") {}
    void Click(int x, int y)
    {
        ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.3 click 1"));
    }
};

TEST_F(X11FormGridPanel, TheStoredFormsPanelRunsItsLinkAndCollapses)
{
    ASSERT_NO_FATAL_FAILURE(StoreExampleForm("goods.xml", "PANELFORM", "Товары", DemoGoodsTable(300)));
    ASSERT_TRUE(StartProgram(std::string(TAVRO_FORMGRID) + " --connect '" + testsupport::PgConnect() +
                                 "' --object PANELFORM --seconds 120",
                             output));
    int linkX = 0, linkY = 0, buttonX = 0, buttonY = 0;
    ASSERT_TRUE(WaitFor([&] { return PrintedPoint("Ссылка панели: ", &linkX, &linkY); }, 30))
        << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(PrintedPoint("кнопка: ", &buttonX, &buttonY));
    ASSERT_TRUE(Printed("Панель: развёрнута")) << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(Printed("Отмечено: 0"));
    // The takings are written as the grid writes its sums: two decimals
    // after a comma, the whole part in threes apart by no-break spaces.
    double takings = 0;
    for (int i = 1; i <= 300; ++i)
        takings += (10 + i / 4.0) * (i % 250);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.2f", takings);
    std::string whole(digits, std::strchr(digits, '.')), grouped;
    for (size_t n = 0; n < whole.size(); ++n) {
        if (n > 0 && (whole.size() - n) % 3 == 0)
            grouped += '\xA0';
        grouped += whole[n];
    }
    grouped += std::string(",") + (std::strchr(digits, '.') + 1);
    EXPECT_GT(takings, 1e6);  // three groups at least
    ASSERT_TRUE(Printed("Строка панели: Выручка: " + grouped + "\n")) << testsupport::ReadFileBytes(output);
    Shot("formgrid_panel_open");
    // The link line runs its command.
    Click(linkX, linkY);
    ASSERT_TRUE(WaitFor([&] { return Printed("Отмечено: 1"); }, 10)) << testsupport::ReadFileBytes(output);
    // Past the double-click time: a second click of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Click(linkX, linkY);
    ASSERT_TRUE(WaitFor([&] { return Printed("Отмечено: 2"); }, 10)) << testsupport::ReadFileBytes(output);
    // The next refresh (every 3 seconds) shows the new count.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    Shot("formgrid_panel_linked");
    // The expand button collapses the panel to its caption, and expands it.
    Click(buttonX, buttonY);
    ASSERT_TRUE(WaitFor([&] { return Printed("Панель: свёрнута"); }, 10)) << testsupport::ReadFileBytes(output);
    Shot("formgrid_panel_collapsed");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Click(buttonX, buttonY);
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string text = testsupport::ReadFileBytes(output);
            return text.rfind(U("Панель: развёрнута")) > text.find(U("Панель: свёрнута"));
        },
        10))
        << testsupport::ReadFileBytes(output);
    Shot("formgrid_panel_expanded");
    ASSERT_TRUE(Shell("xdotool key alt+F4"));
}

}  // namespace
