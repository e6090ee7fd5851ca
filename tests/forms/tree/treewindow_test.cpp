// The tree in windows on the headless display, driven by injected mouse
// input: dragging a node out to a drop target of the same process, the tip
// window of cut texts with the hover timer, and the column-resize cursor.
#include <gtest/gtest.h>

#include <string>

#include "forms/tree/treetip.h"
#include "platform/window/winstate.h"
#include "tree_drop.h"
#include "tree_testing.h"
#include "ui/framework/oledroptarget.h"
#include "ui/framework/wnd_fixture.h"

namespace {

using treetest::Add;
using treetest::Fired;
using treetest::RecordingTree;
using treetest::TextDropWindow;

class TreeWindow : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(m_host.CreateEx(0, "host", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr, 0));
        m_tree.m_colors.SetColor(1, static_cast<CGColorValue>(RGB(255, 255, 255)));
        m_tree.m_colors.SetColor(2, static_cast<CGColorValue>(RGB(0, 0, 0)));
        ASSERT_TRUE(m_tree.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, &m_host, 1));
        m_a = Add(m_tree, 0, "Яблоки");
        m_b = Add(m_tree, 0, "Бананы");
        DrainQueue();
    }
    void TearDown() override
    {
        m_tree.DestroyWindow();
        m_host.DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    // The screen point a few pixels into the text of a shown node.
    POINT TextPoint(int32_t id)
    {
        RECT r{};
        m_tree.GetRowRect(m_tree.FindNodeById(id), &r);
        POINT p{r.left + 6 - m_tree.GetScrollX(), (r.top + r.bottom) / 2 - m_tree.GetScrollY()};
        ClientToScreen(m_tree.m_hWnd, &p);
        return p;
    }

    CGWnd m_host;
    RecordingTree m_tree;
    int32_t m_a = 0;
    int32_t m_b = 0;
};

TEST_F(TreeWindow, DraggingANodeOutDropsItsTextAsUnicode)
{
    TextDropWindow to;
    ASSERT_TRUE(to.CreateEx(0, "to", WS_POPUP | WS_VISIBLE, 400, 10, 200, 100, nullptr, 0));
    auto* target = new COleDropTarget;
    ASSERT_TRUE(target->Register(&to));
    // The tree registered its own drop target on creation, which allows
    // dragging.
    ASSERT_TRUE(m_tree.m_allowDragDrop);
    const POINT p = TextPoint(m_b);
    InjectMouse(WM_LBUTTONDOWN, p);
    InjectMouse(WM_MOUSEMOVE, POINT{p.x + 3, p.y});
    InjectMouse(WM_MOUSEMOVE, POINT{450, 40});
    InjectMouse(WM_MOUSEMOVE, POINT{460, 45});
    InjectMouse(WM_LBUTTONUP, POINT{460, 45});
    DrainQueue();
    EXPECT_EQ(to.drops, 1);
    EXPECT_EQ(to.dropped, "Бананы");
    // The block grows by 4096 bytes and holds the text and its zero.
    EXPECT_GE(to.blockSize, 7 * sizeof(WCHAR));
    EXPECT_EQ(m_tree.GetLastDragEffect(), static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(m_tree.fired.front(), (Fired{"click", m_b}));
    EXPECT_EQ(GetCapture(), nullptr);
    // A target that takes nothing: the drag ends without an effect.
    to.answer = DROPEFFECT_NONE;
    const POINT q = TextPoint(m_a);
    InjectMouse(WM_LBUTTONDOWN, q);
    InjectMouse(WM_MOUSEMOVE, POINT{q.x, q.y + 2});
    InjectMouse(WM_MOUSEMOVE, POINT{450, 40});
    InjectMouse(WM_LBUTTONUP, POINT{450, 40});
    DrainQueue();
    EXPECT_EQ(to.drops, 1);
    EXPECT_EQ(m_tree.GetDragText(), CString("Яблоки"));
    EXPECT_EQ(m_tree.GetLastDragEffect(), static_cast<DWORD>(DROPEFFECT_NONE));
    to.DestroyWindow();
}

TEST_F(TreeWindow, AVetoedClickStartsNoDrag)
{
    TextDropWindow to;
    ASSERT_TRUE(to.CreateEx(0, "to", WS_POPUP | WS_VISIBLE, 400, 10, 200, 100, nullptr, 0));
    auto* target = new COleDropTarget;
    ASSERT_TRUE(target->Register(&to));
    m_tree.vetoes = {{"click", m_b}};
    const POINT p = TextPoint(m_b);
    InjectMouse(WM_LBUTTONDOWN, p);
    InjectMouse(WM_MOUSEMOVE, POINT{p.x + 3, p.y});
    InjectMouse(WM_MOUSEMOVE, POINT{450, 40});
    InjectMouse(WM_LBUTTONUP, POINT{450, 40});
    DrainQueue();
    EXPECT_EQ(to.drops, 0);
    EXPECT_FALSE(m_tree.IsDragging());
    to.DestroyWindow();
}

// A tree that keeps the text of what is dropped on it.
class DropTree : public CTreeCtrl {
public:
    std::string dropped;

protected:
    BOOL OnDrop(void* data, DWORD effect, POINT pt) override
    {
        dropped = treetest::DroppedUnicodeText(data);
        return CTreeCtrl::OnDrop(data, effect, pt);
    }
};

TEST_F(TreeWindow, ANodeDraggedOntoAnotherTreeIsDroppedThere)
{
    CGWnd host;
    ASSERT_TRUE(host.CreateEx(0, "second", WS_POPUP | WS_VISIBLE, 400, 10, 200, 150, nullptr, 0));
    DropTree other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, &host, 2));
    const int32_t folder = Add(other, 0, "Фрукты");
    RECT r{};
    other.GetRowRect(other.FindNodeById(folder), &r);
    POINT over{r.left + 6, (r.top + r.bottom) / 2};
    ClientToScreen(other.m_hWnd, &over);
    const POINT p = TextPoint(m_a);
    InjectMouse(WM_LBUTTONDOWN, p);
    InjectMouse(WM_MOUSEMOVE, POINT{p.x + 2, p.y});
    InjectMouse(WM_MOUSEMOVE, over);
    InjectMouse(WM_MOUSEMOVE, POINT{over.x + 1, over.y});
    InjectMouse(WM_LBUTTONUP, POINT{over.x + 1, over.y});
    DrainQueue();
    EXPECT_EQ(other.dropped, "Яблоки");
    EXPECT_EQ(m_tree.GetLastDragEffect(), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(other.GetDropHighlightNode(), nullptr);
    other.DestroyWindow();
    host.DestroyWindow();
}

// Dark pixels (text) in a window's picture.
int DarkPixels(HWND window)
{
    UpdateWindow(window);
    RECT r{};
    GetClientRect(window, &r);
    HDC dc = GetDC(window);
    int dark = 0;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            if ((GetPixel(dc, x, y) & 0xFF) < 0x60)
                ++dark;
    ReleaseDC(window, dc);
    return dark;
}

TEST_F(TreeWindow, ACutTextShowsInATipWindowOverItsRowUntilThePointerLeaves)
{
    m_tree.m_showItemTips = true;
    const char* kLong = "Бананы из Эквадора, сорт Кавендиш, калибр 18 и больше, ящик";
    m_tree.FindNodeById(m_b)->SetColumnText(0, kLong);
    m_tree.RebuildRows(true);
    DrainQueue();
    InjectMouse(WM_MOUSEMOVE, TextPoint(m_b));
    DrainQueue();
    CTreeTip* tip = m_tree.GetTipWindow();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->IsShown());
    EXPECT_EQ(tip->GetText(), CString(kLong));
    // Over the row at the text's place, as high as the row, wider than the
    // tree.
    CTreeNode* node = m_tree.FindNodeById(m_b);
    RECT row{};
    m_tree.GetRowRect(node, &row);
    POINT text{CTreeCtrl::kMargin + node->FindItem(0)->textRect.left, row.top};
    ClientToScreen(m_tree.m_hWnd, &text);
    RECT placed{};
    GetWindowRect(tip->m_hWnd, &placed);
    EXPECT_EQ(placed.left, text.x - CTreeTip::kPadding);
    EXPECT_EQ(placed.top, text.y);
    EXPECT_EQ(placed.bottom - placed.top, node->GetRowHeight());
    EXPECT_GT(placed.right, 10 + 300);
    EXPECT_GT(DarkPixels(tip->m_hWnd), 100);
    // The mouse over the tip reaches the tree: a click selects the row.
    POINT onTip{placed.left + 20, placed.top + 3};
    InjectMouse(WM_MOUSEMOVE, onTip);
    InjectMouse(WM_LBUTTONDOWN, onTip);
    InjectMouse(WM_LBUTTONUP, onTip);
    DrainQueue();
    EXPECT_EQ(m_tree.GetCurrentNode(), node);
    // A row that fits: no tip.
    InjectMouse(WM_MOUSEMOVE, TextPoint(m_a));
    DrainQueue();
    EXPECT_FALSE(tip->IsShown());
    EXPECT_TRUE(m_tree.GetTipText().IsEmpty());
    // Back on the cut row, then away from the tree: timer 2 hides the tip
    // within its 50 ms.
    InjectMouse(WM_MOUSEMOVE, TextPoint(m_b));
    DrainQueue();
    ASSERT_TRUE(tip->IsShown());
    InjectMouse(WM_MOUSEMOVE, POINT{900, 700});
    DrainQueue();
    EXPECT_TRUE(tip->IsShown());
    AdvanceVirtualClock(60);
    DrainQueue();
    EXPECT_FALSE(tip->IsShown());
    EXPECT_EQ(m_tree.GetHotNode(), nullptr);
    // The tip goes with the tree's window.
    InjectMouse(WM_MOUSEMOVE, TextPoint(m_b));
    DrainQueue();
    ASSERT_TRUE(tip->IsShown());
    m_tree.DestroyWindow();
    EXPECT_FALSE(tip->IsShown());
}

TEST_F(TreeWindow, TheTreesOwnCursorShowsOverAColumnDivider)
{
    treetest::TwoColumnsUnderAHeader(m_tree, 120, 80);
    DrainQueue();
    HCURSOR resize = CTreeCtrl::ResizeCursor();
    ASSERT_NE(resize, nullptr);
    EXPECT_EQ(CTreeCtrl::ResizeCursor(), resize);  // one per process
    winsys::CursorPlanes shape;
    ASSERT_TRUE(winsys::CursorPlanesOf(resize, &shape));
    EXPECT_EQ(shape.systemId, 0u);
    EXPECT_EQ(shape.width, 16);
    EXPECT_EQ(shape.height, 16);
    EXPECT_EQ(shape.hotX, 7);
    EXPECT_EQ(shape.hotY, 7);
    // The hot spot lies between the bars, on white; the corner shows the
    // screen.
    EXPECT_EQ(shape.andMask[7 * 2] & 0x01, 0);
    EXPECT_EQ(shape.xorMask[7 * 2] & 0x01, 0x01);
    EXPECT_EQ(shape.andMask[0] & 0x80, 0x80);
    POINT divider{5 + 120, 12};
    ClientToScreen(m_tree.m_hWnd, &divider);
    InjectMouse(WM_MOUSEMOVE, divider);
    DrainQueue();
    EXPECT_EQ(m_tree.GetHeaderState(), 1);
    EXPECT_EQ(GetCursor(), resize);
    // Pressed and dragged: the column follows, the cursor stays.
    InjectMouse(WM_LBUTTONDOWN, divider);
    InjectMouse(WM_MOUSEMOVE, POINT{divider.x + 30, divider.y});
    DrainQueue();
    EXPECT_EQ(m_tree.GetColumnWidth(0), 150);
    EXPECT_EQ(GetCursor(), resize);
    InjectMouse(WM_LBUTTONUP, POINT{divider.x + 30, divider.y});
    // Off the divider: the arrow again.
    InjectMouse(WM_MOUSEMOVE, POINT{divider.x + 60, divider.y});
    DrainQueue();
    EXPECT_EQ(m_tree.GetHeaderState(), 0);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

}  // namespace
