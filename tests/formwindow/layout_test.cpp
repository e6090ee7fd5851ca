// Form separators and layout windows: separator keys, geometry and
// painting, the regions the separators cut, the layout windows' rectangles,
// scroll bars, scroll codes, the wheel, EnsureVisible and what they hand
// on to the form.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../forms/forms_fixture.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/layout.h"
#include "formwindow/layoutbounds.h"
#include "formwindow/separator.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/display.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/winuser.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/wndclass.h"

// Rectangles compare as left, top, right, bottom.
inline std::vector<int> RectValues(const RECT& r)
{
    // RECT members are LONG, and a braced list of int refuses a narrowing conversion, hence the
    // casts.
    return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom)};
}

namespace {

// Builds a separator outside any form or metadata. The default anchors -1 and 32767 stand for the
// form's near and far edge, so such a separator runs right across; other anchors are indexes of
// separators of the other direction.
std::unique_ptr<CFormSeparator> MakeSeparator(bool vertical, int left, int top, int width, int height, int start = -1,
                                              int end = 32767, bool visible = true)
{
    auto s = std::make_unique<CFormSeparator>("", "", nullptr);
    s->m_vertical = vertical ? TRUE : FALSE;
    s->SetRect(left, top, width, height, FALSE);
    s->m_startAnchor = start;
    s->m_endAnchor = end;
    s->m_visible = visible ? TRUE : FALSE;
    return s;
}

// Puts four numbers per region in a row. They are separator indexes, not pixels: left and right
// count the vertical separators, top and bottom the horizontal ones, with -1 and 32767 for the
// form's own edges.
std::vector<int> Flat(const std::vector<FormLayoutBounds>& bounds)
{
    std::vector<int> out;
    for (const FormLayoutBounds& b : bounds)
        out.insert(out.end(), {b.left, b.top, b.right, b.bottom});
    return out;
}

TEST(FormSeparatorTest, KeysOfTheDescription)
{
    CFormSeparator s("", "", nullptr);
    // Covers values that need correcting: a start anchor below -1 ends as -1, a negative end
    // anchor becomes 32767, and the blank second StartAnchor does not turn into 0. Да and Нет are
    // read as yes and no.
    ASSERT_TRUE(s.ApplyDescription("<?xml version=\"1.0\" encoding=\"windows-1251\"?><d>"
                                   "<Vertical>Да</Vertical><StartAnchor>-5</StartAnchor><EndAnchor>-1</EndAnchor>"
                                   "<Left>200</Left><Top>7</Top><Width>300</Width><Visible>Нет</Visible>"
                                   "<BackColor>255</BackColor><StartAnchor> </StartAnchor></d>",
                                   0));
    EXPECT_TRUE(s.m_vertical);
    EXPECT_EQ(5, s.m_width) << "Width is no key of a separator; Vertical makes it 5";
    EXPECT_EQ(-1, s.m_startAnchor);
    EXPECT_EQ(32767, s.m_endAnchor);
    EXPECT_EQ(200, s.m_left);
    EXPECT_EQ(7, s.m_top);
    EXPECT_FALSE(s.m_visible);
    // A COLORREF keeps red in its low byte, so the number 255 is pure red.
    EXPECT_EQ(RGB(255, 0, 0), s.m_colors.Rgb(1));

    // Applied on top of the first description: key names match in any case, and horizontal clears
    // m_vertical and makes the height 5.
    ASSERT_TRUE(s.ApplyDescription("<d><horizontal>true</horizontal><ENDANCHOR>2</ENDANCHOR></d>", 0));
    EXPECT_FALSE(s.m_vertical);
    EXPECT_EQ(5, s.m_height);
    EXPECT_EQ(2, s.m_endAnchor);
    // A broken text stops; what was read before stays.
    EXPECT_FALSE(s.ApplyDescription("<d><StartAnchor>1</StartAnchor><Left>9</Le", 0));
    EXPECT_EQ(1, s.m_startAnchor);
}

TEST(FormSeparatorTest, RectangleHitTestAndRegion)
{
    auto v = MakeSeparator(true, 200, 10, 180, 90);
    RECT r;
    ASSERT_TRUE(v->GetRect(&r));
    // The rectangle is 5 thick although 180 was stored as the width; only the length, 10 + 90 =
    // 100, comes from the stored size.
    EXPECT_EQ((std::vector<int>{200, 10, 205, 100}), RectValues(r));
    // Right and bottom edges are exclusive: 204 and 99 are the last column and row inside, 205 is
    // already outside.
    EXPECT_TRUE(v->HitTest(204, 99));
    EXPECT_FALSE(v->HitTest(205, 50));
    v->SetRect(201, 11, -1, -1, FALSE);
    EXPECT_EQ(180, v->m_width) << "a negative size keeps the stored one";
    v->m_visible = false;
    v->GetRect(&r);
    EXPECT_EQ(r.left, r.right) << "an invisible separator takes no room";

    auto h = MakeSeparator(false, 0, 100, 300, 100);
    HRGN region = CreateRectRgn(0, 0, 300, 300);
    // Cuts the band from 100 up to but not including 105 out of the region, so row 102 is gone and
    // row 105 is still there.
    h->ExcludeFromRegion(region);
    EXPECT_FALSE(PtInRegion(region, 10, 102));
    EXPECT_TRUE(PtInRegion(region, 10, 105));
    DeleteObject(region);
}

TEST(FormSeparatorTest, PaintsGripMarksAndLines)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC, because a fresh memory DC holds a monochrome bitmap and a bitmap
    // compatible with that would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 120);
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto s = MakeSeparator(true, 3, 0, 100, 100);
    const COLORREF back = RGB(200, 180, 160);
    // Slot 1 is the back colour, the one the BackColor key fills.
    s->m_colors.SetColor(1, static_cast<CGColorValue>(back));
    s->Paint(dc);
    // Marks at 38, 48 and 58 along; the first pixel of the table darkens
    // the bottom row of each square by 10.
    for (int mark : {38, 48, 58}) {
        // The three marks are 5 high and lie about the middle of the 100 long separator, from 38
        // to 62. Offset 4 is the bottom row of a mark.
        EXPECT_EQ(DarkenColor(back, 10), GetPixel(dc, 3, mark + 4)) << mark;
        EXPECT_EQ(LightenColor(back, 7), GetPixel(dc, 3 + 4, mark + 3)) << mark;
    }
    // The line runs in column 2 of the 5, the middle one. The probes at row 2 and at column 0
    // below show that it stops short of the end and does not fill the width.
    EXPECT_EQ(DarkenColor(back, 32), GetPixel(dc, 3 + 2, 20)) << "the line before the first mark";
    EXPECT_EQ(DarkenColor(back, 32), GetPixel(dc, 3 + 2, 80)) << "the line after the third";
    EXPECT_EQ(back, GetPixel(dc, 3 + 2, 2));
    EXPECT_EQ(back, GetPixel(dc, 3, 20));
    // A bitmap must not be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST(FormLayoutBoundsTest, RegionsOfTheSeparators)
{
    FormSeparatorLists none;
    // With no separators one region covers the whole form, which is why a plain form still has a
    // layout window 0.
    EXPECT_EQ((std::vector<int>{-1, -1, 32767, 32767}), Flat(BuildLayoutBounds(none)));

    auto v = MakeSeparator(true, 200, 0, 200, 300);
    FormSeparatorLists one;
    one.vertical = {v.get()};
    // Separator 0 is the right bound of the first region and the left bound of the second.
    EXPECT_EQ((std::vector<int>{-1, -1, 0, 32767, 0, -1, 32767, 32767}), Flat(BuildLayoutBounds(one)));

    // A horizontal separator across the form and a vertical one below it:
    // the band above is one window, the band below two.
    auto h = MakeSeparator(false, 0, 100, 400, 100);
    auto lower = MakeSeparator(true, 150, 105, 150, 195, 0, 32767);
    FormSeparatorLists mixed;
    mixed.horizontal = {h.get()};
    mixed.vertical = {lower.get()};
    // Regions come row by row, left to right within a row. That position is the layout number a
    // control refers to, so the order matters as much as the bounds.
    EXPECT_EQ((std::vector<int>{-1, -1, 32767, 0, -1, 0, 0, 32767, 0, 0, 32767, 32767}),
              Flat(BuildLayoutBounds(mixed)));

    // A vertical separator that ends at the last horizontal one does not
    // cut the row below it (the same span test for every row).
    auto upper = MakeSeparator(true, 150, 0, 150, 100, -1, 0);
    FormSeparatorLists top;
    top.horizontal = {h.get()};
    top.vertical = {upper.get()};
    EXPECT_EQ((std::vector<int>{-1, -1, 0, 0, 0, -1, 32767, 0, -1, 0, 32767, 32767}), Flat(BuildLayoutBounds(top)));
}

TEST(FormLayoutBoundsTest, RectanglesFollowTheSeparators)
{
    auto h = MakeSeparator(false, 0, 100, 400, 100);
    FormSeparatorLists lists;
    lists.horizontal = {h.get()};
    const std::vector<FormLayoutBounds> bounds = BuildLayoutBounds(lists);
    ASSERT_EQ(2u, bounds.size());
    EXPECT_EQ((std::vector<int>{0, 0, 400, 100}), RectValues(LayoutRectOf(bounds[0], lists, 400, 300)));
    // The lower region starts at 105, the separator's 100 plus its thickness of 5; the bound 32767
    // resolves to the form size passed in, 400 x 300.
    EXPECT_EQ((std::vector<int>{0, 105, 400, 300}), RectValues(LayoutRectOf(bounds[1], lists, 400, 300)));

    auto v = MakeSeparator(true, 200, 0, 200, 300, -1, 32767, false);
    FormSeparatorLists hidden;
    hidden.vertical = {v.get()};
    const std::vector<FormLayoutBounds> two = BuildLayoutBounds(hidden);
    // A hidden separator still cuts the form in two, but the second region starts at 200 instead
    // of 205.
    EXPECT_EQ((std::vector<int>{200, 0, 400, 300}), RectValues(LayoutRectOf(two[1], hidden, 400, 300)));
}

// A form whose window is a child of a plain popup, with entries put into
// its control list by hand: buttons on layouts and separators.
struct RecordingForm : CForm {
    RecordingForm() : CForm(nullptr, nullptr, nullptr) {}
    std::vector<UINT> seen;
    POINT lastPoint{};
    // Notes the message before the base class handles it, so the tests see what reached the form
    // whatever CForm then does with it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_MOUSEWHEEL) {
            seen.push_back(message);
            // The casts to short keep negative coordinates. For WM_KEYDOWN lParam is no point, so
            // lastPoint has meaning only after a mouse message.
            lastPoint = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        }
        return CForm::WindowProc(message, wParam, lParam);
    }
};

class FormLayoutWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ResetInputState();
        ASSERT_TRUE(m_host.CreateEx(0, "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0));
        m_form = std::make_unique<RecordingForm>();
        // The form fills its host and has the 400 x 300 that Lay() passes to Recalculate.
        ASSERT_TRUE(m_form->CreateEx(0, "form", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, &m_host, 1));
    }

    void TearDown() override
    {
        // The form goes before its host, as destroying the host would take the child window down
        // under the form object. The queue is emptied last, so messages left over do not reach the
        // next test.
        m_form.reset();
        m_host.DestroyWindow();
        Drain();
    }

    static std::vector<MSG> Drain()
    {
        std::vector<MSG> out;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            out.push_back(m);
            DispatchMessageA(&m);
        }
        return out;
    }

    // A button of the layout at its design rectangle.
    CFormControl* AddButton(int layout, int left, int top, int width, int height)
    {
        CFormControlsArray* list = m_form->GetControls();
        auto* entry = new CFormControl(m_form.get(), list, nullptr, layout, "", "B", kControlButton);
        entry->m_window = new CGWnd;
        entry->m_designLeft = entry->m_left = left;
        entry->m_designTop = entry->m_top = top;
        entry->m_designWidth = entry->m_width = width;
        entry->m_designHeight = entry->m_height = height;
        return list->InsertEntry(entry);
    }

    // Enters a separator as a form control whose window is the separator itself. Its layout number
    // is -1, since it bounds the layouts and belongs to none. The caller keeps the pointer to move
    // it later.
    CFormSeparator* AddSeparator(bool vertical, int left, int top, int width, int height)
    {
        auto* separator = new CFormSeparator("", "", nullptr);
        separator->m_vertical = vertical ? TRUE : FALSE;
        separator->SetRect(left, top, width, height, FALSE);
        auto* entry =
            new CFormControl(m_form.get(), m_form->GetControls(), nullptr, -1, "", "S", kControlFormSeparator);
        entry->m_window = separator;
        m_form->GetControls()->InsertEntry(entry);
        return separator;
    }

    // The order matters: Build() cuts the regions from the separators, Recalculate() turns them
    // into rectangles, and CreateWindows() makes the windows of layouts and controls. Separators
    // and controls whose windows a test needs must therefore be added beforehand.
    CFormLayoutWindow* Lay()
    {
        CFormLayout* layout = m_form->GetLayout();
        layout->Build();
        layout->Recalculate(400, 300);
        layout->CreateWindows();
        return layout->GetWindow(0);
    }

    static std::vector<int> PlaceOf(HWND window, HWND parent)
    {
        RECT r;
        GetWindowRect(window, &r);
        // GetWindowRect answers in screen coordinates; mapping the RECT as two points moves both
        // corners into the parent's client area.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        return RectValues(r);
    }

    CGWnd m_host;
    std::unique_ptr<RecordingForm> m_form;
};

TEST_F(FormLayoutWindowTest, WindowsTakeTheirRegionsAndHoldTheirControls)
{
    CFormSeparator* h = AddSeparator(false, 0, 100, 400, 100);
    CFormControl* upper = AddButton(0, 10, 10, 80, 20);
    CFormControl* lower = AddButton(1, 20, 30, 80, 20);
    Lay();
    CFormLayout* layout = m_form->GetLayout();
    ASSERT_EQ(2, layout->GetCount());
    CFormLayoutWindow* bottom = layout->GetWindow(1);
    ASSERT_TRUE(bottom && bottom->GetSafeHwnd());
    // The number is WS_CHILD, WS_CLIPSIBLINGS and WS_CLIPCHILDREN together. Comparing the whole
    // style also shows that no scroll bar bit is set while the content fits.
    EXPECT_EQ(0x46000000u | WS_VISIBLE, static_cast<DWORD>(GetWindowLongA(bottom->GetSafeHwnd(), GWL_STYLE)));
    EXPECT_EQ((std::vector<int>{0, 105, 400, 300}), PlaceOf(bottom->GetSafeHwnd(), m_form->GetSafeHwnd()));
    EXPECT_EQ(nullptr, layout->GetWindow(2));
    // Each button is a child of its layout window, at its design place.
    ASSERT_TRUE(lower->GetWindow() && lower->GetWindow()->GetSafeHwnd());
    EXPECT_EQ(bottom->GetSafeHwnd(), GetParent(lower->GetWindow()->GetSafeHwnd()));
    EXPECT_EQ(layout->GetWindow(0)->GetSafeHwnd(), GetParent(upper->GetWindow()->GetSafeHwnd()));
    // 20 + 80 and 30 + 20 give the far corner. The place is relative to the layout window, not to
    // the form.
    EXPECT_EQ((std::vector<int>{20, 30, 100, 50}), PlaceOf(lower->GetWindow()->GetSafeHwnd(), bottom->GetSafeHwnd()));

    // The separator moves down by 30: both windows follow.
    h->SetRect(0, 130, -1, 130, FALSE);
    // No new Build() is needed: moving a separator changes the pixels but not the indexes that
    // bound the regions.
    layout->Recalculate(400, 300);
    EXPECT_EQ((std::vector<int>{0, 135, 400, 300}), PlaceOf(bottom->GetSafeHwnd(), m_form->GetSafeHwnd()));
    EXPECT_EQ((std::vector<int>{0, 0, 400, 130}), PlaceOf(layout->GetWindow(0)->GetSafeHwnd(), m_form->GetSafeHwnd()));
}

TEST_F(FormLayoutWindowTest, ScrollBarsAppearWithTheContent)
{
    AddButton(0, 420, 10, 80, 20);  // reaches x = 500
    CFormLayoutWindow* w = Lay();
    ASSERT_TRUE(w);
    // Bit 1 stands for the horizontal bar and bit 2 for the vertical one, so 3 below means both.
    EXPECT_EQ(1u, w->m_scrollBars) << "only the horizontal bar";
    // The horizontal extent is 20 more than the content's right edge at 500, while the vertical
    // one below is exactly 250 + 40.
    EXPECT_EQ(520, w->m_hExtent);
    EXPECT_EQ(0, w->m_vExtent);
    EXPECT_TRUE(GetWindowLongA(w->GetSafeHwnd(), GWL_STYLE) & WS_HSCROLL);

    // Content taller than the window less the horizontal bar: both bars.
    AddButton(0, 10, 250, 80, 40);
    w->UpdateScrollBars();
    EXPECT_EQ(3u, w->m_scrollBars);
    EXPECT_EQ(290, w->m_vExtent);
}

TEST_F(FormLayoutWindowTest, ScrollCodesMoveTheControls)
{
    CFormControl* far = AddButton(0, 10, 900, 80, 100);
    CFormLayoutWindow* w = Lay();
    ASSERT_TRUE(w);
    ASSERT_EQ(2u, w->m_scrollBars);
    HWND h = w->GetSafeHwnd();
    HWND button = far->GetWindow()->GetSafeHwnd();
    SendMessageA(h, WM_VSCROLL, SB_LINEDOWN, 0);
    // Offsets are the scroll position negated. A line is 20 and a page the 300 of the window: -20,
    // then -320, then back to -300, which puts the button at 900 - 300 = 600.
    EXPECT_EQ(-20, w->m_vOffset);
    EXPECT_EQ(880, PlaceOf(button, h)[1]);
    SendMessageA(h, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(-320, w->m_vOffset);
    SendMessageA(h, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(-300, w->m_vOffset);
    EXPECT_EQ(600, PlaceOf(button, h)[1]);
    SendMessageA(h, WM_VSCROLL, SB_BOTTOM, 0);
    // The end depends on the client height, so it is read back and compared with the bar's own
    // position instead of a fixed number.
    const int end = w->m_vOffset;
    EXPECT_EQ(-GetScrollPos(h, SB_VERT), end);
    EXPECT_LT(end, -600);
    SendMessageA(h, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(end, w->m_vOffset) << "a page down at the end stays there";
    SendMessageA(h, WM_VSCROLL, SB_ENDSCROLL, 0);
    EXPECT_EQ(end, w->m_vOffset);
    SendMessageA(h, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(0, w->m_vOffset);
    EXPECT_EQ(900, PlaceOf(button, h)[1]);
    EXPECT_EQ(1000, w->ContentHeight()) << "the content keeps its size while scrolled";
}

TEST_F(FormLayoutWindowTest, WheelPostsLinesOrPages)
{
    AddButton(0, 10, 900, 80, 100);
    CFormLayoutWindow* w = Lay();
    ASSERT_TRUE(w);
    // Clears what creating the windows queued, so that the counts below hold only what
    // OnMouseWheel posts.
    Drain();
    struct Case {
        int lines;
        int delta;
        UINT code;
        int count;
    };
    // A notch is 120. With 3 lines a notch, -240 is two notches and posts 6 line codes; -1 lines
    // means a page per notch, so -360 posts 3 page codes. A positive delta scrolls up.
    for (const Case& c : {Case{3, 120, SB_LINEUP, 3}, Case{3, -240, SB_LINEDOWN, 6}, Case{-1, 120, SB_PAGEUP, 1},
                          Case{-1, -360, SB_PAGEDOWN, 3}}) {
        w->m_wheelLines = c.lines;
        // The delta travels as a signed 16-bit value in the high word; the cast by way of short
        // keeps the bits of a negative one.
        w->OnMouseWheel(MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(c.delta))), 0);
        int count = 0;
        MSG m;
        // The range takes in both scroll messages, so a wrong WM_HSCROLL would be caught too. They
        // are removed without being dispatched, so the window does not scroll between cases.
        while (PeekMessageA(&m, w->GetSafeHwnd(), WM_HSCROLL, WM_VSCROLL, PM_REMOVE)) {
            EXPECT_EQ(static_cast<UINT>(WM_VSCROLL), m.message);
            EXPECT_EQ(c.code, static_cast<UINT>(m.wParam));
            ++count;
        }
        EXPECT_EQ(c.count, count) << c.lines << " " << c.delta;
    }
}

TEST_F(FormLayoutWindowTest, EnsureVisibleScrollsByPositionCode)
{
    // Content reaching 2000 both ways leaves room beyond each position expected below, so none is
    // cut off at the end of the range.
    AddButton(0, 1900, 1900, 100, 100);
    CFormLayoutWindow* w = Lay();
    ASSERT_TRUE(w);
    RECT clientRect{};
    // Read after Lay(), because both bars are there by then and make the client area smaller than
    // 400 x 300.
    GetClientRect(w->GetSafeHwnd(), &clientRect);
    const SIZE client{clientRect.right, clientRect.bottom};
    ASSERT_GT(client.cx, 300);
    EXPECT_TRUE(w->EnsureVisible(10, 10, 50, 20, 0));
    EXPECT_EQ(0, w->m_hOffset) << "already visible";
    // Code 5 brings the rectangle's top left corner to that of the window, so the offsets are
    // simply its negated position.
    w->EnsureVisible(1000, 900, 50, 20, 5);
    EXPECT_EQ(-1000, w->m_hOffset);
    EXPECT_EQ(-900, w->m_vOffset);
    w->EnsureVisible(800, 600, 50, 20, 8);
    EXPECT_EQ(-(850 - client.cx), w->m_hOffset) << "its right edge at the right edge";
    EXPECT_EQ(-(620 - client.cy), w->m_vOffset) << "its bottom edge at the bottom";
    w->EnsureVisible(1500, 1500, 50, 20, 9);
    EXPECT_EQ(-(850 - client.cx), w->m_hOffset) << "codes above 8 keep the position";
    // Code 0 leaves a visible rectangle alone, as in the first call, but centres a hidden one: its
    // middle is 1500 + 25 and 1500 + 10.
    w->EnsureVisible(1500, 1500, 50, 20, 0);
    EXPECT_EQ(-(1525 - client.cx / 2), w->m_hOffset) << "centred";
    EXPECT_EQ(-(1510 - client.cy / 2), w->m_vOffset);
}

TEST_F(FormLayoutWindowTest, MouseAndKeysGoToTheForm)
{
    CFormLayoutWindow* w = Lay();
    ASSERT_TRUE(w);
    // Moved off the form's origin so that the two coordinate systems differ: the point (5, 6) must
    // arrive at the form as (55, 46).
    MoveWindow(w->GetSafeHwnd(), 50, 40, 200, 200, FALSE);
    SendMessageA(w->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    ASSERT_FALSE(m_form->seen.empty());
    EXPECT_EQ(static_cast<UINT>(WM_LBUTTONDOWN), m_form->seen.back());
    EXPECT_EQ(55, m_form->lastPoint.x);
    EXPECT_EQ(46, m_form->lastPoint.y);
    SendMessageA(w->GetSafeHwnd(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(static_cast<UINT>(WM_KEYDOWN), m_form->seen.back());
}

class FormSeparatorPg : public FormsPg {};

TEST_F(FormSeparatorPg, AppliesItsChainAndLeavesTheMetadata)
{
    // The second row names the first as its class. Vertical appears only in the class and Top only
    // in the object, while EndAnchor is in both, which shows the order in which they are applied.
    AddObjectRow("SEPCLASS", "", 0, "<d><Vertical>1</Vertical><EndAnchor>3</EndAnchor></d>", "separator");
    AddObjectRow("SEP", "SEPCLASS", 0, "<d><EndAnchor>1</EndAnchor><Top>40</Top></d>", "separator");
    CMetaData metadata(m_source.get(), "T01", 0, 0);
    {
        // The constructor alone reads the descriptions and registers the name. The inner block
        // ends the separator's life before the metadata's, and the name is free again after it.
        CFormSeparator s("SEP", "Split1", &metadata);
        EXPECT_TRUE(s.m_vertical);
        EXPECT_EQ(1, s.m_endAnchor) << "the object's own description wins";
        EXPECT_EQ(40, s.m_top);
        EXPECT_EQ(nullptr, metadata.AddObject("", "Split1")) << "the name is registered";
    }
    EXPECT_NE(nullptr, metadata.AddObject("", "Split1")) << "the name left with the separator";
}

}  // namespace
