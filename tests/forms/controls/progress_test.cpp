// The progress bar of forms: the arithmetic of its maximum, value and
// percent, its description keys, and n + 1 blocks painted in the text
// colour (pixel probes of the window).
#include <gtest/gtest.h>

#include <string>

#include "forms/controls/commonprogress.h"
#include "script/evaluate.h"
#include "tests/forms/controls/described.h"
#include "ui/framework/wndclass.h"

namespace {

// Tests the progress bar in three layers: the integer arithmetic of maximum, value and percent,
// the description keys that set them, and the painted blocks. The first two need no window for the
// bar; the last creates one inside a host popup and turns a row of pixels into a string of '#' and
// '.'. Order matters, since a value is limited by and measured against the maximum in force when
// it is set, and a positive maximum set later puts the value back to 0.
TEST(CommonProgress, MaximumValueAndPercent)
{
    // The last three numbers are the state expected after the operation, so each case is checked
    // step by step and not just at its end.
    struct Step {
        char op;  // M maximum, V value, P percent
        int argument;
        int maximum, value, percent;
    };
    // With a maximum of 200, the value 50 gives 50 x 100 / 200 = 25 percent and 500 is cut to 200.
    // A negative value is kept as it is but counts as 0 percent, while a negative percent sets the
    // value to 0. Without a maximum there is nothing to divide by: in the sixth case the stored 70
    // becomes the percent itself.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"base then value", {{'M', 200, 200, 0, 0}, {'V', 50, 200, 50, 25}}},
        {"value then base", {{'V', 50, 0, 0, 0}, {'M', 200, 200, 0, 0}}},
        {"value above the maximum", {{'M', 200, 200, 0, 0}, {'V', 500, 200, 200, 100}}},
        {"negative value", {{'M', 200, 200, 0, 0}, {'V', -40, 200, -40, 0}}},
        {"negative maximum", {{'M', -3, 0, 0, 0}}},
        {"maximum 0 takes the value as percent", {{'M', 200, 200, 0, 0}, {'V', 70, 200, 70, 35}, {'M', 0, 0, 70, 70}}},
        {"percent", {{'M', 400, 400, 0, 0}, {'P', 30, 400, 120, 30}, {'P', 130, 400, 400, 100}, {'P', -1, 400, 0, 0}}},
    };
    for (const Case& c : cases) {
        CCommonProgress bar;
        for (const Step& s : c.steps) {
            // SetMaximum and SetValue answer the new percent, so their result must agree with
            // GetPercent below.
            if (s.op == 'M')
                EXPECT_EQ(bar.SetMaximum(s.argument, FALSE), s.percent) << c.name;
            else if (s.op == 'V')
                EXPECT_EQ(bar.SetValue(s.argument, FALSE), s.percent) << c.name;
            else
                bar.SetPercent(s.argument, FALSE);
            EXPECT_EQ(bar.GetMaximum(), s.maximum) << c.name;
            EXPECT_EQ(bar.GetValue(), s.value) << c.name;
            EXPECT_EQ(bar.GetPercent(), s.percent) << c.name;
        }
    }
}

TEST(CommonProgress, DescriptionKeys)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    CEvaluate evaluator;
    // Keys act in document order: Base after Value loses the 50, just as SetMaximum after SetValue
    // does. The last case puts the number in an attribute, which is not read, so the maximum stays
    // 0.
    struct Case {
        const char* body;
        int maximum, value, width, space, style;
    } cases[] = {
        {"<Base>200</Base><Value>50</Value>", 200, 50, 10, 2, 0},
        {"<Value>50</Value><Base>200</Base>", 200, 0, 10, 2, 0},
        {"<Base>10</Base><Value>=3*2</Value><BarWidth>6</BarWidth><BarSpace>1</BarSpace>", 10, 6, 6, 1, 0},
        {"<Style>flat 3dborder</Style>", 0, 0, 10, 2, 1},
        {"<Style>1</Style>", 0, 0, 10, 2, 1},
        {"<Style>0</Style>", 0, 0, 10, 2, 0},
        {"<Base value=\"9\"/>", 0, 0, 10, 2, 0},
    };
    for (const Case& c : cases) {
        CCommonProgress bar;
        // Set before the description is read, because "=3*2" is calculated during the reading.
        bar.m_evaluator = &evaluator;
        ASSERT_TRUE(bar.ApplyDescription(Described(c.body).c_str(), 0)) << c.body;
        EXPECT_EQ(bar.GetMaximum(), c.maximum) << c.body;
        EXPECT_EQ(bar.GetValue(), c.value) << c.body;
        EXPECT_EQ(bar.m_blockWidth, c.width) << c.body;
        EXPECT_EQ(bar.m_blockSpace, c.space) << c.body;
        // Bit 0 alone is compared; the other style bits are left out of the expectation.
        EXPECT_EQ(bar.m_style & 1, c.style) << c.body;
    }
    // "3DBORDER" itself reads as the number 3: bit 0 is set either way.
    CCommonProgress bar;
    ASSERT_TRUE(bar.ApplyDescription(Described("<Style>3DBORDER</Style>").c_str(), 0));
    EXPECT_EQ(bar.m_style & 1, 1);
}

class ProgressPaint : public testing::Test {
protected:
    void SetUp() override
    {
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        // The host is visible because a child of a hidden window gets nothing painted that
        // GetPixel could read.
        ASSERT_TRUE(m_host.CreateEx(0, "host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, 0));
    }
    void TearDown() override { m_host.DestroyWindow(); }

    // Paints the bar at 122 x 20 and answers the pixels at y 10.
    std::string Row(CCommonProgress& bar)
    {
        EXPECT_TRUE(bar.CreateEx(0, "", bar.m_windowStyle, 0, 0, 122, 20, &m_host, 1, nullptr,
                                 bar.m_windowClassName.GetText()));
        // Forces the paint at once; otherwise the pixels would be read before WM_PAINT had been
        // handled.
        UpdateWindow(bar.m_hWnd);
        HDC dc = GetDC(bar.m_hWnd);
        // Colour 2 is the one the blocks are drawn in. The tests set it to a red of their own so
        // that it can be told from the background.
        const COLORREF block = bar.m_colors.GetColor(2);
        std::string row;
        for (int x = 0; x < 122; ++x)
            row += GetPixel(dc, x, 10) == block ? '#' : '.';
        ReleaseDC(bar.m_hWnd, dc);
        // The bar is a local of the test while the host lives on in the fixture, so its window
        // goes here, after its DC has been released.
        bar.DestroyWindow();
        return row;
    }

    CGWnd m_host;
};

TEST_F(ProgressPaint, NPlusOneBlocksClippedAtTheRight)
{
    // Inner width 120; blocks of 10 every 12 pixels from x 2.
    CCommonProgress zero;
    zero.m_colors.SetColor(2, RGB(200, 0, 0));
    const std::string none = Row(zero);
    EXPECT_EQ(none.substr(0, 14), "..##########..");  // one block at 0 %
    EXPECT_EQ(none.find('#', 14), std::string::npos);

    CCommonProgress half;
    half.m_colors.SetColor(2, RGB(200, 0, 0));
    half.SetMaximum(100, FALSE);
    // The divisor 1200 is the pitch of 12 pixels times 100 percent, and the division drops the
    // remainder of 2.5.
    half.SetValue(25, FALSE);  // n = 120 x 25 / 1200 = 2: three blocks
    const std::string quarter = Row(half);
    EXPECT_EQ(quarter.substr(0, 40), "..##########..##########..##########....");

    CCommonProgress full;
    full.m_colors.SetColor(2, RGB(200, 0, 0));
    full.SetPercent(100, FALSE);  // n = 10: eleven blocks, the last cut at 118
    const std::string all = Row(full);
    // The tenth block starts at 2 + 9 x 12 = 110 and would run to 119, but it is cut after 117:
    // eight marks, then four dots. An eleventh would start at 122, beyond the window.
    EXPECT_EQ(all.substr(110, 12), "########....");
}

}  // namespace
