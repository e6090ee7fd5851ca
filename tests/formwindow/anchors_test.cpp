// Anchors of a form control: the rectangle for a new reference size.
#include <gtest/gtest.h>

#include "formwindow/formcontrols.h"

namespace {

// Checks how a control's rectangle follows a change of the size it is anchored to, using only the
// numbers stored in the entry, with no window created. Each table row gives a design rectangle,
// the size it was designed for, the rules and a new size. The parameterised test loads the row
// into an entry, sets the anchors, applies them and compares the four results. Two separate tests
// cover a mask that lets only some rules through and an entry without rules.
struct AnchorCase {
    const char* what;
    uint32_t flags;
    // Listed as left, width, top, height, while SetAnchors takes left, top, width, height. A
    // factor of 0 counts as 1: the first row has 0 and still moves by the full 40.
    double koefLeft, koefWidth, koefTop, koefHeight;
    // Holds edges, unlike expected, whose right and bottom carry a width and a height.
    RECT design;
    SIZE reference;
    SIZE now;
    RECT expected;  // left, top, width, height
};

// Absolute rules add the change in size times the factor, relative ones scale by new over
// reference size. Half of a 200 wide result gives 100; 10 * 100 / 30 gives 33. The product is cut
// before it is added: -3 * 0.5 becomes -1, so a top of 50 ends at 49, not 48. In the precedence
// rows each losing rule would give another number, such as a left of 30 instead of 70.
const AnchorCase kCases[] = {
    {"absolute left keeps the distance to the right edge",
     kAnchorAbsoluteLeft,
     0,
     0,
     0,
     0,
     {300, 10, 360, 30},
     {400, 200},
     {440, 200},
     {340, 10, 60, 20}},
    {"relative width with factor 0.5",
     kAnchorRelativeWidth,
     0,
     0.5,
     0,
     0,
     {0, 0, 100, 20},
     {400, 200},
     {800, 200},
     {0, 0, 100, 20}},
    {"absolute width never goes below 0",
     kAnchorAbsoluteWidth,
     0,
     0,
     0,
     0,
     {10, 10, 30, 30},
     {400, 200},
     {350, 200},
     {10, 10, 0, 20}},
    {"fixed wins over absolute and relative",
     kAnchorFixedWidth | kAnchorAbsoluteWidth | kAnchorRelativeWidth,
     0,
     2,
     0,
     0,
     {0, 0, 50, 10},
     {100, 100},
     {300, 100},
     {0, 0, 50, 10}},
    {"absolute wins over relative",
     kAnchorAbsoluteLeft | kAnchorRelativeLeft,
     0,
     0,
     0,
     0,
     {20, 0, 30, 10},
     {100, 100},
     {150, 100},
     {70, 0, 10, 10}},
    {"relative left with a zero reference keeps the design",
     kAnchorRelativeLeft,
     0,
     0,
     0,
     0,
     {25, 0, 35, 10},
     {0, 0},
     {500, 500},
     {25, 0, 10, 10}},
    {"relative top truncates toward zero",
     kAnchorRelativeTop,
     0,
     0,
     0,
     0,
     {0, 10, 10, 20},
     {0, 30},
     {0, 100},
     {0, 33, 10, 10}},
    {"absolute height with a factor",
     kAnchorAbsoluteHeight,
     0,
     0,
     0,
     0.5,
     {0, 0, 10, 40},
     {0, 100},
     {0, 161},
     {0, 0, 10, 70}},
    {"absolute top with a negative product truncates toward zero",
     kAnchorAbsoluteTop,
     0,
     0,
     0.5,
     0,
     {0, 50, 10, 60},
     {0, 100},
     {0, 97},
     {0, 49, 10, 10}},
    {"relative height and relative width together",
     kAnchorRelativeHeight | kAnchorRelativeWidth,
     0,
     0,
     0,
     0,
     {0, 0, 40, 30},
     {200, 100},
     {300, 50},
     {0, 0, 60, 15}},
};

class AnchorTest : public testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorTest, RectangleFollowsTheReferenceSize)
{
    const AnchorCase& c = GetParam();
    CFormControl entry(nullptr, nullptr, nullptr, 0, "", "Ctrl", 1);
    // The entry starts at the design rectangle because a side without a rule keeps its current
    // value, which the rows expect to be the design's.
    entry.m_left = c.design.left;
    entry.m_top = c.design.top;
    entry.m_width = c.design.right - c.design.left;
    entry.m_height = c.design.bottom - c.design.top;
    entry.SetAnchors(c.design, c.reference.cx, c.reference.cy, c.flags, c.koefLeft, c.koefTop, c.koefWidth,
                     c.koefHeight);
    // TRUE is expected even where the rectangle ends up as designed, as in the fixed width row, so
    // the result does not tell whether something moved.
    EXPECT_TRUE(entry.ApplyAnchors(c.now.cx, c.now.cy, kAnchorAll, FALSE, FALSE));
    EXPECT_EQ(entry.m_left, c.expected.left) << c.what;
    EXPECT_EQ(entry.m_top, c.expected.top) << c.what;
    EXPECT_EQ(entry.m_width, c.expected.right) << c.what;
    EXPECT_EQ(entry.m_height, c.expected.bottom) << c.what;
}

// The generated test names carry only the row's index, which is why the checks print its
// description.
INSTANTIATE_TEST_SUITE_P(Table, AnchorTest, testing::ValuesIn(kCases));

TEST(AnchorMask, SeparatorMaskKeepsPositions)
{
    CFormControl entry(nullptr, nullptr, nullptr, -1, "", "Sep", 13);
    entry.m_left = 10;
    entry.m_width = 5;
    entry.m_top = 0;
    entry.m_height = 100;
    // Both rules are set, so only the mask can hold the left back. Unmasked, it would move by 60
    // to 70, while the height grows by 50 to 150.
    entry.SetAnchors(RECT{10, 0, 15, 100}, 200, 100, kAnchorAbsoluteLeft | kAnchorAbsoluteHeight, 0, 0, 0, 0);
    entry.ApplyAnchors(260, 150, kAnchorSizeRules, FALSE, FALSE);
    EXPECT_EQ(entry.m_left, 10);     // the left rule is masked out
    EXPECT_EQ(entry.m_height, 150);  // the height rule applies
}

TEST(AnchorMask, NoFlagsChangeNothing)
{
    CFormControl entry(nullptr, nullptr, nullptr, 0, "", "Ctrl", 1);
    entry.m_left = 7;
    entry.m_width = 9;
    // The design rectangle differs from the stored 7 and 9 on purpose: copying it back without a
    // rule would show up as a left and a width of 1.
    entry.SetAnchors(RECT{1, 1, 2, 2}, 100, 100, 0, 0, 0, 0, 0);
    entry.ApplyAnchors(500, 500, kAnchorAll, FALSE, FALSE);
    EXPECT_EQ(entry.m_left, 7);
    EXPECT_EQ(entry.m_width, 9);
}

}  // namespace
