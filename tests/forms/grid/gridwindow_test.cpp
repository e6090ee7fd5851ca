// The grid on its window under the headless backend: creation in a form,
// the scroll bars' ranges, off-screen painting with one copy per paint,
// the current-row band, vertical and horizontal scrolling, the current
// cell's moves, hit tests and column fitting.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "forms/grid/grid_testing.h"
#include "forms/grid/gridctrl.h"
#include "platform/gdi_canvas.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/sysparams.h"
#include "platform/window/winuser.h"
#include "ui/framework/wndclass.h"

namespace {

// Gives each test a new 400 x 300 grid on a 600 x 400 host, with four columns of 100, rows and
// header of 20, and 100 records. The tests compute their expected pixels and positions from these
// numbers, so a change here moves many of them.
class GridWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ASSERT_TRUE(m_host.CreateEx(0, "host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, 0));
        m_grid = new CGridCtrl;
        std::string columns;
        // Ids run from 1 to 4 while indexes run from 0 to 3. Calls that take an index and calls
        // that take an id therefore differ by one for the same column. Column 1 shows the name,
        // the others the quantity.
        for (int i = 1; i <= 4; ++i)
            columns += "<ColumnDescription><Id>" + std::to_string(i) + "</Id><Width>100</Width><Cell><Expression>" +
                       (i == 1 ? "name" : "qty") + "</Expression></Cell></ColumnDescription>";
        ASSERT_TRUE(
            m_grid->ApplyDescription(("<GridDescription><RowHeight>20</RowHeight><HeaderHeight>20</HeaderHeight>" +
                                      columns + "</GridDescription>")
                                         .c_str(),
                                     0));
        // CreateInForm is given no rectangle; the place and size come from these fields, so they
        // have to be set before the call.
        m_grid->m_createLeft = 0;
        m_grid->m_createTop = 0;
        m_grid->m_createWidth = 400;
        m_grid->m_createHeight = 300;
        ASSERT_TRUE(m_grid->CreateInForm(&m_host, &m_host, TRUE));
        // Creation succeeds although the grid reports an error for the missing statement. The data
        // comes from Rows instead, which sets a cursor directly.
        EXPECT_TRUE(m_grid->HasError()) << "no statement";
        Rows(100);
    }
    void TearDown() override
    {
        // The grid's window goes before the host's, since destroying a parent window destroys its
        // children too, and the object is deleted once its window is gone.
        m_grid->DestroyWindow();
        delete m_grid;
        m_host.DestroyWindow();
    }
    // Replaces the grid's data by n records. Record i holds the text "row i" and the quantity i,
    // so a value read back tells which record it came from. Tests call it again to change the
    // number of rows.
    void Rows(int n)
    {
        auto* cursor = new CDataCursor;
        ASSERT_EQ(cursor->Create("goods(name char(30), qty int)"), 0);
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(cursor->AppendBlank());
            cursor->Go(i);
            cursor->SetText(0, ("row " + std::to_string(i)).c_str());
            cursor->SetInt(1, i);
        }
        cursor->Go(0);
        m_grid->SetDataCursor(cursor, true);
        // The layout runs on both sides of UpdateScrollBars: scroll bars take room from the client
        // area, so widths worked out before they appear or vanish may no longer fit.
        m_grid->RecalcColumnLayout(false, false);
        m_grid->UpdateScrollBars();
        m_grid->RecalcColumnLayout(false, false);
    }
    // Empties the thread's queue, for every window on it. Posted messages wait until this runs,
    // and a pending paint is delivered here too, which matters to tests that count paints.
    void Pump()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    CGWnd m_host;
    // Created in SetUp and deleted in TearDown, so a test must not delete it.
    CGridCtrl* m_grid = nullptr;
};

TEST_F(GridWindow, TheWindowHasItsClassAndItsBars)
{
    char name[64] = {};
    GetClassNameA(m_grid->GetSafeHwnd(), name, sizeof name);
    EXPECT_STREQ(name, "IGridCtrl");
    // 100 rows of 20 do not fit: the vertical bar; 4 x 100 + margin and
    // fixed column do not fit 400 less the bar: the horizontal one.
    EXPECT_EQ(m_grid->GetScrollBarBits(), 3);
    RECT client{};
    ::GetClientRect(m_grid->GetSafeHwnd(), &client);
    const int bar = GetSystemMetrics(SM_CYHSCROLL);
    // The height left for rows once the horizontal bar and everything above the data are taken
    // off. When it is an exact multiple of the row height, the range gets one more row: 2020 and
    // not 2000.
    const int dataHeight = client.bottom - bar - m_grid->GetDataTop();
    const int rowsHeight = 100 * 20;
    EXPECT_EQ(m_grid->GetVerticalRange(), rowsHeight + (dataHeight % 20 == 0 ? 20 : 0));
    EXPECT_EQ(m_grid->GetHorizontalRange(), 400 + 20);
    // A hidden column does not widen it.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(m_grid->SetColumnWidth(i, 150, true));
    // The range is already the new one without a call of UpdateScrollBars: 4 x 150 + 20 = 620, and
    // with the last column hidden 3 x 150 + 20 = 470.
    EXPECT_EQ(m_grid->GetHorizontalRange(), 600 + 20);
    ASSERT_TRUE(m_grid->SetColumnVisible(3, false, true));
    EXPECT_EQ(m_grid->GetHorizontalRange(), 450 + 20);
    // Few rows and narrow columns: no bars, top row 0.
    Rows(3);
    // The fourth column is still hidden from above, so three columns of 50 are what has to fit
    // into the width.
    for (int i = 0; i < 3; ++i)
        m_grid->SetColumnWidth(i, 50, true);
    m_grid->UpdateScrollBars();
    EXPECT_EQ(m_grid->GetScrollBarBits(), 0);
    EXPECT_EQ(m_grid->GetTopRow(), 0);
}

TEST_F(GridWindow, TheExtraRowWhenTheDataHeightIsAMultipleOfTheRowHeight)
{
    // Heights chosen so that the usable data height is a multiple of 20.
    RECT client{};
    // The two heights differ by one pixel, so the data height can be a multiple of 20 for one of
    // them at most, and the other checks the range without the extra row.
    for (int height : {300, 301}) {
        MoveWindow(m_grid->GetSafeHwnd(), 0, 0, 400, height, TRUE);
        Pump();
        m_grid->UpdateScrollBars();
        ::GetClientRect(m_grid->GetSafeHwnd(), &client);
        const int dataHeight = client.bottom - GetSystemMetrics(SM_CYHSCROLL) - m_grid->GetDataTop();
        EXPECT_EQ(m_grid->GetVerticalRange(), 2000 + (dataHeight % 20 == 0 ? 20 : 0)) << height;
    }
}

TEST_F(GridWindow, OneCopyPerPaintAndNoneWhileSuspended)
{
    // Paints still pending from the set-up are used up first, or they would be counted below.
    Pump();
    const int before = m_grid->GetPaintCount();
    m_grid->Invalidate(FALSE);
    // UpdateWindow sends the paint message at once if something is invalid, so the count can be
    // read straight after it.
    UpdateWindow(m_grid->GetSafeHwnd());
    EXPECT_EQ(m_grid->GetPaintCount(), before + 1);
    m_grid->m_paintSuspended = TRUE;
    m_grid->Invalidate(FALSE);
    UpdateWindow(m_grid->GetSafeHwnd());
    // The window was invalidated and updated as before, but while painting is suspended the count
    // must not move.
    EXPECT_EQ(m_grid->GetPaintCount(), before + 1);
    m_grid->m_paintSuspended = FALSE;
    // A change of the system colours repaints the whole window.
    SendMessageA(m_grid->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
    UpdateWindow(m_grid->GetSafeHwnd());
    EXPECT_EQ(m_grid->GetPaintCount(), before + 2);
}

TEST_F(GridWindow, TheCurrentRowBandAndTheLayers)
{
    m_grid->m_currentLineColor = RGB(0, 0, 255);
    m_grid->GetDataCursor()->Go(2, true);
    // PaintBody is called directly on a canvas here, not through a paint message, so the displayed
    // rows are filled by hand after the cursor has moved.
    m_grid->FillDisplayedRows(nullptr, -1);
    const RECT all{0, 0, 400, 300};
    Canvas listMode(400, 300);
    m_grid->PaintBody(listMode.dc, all);
    // 150 from the data's left is the middle of the second column, which spans 100 to 200. rowY
    // gives the middle of a row: for row 2, 2 x 20 + 10 = 50 below the data top.
    const int x = m_grid->GetDataLeft() + 150;
    auto rowY = [&](int row) { return m_grid->GetDataTop() + row * 20 + 10; };
    const COLORREF band = listMode.At(x, rowY(2));
    const COLORREF plain = listMode.At(x, rowY(3));
    // The band colour is pure blue, so its tint shows as more blue than red. The row beside it has
    // both equal, which means no tint.
    EXPECT_GT(GetBValue(band), GetRValue(band) + 20) << std::hex << band;
    EXPECT_EQ(GetBValue(plain), GetRValue(plain)) << std::hex << plain;
    // Outside list mode the band is weaker.
    m_grid->m_listMode = false;
    Canvas cellMode(400, 300);
    m_grid->PaintBody(cellMode.dc, all);
    const COLORREF weak = cellMode.At(x, rowY(2));
    // Blue laid over the background takes red away. More red left than in list mode means a weaker
    // band, and the blue still above the red means that there is one.
    EXPECT_GT(GetRValue(weak), GetRValue(band)) << std::hex << weak << " " << band;
    EXPECT_GT(GetBValue(weak), GetRValue(weak));
    // HideSelection without the focus: no band.
    m_grid->m_hideSelection = true;
    // The focus goes to the host because hiding the selection depends on the grid not having it.
    // Row 2 must then look the same as row 3.
    SetFocus(m_host.GetSafeHwnd());
    Canvas hidden(400, 300);
    m_grid->PaintBody(hidden.dc, all);
    EXPECT_EQ(hidden.At(x, rowY(2)), hidden.At(x, rowY(3)));
    // Painting off: the background only.
    m_grid->m_paintEnabled = false;
    Canvas off(400, 300);
    // The canvas starts in a colour of its own, so a pixel that PaintBody left alone would not
    // match the back colour.
    off.Clear(RGB(1, 2, 3));
    m_grid->PaintBody(off.dc, all);
    EXPECT_EQ(off.At(x, rowY(2)), m_grid->GetBackColor());
    EXPECT_EQ(off.At(5, 5), m_grid->GetBackColor());
}

TEST_F(GridWindow, TheBandIsReducedOnADarkerBackground)
{
    m_grid->m_currentLineColor = RGB(0, 0, 255);
    const RECT r{10, 10, 60, 30};
    // Measures a band by the red it takes from the background. The band has no red itself, so the
    // stronger it is, the larger the loss. The canvas is cleared to the same colour that is set as
    // the row background.
    auto strength = [&](COLORREF back) {
        m_grid->m_rowBackColor = back;
        Canvas c(80, 40);
        c.Clear(back);
        m_grid->DrawTranslucentBand(c.dc, r, RGB(0, 0, 255), 70, false, false);
        return GetRValue(back) - GetRValue(c.At(30, 20));
    };
    // The first number in each note is the sum of the three channels: 3 x 245 = 735, 3 x 200 =
    // 600.
    const int white = strength(RGB(255, 255, 255));   // 765: no reduction
    const int light = strength(RGB(245, 245, 245));   // 735: 20 less
    const int darker = strength(RGB(200, 200, 200));  // 600: 40 less
    EXPECT_GT(white, light);
    // At equal strength a darker background loses less red, simply because it has less. Scaling
    // each loss to a background of 255 removes that effect, so what is compared is the strength of
    // the band.
    EXPECT_GT(light * 255 / 245, darker * 255 / 200);
}

TEST_F(GridWindow, AHiddenFixedColumnStartsTheDataAtTheScrollOffset)
{
    m_grid->SetShowFixedColumn(false);
    m_grid->RecalcColumnLayout(false, false);
    // Nothing is scrolled, so the offset is 0 and so is the first column's place.
    EXPECT_EQ(m_grid->GetColumnAt(0)->m_x, 0);
    m_grid->SetShowFixedColumn(true);
    m_grid->RecalcColumnLayout(false, false);
    // With the fixed column: margin + fixed width, once.
    EXPECT_EQ(m_grid->GetColumnAt(0)->m_x, m_grid->GetLeftMargin() + m_grid->GetFixedColumnWidth());
    EXPECT_EQ(m_grid->GetColumnAt(1)->m_x, m_grid->GetColumnAt(0)->m_x + 100);
}

TEST_F(GridWindow, ScrollMessagesMoveTheTopRowWithinTheRows)
{
    const HWND hwnd = m_grid->GetSafeHwnd();
    // Two counts matter below. A page moves by the displayed rows, while the lowest possible top
    // row comes from the fully visible ones, so that the last record can be seen whole.
    const int full = m_grid->GetFullyVisibleRowCount();
    ASSERT_GT(full, 5);
    SendMessageA(hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(m_grid->GetTopRow(), 1);
    SendMessageA(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(m_grid->GetTopRow(), 1 + m_grid->GetDisplayedRowCount());
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT) >= 0, true);
    SendMessageA(hwnd, WM_VSCROLL, SB_BOTTOM, 0);
    // With 100 records the top row ends at 100 - full, and one more line down has to stop there.
    // The same holds for row 0 at the upper end.
    EXPECT_EQ(m_grid->GetTopRow(), 100 - full) << "the last rows fill the view";
    SendMessageA(hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(m_grid->GetTopRow(), 100 - full);
    SendMessageA(hwnd, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(m_grid->GetTopRow(), 0);
    SendMessageA(hwnd, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(m_grid->GetTopRow(), 0);
    // The wheel: three lines a notch by default, up and down.
    SendMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)), 0);
    EXPECT_EQ(m_grid->GetTopRow(), 2 * m_grid->m_wheelLines);
    // One page a notch.
    m_grid->m_wheelLines = static_cast<int32_t>(WHEEL_PAGESCROLL);
    SendMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    Pump();
    EXPECT_EQ(m_grid->GetTopRow(), 6 + m_grid->GetDisplayedRowCount());
    // Horizontal: a line is the step, the offset stays within the range.
    SendMessageA(hwnd, WM_HSCROLL, SB_LINERIGHT, 0);
    // The offset is zero or negative: scrolling right moves the columns left, and a column stands
    // on the screen at its m_x plus the offset.
    EXPECT_EQ(m_grid->GetHorizontalOffset(), -20);
    SendMessageA(hwnd, WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_GE(m_grid->GetHorizontalOffset(), -m_grid->GetHorizontalRange());
    SendMessageA(hwnd, WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(m_grid->GetHorizontalOffset(), 0);
}

TEST_F(GridWindow, TheCurrentCellMovesWrapsAndIsKeptVisible)
{
    GridCellAddress cell;
    // The row counts from the top of the view, not from the first record. The column is given by
    // id.
    cell.row = 0;
    cell.columnId = 1;
    m_grid->SetCurrentCell(cell, true, true);
    // A header or fixed cell changes nothing.
    GridCellAddress header = cell;
    header.header = true;
    header.row = -1;
    // The call is made with a header address, and the current cell must still be the data cell set
    // before.
    m_grid->SetCurrentCell(header, true, true);
    EXPECT_FALSE(m_grid->GetCurrentCell().header);
    // Down, page down, last, first.
    GridCellAddress moving = m_grid->GetCurrentCell();
    ASSERT_TRUE(m_grid->MoveCurrentRow(&moving, 2, false));
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 1);
    ASSERT_TRUE(m_grid->MoveCurrentRow(&moving, 4, false));
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 1 + m_grid->GetDisplayedRowCount());
    ASSERT_TRUE(m_grid->MoveCurrentRow(&moving, 1, false));
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 99);
    // After the jump the view has scrolled, so record 99 is at row 99 less the top row, and that
    // row must be wholly visible.
    EXPECT_EQ(moving.row, 99 - m_grid->GetTopRow());
    EXPECT_GE(moving.row, 0);
    EXPECT_LT(moving.row, m_grid->GetFullyVisibleRowCount());
    // Down from the last row: no append, it stays.
    EXPECT_FALSE(m_grid->MoveCurrentRow(&moving, 2, false));
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 99);
    ASSERT_TRUE(m_grid->MoveCurrentRow(&moving, 0, false));
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 0);
    EXPECT_EQ(m_grid->GetTopRow(), 0);
    // Right from the last column: the first column of the next record;
    // left from the first: the last column of the previous one.
    moving.columnId = 4;
    // From column 4 of record 0 the move goes to column 1 of record 1, and the move left below
    // takes the same way back.
    ASSERT_TRUE(m_grid->MoveCurrentColumn(&moving, 3));
    EXPECT_EQ(moving.columnId, 1);
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 1);
    ASSERT_TRUE(m_grid->MoveCurrentColumn(&moving, 2));
    EXPECT_EQ(moving.columnId, 4);
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 0);
    // On the first record the row stays.
    moving.columnId = 1;
    // The move still reports success on the first record, although there is no previous one to go
    // to.
    ASSERT_TRUE(m_grid->MoveCurrentColumn(&moving, 2));
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 0);
    // A hidden column is skipped.
    ASSERT_TRUE(m_grid->SetColumnVisible(1, false, false));
    moving.columnId = 1;
    ASSERT_TRUE(m_grid->MoveCurrentColumn(&moving, 3));
    EXPECT_EQ(moving.columnId, 3);
}

TEST_F(GridWindow, NormalizingAndEnsuringAColumnVisible)
{
    m_grid->FillDisplayedRows(nullptr, -1);
    GridCellAddress cell;
    // Each part is out of range and is corrected for itself: the unknown id becomes the first
    // column, row 500 the last displayed row, and subrow 9 the first subrow.
    cell.row = 500;
    cell.columnId = 77;
    cell.subrow = 9;
    m_grid->NormalizeCellPosition(&cell);
    EXPECT_EQ(cell.columnId, 1);
    EXPECT_EQ(cell.row, m_grid->GetDisplayedRowCount() - 1);
    EXPECT_EQ(cell.subrow, 0);
    // A column right of the view: its right edge at the client edge; then
    // the first column again: its left edge exactly at the data left.
    ASSERT_TRUE(m_grid->EnsureCellVisible(0, 4, false));
    RECT client{};
    m_grid->GetClientRect(&client);
    const GridColumn* last = m_grid->GetColumnAt(3);
    // m_x does not include scrolling, so the offset is added to get the place on the screen.
    // Column 4 is scrolled just far enough for its right edge to meet the client edge.
    EXPECT_EQ(last->m_x + m_grid->GetHorizontalOffset() + last->m_width, client.right);
    ASSERT_TRUE(m_grid->EnsureCellVisible(0, 1, false));
    EXPECT_EQ(m_grid->GetColumnAt(0)->m_x + m_grid->GetHorizontalOffset(), m_grid->GetDataLeft());
    // A row below the view scrolls it in.
    ASSERT_TRUE(m_grid->EnsureCellVisible(60, -1, false));
    EXPECT_LE(m_grid->GetTopRow(), 60);
    EXPECT_GT(m_grid->GetTopRow() + m_grid->GetFullyVisibleRowCount(), 60);
}

TEST_F(GridWindow, HitTestsAndBorders)
{
    const int dataLeft = m_grid->GetDataLeft();
    // Left of the data: the fixed column, also when it is hidden.
    for (bool shown : {true, false}) {
        m_grid->SetShowFixedColumn(shown);
        const GridCellAddress fixed = m_grid->HitTest(dataLeft - 1, m_grid->GetDataTop() + 5);
        EXPECT_TRUE(fixed.fixed) << shown;
        EXPECT_EQ(fixed.columnId, -1) << shown;
    }
    m_grid->SetShowFixedColumn(true);
    m_grid->RecalcColumnLayout(false, false);
    // 150 falls into the second column, 100 to 200, and 25 into the second row, 20 to 40, which
    // has index 1.
    const GridCellAddress second = m_grid->HitTest(dataLeft + 150, m_grid->GetDataTop() + 25);
    EXPECT_EQ(second.columnId, 2);
    EXPECT_EQ(second.row, 1);
    EXPECT_FALSE(second.header);
    const GridCellAddress head = m_grid->HitTest(dataLeft + 50, m_grid->GetTopMargin() + 5);
    EXPECT_TRUE(head.header);
    // Column borders within 3 pixels, in the header band only.
    const int border = m_grid->GetColumnAt(0)->m_x + 100;
    EXPECT_EQ(m_grid->HitColumnBorder(POINT{border + 2, m_grid->GetTopMargin() + 5}), 0);
    EXPECT_EQ(m_grid->HitColumnBorder(POINT{border - 2, m_grid->GetTopMargin() + 5}), 0);
    EXPECT_EQ(m_grid->HitColumnBorder(POINT{border + 3, m_grid->GetTopMargin() + 5}), -1);
    EXPECT_EQ(m_grid->HitColumnBorder(POINT{border, m_grid->GetDataTop() + 5}), -1);
}

TEST_F(GridWindow, FittingToTheWidthAndExpandingTheLastColumn)
{
    RECT client{};
    m_grid->FitColumnsToWidth();
    m_grid->GetClientRect(&client);
    EXPECT_EQ(m_grid->GetContentWidth(), client.right);
    // Two visible columns, the last one widened to the edge.
    ASSERT_TRUE(m_grid->SetColumnVisible(2, false, false));
    ASSERT_TRUE(m_grid->SetColumnVisible(3, false, false));
    // 60 + 60 is far less than the client width, so the last visible column has room to grow. The
    // first must keep its 60.
    m_grid->SetColumnWidth(0, 60, true);
    m_grid->SetColumnWidth(1, 60, true);
    m_grid->ExpandLastColumn();
    // The client area is read again after the change, because bars that come or go alter its
    // width.
    m_grid->GetClientRect(&client);
    EXPECT_EQ(m_grid->GetContentWidth(), client.right);
    EXPECT_EQ(m_grid->GetColumnAt(0)->m_width, 60);
    // Only the first column visible: nothing changes.
    ASSERT_TRUE(m_grid->SetColumnVisible(1, false, false));
    m_grid->ExpandLastColumn();
    EXPECT_EQ(m_grid->GetColumnAt(0)->m_width, 60);
    // An index equal to the column count is rejected.
    EXPECT_FALSE(m_grid->SetColumnWidth(4, 10, false));
    EXPECT_EQ(m_grid->GetColumnIndexById(99), -1);
}

TEST_F(GridWindow, TheAutoUpdateTimerFollowsTheInterval)
{
    EXPECT_TRUE(m_grid->SetAutoUpdateInterval(500));
    EXPECT_TRUE(m_grid->SetAutoUpdateInterval(0));
    CGridCtrl windowless;
    // The call fails without a window to carry the timer, yet the interval is kept and can be read
    // back.
    EXPECT_FALSE(windowless.SetAutoUpdateInterval(500));
    EXPECT_EQ(windowless.GetAutoUpdateInterval(), 500);
}

}  // namespace

namespace {

// A window that keeps the registered message, the commands and the
// notifications it receives.
struct OwnerLog : CGWnd {
    // The registered message to record. While it is 0 nothing is watched; the test on it keeps
    // message 0 from being taken for a match.
    UINT watched = 0;
    std::vector<std::pair<WPARAM, LPARAM>> messages;
    std::vector<std::pair<WPARAM, LPARAM>> commands;
    std::vector<int> notifications;
    // The watched message and commands end here with 0. A notification is noted and then passed
    // on, so the base class still handles it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (watched && message == watched) {
            messages.emplace_back(wParam, lParam);
            return 0;
        }
        if (message == WM_COMMAND) {
            commands.emplace_back(wParam, lParam);
            return 0;
        }
        // lParam points to the sender's structure, which is good for the duration of the call, so
        // the code is copied out and the pointer is not kept.
        if (message == WM_NOTIFY && lParam)
            notifications.push_back(static_cast<int>(reinterpret_cast<NMHDR*>(lParam)->code));
        return CGWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(GridWindow, LookupsOfColumnsCellsAndRows)
{
    m_grid->FillDisplayedRows(nullptr, -1);
    EXPECT_EQ(m_grid->GetColumnId(2), 3);
    EXPECT_EQ(m_grid->GetColumnId(4), -1);
    EXPECT_EQ(m_grid->GetColumnSubrowCount(0), 1);
    EXPECT_EQ(m_grid->GetColumnHeaderRowCount(0), 1);
    EXPECT_EQ(m_grid->GetColumnSubrowCount(-1), 0);
    ASSERT_TRUE(m_grid->SetColumnVisible(1, false, false));
    EXPECT_EQ(m_grid->GetVisibleColumnWidth(1), 0);
    EXPECT_EQ(m_grid->GetVisibleColumnWidth(0), 100);
    // The last case shows that the fixed column skips the checks on subrow and column: subrow 7
    // and id -1 are accepted there, while a data cell with subrow 1 is refused.
    struct Case {
        GridCellAddress cell;
        bool valid;
    } cases[] = {
        {{0, 0, 1, false, false}, true},
        {{0, 1, 1, false, false}, false},                               // no second subrow
        {{0, 0, 9, false, false}, false},                               // no such column
        {{-1, 0, 1, true, false}, true},                                // the header
        {{m_grid->GetDisplayedRowCount(), 0, 1, false, false}, false},  // past the rows
        {{3, 7, -1, false, true}, true},                                // the fixed column
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_grid->IsCellAddressValid(c.cell), c.valid)
            << c.cell.row << "," << c.cell.subrow << "," << c.cell.columnId;
    EXPECT_EQ(m_grid->GetRowTop(0), m_grid->GetDataTop());
    EXPECT_EQ(m_grid->GetRowTop(2), m_grid->GetDataTop() + 40);
    // A row before the first or past the displayed ones gives 0, which lies above the data and so
    // cannot be a real row's top.
    EXPECT_EQ(m_grid->GetRowTop(-1), 0);
    EXPECT_EQ(m_grid->GetRowTop(m_grid->GetDisplayedRowCount()), 0);
    // The top-left cell follows the horizontal offset (column 2 is hidden).
    EXPECT_EQ(m_grid->GetTopLeftCell().columnId, 1);
    // Moving by 120 puts the first column, 100 wide, out of view. The second is hidden, so the one
    // with id 3 is now leftmost.
    m_grid->SetHorizontalOffset(-120);
    EXPECT_EQ(m_grid->GetTopLeftCell().columnId, 3);
    m_grid->SetHorizontalOffset(0);
    // Moves by position; the current cell's row follows the cursor.
    m_grid->FillDisplayedRows(nullptr, -1);
    ASSERT_TRUE(m_grid->GoToRow(4, false));
    m_grid->RefreshCurrentCellRow();
    EXPECT_EQ(m_grid->GetCurrentCell().row, 4);
    // From record 4, skipping 60 leads to record 64. The view has not followed, so no displayed
    // row belongs to the current cell and its row becomes -1.
    ASSERT_TRUE(m_grid->SkipRows(60, false));
    m_grid->RefreshCurrentCellRow();
    EXPECT_EQ(m_grid->GetCurrentCell().row, -1) << "not displayed";
    // The order counts: the view is scrolled to the record, the displayed rows are filled for the
    // new view, and then the cell's row can be found again. Top row plus cell row gives 64.
    m_grid->ShowCurrentRow();
    m_grid->FillDisplayedRows(nullptr, -1);
    m_grid->RefreshCurrentCellRow();
    EXPECT_GE(m_grid->GetCurrentCell().row, 0);
    EXPECT_EQ(m_grid->GetTopRow() + m_grid->GetCurrentCell().row, 64);
}

TEST_F(GridWindow, TheOwnerHearsSelectedCellsActivationsAndCommands)
{
    OwnerLog owner;
    ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    // Set before any selection, or the owner would not record the messages.
    owner.watched = m_grid->GetRegisteredMessage(2);
    m_grid->SetOwner(&owner);
    m_grid->FillDisplayedRows(nullptr, -1);
    m_grid->SelectCellAt(3, 2, 0);
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 3);
    // The cursor falls back to the first record, but the message below still carries the row as
    // asked: 500 in the high part, column 1 in the low one.
    m_grid->SelectCellAt(500, 1, 1);
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 0) << "a row not shown: the first record";
    ASSERT_EQ(owner.messages.size(), 2u);
    EXPECT_EQ(owner.messages[0], (std::pair<WPARAM, LPARAM>(3 * 65536 + 2, 0)));
    EXPECT_EQ(owner.messages[1], (std::pair<WPARAM, LPARAM>(500 * 65536 + 1, 1)));
    m_grid->NotifyActivate();
    ASSERT_EQ(owner.notifications.size(), 1u);
    EXPECT_EQ(owner.notifications[0], -52);
    // A second argument of -1 makes the grid send its own window handle as lParam; another value,
    // such as 1234, goes through as it is.
    EXPECT_EQ(m_grid->PostCommandToOwner(7, -1), 1);
    EXPECT_EQ(m_grid->PostCommandToOwner(8, 1234), 1);
    // The commands are posted and not sent, so the owner gets them once the queue is emptied.
    Pump();
    ASSERT_EQ(owner.commands.size(), 2u);
    // As usual for WM_COMMAND, the control's id is in the low word and the code, 7 or 8, in the
    // high word.
    const WPARAM id = static_cast<WPARAM>(GetDlgCtrlID(m_grid->GetSafeHwnd()));
    EXPECT_EQ(owner.commands[0],
              (std::pair<WPARAM, LPARAM>((7u << 16) | id, reinterpret_cast<LPARAM>(m_grid->GetSafeHwnd()))));
    EXPECT_EQ(owner.commands[1], (std::pair<WPARAM, LPARAM>((8u << 16) | id, 1234)));
    // The local owner is detached before its window goes, since the grid lives on until TearDown.
    m_grid->SetOwner(nullptr);
    owner.DestroyWindow();
    CGridCtrl windowless;
    EXPECT_EQ(windowless.PostCommandToOwner(7, 0), -1);
}

TEST_F(GridWindow, BorderDragsPickTheirModeAndCursorAndALostCaptureEndsThem)
{
    const int top = m_grid->GetTopMargin() + 5;
    const int border = m_grid->GetColumnAt(0)->m_x + 100;
    // Two pixels into the fixed column and two below the lower edge of the first row, so the hit
    // gives row 0. Two pixels further down it misses.
    const POINT rowBorder{m_grid->GetLeftMargin() + 2, m_grid->GetDataTop() + 20 + 2};
    EXPECT_EQ(m_grid->HitRowBorder(rowBorder), 0);
    EXPECT_EQ(m_grid->HitRowBorder(POINT{rowBorder.x, rowBorder.y + 2}), -1);
    EXPECT_EQ(m_grid->HitRowBorder(POINT{m_grid->GetDataLeft() + 5, rowBorder.y}), -1) << "right of the fixed column";
    HWND hwnd = m_grid->GetSafeHwnd();
    // What WM_SETCURSOR carries in lParam: the hit-test code in the low word and the mouse message
    // in the high word.
    const LPARAM client = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    // A border whose kind of resizing is switched off starts no drag, leaves the mode at 0 and
    // shows the arrow, just as a point away from any border does.
    struct Case {
        POINT point;
        bool columns, rows;
        bool started;
        int mode;
        HCURSOR cursor;
    } cases[] = {
        {{border + 1, top}, true, true, true, kGridMouseColumnBorder, CGridCtrl::GetSharedCursor(0)},
        {{border + 1, top}, false, true, false, 0, LoadCursorA(nullptr, IDC_ARROW)},
        {rowBorder, true, true, true, kGridMouseRowBorder, CGridCtrl::GetSharedCursor(1)},
        {rowBorder, true, false, false, 0, LoadCursorA(nullptr, IDC_ARROW)},
        {{border + 40, top}, true, true, false, 0, LoadCursorA(nullptr, IDC_ARROW)},
    };
    for (const Case& c : cases) {
        m_grid->m_allowColumnResize = c.columns;
        m_grid->m_allowRowResize = c.rows;
        EXPECT_EQ(m_grid->StartBorderDrag(c.point), c.started) << c.point.x << "," << c.point.y;
        EXPECT_EQ(m_grid->GetMouseMode(), c.mode);
        SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), client);
        EXPECT_EQ(GetCursor(), c.cursor) << c.point.x << "," << c.point.y;
        // The capture going elsewhere ends the drag; the grid taking it
        // does not.
        SendMessageA(hwnd, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
        EXPECT_EQ(m_grid->GetMouseMode(), c.mode);
        SendMessageA(hwnd, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(m_host.GetSafeHwnd()));
        EXPECT_EQ(m_grid->GetMouseMode(), 0);
    }
}

TEST_F(GridWindow, TheRedrawSwitchRestsTheBarsAndRepaintsWhenOnAgain)
{
    m_grid->SetRedraw(false, false);
    EXPECT_FALSE(m_grid->GetRedraw());
    // With redraw off the bars are not worked out, so the answer is 0 though 100 rows need a bar,
    // and a call to show row 90 is refused without scrolling.
    EXPECT_EQ(m_grid->UpdateScrollBars(), 0);
    EXPECT_FALSE(m_grid->EnsureCellVisible(90, -1, false));
    EXPECT_EQ(m_grid->GetTopRow(), 0);
    Pump();
    const int paints = m_grid->GetPaintCount();
    // Nothing is invalidated by the test here, so the one paint counted below comes from switching
    // redraw on.
    m_grid->SetRedraw(true, true);
    UpdateWindow(m_grid->GetSafeHwnd());
    EXPECT_EQ(m_grid->GetPaintCount(), paints + 1);
    EXPECT_TRUE(m_grid->EnsureCellVisible(90, -1, false));
    EXPECT_GT(m_grid->GetTopRow(), 0);
}

}  // namespace

namespace {

TEST_F(GridWindow, TheCursorsRecordsAndFieldsThroughTheGrid)
{
    CDataCursor* cursor = m_grid->GetDataCursor();
    cursor->Go(5);
    // Answers the record at a position without moving the cursor for good. A position outside the
    // data gives 0, which is also the answer for the first record, so a caller has to check the
    // range itself.
    EXPECT_EQ(m_grid->RecordAtPosition(7), 7);
    EXPECT_EQ(cursor->GetPosition(), 5) << "the position stays";
    EXPECT_EQ(m_grid->RecordAtPosition(-1), 0);
    EXPECT_EQ(m_grid->RecordAtPosition(100), 0);
    // In a descending order the positions map to other records.
    ASSERT_TRUE(cursor->Sort(1));
    cursor->SetAscending(false);
    EXPECT_EQ(m_grid->RecordAtPosition(0), 99);
    cursor->Go(0);
    CEvalValue value;
    ASSERT_TRUE(m_grid->ReadCursorField(1, &value));
    EXPECT_EQ(value.GetInt(), 99);
    // The cursor has two fields, 0 and 1. Reading past them fails, and asking for the type gives
    // 0.
    EXPECT_FALSE(m_grid->ReadCursorField(2, &value));
    EXPECT_EQ(m_grid->GetCursorFieldType(1), cursor->GetFieldType(1));
    EXPECT_EQ(m_grid->GetCursorFieldType(5), 0);
    // Writes into the current record through the field's name; an unknown name is refused.
    EXPECT_TRUE(m_grid->SetCursorFieldByName("qty", CEvalValue::FromInt(-4)));
    EXPECT_EQ(cursor->GetInt(1), -4);
    EXPECT_FALSE(m_grid->SetCursorFieldByName("nothing", CEvalValue::FromInt(1)));
    ASSERT_TRUE(m_grid->GoLastRecord());
    EXPECT_EQ(cursor->GetPosition(), 99);
    EXPECT_EQ(m_grid->HasVerticalScrollBar(), (m_grid->GetScrollBarBits() & 1) != 0);
    EXPECT_TRUE(m_grid->HasVerticalScrollBar());
    EXPECT_EQ(m_grid->GetDlgCtrlId(), GetDlgCtrlID(m_grid->GetSafeHwnd()));
    // A rectangle two pixels wide and high at the corner does not count as inside, one of three
    // does. The one from 500 on lies beyond the 400 wide grid.
    struct Case {
        RECT rect;
        bool inside;
    } cases[] = {{{0, 0, 2, 2}, false}, {{0, 0, 3, 3}, true}, {{500, 10, 600, 20}, false}, {{10, 10, 20, 20}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(m_grid->IsRectInClientArea(c.rect), c.inside) << c.rect.left << "," << c.rect.top;
    // The background: the back colour, the disabled one on a disabled
    // window.
    m_grid->m_rowBackColor = RGB(10, 200, 30);
    // Entry 3 of the colours is the background of a disabled window. It differs from the row
    // colour and from the canvas's start colour, so each outcome can be told apart.
    m_grid->m_colors.SetColor(3, RGB(90, 90, 90));
    for (bool enabled : {true, false}) {
        EnableWindow(m_grid->GetSafeHwnd(), enabled);
        Canvas canvas(50, 50);
        canvas.Clear(RGB(1, 2, 3));
        m_grid->FillBackground(canvas.dc);
        EXPECT_EQ(canvas.At(25, 25), enabled ? RGB(10, 200, 30) : RGB(90, 90, 90)) << enabled;
    }
    EnableWindow(m_grid->GetSafeHwnd(), TRUE);
}

}  // namespace

namespace {

TEST_F(GridWindow, ColumnsInsertedAtAPositionAndRemovedById)
{
    m_grid->SetGridLines(1, 1);
    // A blank description gives the default column; its id follows the
    // largest in use.
    EXPECT_EQ(m_grid->AddColumn(" ", 1), 5);
    EXPECT_EQ(m_grid->GetColumnId(1), 5);
    EXPECT_EQ(m_grid->GetColumnAt(1)->GetPosition(), 1);
    EXPECT_EQ(m_grid->GetColumnAt(2)->GetPosition(), 2);
    EXPECT_EQ(m_grid->GetColumnAt(1)->m_headerHeight, m_grid->GetHeaderHeight());
    EXPECT_EQ(m_grid->GetHorizontalRange(), 500 + 20) << "the bars count it";
    // Outside the list: appended; an id already used: the largest + 1.
    EXPECT_EQ(m_grid->AddColumn("<C><Id>2</Id><Width>60</Width></C>", 99), 6);
    EXPECT_EQ(m_grid->GetColumnId(5), 6);
    EXPECT_EQ(m_grid->GetColumnCount(), 6);
    // Removes by id: the column with id 5 at index 1 goes, not the one at index 5. The following
    // columns move back and their positions are renumbered; a second call finds nothing and fails.
    ASSERT_TRUE(m_grid->RemoveColumn(5));
    EXPECT_EQ(m_grid->GetColumnIndexById(5), -1);
    EXPECT_EQ(m_grid->GetColumnId(1), 2);
    EXPECT_EQ(m_grid->GetColumnAt(1)->GetPosition(), 1);
    EXPECT_FALSE(m_grid->RemoveColumn(5));
    EXPECT_EQ(m_grid->GetColumnCount(), 5);
}

}  // namespace
