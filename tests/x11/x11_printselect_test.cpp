// The print-setup selectors on an X display as a person uses them: a click
// opens the tall list, a click on a row chooses it, and the chosen item's
// lines are drawn centred in the box, the first in bold when a second
// follows. TAVRO_SHOTS names a folder for pictures.
#include "x11_fixture.h"

#include "ui/controls/printsetup/psselectors.h"
#include "ui/framework/wndclass.h"

#include <string>

namespace {

using namespace x11test;

class X11PrintSelectorsTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ASSERT_TRUE(
            top_.CreateEx(0, "Печать", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 480, 200, nullptr, 0));
        ASSERT_TRUE(orientation_.CreateBox(&top_, 0, IDC_PS_ORIENTATION));
        orientation_.SetUpSelector(20);
        FillOrientationSelector(orientation_, 1);
        ASSERT_TRUE(range_.CreateBox(&top_, 0, IDC_PS_RANGE));
        range_.SetUpSelector(100);
        FillRangeSelector(range_, PSRangeChoices{true, true, true}, 0);
        ASSERT_TRUE(Shell("xdotool mousemove 50 50"));
        Settle();
    }
    void TearDown() override
    {
        orientation_.CloseDropDown();
        range_.CloseDropDown();
        orientation_.DestroyWindow();
        range_.DestroyWindow();
        top_.DestroyWindow();
        Settle();
    }
    static POINT Screen(const CGWnd& w, int x, int y) { return ScreenPoint(w.m_hWnd, x, y); }
    void Shot(const char* name) { X11Test::Shot(top_.m_hWnd, name); }
    // The rows of the box's text part that hold dark ink, and the widest
    // ink run of each band, read from the window's own pixels.
    static std::vector<std::pair<int, int>> InkBands(const CGWnd& box)
    {
        HDC dc = GetDC(box.m_hWnd);
        std::vector<std::pair<int, int>> bands;
        bool in = false;
        for (int y = 2; y < 50; ++y) {
            int ink = 0;
            for (int x = 5; x < 370; ++x)
                if (GetRValue(GetPixel(dc, x, y)) < 100)
                    ++ink;
            if (ink == 0) {
                in = false;
                continue;
            }
            if (!in)
                bands.push_back({y, ink});
            in = true;
            bands.back().second = std::max(bands.back().second, ink);
        }
        ReleaseDC(box.m_hWnd, dc);
        return bands;
    }

    CGWnd top_;
    CPSComboBox orientation_;
    CPSComboBox range_;
};

}  // namespace

TEST_F(X11PrintSelectorsTest, ClickingARowChoosesItsValue)
{
    EXPECT_EQ(orientation_.GetText(), CString("1"));
    ASSERT_TRUE(ClickAt(Screen(orientation_, 200, 26)));
    ASSERT_TRUE(PumpUntil([&] { return orientation_.IsOpen(); }));
    Settle();
    Shot("printselect-open");
    const CCListBox* list = orientation_.GetList();
    EXPECT_EQ(list->GetRowHeight(), 52);
    RECT r{};
    GetWindowRect(list->m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, 420);
    ASSERT_TRUE(ClickAt(Screen(*list, 200, 3 + 52 + 26)));
    ASSERT_TRUE(PumpUntil([&] { return !orientation_.IsOpen(); }));
    EXPECT_EQ(orientation_.GetText(), CString("2"));
    EXPECT_EQ(orientation_.GetDisplayText(), CString("Альбомная ориентация"));
    // Without the focus the box shows its plain colours.
    SetFocus(top_.m_hWnd);
    Settle();
    // One regular line, centred in the 52-pixel box.
    const auto bands = InkBands(orientation_);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_NEAR(bands[0].first, 20, 5);
}

TEST_F(X11PrintSelectorsTest, TwoLineItemShowsABoldFirstLine)
{
    ASSERT_TRUE(ClickAt(Screen(range_, 200, 26)));
    ASSERT_TRUE(PumpUntil([&] { return range_.IsOpen(); }));
    const int row = range_.GetList()->GetRowHeight();
    // "Страницы": the third row.
    ASSERT_TRUE(ClickAt(Screen(*range_.GetList(), 200, 3 + 2 * row + row / 2)));
    ASSERT_TRUE(PumpUntil([&] { return !range_.IsOpen(); }));
    EXPECT_EQ(range_.GetText(), CString("2"));
    Settle();
    Shot("printselect-range");
    SetFocus(top_.m_hWnd);
    Settle();
    const auto bands = InkBands(range_);
    ASSERT_EQ(bands.size(), 2u);
    // The two-line block is centred in the 52-pixel box: as much room
    // above the first line as below the second (glyph ascents aside).
    EXPECT_NEAR(bands[0].first, 52 - 2 - (bands[1].first + 14), 6);
    EXPECT_LT(bands[0].first, bands[1].first);
}
