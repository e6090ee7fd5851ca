/*
 * Checks how a font description keeps its point size, scale and GDI height in step, and how it
 * makes and releases a GDI font. Heights are reckoned at 120 dots per inch: Set and SetScale work
 * from points to height, SetLogFont from height back to points, and a new object starts from the
 * system's message font, rescaled. CreateFont leaves its font selected in the DC until
 * ReleaseIfCreated puts the earlier one back, so the release has to come before DeleteDC. The last
 * test covers a free function that measures text with a plain LOGFONTA.
 */
#include "ui/framework/fontinfo.h"

#include "platform/window/winuser.h"

#include <gtest/gtest.h>

#include <cstring>

// Points are scaled first and cut to a whole number, then turned into pixels by 120 / 72 and
// rounded. 10 points at 125 give 12, so -20 and not the -21 that rounding once at the end would
// give; 1 point at 99 is cut to 0. At 100, 10 points are 16.67, so -17.
TEST(CGFontInfo, HeightRuleInPointsAndScale)
{
    const struct {
        int points, scale;
        int32_t height;
    } cases[] = {
        {10, 100, -17}, {10, 150, -25}, {8, 100, -13}, {9, 100, -15}, {12, 100, -20}, {10, 125, -20}, {1, 99, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGFontInfo::HeightFor(c.points, c.scale), c.height) << c.points << "@" << c.scale;
    // The way back rounds as well: 17 * 72 / 120 = 10.2 gives 10, and 13 * 72 / 120 = 7.8 gives 8.
    // At scale 150, a height of 25 is 15 scaled points, so 10.
    EXPECT_EQ(CGFontInfo::PointsFor(-17, 100), 10);
    EXPECT_EQ(CGFontInfo::PointsFor(-25, 150), 10);
    EXPECT_EQ(CGFontInfo::PointsFor(-13, 100), 8);

    CGFontInfo font;
    font.Set("Arial", 10, false, false, false, false, -1);
    EXPECT_EQ(font.m_logFont.lfHeight, -17);
    font.SetScale(150);
    EXPECT_EQ(font.m_scale, 150);
    EXPECT_EQ(font.m_logFont.lfHeight, -25);
    // A scale of zero or less is taken as 100, and the height is worked out again from the
    // unchanged 10 points.
    font.SetScale(0);
    EXPECT_EQ(font.m_scale, 100);
    EXPECT_EQ(font.m_logFont.lfHeight, -17);
    font.SetScale(-5);
    EXPECT_EQ(font.m_scale, 100);
    font.SetPointSize(0);
    EXPECT_EQ(font.m_logFont.lfHeight, 0);  // only SetScale turns 0 into -3
    font.SetScale(0);
    EXPECT_EQ(font.m_logFont.lfHeight, -3);
}

TEST(CGFontInfo, SystemFontIsRescaledFromTheScreenTo120Dpi)
{
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // The heights expected below hold only for a 96 dpi screen, so the test stops on any other.
    ASSERT_EQ(dpi, 96);

    CGFontInfo font;  // the message font: Tahoma, -11 at 96 dpi
    EXPECT_STREQ(font.m_logFont.lfFaceName, "Tahoma");
    // Integer division cuts -13.75 to -13, which is 7.8 points and so rounds to the 8 checked
    // below.
    EXPECT_EQ(font.m_logFont.lfHeight, -11 * 120 / 96);
    EXPECT_EQ(font.m_scale, 100);
    EXPECT_EQ(font.m_points, 8);
    // Describing a font makes no GDI object, yet the metrics are already filled in.
    EXPECT_EQ(font.m_font, nullptr);
    EXPECT_GT(font.m_metrics.tmHeight, 0);

    LOGFONTA caption{};
    CGFontInfo::SetFromSystemFont(&caption, 2);
    EXPECT_EQ(caption.lfWeight, FW_BOLD);

    // Another kind copies nothing; only the height is rescaled.
    LOGFONTA lf{};
    lf.lfHeight = -24;
    std::strcpy(lf.lfFaceName, "Arial");
    CGFontInfo::SetFromSystemFont(&lf, 9);
    // -24 * 120 / 96 = -30. The height the caller passed in is rescaled even though no system font
    // was copied over it.
    EXPECT_EQ(lf.lfHeight, -30);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
}

TEST(CGFontInfo, SettersAndCopies)
{
    CGFontInfo font;
    font.Set("Courier New", 12, true, true, false, true, RUSSIAN_CHARSET);
    EXPECT_EQ(font.GetFaceName(), "Courier New");
    EXPECT_EQ(font.m_logFont.lfWeight, FW_BOLD);
    EXPECT_EQ(font.m_logFont.lfItalic, 1);
    EXPECT_EQ(font.m_logFont.lfStrikeOut, 1);
    EXPECT_EQ(font.m_logFont.lfCharSet, RUSSIAN_CHARSET);
    font.Set("Arial", 12, false, false, false, false, -1);
    EXPECT_EQ(font.m_logFont.lfCharSet, RUSSIAN_CHARSET);  // -1 keeps it
    EXPECT_EQ(font.m_logFont.lfWeight, FW_NORMAL);

    font.SetFaceName("0123456789012345678901234567890123456789");
    // lfFaceName holds 32 characters with its terminator, so a 40-character name is cut to 31.
    EXPECT_EQ(font.GetFaceName().size(), 31u);

    LOGFONTA lf{};
    lf.lfHeight = -25;
    std::strcpy(lf.lfFaceName, "Times New Roman");
    CGFontInfo other;
    other.SetLogFont(&lf);
    // 25 * 72 / 120 = 15 points at the default scale of 100.
    EXPECT_EQ(other.m_points, 15);
    // Null goes back to the system's message font.
    other.SetLogFont(nullptr);
    EXPECT_STREQ(other.m_logFont.lfFaceName, "Tahoma");

    other.SetLogFont(&lf);
    CGFontInfo copy;
    copy.CopyFrom(other);
    EXPECT_FALSE(copy.DiffersFromLogFont(other));
    EXPECT_TRUE(copy.IsSameFont(other));
    // Escapement is in tenths of a degree, so this is a quarter turn. It alone makes both
    // comparisons report a difference.
    copy.SetEscapement(900);
    EXPECT_TRUE(copy.DiffersFromLogFont(other));
    EXPECT_FALSE(copy.IsSameFont(other));
}

TEST(CGFontInfo, IsSameFontComparesPointsTimesScaleAndFaceCase)
{
    CGFontInfo a, b;
    a.Set("Arial", 15, false, false, false, false, -1);
    b.Set("Arial", 10, false, false, false, false, -1);
    // 15 * 100 and 10 * 150 are both 1500, so the fonts count as the same although neither points
    // nor scale match.
    b.SetScale(150);
    EXPECT_TRUE(a.IsSameFont(b));
    b.SetFaceName("ARIAL");
    EXPECT_FALSE(a.IsSameFont(b));
    // The name is put back first, so that the underline alone accounts for the next difference.
    b.SetFaceName("Arial");
    b.SetUnderline(true);
    EXPECT_FALSE(a.IsSameFont(b));
}

TEST(CGFontInfo, MetricsGrowWithTheSize)
{
    CGFontInfo small, large;
    small.Set("Arial", 8, false, false, false, false, -1);
    large.Set("Arial", 20, false, false, false, false, -1);
    EXPECT_GT(large.m_metrics.tmHeight, small.m_metrics.tmHeight);
    EXPECT_GT(large.m_metrics.tmAveCharWidth, small.m_metrics.tmAveCharWidth);
}

TEST(CGFontInfo, CreateAndReleaseRestoreTheDCsFont)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
    CGFontInfo font;
    font.Set("Arial", 20, false, false, false, false, -1);
    HFONT made = font.CreateFont(dc);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), made);
    EXPECT_EQ(font.m_dc, dc);
    EXPECT_EQ(font.m_prevFont, original);

    // A second CreateFont releases the first in its DC.
    HFONT second = font.CreateFont(dc);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), second);
    // Still the DC's first font: the earlier one was taken out before the new one was selected.
    // Otherwise this would hold the released font, and the final release would select a dead
    // handle.
    EXPECT_EQ(font.m_prevFont, original);

    font.ReleaseIfCreated();
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), original);
    EXPECT_EQ(font.m_font, nullptr);
    EXPECT_EQ(font.m_dc, nullptr);
    font.ReleaseIfCreated();  // nothing left to release
    DeleteDC(dc);
}

TEST(MeasureTextWithFont, MeasuresTextOrTheDigitNineWithItsTerminator)
{
    LOGFONTA lf{};
    lf.lfHeight = -20;
    std::strcpy(lf.lfFaceName, "Arial");

    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, f);
    SIZE nine{}, text{};
    // A count of 2 takes in the terminating zero as well as the digit, to match what the function
    // measures when it is given no text.
    GetTextExtentPoint32A(dc, "9", 2, &nine);
    GetTextExtentPoint32A(dc, "Итого", 5, &text);
    // The font has to be out of the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(f);

    // With no DC given, the function has to find one of its own to measure in.
    SIZE got = MeasureTextWithFont(&lf, nullptr, nullptr);
    EXPECT_EQ(got.cx, nine.cx);
    EXPECT_EQ(got.cy, nine.cy);
    got = MeasureTextWithFont(&lf, dc, "Итого");
    EXPECT_EQ(got.cx, text.cx);
    EXPECT_GT(got.cx, nine.cx);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), old);  // the DC's font is put back

    // Without a font the result is an empty size, even though the DC and text are valid.
    got = MeasureTextWithFont(nullptr, dc, "x");
    EXPECT_EQ(got.cx, 0);
    EXPECT_EQ(got.cy, 0);
    DeleteDC(dc);
}
