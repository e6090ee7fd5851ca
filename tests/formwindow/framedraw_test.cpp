// The frame a form draws for itself: metrics, caption buttons, hit
// testing, the sizing minimum, the caption colours and a few pixels of a
// painted frame.
#include <gtest/gtest.h>

#include <vector>

#include "formwindow/framedraw.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

namespace {

// Checks the drawn form frame from its arithmetic up to its pixels. A set of flags yields metrics,
// and from these come the button rectangles, the client area, the hit codes and the smallest size
// while dragging. The colours derive from the form's back colour alone. The last test paints into
// a real window's DC and probes pixels at places taken from the same metrics and colours, so a
// change of frame width or button inset shows up in several tests at once.
FormFrameFlags PopupFlags(bool sizable)
{
    FormFrameFlags f;
    f.titlebar = true;
    f.closable = true;
    f.maxButton = true;
    // Tied to sizable, so one argument yields both hit cases at x = 245: a minimise button, or
    // bare caption where that button would stand.
    f.minButton = sizable;
    f.sizable = sizable;
    f.thickFrame = sizable;
    f.border = true;
    return f;
}

TEST(FormFrameTest, MetricsAndCaptionButtons)
{
    const FormFrameMetrics thick = GetFormFrameMetrics(PopupFlags(true));
    EXPECT_EQ(19, thick.caption);
    EXPECT_EQ(4, thick.frameX);
    const FormFrameMetrics thin = GetFormFrameMetrics(PopupFlags(false));
    EXPECT_EQ(1, thin.frameX) << "a border without a thick frame";
    FormFrameFlags bare;
    EXPECT_EQ(0, GetFormFrameMetrics(bare).caption);
    EXPECT_EQ(0, GetFormFrameMetrics(bare).frameX);

    // Buttons of a 300-wide window; the frame counts at least 5.
    const RECT close = FormCaptionButtonRect(thin, kCaptionClose, 300);
    // Gives 278: the inset is 5 although this thin frame is 1 wide. Each further button to the
    // left steps 19, its 17 of width and a gap of 2, hence 259 and 240 below.
    EXPECT_EQ(300 - 17 - 5, close.left);
    EXPECT_EQ(1, close.top);
    EXPECT_EQ(17, close.bottom - close.top);
    EXPECT_EQ(300 - 34 - 5 - 2, FormCaptionButtonRect(thin, kCaptionMaximise, 300).left);
    EXPECT_EQ(300 - 51 - 5 - 4, FormCaptionButtonRect(thin, kCaptionMinimise, 300).left);
    EXPECT_EQ(5, FormCaptionButtonRect(thin, kCaptionImage, 300).left);

    const RECT client = FormClientRect(thick, 300, 200);
    EXPECT_EQ(4, client.left);
    EXPECT_EQ(19, client.top) << "the caption covers the top frame";
    EXPECT_EQ(296, client.right);
    EXPECT_EQ(196, client.bottom);
}

TEST(FormFrameTest, HitTestByTable)
{
    struct Case {
        bool sizable;
        int x, y;
        int code;
    };
    const int w = 300, h = 200;
    // With w = 300 the buttons start at 278, 259 and 240, each 17 wide, so 290, 265 and 245 fall
    // inside them. The point (150, 1) lies in the caption band as well, yet a sizable form must
    // answer HTTOP there, or its top edge could not be dragged.
    const std::vector<Case> cases = {
        {false, 150, 100, HTCLIENT},  {false, -1, 100, HTNOWHERE},     {false, 300, 10, HTNOWHERE},
        {false, 100, 10, HTCAPTION},  {false, 290, 10, HTCLOSE},       {false, 265, 10, HTMAXBUTTON},
        {false, 245, 10, HTCAPTION},  {false, 0, 100, HTBORDER},       {false, 150, 199, HTBORDER},
        {true, 245, 10, HTMINBUTTON}, {true, 1, 1, HTTOPLEFT},         {true, 298, 2, HTTOPRIGHT},
        {true, 2, 198, HTBOTTOMLEFT}, {true, 299, 199, HTBOTTOMRIGHT}, {true, 1, 100, HTLEFT},
        {true, 297, 100, HTRIGHT},    {true, 150, 198, HTBOTTOM},      {true, 150, 1, HTTOP},
        {true, 150, 10, HTCAPTION},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, HitTestFormFrame(PopupFlags(c.sizable), c.x, c.y, w, h))
            << c.sizable << " " << c.x << "," << c.y;
    // Without a title bar the band at the top is no caption.
    FormFrameFlags plain;
    plain.border = true;
    EXPECT_EQ(HTCLIENT, HitTestFormFrame(plain, 150, 10, w, h));
    EXPECT_EQ(HTBORDER, HitTestFormFrame(plain, 0, 10, w, h));
}

TEST(FormFrameTest, SizingMinimum)
{
    const FormFrameFlags all = PopupFlags(true);
    const SIZE minimum = FormMinimumTrackSize(all);
    // 50 + 54 + 8 = 112 wide, and 15 + 8 = 23 high on the next line.
    EXPECT_EQ(50 + 3 * 18 + 2 * 4, minimum.cx);
    EXPECT_EQ(15 + 2 * 4, minimum.cy);
    FormFrameFlags bare;
    bare.sizable = true;
    // Without a caption or buttons the two frames of 4 remain; sizable alone brings them in, as
    // thickFrame is unset here.
    EXPECT_EQ(8, FormMinimumTrackSize(bare).cx);

    // 20 x 10 is below the minimum both ways. The left edge goes to 120 - 112 = 8; no horizontal
    // edge is being dragged, so the bottom gives way, to 123.
    RECT left{100, 100, 120, 110};
    ApplyFormSizingMinimum(all, WMSZ_LEFT, &left);
    EXPECT_EQ(120 - minimum.cx, left.left) << "the dragged left edge moves";
    EXPECT_EQ(120, left.right);
    EXPECT_EQ(100 + minimum.cy, left.bottom);
    // 5 high grows to 23 by moving the dragged top edge to 82.
    RECT top{100, 100, 400, 105};
    ApplyFormSizingMinimum(all, WMSZ_TOPRIGHT, &top);
    EXPECT_EQ(105 - minimum.cy, top.top);
    EXPECT_EQ(400, top.right) << "wide enough stays";
}

TEST(FormFrameTest, CaptionDarkerOnLightAndLighterOnDark)
{
    const FormFrameColours light = FormFrameColoursFor(RGB(240, 240, 240));
    // A bright back colour loses 64 per channel for the caption and 128 for the dark line; a dark
    // one gains 64 and 128 for caption and light line. Results are held within 0 to 255.
    EXPECT_EQ(RGB(176, 176, 176), light.caption);
    EXPECT_EQ(RGB(112, 112, 112), light.dark);
    EXPECT_EQ(RGB(255, 255, 255), light.light);
    const FormFrameColours dark = FormFrameColoursFor(RGB(20, 40, 60));
    EXPECT_EQ(RGB(84, 104, 124), dark.caption);
    EXPECT_EQ(RGB(0, 0, 0), dark.dark);
    EXPECT_EQ(RGB(148, 168, 188), dark.light);
    // 127 is not bright.
    EXPECT_EQ(RGB(191, 191, 191), FormFrameColoursFor(RGB(127, 127, 127)).caption);
}

TEST(FormFrameTest, PaintedFrameProbes)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    CGWnd window;
    ASSERT_TRUE(window.CreateEx(0, "frame", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    HDC dc = GetWindowDC(window.GetSafeHwnd());
    const COLORREF back = RGB(240, 240, 240);
    const FormFrameColours colours = FormFrameColoursFor(back);
    FormCaptionState state;
    state.hover[kCaptionClose] = true;
    PaintFormFrame(&window, dc, PopupFlags(true), false, back, "Заказ", state);
    // Inactive: a flat caption of the caption colour, away from text and
    // buttons; the hovered close button framed in the highlight colour.
    EXPECT_EQ(colours.caption, GetPixel(dc, 12, 8));
    const RECT close = FormCaptionButtonRect(GetFormFrameMetrics(PopupFlags(true)), kCaptionClose, 300);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), GetPixel(dc, close.left, close.top + 8));
    EXPECT_EQ(colours.dark, GetPixel(dc, 150, 19 - 2)) << "the dark line along the caption's bottom";
    // The left band: light outer line, dark inner line.
    EXPECT_EQ(colours.light, GetPixel(dc, 0, 100));
    EXPECT_EQ(colours.dark, GetPixel(dc, 3, 100));

    // Active: the middle of the caption is lighter than its ends.
    PaintFormFrame(&window, dc, PopupFlags(true), true, back, "", FormCaptionState{});
    const COLORREF middle = GetPixel(dc, 150, 8);
    const COLORREF end = GetPixel(dc, 2, 8);
    // The back colour is grey, so comparing the red channel is enough to compare brightness.
    EXPECT_GT(GetRValue(middle), GetRValue(end));
    EXPECT_EQ(colours.caption, end);
    // The DC is given back while its window still exists, since ReleaseDC needs the handle.
    ReleaseDC(window.GetSafeHwnd(), dc);
    window.DestroyWindow();
}

}  // namespace
