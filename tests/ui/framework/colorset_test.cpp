// Colour values as windows use them: codes that follow the system's colour
// scheme, explicit RGB values, and -26 going back to a role's default.
#include "ui/framework/colorset.h"

#include "platform/window/winuser.h"

#include <gtest/gtest.h>

namespace {

// A value that stands for a system colour: a code that resolves to it.
bool FollowsTheScheme(CGColorValue value, int systemColour)
{
    return value < 0 && ResolveColor(value) == GetSysColor(systemColour);
}

bool IsASystemColour(COLORREF rgb)
{
    for (int i = COLOR_SCROLLBAR; i <= COLOR_MENUBAR; ++i)
        if (GetSysColor(i) == rgb)
            return true;
    return false;
}

}  // namespace

TEST(ResolveColor, CodesNameSystemColoursAndOtherValuesPassUnchanged)
{
    for (CGColorValue code = -1; code >= -24; --code)
        EXPECT_TRUE(IsASystemColour(ResolveColor(code))) << code;
    // Past the codes, and every RGB value, nothing is looked up.
    EXPECT_EQ(ResolveColor(-25), 0xFFFFFFE7u);
    EXPECT_EQ(ResolveColor(kCGDefaultColor), 0xFFFFFFE6u);
    EXPECT_EQ(ResolveColor(0), 0u);
    EXPECT_EQ(ResolveColor(static_cast<CGColorValue>(RGB(0, 0, 255))), RGB(0, 0, 255));
}

TEST(CGColorSet, AWindowStartsInTheSystemSchemeAndMinus26GoesBackToIt)
{
    CGColorSet set;
    // What painting reads: the window's background and the button text when
    // enabled, the face and grey text when not; edges and selection.
    EXPECT_EQ(set.GetBackColorFor(true), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(set.GetTextColorFor(true), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(set.GetBackColorFor(false), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(set.GetTextColorFor(false), GetSysColor(COLOR_GRAYTEXT));
    const int roles[4][2] = {
        {5, COLOR_BTNSHADOW}, {6, COLOR_BTNHIGHLIGHT}, {7, COLOR_HIGHLIGHT}, {8, COLOR_HIGHLIGHTTEXT}};
    for (const auto& r : roles) {
        EXPECT_EQ(set.GetColor(r[0]), GetSysColor(r[1])) << r[0];
        EXPECT_TRUE(FollowsTheScheme(set.m_value[r[0] - 1], r[1])) << r[0];
    }
    // Every default is kept as a code, so that it follows the scheme.
    for (int i = 0; i < CGColorSet::kRoles; ++i)
        EXPECT_EQ(set.m_value[i], set.m_default[i]);
    EXPECT_TRUE(FollowsTheScheme(set.m_value[0], COLOR_WINDOW));

    EXPECT_EQ(set.SetColor(1, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(set.GetBackColorFor(true), RGB(1, 2, 3));
    EXPECT_EQ(set.SetColor(1, kCGDefaultColor), GetSysColor(COLOR_WINDOW));
    EXPECT_TRUE(FollowsTheScheme(set.m_value[0], COLOR_WINDOW));

    // Roles outside 1..8 change nothing.
    CGColorSet before = set;
    for (int role : {0, 9, -1}) {
        EXPECT_EQ(set.SetColor(role, RGB(9, 9, 9)), 0u);
        EXPECT_EQ(set.GetColor(role), 0u);
    }
    for (int i = 0; i < CGColorSet::kRoles; ++i)
        EXPECT_EQ(set.m_value[i], before.m_value[i]);
}

TEST(CGColorSet, SetColorsAndEnabledColours)
{
    CGColorSet set;
    const CGColorValue values[8] = {static_cast<CGColorValue>(RGB(10, 0, 0)),
                                    static_cast<CGColorValue>(RGB(20, 0, 0)),
                                    kCGDefaultColor,
                                    static_cast<CGColorValue>(RGB(40, 0, 0)),
                                    -1,
                                    kCGDefaultColor,
                                    -25,
                                    0};
    set.SetColors(values);
    // -26 took each role's default, another code its system colour, and
    // the rest stay as given.
    EXPECT_EQ(set.m_value[2], set.m_default[2]);
    EXPECT_EQ(set.m_value[5], set.m_default[5]);
    EXPECT_EQ(set.m_rgb[5], GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(set.m_rgb[4], ResolveColor(-1));
    EXPECT_EQ(set.m_rgb[6], 0xFFFFFFE7u);
    EXPECT_EQ(set.GetTextColorFor(true), RGB(20, 0, 0));
    EXPECT_EQ(set.GetTextColorFor(false), RGB(40, 0, 0));
    EXPECT_EQ(set.GetBackColorFor(true), RGB(10, 0, 0));
    EXPECT_EQ(set.GetBackColorFor(false), GetSysColor(COLOR_BTNFACE));
}

TEST(CGColorSet, CachedRgbChangesOnlyOnResolve)
{
    CGColorSet set;
    set.m_value[1] = static_cast<CGColorValue>(RGB(5, 6, 7));  // as if stored behind the set's back
    EXPECT_EQ(set.GetColor(2), RGB(5, 6, 7));
    EXPECT_EQ(set.m_rgb[1], GetSysColor(COLOR_BTNTEXT));
    set.Resolve();
    EXPECT_EQ(set.m_rgb[1], RGB(5, 6, 7));
}

TEST(CGShapeColors, FiveRolesStartInTheSchemeAndMinus26GoesBack)
{
    CGShapeColors shape;
    const int roles[5][2] = {
        {1, COLOR_WINDOW}, {2, COLOR_BTNTEXT}, {4, COLOR_GRAYTEXT}, {5, COLOR_BTNSHADOW}, {6, COLOR_BTNHIGHLIGHT}};
    for (const auto& r : roles) {
        ASSERT_NE(shape.Value(r[0]), nullptr);
        EXPECT_TRUE(FollowsTheScheme(*shape.Value(r[0]), r[1])) << r[0];
        EXPECT_EQ(shape.Rgb(r[0]), GetSysColor(r[1])) << r[0];
        EXPECT_EQ(shape.SetColor(r[0], RGB(1, 1, 1)), RGB(1, 1, 1));
        EXPECT_EQ(shape.Rgb(r[0]), RGB(1, 1, 1));
        EXPECT_EQ(shape.SetColor(r[0], kCGDefaultColor), GetSysColor(r[1]));
        EXPECT_TRUE(FollowsTheScheme(*shape.Value(r[0]), r[1])) << r[0];
    }
    for (int role : {3, 7, 8, 0}) {
        EXPECT_EQ(shape.SetColor(role, RGB(1, 1, 1)), 0u);
        EXPECT_EQ(shape.Value(role), nullptr);
    }
}
