// The tree control on an X display, as a person uses it: keys expand and
// mark, typed Russian letters find a node, a click on a button collapses,
// and a name is edited in place (Enter keeps it, Escape cancels, a click
// outside ends the edit and still selects what it hits); a cut name shows
// in a tip, a header divider shows the tree's resize cursor, and a node
// dragged out drops its name on another window.
#include "x11_fixture.h"

#include "support/pg_cluster.h"
#include "support/test_server.h"

#include "forms/tree/tree_drop.h"
#include "forms/tree/tree_testing.h"
#include "forms/tree/treeedit.h"
#include "forms/tree/treetip.h"
#include "platform/kernel/codepage.h"
#include "ui/framework/oledroptarget.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"
#include "x11/x11_program.h"

#include <X11/extensions/Xfixes.h>

#include <optional>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace x11test;
using treetest::Fired;

class X11TreeTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Shell("setxkbmap -display " + ServerName() + " us,ru"));
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ASSERT_TRUE(top_.CreateEx(0, "Дерево", WS_POPUP | WS_VISIBLE, 100, 100, 320, 240, nullptr, 0));
        tree_.m_colors.SetColor(1, static_cast<CGColorValue>(RGB(255, 255, 255)));
        ASSERT_TRUE(tree_.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 320, 240, &top_, 1));
        drinks_ = treetest::Add(tree_, 0, "Напитки", 1);
        tea_ = treetest::Add(tree_, drinks_, "Чай", 11);
        coffee_ = treetest::Add(tree_, drinks_, "Кофе", 12);
        food_ = treetest::Add(tree_, 0, "Продукты", 2);
        grocery_ = treetest::Add(tree_, 0, "Бакалея", 3);
        ::SetFocus(tree_.m_hWnd);
        ASSERT_TRUE(Shell("xdotool mousemove 250 300"));
        Settle();
        ASSERT_TRUE(PumpUntil([&] { return HasXFocus(top_.m_hWnd); }));
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        tree_.DestroyWindow();
        top_.DestroyWindow();
        Shell("setxkbmap -display " + ServerName() + " us");
        Settle();
    }
    int32_t Current() { return tree_.GetCurrentNode() ? tree_.GetCurrentNode()->GetId() : -1; }
    CTreeNode* Node(int32_t id) { return tree_.FindNodeById(id); }
    // The screen point of a shown node's text.
    POINT TextPoint(int32_t id)
    {
        RECT r{};
        tree_.GetRowRect(Node(id), &r);
        return ScreenPoint(tree_.m_hWnd, r.left + 20, (r.top + r.bottom) / 2 - tree_.GetScrollY());
    }
    void Keys(const std::string& keys) { ASSERT_TRUE(Shell("xdotool key --delay 40 " + keys)); }

    CGWnd top_;
    treetest::RecordingTree tree_;
    int32_t drinks_ = 0;
    int32_t tea_ = 0;
    int32_t coffee_ = 0;
    int32_t food_ = 0;
    int32_t grocery_ = 0;
};

TEST_F(X11TreeTest, KeysExpandMarkAndFindByTypedLetters)
{
    tree_.m_mark = true;
    tree_.m_markSubTree = true;
    tree_.m_incrementalSearch = true;
    tree_.RebuildRows(true);
    Keys("Down Right");
    ASSERT_TRUE(PumpUntil([&] { return Node(drinks_)->IsExpanded(); }));
    EXPECT_EQ(Current(), drinks_);
    Keys("space");
    ASSERT_TRUE(PumpUntil([&] { return Node(drinks_)->IsMarked(); }));
    EXPECT_TRUE(Node(tea_)->IsMarked() && Node(coffee_)->IsMarked());
    Shot(top_.m_hWnd, "tree_marked");
    // Russian letters typed quickly find the first row that starts so.
    ASSERT_TRUE(Shell("xdotool type --delay 30 '" + Cp1251ToUtf8("ба") + "'"));
    ASSERT_TRUE(PumpUntil([&] { return Current() == grocery_; })) << tree_.GetSearchText().GetText();
    // After 1.5 s the search starts anew.
    std::this_thread::sleep_for(std::chrono::milliseconds(1700));
    Settle();
    ASSERT_TRUE(Shell("xdotool type --delay 30 '" + Cp1251ToUtf8("к") + "'"));
    ASSERT_TRUE(PumpUntil([&] { return Current() == coffee_; })) << tree_.GetSearchText().GetText();
    // A click on the expanded node's button collapses it.
    RECT r{};
    tree_.GetRowRect(Node(drinks_), &r);
    const int32_t h = Node(drinks_)->GetRowHeight();
    ASSERT_TRUE(ClickAt(ScreenPoint(tree_.m_hWnd, 5 + 7 + 5, r.top + (h - 11) / 2 + 1 + 5)));
    ASSERT_TRUE(PumpUntil([&] { return !Node(drinks_)->IsExpanded(); }));
    Shot(top_.m_hWnd, "tree_collapsed");
}

TEST_F(X11TreeTest, ANameIsEditedInPlace)
{
    tree_.m_editable = true;
    tree_.GetColumnAt(0)->editable = true;
    tree_.RebuildRows(true);
    Settle();
    ASSERT_TRUE(ClickAt(TextPoint(food_)));
    ASSERT_TRUE(PumpUntil([&] { return Current() == food_; }));
    // Enter opens the editor on the name; typing replaces it; Enter keeps it.
    Keys("Return");
    ASSERT_TRUE(PumpUntil([&] { return tree_.IsEditing(); }));
    Shot(top_.m_hWnd, "tree_editor");
    Settle();
    ASSERT_NE(CTreeInPlaceEdit::Active(), nullptr);
    EXPECT_EQ(GetFocus(), CTreeInPlaceEdit::Active()->m_hWnd);
    tree_.fired.clear();
    ASSERT_TRUE(Shell("xdotool type --delay 30 '" + Cp1251ToUtf8("Еда") + "'"));
    PumpUntil([&] { return CTreeInPlaceEdit::Active() && CTreeInPlaceEdit::Active()->TextLength() == 3; });
    Shot(top_.m_hWnd, "tree_typed");
    // The typed name stands where the cell's text stood: left in the box,
    // not scrolled, the caret right after it.
    if (CTreeInPlaceEdit* editor = CTreeInPlaceEdit::Active()) {
        EXPECT_EQ(editor->ScrollOffset(), 0);
        EXPECT_EQ(editor->CaretX(), editor->TextWidth(editor->Text(), editor->TextLength()));
    }
    Keys("Return");
    ASSERT_TRUE(PumpUntil([&] { return !tree_.IsEditing() && !tree_.fired.empty(); }))
        << tree_.IsEditing() << " " << tree_.fired.size() << " " << (GetFocus() == tree_.m_hWnd);
    EXPECT_EQ(tree_.fired, (std::vector<Fired>{{"valid", food_}}));
    EXPECT_EQ(tree_.lastValidText, "Еда");
    EXPECT_EQ(Node(food_)->GetColumnText(0), CString("Еда"));
    Shot(top_.m_hWnd, "tree_edited");
    // Escape changes nothing and fires nothing.
    Keys("Return");
    ASSERT_TRUE(PumpUntil([&] { return tree_.IsEditing(); }));
    EXPECT_EQ(tree_.fired.back(), (Fired{"when", food_}));
    tree_.fired.clear();
    ASSERT_TRUE(Shell("xdotool type --delay 30 'xyz'"));
    Keys("Escape");
    ASSERT_TRUE(PumpUntil([&] { return !tree_.IsEditing(); }));
    Settle();
    EXPECT_TRUE(tree_.fired.empty()) << tree_.fired.size();
    EXPECT_EQ(Node(food_)->GetColumnText(0), CString("Еда"));
    // A click outside ends the edit, and the click still selects the row
    // it hit.
    Keys("Return");
    ASSERT_TRUE(PumpUntil([&] { return tree_.IsEditing(); }));
    tree_.fired.clear();
    ASSERT_TRUE(ClickAt(TextPoint(grocery_)));
    ASSERT_TRUE(PumpUntil([&] { return !tree_.IsEditing() && Current() == grocery_; }));
    EXPECT_EQ(tree_.fired.front(), (Fired{"valid", food_}));
}

// Pixels the screen shows in a rectangle that are dark (text) or light.
int OnScreen(const RECT& r, bool dark)
{
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return 0;
    XImage* image = XGetImage(Probe(), DefaultRootWindow(Probe()), r.left, r.top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto p = static_cast<uint32_t>(XGetPixel(image, x, y));
            const uint32_t r8 = (p >> 16) & 0xFF, g8 = (p >> 8) & 0xFF, b8 = p & 0xFF;
            n += dark ? (r8 < 0x60 && g8 < 0x60 && b8 < 0x60) : (r8 > 0xE0 && g8 > 0xE0 && b8 > 0xE0);
        }
    XDestroyImage(image);
    return n;
}

TEST_F(X11TreeTest, ACutNameShowsInATipUntilThePointerLeaves)
{
    tree_.m_showItemTips = true;
    Node(grocery_)->SetColumnText(0, "Бакалея: крупы, мука, сахар, соль, макароны и приправы");
    tree_.RebuildRows(true);
    Settle();
    // Past the tree's right edge (x 420) along the row: the screen before.
    RECT row{};
    tree_.GetRowRect(Node(grocery_), &row);
    const POINT rowTop = ScreenPoint(tree_.m_hWnd, 0, row.top);
    const RECT beyond{422, rowTop.y, 480, rowTop.y + Node(grocery_)->GetRowHeight()};
    const int lightBefore = OnScreen(beyond, false);
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(TextPoint(grocery_))));
    ASSERT_TRUE(PumpUntil([&] { return tree_.GetTipWindow() && tree_.GetTipWindow()->IsShown(); }));
    Settle();
    RECT tip{};
    GetWindowRect(tree_.GetTipWindow()->m_hWnd, &tip);
    EXPECT_EQ(tip.top, rowTop.y);
    EXPECT_GT(tip.right, 480);
    // There the tip shows the rest of the name on the cell's white.
    EXPECT_GT(OnScreen(beyond, false), lightBefore + 300);
    EXPECT_GT(OnScreen(beyond, true), 20);
    Shot(top_.m_hWnd, "tree_tip");
    // A name that fits: no tip.
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(TextPoint(food_))));
    ASSERT_TRUE(PumpUntil([&] { return !tree_.GetTipWindow()->IsShown(); }));
    // Back on the cut name, then off the tree: the hover timer hides it.
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(TextPoint(grocery_))));
    ASSERT_TRUE(PumpUntil([&] { return tree_.GetTipWindow()->IsShown(); }));
    ASSERT_TRUE(Shell("xdotool mousemove 700 600"));
    ASSERT_TRUE(PumpUntil([&] { return !tree_.GetTipWindow()->IsShown(); }));
    Settle();
    EXPECT_EQ(OnScreen(beyond, false), lightBefore);
}

TEST_F(X11TreeTest, TheHeaderDividerShowsTheTreesResizeCursor)
{
    treetest::TwoColumnsUnderAHeader(tree_, 150, 100);
    Settle();
    auto shown = [] {
        XFixesCursorImage* image = XFixesGetCursorImage(Probe());
        const std::pair<int, int> shape{image ? image->width * 100 + image->height : 0,
                                        image ? image->xhot * 100 + image->yhot : 0};
        if (image)
            XFree(image);
        return shape;
    };
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(ScreenPoint(tree_.m_hWnd, 5 + 150, 12))));
    ASSERT_TRUE(PumpUntil([&] { return tree_.GetHeaderState() == 1; }));
    Settle();
    EXPECT_EQ(shown(), std::make_pair(1616, 707));
    // Dragged by a person: the column follows the pointer.
    ASSERT_TRUE(Shell("xdotool mousedown 1 mousemove " + Quoted(ScreenPoint(tree_.m_hWnd, 5 + 190, 12)) +
                      " sleep 0.2 mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return tree_.GetColumnWidth(0) == 190; })) << tree_.GetColumnWidth(0);
    // Off the divider: the arrow.
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(ScreenPoint(tree_.m_hWnd, 5 + 100, 12))));
    ASSERT_TRUE(PumpUntil([&] { return tree_.GetHeaderState() == 0; }));
    Settle();
    EXPECT_NE(shown(), std::make_pair(1616, 707));
}

TEST_F(X11TreeTest, ANodeDraggedOutIsDroppedOnAnotherWindow)
{
    treetest::TextDropWindow target;
    target.answer = DROPEFFECT_COPY;
    ASSERT_TRUE(target.CreateEx(0, "Цель", WS_POPUP | WS_VISIBLE, 500, 100, 150, 100, nullptr, 0));
    auto* registration = new COleDropTarget;
    ASSERT_TRUE(registration->Register(&target));
    Settle();
    ASSERT_TRUE(tree_.m_allowDragDrop);
    const POINT from = TextPoint(food_);
    // One xdotool run: the drag loop runs on this thread until the release.
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(from) + " mousedown 1 mousemove " +
                      Quoted(POINT{from.x + 4, from.y}) +
                      " mousemove 450 150 mousemove 560 150 sleep 0.3 "
                      "mousemove 565 152 mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return !target.dropped.empty(); }));
    EXPECT_EQ(target.dropped, "Продукты");
    EXPECT_EQ(tree_.GetLastDragEffect(), static_cast<DWORD>(DROPEFFECT_COPY));
    target.DestroyWindow();
    Settle();
}

}  // namespace

namespace {

// formgrid shows the goods groups as a tree beside its grid: a click
// selects a group, Right expands it, Space marks it, typed letters find
// another and Enter edits its name in place.
class X11FormGridTree : public x11test::X11ProgramTest {
protected:
    static std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
};

TEST_F(X11FormGridTree, TheGoodsGroupsExpandMarkFindAndEdit)
{
    const std::string dir = testsupport::TempDir();
    const std::string output = dir + "/formgrid_tree.txt";
    const std::string connect = testsupport::SqliteConnect(dir + "/groups.db");
    // The program's own display (not the shared one of the other tests)
    // gets the Russian layout as its second group.
    ASSERT_TRUE(Shell("setxkbmap us,ru"));
    ASSERT_TRUE(StartProgram(
        std::string(TAVRO_FORMGRID) + " --connect '" + connect + "' --make-demo --rows 200 --seconds 120", output));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = FindTitled(x11test::U("Товары"))).has_value(); }, 30))
        << testsupport::ReadFileBytes(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // The tree stands at (720, 8) of the client, 212 by 254 (the panel below it).
    const RECT r = form->rect;
    const RECT tree{r.left + 4 + 720, r.top + 19 + 8, r.left + 4 + 720 + 212, r.top + 19 + 8 + 254};
    const auto dark = [](uint32_t p) { return (p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60; };
    // The tree fills in a moment after the form shows (longer on a busy
    // machine): its group names are waited for.
    int closed = 0;
    EXPECT_TRUE(WaitFor([&] { return (closed = CountPixels(tree, dark)) > 20; }, 15)) << "no group names drawn";
    Shot("formgrid_tree_open");
    // The first group (Бытовая химия): selected, expanded, marked.
    ASSERT_TRUE(Shell("xdotool mousemove " + At(tree.left + 90, tree.top + 5 + 9) +
                      " sleep 0.2 click 1 sleep 0.3 "
                      "key --delay 100 Right space"));
    ASSERT_TRUE(WaitFor([&] { return CountPixels(tree, dark) > closed + 20; }, 10)) << CountPixels(tree, dark);
    Shot("formgrid_tree_expanded");
    // Typed letters find "Продукты"; Enter edits its name, the typed name
    // and Enter keep it. (xdotool's type takes every word after it as text:
    // the keys go in commands of their own.)
    const auto printed = [&](const char* text) {
        return testsupport::ReadFileBytes(output).find(x11test::U(text)) != std::string::npos;
    };
    ASSERT_TRUE(Shell("xdotool type --delay 60 '" + x11test::U("про") + "'"));
    ASSERT_TRUE(WaitFor([&] { return printed("Группа: Продукты"); }, 10)) << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(Shell("xdotool key Return sleep 0.5"));
    ASSERT_TRUE(Shell("xdotool type --delay 60 '" + x11test::U("Еда") + "'"));
    ASSERT_TRUE(Shell("xdotool sleep 0.2 key Return"));
    EXPECT_TRUE(WaitFor([&] { return printed("Группа: Еда"); }, 10)) << testsupport::ReadFileBytes(output);
    Shot("formgrid_tree_edited");
    ASSERT_TRUE(ProgramRunning()) << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(Shell("xdotool key alt+F4"));
}

}  // namespace
