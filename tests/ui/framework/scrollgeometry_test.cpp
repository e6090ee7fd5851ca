// The scroll bar's rules: validation of range, page and position, the
// thumb's place (also when the page covers the whole range) and the hit
// codes along the bar.
#include <gtest/gtest.h>

#include "ui/framework/scrollbar/scrollgeometry.h"

namespace {

CScrollGeometry Bar(int32_t minimum, int32_t maximum, int32_t page, int32_t position)
{
    CScrollGeometry g;
    g.minimum = minimum;
    g.maximum = maximum;
    g.page = page;
    g.position = position;
    g.Validate();
    return g;
}

}  // namespace

TEST(ScrollGeometry, Validate)
{
    struct Case {
        int32_t minimum, maximum, page, position;
        int32_t wantMaximum, wantPage, wantPosition;
        bool nothing, up, down;
    };
    const Case cases[] = {
        {0, 100, 10, 500, 100, 10, 91, false, true, false},  // highest position 91
        {0, 100, 10, -5, 100, 10, 0, false, false, true},
        {0, 100, 1, 500, 100, 1, 100, false, true, false},  // a page of 1: the maximum
        {0, 100, 102, 50, 100, 0, 50, true, false, false},  // a page past range + 1 is dropped
        {0, 100, -3, 50, 100, 0, 50, true, false, false},
        {0, 10, 11, 5, 10, 11, 0, false, false, false},  // range + 1 is kept
        {20, 10, 5, 0, 20, 0, 20, true, false, false},   // maximum raised to the minimum
        {10, 110, 10, 50, 110, 10, 50, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " page " << c.page);
        const CScrollGeometry g = Bar(c.minimum, c.maximum, c.page, c.position);
        EXPECT_EQ(g.maximum, c.wantMaximum);
        EXPECT_EQ(g.page, c.wantPage);
        EXPECT_EQ(g.position, c.wantPosition);
        EXPECT_EQ(g.nothingToScroll, c.nothing);
        EXPECT_EQ(g.upActive, c.up);
        EXPECT_EQ(g.downActive, c.down);
    }
    // Arrows switched off by the enable-arrows requests stay inactive.
    CScrollGeometry g = Bar(0, 100, 10, 50);
    g.upEnable = false;
    g.Validate();
    EXPECT_FALSE(g.upActive);
    EXPECT_TRUE(g.downActive);
}

TEST(ScrollGeometry, ThumbAndHitCodes)
{
    // A bar 134 pixels long with 17-pixel arrows: a 100-pixel track.
    CScrollGeometry g = Bar(0, 100, 10, 0);
    int32_t start = 0, t = 0;
    ASSERT_TRUE(g.Thumb(134, 17, &start, &t));
    EXPECT_EQ(t, 13);  // 10 pixels are drawn 13 long
    EXPECT_EQ(start, 16);
    g.position = 45;
    g.Validate();
    ASSERT_TRUE(g.Thumb(134, 17, &start, &t));
    EXPECT_EQ(start, 16 + 87 * 45 / 90);
    g.position = 91;
    g.Validate();
    ASSERT_TRUE(g.Thumb(134, 17, &start, &t));
    EXPECT_EQ(start + t - 1, 134 - 17);  // ends one pixel inside the second arrow

    // The page covering the range (10 and 11 of 0..10) never divides by
    // zero: the thumb sits at the end.
    for (int32_t page : {10, 11}) {
        SCOPED_TRACE(page);
        const CScrollGeometry full = Bar(0, 10, page, 0);
        ASSERT_FALSE(full.nothingToScroll);
        int32_t s = 0, len = 0;
        if (full.Thumb(134, 17, &s, &len)) {
            EXPECT_EQ(s, 134 - 17 - len + 1);
        }
        EXPECT_EQ(full.TrackFromThumb(40, 134, 17), 0);
    }

    // Hit codes along a vertical bar at position 45: arrows, page areas,
    // thumb; a horizontal bar's arrows are 3 and 4.
    g.position = 45;
    g.Validate();
    ASSERT_TRUE(g.Thumb(134, 17, &start, &t));
    EXPECT_EQ(g.HitTest(0, 134, 17), CScrollGeometry::kUpArrow);
    EXPECT_EQ(g.HitTest(133, 134, 17), CScrollGeometry::kDownArrow);
    EXPECT_EQ(g.HitTest(start - 1, 134, 17), CScrollGeometry::kPageUp);
    EXPECT_EQ(g.HitTest(start, 134, 17), CScrollGeometry::kThumb);
    EXPECT_EQ(g.HitTest(start + t, 134, 17), CScrollGeometry::kPageDown);
    g.vertical = false;
    EXPECT_EQ(g.HitTest(0, 134, 17), CScrollGeometry::kLeftArrow);
    EXPECT_EQ(g.HitTest(120, 134, 17), CScrollGeometry::kRightArrow);
    // Inactive arrow (at the top) and nothing to scroll give 0.
    g.position = 0;
    g.Validate();
    EXPECT_EQ(g.HitTest(0, 134, 17), CScrollGeometry::kNothing);
    const CScrollGeometry none = Bar(0, 0, 0, 0);
    EXPECT_EQ(none.HitTest(60, 134, 17), CScrollGeometry::kNothing);
    // Shorter than two arrows: no parts.
    EXPECT_EQ(g.HitTest(5, 30, 17), CScrollGeometry::kNothing);

    // Dragging follows the track position; a dragged thumb maps back.
    g.position = 0;
    g.trackPosition = 90;
    g.dragging = true;
    ASSERT_TRUE(g.Thumb(134, 17, &start, &t));
    EXPECT_EQ(start, 134 - 17 - t + 1);
    EXPECT_EQ(g.TrackFromThumb(17 + 87, 134, 17), 90);
    EXPECT_EQ(g.TrackFromThumb(17 + 500, 134, 17), 91);
    EXPECT_EQ(g.TrackFromThumb(0, 134, 17), 0);
}
