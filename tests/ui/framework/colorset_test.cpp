#include "ui/framework/colorset.h"

#include "platform/window/winuser.h"

#include <gtest/gtest.h>

TEST(ResolveColor, SystemCodesFollowTheTableAndOtherValuesPassUnchanged)
{
    const int expected[24] = {COLOR_3DDKSHADOW,
                              COLOR_BTNFACE,
                              COLOR_BTNHIGHLIGHT,
                              COLOR_3DLIGHT,
                              COLOR_BTNSHADOW,
                              COLOR_ACTIVEBORDER,
                              COLOR_ACTIVECAPTION,
                              COLOR_APPWORKSPACE,
                              COLOR_BACKGROUND,
                              COLOR_BTNTEXT,
                              COLOR_CAPTIONTEXT,
                              COLOR_GRAYTEXT,
                              COLOR_HIGHLIGHT,
                              COLOR_HIGHLIGHTTEXT,
                              COLOR_INACTIVEBORDER,
                              COLOR_INACTIVECAPTION,
                              COLOR_INACTIVECAPTIONTEXT,
                              COLOR_INFOBK,
                              COLOR_INFOTEXT,
                              COLOR_MENU,
                              COLOR_MENUTEXT,
                              COLOR_SCROLLBAR,
                              COLOR_WINDOW,
                              COLOR_WINDOWFRAME};
    for (int code = -1; code >= -24; --code)
        EXPECT_EQ(ResolveColor(code), GetSysColor(expected[-code - 1])) << code;

    EXPECT_EQ(ResolveColor(-25), 0xFFFFFFE7u);
    EXPECT_EQ(ResolveColor(-26), 0xFFFFFFE6u);
    EXPECT_EQ(ResolveColor(0), 0u);
    EXPECT_EQ(ResolveColor(static_cast<CGColorValue>(RGB(0, 0, 255))), RGB(0, 0, 255));
}

TEST(CGColorSet, DefaultsPerRoleAndMinus26RestoresThem)
{
    CGColorSet set;
    const int sys[8] = {COLOR_WINDOW,    COLOR_BTNTEXT,      COLOR_BTNFACE,   COLOR_GRAYTEXT,
                        COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT};
    const CGColorValue codes[8] = {-23, -10, -2, -12, -5, -3, -13, -14};
    for (int role = 1; role <= 8; ++role) {
        EXPECT_EQ(set.m_value[role - 1], codes[role - 1]);
        EXPECT_EQ(set.m_default[role - 1], codes[role - 1]);
        EXPECT_EQ(set.m_rgb[role - 1], GetSysColor(sys[role - 1])) << role;
        EXPECT_EQ(set.GetColor(role), GetSysColor(sys[role - 1]));
    }

    EXPECT_EQ(set.SetColor(1, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(set.GetBackColorFor(true), RGB(1, 2, 3));
    EXPECT_EQ(set.SetColor(1, -26), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(set.m_value[0], -23);

    // Roles outside 1..8 change nothing.
    CGColorSet before = set;
    for (int role : {0, 9, -1}) {
        EXPECT_EQ(set.SetColor(role, RGB(9, 9, 9)), 0u);
        EXPECT_EQ(set.GetColor(role), 0u);
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(set.m_value[i], before.m_value[i]);
}

TEST(CGColorSet, SetColorsAndEnabledColours)
{
    CGColorSet set;
    const CGColorValue values[8] = {static_cast<CGColorValue>(RGB(10, 0, 0)),
                                    static_cast<CGColorValue>(RGB(20, 0, 0)),
                                    -26,
                                    static_cast<CGColorValue>(RGB(40, 0, 0)),
                                    -1,
                                    -26,
                                    -25,
                                    0};
    set.SetColors(values);
    EXPECT_EQ(set.m_value[2], -2);
    EXPECT_EQ(set.m_value[5], -3);
    EXPECT_EQ(set.m_rgb[4], GetSysColor(COLOR_3DDKSHADOW));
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

TEST(CGShapeColors, FiveRolesWithFixedDefaults)
{
    CGShapeColors shape;
    const struct {
        int role;
        CGColorValue def;
    } roles[] = {{1, -23}, {2, -10}, {4, -12}, {5, -5}, {6, -3}};
    for (const auto& r : roles) {
        ASSERT_NE(shape.Value(r.role), nullptr);
        EXPECT_EQ(*shape.Value(r.role), r.def);
        EXPECT_EQ(shape.SetColor(r.role, RGB(1, 1, 1)), RGB(1, 1, 1));
        EXPECT_EQ(shape.SetColor(r.role, -26), ResolveColor(r.def));
        EXPECT_EQ(*shape.Value(r.role), r.def);
    }
    for (int role : {3, 7, 8, 0}) {
        EXPECT_EQ(shape.SetColor(role, RGB(1, 1, 1)), 0u);
        EXPECT_EQ(shape.Value(role), nullptr);
    }
}
