// Scripts drive a tree, a widget panel and a label through their objects,
// as a person sees it: formgrid --objects, its buttons pressed with the
// mouse. The tree fills and marks a subtree, the walk's count lands in the
// label, the label moves and turns red, the group box gets its caption,
// the panel collapses and docks. The panel "Info" pops up as an information
// window over the form and goes on Esc or a click elsewhere, and pops up
// again, with and without a window manager.
// Screenshots go to $TAVRO_SHOTS when it is set.
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

namespace {

using x11test::U;

class X11FormGridObjects : public x11test::X11OutputTest {
protected:
    X11FormGridObjects() : X11OutputTest("formgrid_objects.txt") {}
    void Press(const char* button)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(PrintedPoint((std::string("Кнопка ") + button + ": ").c_str(), &x, &y)) << Output();
        ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.3 click 1"));
    }
    int Other(const RECT& r, uint32_t colour)
    {
        return CountPixels(r, [colour](uint32_t pixel) { return pixel != colour; });
    }
    int Reddish(const RECT& r)
    {
        return CountPixels(r, [](uint32_t p) {
            const uint32_t red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
            return red > 150 && green < 90 && blue < 90;
        });
    }
    // How many times a line starting with the label was printed, and the
    // four numbers after its last one.
    int Printings(const char* label, RECT* last = nullptr) const
    {
        const std::string text = Output(), key = U(label);
        int count = 0;
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            ++count;
            int l = 0, t = 0, r = 0, b = 0;
            if (last && std::sscanf(text.c_str() + at + key.size(), "%d %d %d %d", &l, &t, &r, &b) == 4)
                *last = RECT{l, t, r, b};
        }
        return count;
    }
    bool StartObjects(const char* database)
    {
        const std::string connect = testsupport::SqliteConnect(dir + "/" + database);
        return StartProgram(std::string(TAVRO_FORMGRID) + " --objects --connect '" + connect +
                                "' --make-demo --rows 50 --seconds 90",
                            output);
    }
};

using X11FormGridObjectsBoth = x11test::BothDisplays<X11FormGridObjects>;
INSTANTIATE_TEST_SUITE_P(, X11FormGridObjectsBoth, ::testing::Values(false, true), x11test::PassName);

TEST_F(X11FormGridObjects, ButtonScriptsFillWalkAndMarkTheTreeMoveTheLabelAndCollapseThePanel)
{
    ASSERT_TRUE(StartObjects("objects.db"));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = FindTitled(U("Группы: объекты"))).has_value(); }, 30)) << Output();
    ASSERT_TRUE(WaitFor([&] { return Printed("Объекты готовы") && Printed("Узлы: 0"); }, 20)) << Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("formgrid_objects_open");
    const RECT r = form->rect;
    const int clientLeft = r.left + 4, clientTop = r.top + 19;
    // The empty tree: white inside its border.
    const RECT treeInside{clientLeft + 12, clientTop + 12, clientLeft + 280, clientTop + 300};
    const uint32_t white = ScreenPixel(clientLeft + 150, clientTop + 150);
    EXPECT_EQ(Other(treeInside, white), 0);
    // The buttons' group box shows its frame over the form's background,
    // without a caption yet.
    const uint32_t formBack = ScreenPixel(clientLeft + 540, clientTop + 370);
    EXPECT_GT(Other(RECT{clientLeft + 550, clientTop + 40, clientLeft + 551, clientTop + 160}, formBack), 100);
    const RECT boxCaption{clientLeft + 560, clientTop + 12, clientLeft + 610, clientTop + 24};
    EXPECT_EQ(Other(boxCaption, formBack), 0);

    // Filled from the query, the first groups expanded and the first
    // group's subtree marked: the tree shows its rows.
    Press("Fill");
    ASSERT_TRUE(WaitFor([&] { return Printed("Узлы: 9, отмечено: "); }, 10)) << Output();
    EXPECT_FALSE(Printed("Узлы: 9, отмечено: 0\n")) << Output();
    ASSERT_TRUE(WaitFor([&] { return Other(treeInside, white) > 500; }, 10));

    // The walk visits every node and writes the count into the label.
    Press("Walk");
    ASSERT_TRUE(WaitFor([&] { return Printed("Надпись: Узлов: 9 @ 8 320"); }, 10)) << Output();

    // The label moves below the panel and turns red; its old place is
    // the form's background again.
    const uint32_t background = ScreenPixel(clientLeft + 540, clientTop + 370);
    const RECT oldPlace{clientLeft + 8, clientTop + 320, clientLeft + 288, clientTop + 342};
    const RECT newPlace{clientLeft + 300, clientTop + 170, clientLeft + 530, clientTop + 192};
    EXPECT_GT(Other(oldPlace, background), 20);
    EXPECT_EQ(Reddish(newPlace), 0);
    Press("Label");
    ASSERT_TRUE(WaitFor([&] { return Printed("Надпись: Узлов: 9 @ 300 170"); }, 10)) << Output();
    ASSERT_TRUE(WaitFor([&] { return Reddish(newPlace) > 20; }, 10));
    EXPECT_EQ(Other(oldPlace, background), 0);
    EXPECT_TRUE(WaitFor([&] { return Other(boxCaption, formBack) > 20; }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("formgrid_objects_label");

    // The panel collapses to its caption and docks: below the caption the
    // form's background shows where its cells stood.
    const RECT cells{clientLeft + 310, clientTop + 60, clientLeft + 520, clientTop + 140};
    EXPECT_GT(Other(cells, background), 0);
    Press("Panel");
    ASSERT_TRUE(WaitFor([&] { return Printed("Панель: свёрнута, закреплена"); }, 10)) << Output();
    ASSERT_TRUE(WaitFor([&] { return Other(cells, background) == 0; }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("formgrid_objects_panel");
    EXPECT_TRUE(ProgramRunning());
}

// "Подсказка" pops the panel up as an information window: a popup over the
// form, its caption active (light) and its cells on their cream; Esc closes
// it, it pops up again, and a click elsewhere on the form closes it again.
TEST_P(X11FormGridObjectsBoth, TheInfoPanelPopsUpAndGoesOnEscOrAClickElsewhere)
{
    ASSERT_TRUE(StartObjects("info.db"));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = FindTitled(U("Группы: объекты"))).has_value(); }, 30)) << Output();
    ASSERT_TRUE(WaitFor([&] { return Printed("Объекты готовы") && Printed("Подсказка: нет"); }, 20)) << Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const uint32_t cream = 0xFCFAEB;  // the panel's cell background, RGB(252, 250, 235)
    for (int round = 0; round < 2; ++round) {
        const int closedBefore = Printings("Подсказка: нет");
        const int shownBefore = Printings("Подсказка: ");
        Press("Hint");
        RECT at{};
        ASSERT_TRUE(WaitFor([&] { return Printings("Подсказка: ", &at) > shownBefore && at.right > at.left; }, 10))
            << Output();
        // Its cells' cream low in the body, clear of the text; the caption
        // band active (light) and on top, where the form is white.
        const int bodyX = at.right - 12, bodyY = at.bottom - 10;
        ASSERT_TRUE(WaitFor([&] { return (ScreenPixel(bodyX, bodyY) & 0xFFFFFF) == cream; }, 10))
            << std::hex << ScreenPixel(bodyX, bodyY) << " round " << round;
        const uint32_t caption = ScreenPixel(at.left + 8, at.top + 8);
        EXPECT_GT((caption >> 16) & 0xFF, 0xE0u) << std::hex << caption;  // not the inactive dark blue
        EXPECT_NE(caption & 0xFFFFFF, cream) << std::hex << caption;
        // It did not go at once: the focus it took stays with it.
        EXPECT_EQ(Printings("Подсказка: нет"), closedBefore);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Shot("formgrid_infopanel_shown" + std::to_string(round));
        if (round == 0) {
            ASSERT_TRUE(Shell("xdotool key Escape"));
        } else {
            // A click on the form's tree, away from the panel.
            ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(form->rect.left + 100) + " " +
                              std::to_string(form->rect.top + 150) + " sleep 0.2 click 1"));
        }
        ASSERT_TRUE(WaitFor([&] { return Printings("Подсказка: нет") > closedBefore; }, 10)) << Output();
        ASSERT_TRUE(WaitFor([&] { return (ScreenPixel(bodyX, bodyY) & 0xFFFFFF) != cream; }, 10)) << round;
        Shot("formgrid_infopanel_closed" + std::to_string(round));
    }
    EXPECT_TRUE(ProgramRunning());
}

}  // namespace
