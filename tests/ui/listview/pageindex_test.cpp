// Finding page tiles by place: the page at a point and the pages meeting an
// area answer what a walk over every page answers, for tiles of changing
// sizes, at negative places, empty and very large tiles, after the pages
// are rebuilt by undo and after a reset; the pages near the client area
// hold every page a view paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fakeview.h"

namespace {

int32_t WalkFindPageAt(const CLVDocument& d, POINT p)
{
    for (int32_t i = 0; i < d.GetPageCount(); ++i) {
        RECT r;
        d.GetPageRect(i, &r);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return i;
    }
    return -1;
}

std::vector<int32_t> WalkPagesMeeting(const CLVDocument& d, const RECT& area)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < d.GetPageCount(); ++i)
        if (d.PageIntersectsRect(i, area))
            out.push_back(i);
    return out;
}

std::vector<int32_t> PagesMeeting(const CLVDocument& d, const RECT& area)
{
    std::vector<int32_t> out;
    d.PagesMeeting(area, &out);
    return out;
}

// Probes points and areas over and around every page against the walk.
void ExpectSameAsWalk(const CLVDocument& d)
{
    std::vector<int32_t> xs{INT32_MIN, -1, 0, 1, INT32_MAX}, ys = xs;
    for (int32_t i = 0; i < d.GetPageCount(); ++i) {
        RECT r;
        d.GetPageRect(i, &r);
        for (int32_t x : {r.left - 1, r.left, r.left + 1, (r.left + r.right) / 2, r.right - 1, r.right, r.right + 1})
            xs.push_back(x);
        for (int32_t y : {r.top - 1, r.top, r.top + 1, (r.top + r.bottom) / 2, r.bottom - 1, r.bottom, r.bottom + 1})
            ys.push_back(y);
    }
    for (int32_t x : xs)
        for (int32_t y : ys)
            ASSERT_EQ(d.FindPageAt(POINT{x, y}), WalkFindPageAt(d, POINT{x, y})) << x << ", " << y;
    for (size_t a = 0; a < xs.size(); a += 3)
        for (size_t b = 0; b < ys.size(); b += 3) {
            const RECT point{xs[a], ys[b], xs[a], ys[b]};
            ASSERT_EQ(PagesMeeting(d, point), WalkPagesMeeting(d, point)) << xs[a] << ", " << ys[b];
            if (xs[a] <= INT32_MAX - 30000 && ys[b] <= INT32_MAX - 12000) {
                const RECT area{xs[a], ys[b], xs[a] + 30000, ys[b] + 12000};
                ASSERT_EQ(PagesMeeting(d, area), WalkPagesMeeting(d, area)) << xs[a] << ", " << ys[b];
            }
        }
    const RECT everything{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(PagesMeeting(d, everything), WalkPagesMeeting(d, everything));
}

}  // namespace

TEST(ListViewPageIndex, AnswersAsAWalkOverEveryPage)
{
    FakeView v;
    CLVDocument& d = v.Doc();
    // A tile, a page spanning many tiles, tiles on the grid of the
    // printable size, then of a smaller one after the margins grew (the old
    // tiles keep their size), tiles left of and above the origin, an empty
    // one and one far away; pages overlap, where the lower number wins.
    d.AddPage(RECT{0, 0, 26000, 25000});
    d.AddPage(RECT{26000, 0, 156000, 150000});
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column)
            d.AddPage(RECT{column * 26000, row * 25000, column * 26000 + 26000, row * 25000 + 25000});
    d.AddPage(RECT{130000, 0, 130000 + 9000, 7000});
    d.AddPage(RECT{130000, 7000, 130000 + 9000, 14000});
    d.AddPage(RECT{-26000, -25000, 0, 0});
    d.AddPage(RECT{5000, 5000, 5000, 9000});
    d.AddPage(RECT{0, 200000, 900000, 900000});
    d.AddPage(RECT{13000, 12500, 39000, 37500});
    ExpectSameAsWalk(d);
    EXPECT_EQ(d.FindPageAt(POINT{20000, 20000}), 0);
    EXPECT_EQ(d.FindPageAt(POINT{30000, 30000}), 1);
    EXPECT_EQ(d.FindPageAt(POINT{10000, 30000}), 7);
    EXPECT_EQ(d.FindPageAt(POINT{500000, 500000}), 26);
    EXPECT_EQ(d.FindPageAt(POINT{-1, -1}), 24);
    EXPECT_EQ(d.FindPageAt(POINT{156005, 100000}), -1);
}

TEST(ListViewPageIndex, FollowsThePagesThroughUndoAndReset)
{
    FakeView v;
    v.Add(100, 100, 1000, 500);
    ASSERT_TRUE(v.PushUndo());
    v.Add(30000, 100, 31000, 500);   // a page to the right
    v.Add(100, 60000, 1000, 60500);  // and one two tiles down
    ASSERT_EQ(v.GetPageCount(), 3);
    ExpectSameAsWalk(v.Doc());
    EXPECT_EQ(v.FindPageAt(POINT{100, 60000}), 2);

    // Undo rebuilds the pages from the snapshot: one page left.
    ASSERT_TRUE(v.Undo());
    ASSERT_EQ(v.GetPageCount(), 1);
    ExpectSameAsWalk(v.Doc());
    EXPECT_EQ(v.FindPageAt(POINT{100, 60000}), -1);
    const CellId again = v.Add(100, 60000, 1000, 60500);
    EXPECT_EQ(CellPage(again), 1);
    EXPECT_EQ(v.FindPageAt(POINT{100, 60000}), 1);

    v.ResetDocument(true, false);
    EXPECT_EQ(v.GetPageCount(), 0);
    EXPECT_EQ(v.FindPageAt(POINT{100, 100}), -1);
    EXPECT_TRUE(PagesMeeting(v.Doc(), RECT{0, 0, 100000, 100000}).empty());
    v.Add(30000, 100, 31000, 500);
    EXPECT_EQ(v.FindPageAt(POINT{30000, 100}), 0);
    EXPECT_EQ(v.FindPageAt(POINT{100, 100}), -1);
    ExpectSameAsWalk(v.Doc());
}

TEST(ListViewPageIndex, PagesNearTheClientHoldEveryPageInSight)
{
    FakeView v;
    CLVDocument& d = v.Doc();
    for (int row = 0; row < 30; ++row)
        for (int column = 0; column < 30; ++column)
            d.AddPage(RECT{column * 26000, row * 25000, column * 26000 + 26000, row * 25000 + 25000});
    LVSection a, b;
    MakeSection(a, 30000);
    MakeSection(b, 70000);
    ASSERT_TRUE(v.AddSection(a, true));
    ASSERT_TRUE(v.AddSection(b, true));
    ASSERT_TRUE(v.AddSection(a, false));
    const int32_t widen[][2] = {{0, 0}, {40, 0}, {0, 300}, {500, 500}};
    for (int32_t zoom : {10, 35, 100, 400}) {
        v.SetZoom(zoom);
        v.RecalcSectionPixels();
        const SIZE client = v.ViewClientSize();
        for (int32_t scroll : {0, 1, 25999, 26000, 100000, 400000, 780000}) {
            v.m_scrollX = scroll;
            v.m_scrollY = scroll * 3 / 4;
            for (const auto& w : widen) {
                std::vector<int32_t> near;
                v.PagesNearClient(w[0], w[1], &near);
                ASSERT_TRUE(std::is_sorted(near.begin(), near.end()));
                // Every page whose place, widened, meets the client area.
                for (int32_t p = 0; p < v.GetPageCount(); ++p) {
                    POINT o;
                    v.GetPageOrigin(p, &o);
                    RECT place{o.x, o.y, o.x + d.m_page.pageWidth, o.y + d.m_page.pageHeight};
                    v.DocToViewRect(&place);
                    const bool meets = place.right + w[0] >= 0 && place.left - w[0] <= client.cx &&
                                       place.bottom + w[1] >= 0 && place.top - w[1] <= client.cy;
                    if (meets) {
                        ASSERT_TRUE(std::binary_search(near.begin(), near.end(), p))
                            << "zoom " << zoom << " scroll " << scroll << " page " << p;
                    }
                }
                // Found by place, not by listing every page.
                if (zoom >= 100) {
                    EXPECT_LT(near.size(), 100u) << "zoom " << zoom << " scroll " << scroll;
                }
            }
        }
    }
}
