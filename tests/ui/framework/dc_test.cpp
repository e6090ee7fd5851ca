/*
 * Checks a device-context wrapper that can hold two handles, one for output and one for
 * attributes, along with two free helpers for framed fills and rectangles. The two-handle tests
 * give each raw DC its own value, call the wrapper, then read the raw handles back to see which
 * were changed and whose answer was returned. Painting is compared pixel by pixel on a small
 * canvas. A wrapper deletes the output handle it still holds when it is destroyed, so a test that
 * borrows a DC must detach it first.
 */
#include "ui/framework/dc.h"

#include "platform/gdi_canvas.h"
#include "platform/window/winuser.h"

#include <gtest/gtest.h>

namespace {

// A wrapper whose output and attribute DCs are two separate memory DCs.
struct SplitDC {
    // The output handle is stored directly because Attach would make the same DC serve as the
    // attribute DC too.
    SplitDC()
    {
        out = CreateCompatibleDC(nullptr);
        attr = CreateCompatibleDC(nullptr);
        dc.m_hDC = out;
        dc.SetAttributeDC(attr);
    }
    // The member dc is destroyed after this body. Detaching first keeps its destructor from
    // deleting the output DC a second time.
    ~SplitDC()
    {
        dc.Detach();
        DeleteDC(out);
        DeleteDC(attr);
    }
    HDC out, attr;
    CGDC dc;
};

}  // namespace

TEST(CGDC, AttachDetachAndOwnership)
{
    CGDC empty;
    EXPECT_FALSE(empty.Attach(nullptr));
    EXPECT_EQ(empty.m_hDC, nullptr);
    EXPECT_EQ(empty.m_hAttribDC, nullptr);
    EXPECT_FALSE(empty.m_bPrinting);

    HDC raw = CreateCompatibleDC(nullptr);
    {
        CGDC dc(raw);
        EXPECT_EQ(dc.m_hDC, raw);
        EXPECT_EQ(dc.m_hAttribDC, raw);
        // Detach clears both handles, so the destructor at the end of this scope has nothing to
        // delete and raw stays usable.
        EXPECT_EQ(dc.Detach(), raw);
        EXPECT_EQ(dc.m_hAttribDC, nullptr);
    }
    EXPECT_EQ(GetMapMode(raw), MM_TEXT);  // detached: kept
    {
        CGDC owner(raw);
    }
    // GetMapMode answers 0 for an invalid handle, while a live DC answers at least MM_TEXT, which
    // is 1.
    EXPECT_EQ(GetMapMode(raw), 0);  // owned: deleted

    CObject* made = CG_RUNTIME_CLASS(CGDC)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(CG_RUNTIME_CLASS(CGDC)));
    delete made;
}

TEST(CGDC, SettersFollowTheTwoDCRule)
{
    // One handle: the setter runs once, so the answer is the colour before.
    HDC raw = CreateCompatibleDC(nullptr);
    CGDC one(raw);
    SetTextColor(raw, RGB(1, 1, 1));
    // A second run on the same handle would answer RGB(2, 2, 2), the colour just set, and lose the
    // real previous one.
    EXPECT_EQ(one.SetTextColor(RGB(2, 2, 2)), RGB(1, 1, 1));
    EXPECT_EQ(one.SetMapMode(MM_TWIPS), MM_TEXT);
    // SaveDC answers the new depth of the save stack, so saving the one handle twice would give 2.
    EXPECT_EQ(one.SaveDC(), 1);  // saved once, not twice
    EXPECT_TRUE(one.RestoreDC(1));

    // Two handles: both change; the attribute DC's answer wins.
    SplitDC split;
    // The starting colours differ, so the answer itself tells which DC it came from: 20 is the
    // attribute DC's. The viewport origins 5 and 7 below work the same way.
    SetBkColor(split.out, RGB(10, 0, 0));
    SetBkColor(split.attr, RGB(20, 0, 0));
    EXPECT_EQ(split.dc.SetBkColor(RGB(30, 0, 0)), RGB(20, 0, 0));
    EXPECT_EQ(GetBkColor(split.out), RGB(30, 0, 0));
    EXPECT_EQ(GetBkColor(split.attr), RGB(30, 0, 0));
    SetViewportOrgEx(split.out, 5, 5, nullptr);
    SetViewportOrgEx(split.attr, 7, 7, nullptr);
    POINT old = split.dc.SetViewportOrg(1, 2);
    EXPECT_EQ(old.x, 7);
    EXPECT_EQ(old.y, 7);
    POINT org{};
    // The output DC's old origin was not reported, so it is read back here to show that the DC was
    // moved all the same.
    GetViewportOrgEx(split.out, &org);
    EXPECT_EQ(org.x, 1);
    EXPECT_EQ(org.y, 2);
    HGDIOBJ stock = split.dc.SelectStockObject(BLACK_BRUSH);
    EXPECT_NE(stock, nullptr);
    EXPECT_EQ(GetCurrentObject(split.out, OBJ_BRUSH), GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(GetCurrentObject(split.attr, OBJ_BRUSH), GetStockObject(BLACK_BRUSH));

    // Output only: its answer. Nothing at all: the failure values.
    split.dc.ReleaseAttributeDC();
    EXPECT_EQ(split.dc.SetTextAlign(TA_BASELINE), static_cast<UINT>(TA_TOP));
    CGDC none;
    // The failure value is CLR_INVALID and not 0, because 0 is a valid colour, black.
    EXPECT_EQ(none.SetTextColor(RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(none.SetBkMode(TRANSPARENT), 0);
    EXPECT_EQ(none.SetMapMode(MM_TEXT), 0);
    RECT r{0, 0, 5, 5};
    EXPECT_EQ(none.IntersectClipRect(&r), 0);
    EXPECT_EQ(none.SaveDC(), 0);
    EXPECT_FALSE(none.LineTo(3, 3));
    EXPECT_EQ(none.GetTextExtent("abc").cx, 0);
}

TEST(CGDC, SaveOfTwoDCsAnswersMinusOneAndRestoresBoth)
{
    SplitDC split;
    split.dc.SetTextColor(RGB(1, 0, 0));
    // The two DCs may have save stacks of different depth, so one positive level could not serve
    // both. To RestoreDC, -1 means the most recent save, which is right for each handle whatever
    // its depth.
    EXPECT_EQ(split.dc.SaveDC(), -1);
    split.dc.SetTextColor(RGB(2, 0, 0));
    EXPECT_TRUE(split.dc.RestoreDC(-1));
    EXPECT_EQ(GetTextColor(split.out), RGB(1, 0, 0));
    EXPECT_EQ(GetTextColor(split.attr), RGB(1, 0, 0));
    EXPECT_FALSE(split.dc.RestoreDC(-1));  // nothing saved any more
}

TEST(CGDC, LineToMovesTheAttributeDCAndExtentsComeFromIt)
{
    SplitDC split;
    split.dc.MoveTo(1, 1);
    EXPECT_TRUE(split.dc.LineTo(8, 9));
    POINT pos{};
    // The Win32 LineTo moves the position only in the DC it draws on. The attribute DC has to be
    // moved to the same end point, or position queries and later relative work would disagree with
    // the output.
    GetCurrentPositionEx(split.attr, &pos);
    EXPECT_EQ(pos.x, 8);
    EXPECT_EQ(pos.y, 9);
    GetCurrentPositionEx(split.out, &pos);
    EXPECT_EQ(pos.x, 8);

    HFONT big = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    // The large font goes into the attribute DC only. Measuring on the output DC would use its
    // default font and give a smaller extent than expected.
    HGDIOBJ old = SelectObject(split.attr, big);
    SIZE expected{};
    GetTextExtentPoint32A(split.attr, "Сумма", 5, &expected);
    SIZE got = split.dc.GetTextExtent("Сумма");
    EXPECT_EQ(got.cx, expected.cx);
    EXPECT_EQ(got.cy, expected.cy);
    // The old font must be selected back first, since a font should not be deleted while a DC
    // still has it selected.
    SelectObject(split.attr, old);
    DeleteObject(big);
}

TEST(CGDC, Draw3dRectPaintsOnlyTheOuterRowsAndColumns)
{
    Canvas canvas(12, 12);
    CGDC dc(canvas.dc);
    // Width and height 10 cover the pixels 0 to 9. The red top row and left column stop at 8, so
    // the corners (9, 0) and (0, 9) belong to the blue edges. The mapped area is one pixel larger
    // to show that nothing spills over.
    dc.Draw3dRect(0, 0, 10, 10, RGB(255, 0, 0), RGB(0, 0, 255));
    // The canvas DC is still read below, so the wrapper must let go of it before its destructor
    // runs.
    dc.Detach();
    EXPECT_EQ(canvas.Map(RGB(255, 0, 0), 0, 0, 11, 11), "#########..\n"
                                                        "#..........\n"
                                                        "#..........\n"
                                                        "#..........\n"
                                                        "#..........\n"
                                                        "#..........\n"
                                                        "#..........\n"
                                                        "#..........\n"
                                                        "#..........\n"
                                                        "...........\n"
                                                        "...........\n");
    EXPECT_EQ(canvas.Map(RGB(0, 0, 255), 0, 0, 11, 11), ".........#.\n"
                                                        ".........#.\n"
                                                        ".........#.\n"
                                                        ".........#.\n"
                                                        ".........#.\n"
                                                        ".........#.\n"
                                                        ".........#.\n"
                                                        ".........#.\n"
                                                        ".........#.\n"
                                                        "##########.\n"
                                                        "...........\n");
    EXPECT_EQ(GetBkColor(canvas.dc), RGB(0, 0, 255));  // left at the last fill's colour
}

TEST(DrawFilledFrame, FrameThenInside)
{
    Canvas canvas(8, 8);
    // The arguments after the origin are a width and a height: from (1, 1), 5 by 4 ends at (5, 4).
    // The one-pixel frame leaves 3 by 2 pixels for the fill, x 2 to 4 and y 2 to 3.
    DrawFilledFrame(canvas.dc, 1, 1, 5, 4, RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0));
    EXPECT_EQ(canvas.Map(RGB(0, 255, 0), 0, 0, 7, 6), ".......\n"
                                                      ".......\n"
                                                      "..###..\n"
                                                      "..###..\n"
                                                      ".......\n"
                                                      ".......\n");
    EXPECT_EQ(canvas.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(5, 4), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(6, 5), RGB(255, 255, 255));
}

// Two non-empty rectangles give their intersection, or zeros and false when they share no area,
// even if their edges touch. Once either is empty, the output is the bounding rectangle of both
// and the result tells whether they meet, edges included. A false result therefore does not imply
// a zero output: the flat lines at y 0 and 9 give {0, 0, 4, 9}.
TEST(IntersectOrBoundRect, IntersectsOrBoundsAndTellsWhetherTheyTouch)
{
    const struct {
        RECT a, b, out;
        bool result;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, true},   // overlapping
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}, false},  // apart
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, false},   // touching, both non-empty
        {{0, 0, 0, 10}, {0, 10, 10, 20}, {0, 0, 10, 20}, true},   // empty one meets the other
        {{0, 0, 0, 10}, {5, 0, 10, 10}, {0, 0, 10, 10}, false},   // gap of 5 across
        {{3, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3}, true},         // both empty at one point
        {{0, 0, 4, 0}, {2, 0, 8, 0}, {0, 0, 8, 0}, true},         // flat lines overlapping
        {{0, 0, 4, 0}, {0, 9, 4, 9}, {0, 0, 4, 9}, false},        // flat lines apart
    };
    for (const auto& c : cases) {
        // Starting from -1 shows that the output is written in the false cases too.
        RECT out{-1, -1, -1, -1};
        EXPECT_EQ(IntersectOrBoundRect(&out, &c.a, &c.b) != 0, c.result) << c.a.left << "," << c.b.left;
        EXPECT_EQ(out.left, c.out.left);
        EXPECT_EQ(out.top, c.out.top);
        EXPECT_EQ(out.right, c.out.right);
        EXPECT_EQ(out.bottom, c.out.bottom);
    }
}

namespace {

// Sees the virtual handle setters that Attach and Detach call.
class RecordingDC : public CGDC {
public:
    void SetAttributeDC(HDC dc) override
    {
        ++attributeSets;
        CGDC::SetAttributeDC(dc);
    }
    void ReleaseAttributeDC() override
    {
        ++attributeReleases;
        CGDC::ReleaseAttributeDC();
    }
    int attributeSets = 0, attributeReleases = 0;
};

}  // namespace

TEST(CGDC, AttachAndDetachGoThroughTheVirtualHandleSetters)
{
    HDC raw = CreateCompatibleDC(nullptr);
    // The handle is attached after construction because a virtual call made from the base
    // constructor would not reach these overrides.
    RecordingDC dc;
    EXPECT_TRUE(dc.Attach(raw));
    EXPECT_EQ(dc.attributeSets, 1);
    EXPECT_EQ(dc.Detach(), raw);
    EXPECT_EQ(dc.attributeReleases, 1);
    DeleteDC(raw);
}

TEST(CGDC, OutputCallsGoToTheOutputDCOnly)
{
    Canvas out(60, 20);
    HDC attr = CreateCompatibleDC(nullptr);
    CGDC dc;
    dc.m_hDC = out.dc;
    dc.SetAttributeDC(attr);
    SetTextColor(out.dc, RGB(0, 0, 0));
    SetBkMode(out.dc, TRANSPARENT);
    // The single tab stop at 30 puts the "b" at x 30, which is why the extent is at least 30 wide.
    int tabs[] = {30};
    SIZE extent = dc.TabbedTextOut(0, 0, "a\tb", 3, 1, tabs, 0);
    DWORD raw = GetTabbedTextExtentA(out.dc, "a\tb", 3, 1, tabs);
    // GetTabbedTextExtent packs the width into the low word and the height into the high word.
    EXPECT_EQ(extent.cx, static_cast<LONG>(raw & 0xFFFF));
    EXPECT_EQ(extent.cy, static_cast<LONG>(raw >> 16));
    EXPECT_GE(extent.cx, 30);
    EXPECT_NE(out.InkBox().right, 0);
    RECT clip{};
    EXPECT_NE(dc.GetClipBox(&clip), ERROR);
    // 60 is the canvas width. A fresh memory DC holds a 1 by 1 bitmap, so the attribute DC would
    // have answered 1.
    EXPECT_EQ(clip.right, 60);
    EXPECT_EQ(dc.Escape(1, 0, nullptr, nullptr), 0);
    dc.Detach();
    DeleteDC(attr);
}
