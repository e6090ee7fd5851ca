// The report grid on an X display, played by xdotool as a person would:
// a cell dragged to a new place with the button held, a rubber band drawn
// around two cells, and the selection painted where the cells are.
#include "platform/kernel/codepage.h"
#include "platform/window/scrollinfo.h"
#include "ui/framework/wndclass.h"
#include "ui/listview/listview.h"
#include "x11/x11_fixture.h"

namespace x11test {
namespace {

class X11ListViewTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        // 254 pixels per inch: one pixel is ten document units.
        grid.Doc().m_zoomX = grid.Doc().m_zoomY = 254;
        ASSERT_TRUE(grid.CreateEx(0, "grid", WS_POPUP | WS_VISIBLE, 100, 80, 640, 400, nullptr, 0));
        a = grid.AddCell(RECT{1000, 1000, 3000, 2000});
        b = grid.AddCell(RECT{4000, 1000, 6000, 2000});
        grid.SetCellText(a, "Итого", false);
        grid.SetCellText(b, "Май", false);
        InvalidateRect(grid.m_hWnd, nullptr, TRUE);
        Settle();
        GetWindowRect(grid.m_hWnd, &window);
    }
    POINT At(int x, int y) const { return POINT{window.left + x, window.top + y}; }
    RECT Cell(CellId id) const
    {
        RECT r{};
        grid.GetCellDocRect(id, &r);
        return r;
    }
    CCListView grid;
    CellId a = kNoCell, b = kNoCell;
    RECT window{};
};

// The scroll bar follows the grid's size: after the window grows, a click
// in the trough below the thumb moves one page of the new height.
TEST_F(X11ListViewTest, AClickInTheScrollBarsTroughPagesByTheWindowsHeight)
{
    CCListView tall;
    tall.Doc().m_zoomX = tall.Doc().m_zoomY = 254;
    ASSERT_TRUE(tall.CreateEx(0, "tall", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 100, 80, 300, 100, nullptr, 0));
    // A hundred rows of 40 pixels (one scroll step each).
    for (int i = 0; i < 100; ++i)
        tall.AddCell(RECT{0, i * 400, 2000, i * 400 + 400});
    SetWindowPos(tall.m_hWnd, nullptr, 0, 0, 300, 420, SWP_NOMOVE | SWP_NOZORDER);
    Settle();
    RECT client{}, w{};
    GetClientRect(tall.m_hWnd, &client);
    GetWindowRect(tall.m_hWnd, &w);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(tall.m_hWnd, SB_VERT, &si));
    EXPECT_EQ(static_cast<int>(si.nPage), client.bottom / 40);
    ASSERT_TRUE(ClickAt(POINT{w.right - GetSystemMetrics(SM_CXVSCROLL) / 2, w.bottom - 60}));
    EXPECT_TRUE(PumpUntil([&] { return GetScrollPos(tall.m_hWnd, SB_VERT) == client.bottom / 40; }))
        << GetScrollPos(tall.m_hWnd, SB_VERT);
    tall.DestroyWindow();
    Settle();
}

TEST_F(X11ListViewTest, DragMovesACellAndARubberBandSelectsTwo)
{
    // Press on the first cell, drag it 100 pixels right and 30 down.
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(At(200, 150)) + " mousedown 1"));
    ASSERT_TRUE(PumpUntil([&] { return grid.IsCellSelected(a); }));
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(At(220, 155))));
    ASSERT_TRUE(PumpUntil([&] { return grid.DragState().moving; }));
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(At(300, 180))));
    ASSERT_TRUE(PumpUntil([&] { return grid.DragState().shown.left == 200; })) << grid.DragState().shown.left;
    ASSERT_TRUE(Shell("xdotool mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return Cell(a).left == 2000; }));
    EXPECT_EQ(Cell(a).top, 1300);
    EXPECT_EQ(Cell(a).right, 4000);
    Settle();
    Shot(grid.m_hWnd, "listview_moved");
    // The moved cell, the focus, is framed at its new place; the old place
    // is paper again.
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(At(200, 180)) == 0u; })) << std::hex << ScreenPixel(At(200, 180));
    EXPECT_EQ(ScreenPixel(At(300, 180)), 0xFFFFFFu);
    EXPECT_EQ(ScreenPixel(At(120, 110)), 0xFFFFFFu);

    // A rubber band from empty paper around both cells.
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(At(150, 60)) + " mousedown 1"));
    ASSERT_TRUE(PumpUntil([&] { return grid.DragState().rubberBand; }));
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(At(400, 150))));
    // Short of the ten pixels before the vertical scroll bar, where the
    // band would scroll the view.
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(At(608, 250))));
    ASSERT_TRUE(PumpUntil([&] { return grid.IsCellSelected(b); }));
    Settle();
    Shot(grid.m_hWnd, "listview_band");
    ASSERT_TRUE(Shell("xdotool mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return !grid.DragState().rubberBand; }));
    EXPECT_EQ(grid.GetSelectionCount(), 2);
    Settle();
    EXPECT_EQ(ScreenPixel(At(590, 190)), Rgb(CCell::kSelectionColor));
    Shot(grid.m_hWnd, "listview");
    grid.DestroyWindow();
}

// Copied cells as another X program reads them: the text with tabs and
// the HTML table (text/html).
TEST_F(X11ListViewTest, CopiedCellsReachOtherProgramsAsTextAndHtml)
{
    grid.SelectAll();
    ASSERT_TRUE(grid.CopyToClipboard());
    Settle();
    const std::string targets = Output("xclip -selection clipboard -o -t TARGETS");
    EXPECT_NE(targets.find("text/html"), std::string::npos) << targets;
    // One line per row of the selection, no lines for the space around it.
    EXPECT_EQ(Output("xclip -selection clipboard -o"), Cp1251ToUtf8("Итого\tМай\n"));
    const std::string html = Output("xclip -selection clipboard -o -t text/html");
    EXPECT_EQ(html.rfind("<html", 0), 0u) << html;
    EXPECT_NE(html.find("<!--StartFragment-->"), std::string::npos) << html;
    EXPECT_NE(html.find(Cp1251ToUtf8(">Итого</td>")), std::string::npos) << html;
    EXPECT_NE(html.find("</html>"), std::string::npos) << html;
    grid.DestroyWindow();
}

}  // namespace
}  // namespace x11test
