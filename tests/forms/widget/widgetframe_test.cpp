// The panel's frame without a window: client rectangle, region corners,
// caption buttons, hit testing and painting with pixel probes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ui/framework/colorfuncs.h"
#include "widget_testing.h"

namespace {

// Checks the geometry and the drawing of the panel's frame on a fixed outer size of 200 x 120,
// without a window. ClientInside, MakeRegion, GetButtonRect and HitTestAt are given the size and
// answer from the panel's settings: borders, caption height, visible buttons, docked or collapsed
// state. PaintFrameTo draws the same geometry on a Canvas, and the painting tests find their
// pixels through GetButtonRect. The caption height is set by hand where positions depend on it, so
// the expected numbers do not change with the system's own.
constexpr int kW = 200;
constexpr int kH = 120;

TEST(WidgetFrame, ClientInsideBordersAndCaption)
{
    CWidgetCtrl w;
    w.m_captionHeight = 20;
    RECT r = w.ClientInside(kW, kH);
    EXPECT_EQ(r.left, 3);
    // The top is the caption height plus the border, 20 + 3 = 23; the other three sides lose only
    // the border.
    EXPECT_EQ(r.top, 23);
    EXPECT_EQ(r.right, kW - 3);
    EXPECT_EQ(r.bottom, kH - 3);
    w.SetBorderCX(5);
    w.SetBorderCY(1);
    r = w.ClientInside(kW, kH);
    EXPECT_EQ(r.left, 5);
    // The horizontal border of 1 now counts at the top and bottom, 20 + 1 = 21, while the sides
    // use 5.
    EXPECT_EQ(r.top, 21);
    EXPECT_EQ(r.bottom, kH - 1);
    // Collapsed: no borders (the configured ones are kept for Expand).
    w.Collapse();
    // The height passed is just the caption's, 20, so the client area begins where the panel ends
    // and nothing is left of it.
    r = w.ClientInside(kW, 20);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 20);
    w.Expand();
    // m_curBorderCX is the border in use at the moment. Collapsing must not overwrite the
    // configured width, or Expand could not bring back the 5.
    EXPECT_EQ(w.m_curBorderCX, 5);
}

// Each rounded corner is a small staircase: the outermost row loses three pixels, the next two
// rows one each. At the top left, x = 2 is outside in row 0 and x = 3 inside, while in row 1
// already x = 1 is inside. The right side mirrors this, so kW - 3 is out and kW - 4 in.
TEST(WidgetFrame, RegionCutsTheCorners)
{
    CWidgetCtrl w;
    struct Probe {
        int x, y;
        bool inside;
    };
    const Probe top[] = {{0, 0, false},      {2, 0, false},     {3, 0, true},       {0, 1, false},
                         {0, 2, false},      {0, 3, true},      {1, 1, true},       {kW - 1, 0, false},
                         {kW - 3, 0, false}, {kW - 4, 0, true}, {kW - 1, 2, false}, {kW - 1, 3, true}};
    const Probe bottom[] = {{0, kH - 1, false}, {2, kH - 1, false},      {3, kH - 1, true},      {0, kH - 3, false},
                            {0, kH - 4, true},  {kW - 1, kH - 1, false}, {kW - 1, kH - 2, false}};
    for (bool info : {false, true}) {
        w.m_infoWindow = info;
        HRGN region = w.MakeRegion(kW, kH);
        for (const Probe& p : top)
            EXPECT_EQ(PtInRegion(region, p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;
        // An info window keeps its bottom corners.
        for (const Probe& p : bottom)
            EXPECT_EQ(PtInRegion(region, p.x, p.y) != FALSE, info ? true : p.inside) << p.x << "," << p.y;
        // The region belongs to the caller, so each round frees its own.
        DeleteObject(region);
    }
}

// Buttons are 17 pixels square and laid out from the right with gaps of 2. Close is at 177, so
// dock ends at 175 and starts at 158, and expand ends at 156. A hidden button takes no room, and
// the others move up to the right.
TEST(WidgetFrame, ButtonsFromTheRight)
{
    CWidgetCtrl w;
    w.m_captionHeight = 21;
    const RECT close = w.GetButtonRect(kWidgetButtonClose, kW, false);
    const RECT dock = w.GetButtonRect(kWidgetButtonDock, kW, false);
    const RECT expand = w.GetButtonRect(kWidgetButtonExpand, kW, false);
    // R = 200 - 3; close at R - 17 - 3.
    EXPECT_EQ(close.left, 177);
    EXPECT_EQ(close.right - close.left, 17);
    EXPECT_EQ(close.bottom - close.top, 17);
    // The button is centred in the caption and moved down by the top border: (21 - 17) / 2 + 3 =
    // 5.
    EXPECT_EQ(close.top, (21 - 17) / 2 + 3);
    EXPECT_EQ(dock.right, close.left - 2);
    EXPECT_EQ(expand.right, dock.left - 2);
    // Pressed: one pixel right and down.
    const RECT pressed = w.GetButtonRect(kWidgetButtonClose, kW, true);
    EXPECT_EQ(pressed.left, close.left + 1);
    EXPECT_EQ(pressed.top, close.top + 1);
    // Without close and dock only expand shows, at the right.
    w.SetCloseable(false);
    w.SetDockable(false);
    // A left edge of -1 marks a hidden button, so callers must test for it before drawing or hit
    // testing.
    EXPECT_EQ(w.GetButtonRect(kWidgetButtonClose, kW, false).left, -1);
    EXPECT_EQ(w.GetButtonRect(kWidgetButtonDock, kW, false).left, -1);
    EXPECT_EQ(w.GetButtonRect(kWidgetButtonExpand, kW, false).left, 177);
    // Only dock hidden: close, then expand two pixels left of it.
    w.SetCloseable(true);
    EXPECT_EQ(w.GetButtonRect(kWidgetButtonExpand, kW, false).right, 175);
}

// Buttons are found first, docked or not. A floating panel then reports its sizing edges and
// corners and a caption to drag it by; a docked one reports HTBORDER for all of these, so Windows
// neither moves nor resizes it.
TEST(WidgetFrame, HitTestTable)
{
    CWidgetCtrl w;
    w.m_captionHeight = 21;
    // The scroll bar width sets how far a corner reaches along an edge: on the left border, row c
    // - 1 still resizes diagonally, while column c + 1 on the top border resizes upwards only.
    const int c = GetSystemMetrics(SM_CXHSCROLL);
    const RECT close = w.GetButtonRect(kWidgetButtonClose, kW, false);
    const RECT dock = w.GetButtonRect(kWidgetButtonDock, kW, false);
    const RECT expand = w.GetButtonRect(kWidgetButtonExpand, kW, false);
    struct Case {
        int x, y;
        bool docked;
        int code;
    };
    const Case cases[] = {
        {-1, 5, false, HTNOWHERE},
        {kW, 5, false, HTNOWHERE},
        {close.left + 3, close.top + 3, false, kWidgetButtonClose},
        {dock.left + 3, dock.top + 3, false, kWidgetButtonDock},
        {expand.left + 3, expand.top + 3, false, kWidgetButtonExpand},
        {expand.left + 3, expand.top + 3, true, kWidgetButtonExpand},
        {60, 10, false, HTCAPTION},
        {60, 10, true, HTBORDER},
        {60, 60, false, HTCLIENT},
        {60, 60, true, HTCLIENT},
        {0, 0, false, HTTOPLEFT},
        {kW - 1, 1, false, HTTOPRIGHT},
        {1, kH - 1, false, HTBOTTOMLEFT},
        {kW - 1, kH - 1, false, HTBOTTOMRIGHT},
        {2, c - 1, false, HTTOPLEFT},
        {c + 1, 2, false, HTTOP},
        {1, 60, false, HTLEFT},
        {kW - 2, 60, false, HTRIGHT},
        {60, 1, false, HTTOP},
        {60, kH - 2, false, HTBOTTOM},
        {60, kH - 2, true, HTBORDER},
        {1, 60, true, HTBORDER},
    };
    for (const Case& k : cases) {
        w.m_docked = k.docked;
        EXPECT_EQ(w.HitTestAt(k.x, k.y, kW, kH), k.code) << k.x << "," << k.y << (k.docked ? " docked" : "");
    }
}

// A mask holds 17 x 17 brightness changes, stored row by row. Negative values are strokes, 0
// leaves the band as it is, and 255 is the lit background of a hot button. The first argument
// picks close, pin or triangle; the second is the docked state for the pin and the expanded state
// for the triangle; the third is hot.
TEST(WidgetFrame, GlyphMasks)
{
    const int32_t* close = WidgetGlyphMask(0, false, false);
    auto at = [](const int32_t* m, int r, int c) { return m[r * 17 + c]; };
    for (int col : {4, 5, 11, 12})
        EXPECT_EQ(at(close, 4, col), -153) << col;
    // Column 8 is empty in row 4 because the arms of the cross are still apart there; by row 8
    // they have met in columns 7 to 9.
    EXPECT_EQ(at(close, 4, 8), 0);
    for (int col : {7, 8, 9})
        EXPECT_EQ(at(close, 8, col), -153) << col;
    // The pin on its side: the needle to the left, plate at column 6.
    const int32_t* pin = WidgetGlyphMask(1, false, false);
    EXPECT_EQ(at(pin, 8, 1), -138);
    EXPECT_EQ(at(pin, 7, 1), -17);
    EXPECT_EQ(at(pin, 4, 6), -121);
    // Upright when docked: the needle up in column 8.
    const int32_t* upright = WidgetGlyphMask(1, true, false);
    EXPECT_EQ(at(upright, 1, 8), -138);
    EXPECT_EQ(at(upright, 6, 4), -121);
    // The triangle: down while expanded (wide row 6), up while collapsed.
    const int32_t* down = WidgetGlyphMask(2, true, false);
    const int32_t* up = WidgetGlyphMask(2, false, false);
    EXPECT_NE(at(down, 6, 4), 0);
    EXPECT_NE(at(down, 6, 13), 0);
    EXPECT_EQ(at(down, 10, 7), 0);
    EXPECT_NE(at(down, 10, 8), 0);
    EXPECT_NE(at(up, 10, 4), 0);
    EXPECT_EQ(at(up, 6, 7), 0);
    EXPECT_EQ(at(down, 8, 8), -138);
    // Hot: the background lights up, the rounded corners stay.
    const int32_t* hot = WidgetGlyphMask(0, false, true);
    EXPECT_EQ(at(hot, 0, 0), 0);
    EXPECT_EQ(at(hot, 0, 1), 0);
    EXPECT_EQ(at(hot, 1, 0), 0);
    EXPECT_EQ(at(hot, 0, 2), 255);
    EXPECT_EQ(at(hot, 1, 1), 255);
    EXPECT_EQ(at(hot, 16, 16), 0);
    // Lighting the background must not touch the strokes: this one has the same value as in the
    // normal mask.
    EXPECT_EQ(at(hot, 4, 4), -153);
}

// Each test gets a new panel and canvas from the framework, so flags such as m_hot set in one do
// not reach the next. The caption height of 21 is set before anything is painted and matches the
// numbers used for the buttons above.
class WidgetPaint : public ::testing::Test {
protected:
    void SetUp() override { w.m_captionHeight = 21; }
    CWidgetCtrl w;
    Canvas s{kW, kH};
};

TEST_F(WidgetPaint, FrameAndInactiveBand)
{
    w.PaintFrameTo(s.dc, kW, kH);
    if (const char* keep = getenv("TAVRO_TEST_PNG_DIR"))
        WriteDCToPng(s.dc, (std::string(keep) + "/widget_frame.png").c_str());
    EXPECT_EQ(s.At(0, 0), RGB(53, 73, 106));
    EXPECT_EQ(s.At(1, 60), RGB(53, 73, 106));
    EXPECT_EQ(s.At(10, 5), RGB(77, 96, 130));  // the inactive band
    // The band is dark (77+96+130 < 384): the close glyph shows lighter.
    const RECT close = w.GetButtonRect(kWidgetButtonClose, kW, false);
    const COLORREF stroke = s.At(close.left + 4, close.top + 4);
    EXPECT_GT(GetRValue(stroke), 77);
    // Row 4, column 8 is 0 in the close mask, so the plain band colour has to show between the
    // arms.
    EXPECT_EQ(s.At(close.left + 8, close.top + 4), RGB(77, 96, 130));
}

TEST_F(WidgetPaint, ActiveGradientBandWithShapedCorners)
{
    w.SetActive(true);
    w.PaintFrameTo(s.dc, kW, kH);
    const COLORREF frame = RGB(53, 73, 106);
    EXPECT_EQ(s.At(3, 3), frame);  // the band's top-left pixel
    EXPECT_EQ(s.At(5, 3), frame);
    EXPECT_EQ(s.At(kW - 4, 3), frame);
    // Upper half lighter than the lower half of the gradient.
    const COLORREF upper = s.At(60, 5), lower = s.At(60, 22);
    EXPECT_GE(GetBValue(upper), GetBValue(lower));
    // The light band: the glyph darkens.
    const RECT close = w.GetButtonRect(kWidgetButtonClose, kW, false);
    const COLORREF stroke = s.At(close.left + 4, close.top + 4);
    const COLORREF beside = s.At(close.left + 8, close.top + 4);
    // On this light band the strokes darken. The stroke is compared with a pixel of the same row,
    // because the gradient changes from row to row and has no single background colour.
    EXPECT_LT(GetRValue(stroke), GetRValue(beside));
}

TEST_F(WidgetPaint, CaptionStyleOneFillsFlatWithAPatternLine)
{
    w.SetCaptionStyle(1);
    w.PaintFrameTo(s.dc, kW, kH);
    EXPECT_EQ(s.At(60, 5), RGB(77, 96, 130));  // inactive
    // The band covers rows 3 to 23, a border of 3 and then 21 rows of caption, so 23 is its last
    // row.
    const COLORREF a = s.At(60, 23), b = s.At(61, 23);
    EXPECT_NE(a, b);  // the bottom row alternates two colours
    const COLORREF frame = RGB(53, 73, 106);
    // Either of the two neighbours may hold the frame colour; only the alternation is fixed, not
    // which colour comes first.
    EXPECT_TRUE(a == frame || b == frame);
    EXPECT_TRUE(a == DarkenColor(frame, 128) || b == DarkenColor(frame, 128));
    w.SetActive(true);
    w.PaintFrameTo(s.dc, kW, kH);
    EXPECT_EQ(s.At(60, 5), RGB(255, 243, 205));
}

TEST_F(WidgetPaint, OnlyExpandShowsWithoutCloseAndDock)
{
    w.SetCloseable(false);
    w.SetDockable(false);
    w.PaintFrameTo(s.dc, kW, kH);
    // The rectangle is asked for after the two buttons are switched off, since expand moves to the
    // right only then.
    const RECT expand = w.GetButtonRect(kWidgetButtonExpand, kW, false);
    // The expanded triangle's row 8 centre is shaded, and nothing sits left of it.
    EXPECT_NE(s.At(expand.left + 8, expand.top + 8), RGB(77, 96, 130));
    // Forty pixels cover the places of two more buttons with their gaps, 2 * (17 + 2) = 38, so a
    // leftover glyph stroke in this row would be found.
    for (int x = expand.left - 40; x < expand.left; ++x)
        EXPECT_EQ(s.At(x, expand.top + 8), RGB(77, 96, 130)) << x;
}

TEST_F(WidgetPaint, HotAndPressedButtonsGetAnAlphaFrame)
{
    const RECT close = w.GetButtonRect(kWidgetButtonClose, kW, false);
    w.PaintFrameTo(s.dc, kW, kH);
    // This pixel lies inside the button but above the strokes of the cross, so it shows the
    // background alone.
    const COLORREF normal = s.At(close.left + 8, close.top + 2);
    // The flags are set directly, as no mouse is involved; index 0 is the close button.
    w.m_hot[0] = true;
    w.PaintFrameTo(s.dc, kW, kH);
    const COLORREF hot = s.At(close.left + 8, close.top + 2);
    EXPECT_NE(hot, normal);
    EXPECT_GT(GetRValue(hot) + GetGValue(hot), GetRValue(normal) + GetGValue(normal));  // lit
    w.m_pressed[0] = true;
    w.PaintFrameTo(s.dc, kW, kH);
    const RECT pressed = w.GetButtonRect(kWidgetButtonClose, kW, true);
    EXPECT_EQ(pressed.left, close.left + 1);
    const COLORREF edgeHot = hot;
    // The pressed button is drawn one pixel further right and down, so the probe goes through the
    // pressed rectangle to land on its top edge.
    const COLORREF edgePressed = s.At(pressed.left + 8, pressed.top);
    EXPECT_NE(edgePressed, edgeHot);
}

}  // namespace
