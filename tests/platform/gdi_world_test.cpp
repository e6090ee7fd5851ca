// World transforms (turns by 90 degrees and mirrors) and the resolution a
// DC reports: fills, lines, text and blits land where Win32 puts them.
#include <gtest/gtest.h>

#include <cstring>

#include "gdi_canvas.h"

namespace {

// x' = a x + c y + e, y' = b x + d y + f.
XFORM Xf(float a, float b, float c, float d, float e, float f)
{
    return XFORM{a, b, c, d, e, f};
}

void Fill(HDC dc, int l, int t, int r, int b, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

}  // namespace

TEST(GdiWorld, ModesAndAcceptedTransforms)
{
    Canvas c(20, 20);
    const XFORM turn = Xf(0, 1, -1, 0, 10, 0);
    EXPECT_FALSE(SetWorldTransform(c.dc, &turn));  // compatible mode
    EXPECT_EQ(SetGraphicsMode(c.dc, GM_ADVANCED), GM_COMPATIBLE);
    EXPECT_TRUE(SetWorldTransform(c.dc, &turn));
    const XFORM slanted = Xf(0.7f, 0.7f, -0.7f, 0.7f, 0, 0), scaled = Xf(2, 0, 0, 2, 0, 0);
    EXPECT_FALSE(SetWorldTransform(c.dc, &slanted));
    EXPECT_FALSE(SetWorldTransform(c.dc, &scaled));
    XFORM back{};
    ASSERT_TRUE(GetWorldTransform(c.dc, &back));
    EXPECT_EQ(std::memcmp(&back, &turn, sizeof back), 0);
    EXPECT_EQ(SetGraphicsMode(c.dc, GM_COMPATIBLE), 0);  // not with a transform in force

    POINT p{3, 4};
    LPtoDP(c.dc, &p, 1);
    EXPECT_EQ(p.x, 10 - 4);
    EXPECT_EQ(p.y, 3);
    DPtoLP(c.dc, &p, 1);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);

    // Saved and restored with the DC's state; right multiplication applies
    // after the current transform.
    const int saved = SaveDC(c.dc);
    const XFORM shift = Xf(1, 0, 0, 1, 5, 5);
    ASSERT_TRUE(ModifyWorldTransform(c.dc, &shift, MWT_RIGHTMULTIPLY));
    p = POINT{3, 4};
    LPtoDP(c.dc, &p, 1);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 8);
    RestoreDC(c.dc, saved);
    ASSERT_TRUE(ModifyWorldTransform(c.dc, nullptr, MWT_IDENTITY));
    EXPECT_EQ(SetGraphicsMode(c.dc, GM_COMPATIBLE), GM_ADVANCED);
}

TEST(GdiWorld, FillsLinesAndTextTurn)
{
    Canvas c(60, 60);
    SetGraphicsMode(c.dc, GM_ADVANCED);
    // Turned by 90 degrees clockwise about (40, 10): logical (0..20, 0..5)
    // lands on device x 35..40, y 10..30.
    const XFORM turn = Xf(0, 1, -1, 0, 40, 10);
    SetWorldTransform(c.dc, &turn);
    Fill(c.dc, 0, 0, 20, 5, RGB(255, 0, 0));
    RECT ink = c.InkBox();
    EXPECT_EQ(ink.left, 35);
    EXPECT_EQ(ink.right, 40);
    EXPECT_EQ(ink.top, 10);
    EXPECT_EQ(ink.bottom, 30);

    // A line of text runs downwards.
    Canvas t(80, 120);
    SetGraphicsMode(t.dc, GM_ADVANCED);
    const XFORM down = Xf(0, 1, -1, 0, 60, 5);
    SetWorldTransform(t.dc, &down);
    HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(t.dc, font);
    SetBkMode(t.dc, TRANSPARENT);
    SIZE extent{};
    GetTextExtentPoint32A(t.dc, "WWWW", 4, &extent);
    TextOutA(t.dc, 0, 0, "WWWW", 4);
    ink = t.InkBox();
    EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);
    EXPECT_LE(ink.right, 60);
    EXPECT_GE(ink.left, 60 - extent.cy);
    EXPECT_NEAR(ink.bottom - ink.top, extent.cx, 3);
    SelectObject(t.dc, old);
    DeleteObject(font);

    // Mirrored left to right inside a 40-wide box.
    Canvas m(60, 20);
    SetGraphicsMode(m.dc, GM_ADVANCED);
    const XFORM mirror = Xf(-1, 0, 0, 1, 40, 0);
    SetWorldTransform(m.dc, &mirror);
    Fill(m.dc, 0, 0, 10, 10, RGB(0, 0, 255));
    ink = m.InkBox();
    EXPECT_EQ(ink.left, 30);
    EXPECT_EQ(ink.right, 40);
}

TEST(GdiWorld, BlitsTurnThePicture)
{
    // A 4 x 2 source: red left half, green right half.
    Canvas src(4, 2);
    Fill(src.dc, 0, 0, 2, 2, RGB(255, 0, 0));
    Fill(src.dc, 2, 0, 4, 2, RGB(0, 255, 0));
    Canvas dst(20, 20);
    SetGraphicsMode(dst.dc, GM_ADVANCED);
    const XFORM turn = Xf(0, 1, -1, 0, 10, 0);  // clockwise: source x runs down
    SetWorldTransform(dst.dc, &turn);
    StretchBlt(dst.dc, 0, 0, 8, 4, src.dc, 0, 0, 4, 2, SRCCOPY);
    // Device x 6..10, y 0..8: the top half red, the bottom half green.
    EXPECT_EQ(dst.At(7, 1), RGB(255, 0, 0));
    EXPECT_EQ(dst.At(9, 3), RGB(255, 0, 0));
    EXPECT_EQ(dst.At(7, 5), RGB(0, 255, 0));
    EXPECT_EQ(dst.At(9, 7), RGB(0, 255, 0));
    EXPECT_EQ(dst.At(5, 1), RGB(255, 255, 255));
    EXPECT_EQ(dst.At(7, 8), RGB(255, 255, 255));
}

TEST(GdiWorld, DeviceResolution)
{
    Canvas c(10, 10);
    EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSX), 96);
    EXPECT_FALSE(SetDCResolution(c.dc, 0, 300));
    ASSERT_TRUE(SetDCResolution(c.dc, 300, 600));
    EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSY), 600);
    SetMapMode(c.dc, MM_LOENGLISH);  // hundredths of an inch
    POINT p{100, -100};
    LPtoDP(c.dc, &p, 1);
    EXPECT_EQ(p.x, 300);
    EXPECT_EQ(p.y, 600);
}

TEST(GdiWorld, EscapementTurnsTheTextBox)
{
    // Text turned by 90 degrees reads upwards from its reference point: the
    // box lies right of x (its height wide) and above y (its width high).
    Canvas c(100, 140);
    LOGFONTA lf{};
    lf.lfHeight = -16;
    lf.lfEscapement = 900;
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(c.dc, font);
    SetBkMode(c.dc, TRANSPARENT);
    TextOutA(c.dc, 40, 120, "Upwards", 7);
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    SIZE extent{};
    GetTextExtentPoint32A(c.dc, "Upwards", 7, &extent);
    const RECT ink = c.InkBox();
    EXPECT_GE(ink.left, 40);
    EXPECT_LE(ink.right, 40 + tm.tmHeight + 1);  // an antialiased edge
    EXPECT_LE(ink.bottom, 120);
    EXPECT_GE(ink.top, 120 - extent.cx - 1);
    EXPECT_GT(ink.bottom - ink.top, extent.cx - 8);
    SelectObject(c.dc, old);
    DeleteObject(font);
}
