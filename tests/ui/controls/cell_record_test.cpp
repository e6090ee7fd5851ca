// The cell record: bit fields, rectangle, alignment table, anchors, colour
// indexes, content and link items.
#include <gtest/gtest.h>

#include "cell_fixture.h"

// Checks what a cell gives back after its packed fields are set, since values can be cut or
// shifted on the way in. SetRect moves a rectangle with a negative edge to 0, keeps its size and
// writes the result back to the caller: -5..20 becomes 0..25.
TEST(CellRecord, DefaultsAndRectangle)
{
    CCell cell;
    EXPECT_EQ(cell.m_colorsA, 0xFF00u);
    EXPECT_EQ(cell.GetColorIndex(4), 255);
    EXPECT_TRUE(cell.IsEmpty());

    RECT r{-5, 3, 20, 10};
    cell.SetRect(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 25);
    EXPECT_EQ(cell.GetLeft(), 0);
    EXPECT_EQ(cell.GetWidth(), 25);
    EXPECT_FALSE(cell.IsEmpty());
    RECT wide{0, -2, 70000, 8};
    cell.SetRect(&wide);
    EXPECT_EQ(wide.top, 0);
    // The size is cut to its low 16 bits: 70000 - 65536 = 4464. The caller's top moves from -2 to
    // 0, so the height is 8 + 2 = 10.
    EXPECT_EQ(cell.GetWidth(), 4464);  // 70000 in 16 bits
    EXPECT_EQ(cell.GetHeight(), 10);
    RECT back{};
    cell.GetRect(&back);
    EXPECT_EQ(back.right, 4464);
    cell.Clear();
    EXPECT_TRUE(cell.IsEmpty());
}

TEST(CellRecord, AlignmentAnchorsAndFields)
{
    CCell cell;
    // Codes 0..8 go through both fields and come back.
    for (int32_t code = 0; code <= 8; ++code) {
        cell.SetAlignment(code);
        EXPECT_EQ(cell.GetAlignment(), code);
    }
    // Code 9 does not survive SetAlignment, although the fields h = 3, v = 0 below do read back as
    // 9.
    cell.SetAlignment(9);
    EXPECT_EQ(cell.GetAlignment(), 1);
    // One row of four for each vertical field value, indexed by v * 4 + h.
    const int32_t table[16] = {5, 3, 7, 9, 1, 0, 2, 10, 6, 4, 8, 11, 0, 0, 32, 32};
    for (int32_t v = 0; v < 4; ++v)
        for (int32_t h = 0; h < 4; ++h) {
            cell.SetAlignmentFields(h, v);
            EXPECT_EQ(cell.GetAlignment(), table[v * 4 + h]) << v << " " << h;
        }

    cell.SetAnchor(1, -1);
    EXPECT_EQ(cell.GetAnchor(1), -1);
    // High bits are dropped: 70 is 64 + 6, so 6 comes back.
    cell.SetAnchor(0, 70);
    EXPECT_EQ(cell.GetAnchor(0), 6);
    // Anchor 1 is packed in the upper 16 bits and anchor 0 in the lower; 0xFFFF there reads as -1.
    cell.SetAnchors((12 << 16) | 0xFFFF);
    EXPECT_EQ(cell.GetAnchor(1), 12);
    EXPECT_EQ(cell.GetAnchor(0), -1);

    // The fields are all set before the first is read, so one that overwrote another would show.
    cell.SetFontIndex(63);
    cell.SetRotation(3);
    cell.SetContentKind(kCellSeparator);
    cell.SetBorderStyle(0, 7);
    cell.SetBorderStyle(3, 5);
    cell.SetBorderStyle(9, 4);  // no such side
    EXPECT_EQ(cell.GetFontIndex(), 63);
    EXPECT_EQ(cell.GetRotation(), 3);
    EXPECT_EQ(cell.GetContentKind(), kCellSeparator);
    EXPECT_EQ(cell.GetBorderStyle(0), 7);
    EXPECT_EQ(cell.GetBorderStyle(1), 0);
    EXPECT_EQ(cell.GetBorderStyle(3), 5);
    EXPECT_EQ(cell.GetBorderStyle(9), 0);
    EXPECT_EQ(cell.m_format >> 29, 7u);

    for (int32_t selector = 0; selector < 6; ++selector)
        cell.SetColorIndex(selector, 10 + selector);
    // An unknown selector is ignored on writing and reads as 0.
    cell.SetColorIndex(6, 99);
    EXPECT_EQ(cell.GetColorIndex(6), 0);
    uint64_t palette[256] = {};
    // The upper half of each entry is filled so that the checks fail if it leaks into a colour.
    for (int i = 0; i < 256; ++i)
        palette[i] = (uint64_t{0xABCD} << 32) | static_cast<uint64_t>(RGB(i, 0, 0));
    CCellPaintInfo info;
    cell.ResolveColors(&info, palette);
    EXPECT_EQ(info.leftBorder, RGB(10, 0, 0));
    EXPECT_EQ(info.rightBorder, RGB(11, 0, 0));
    EXPECT_EQ(info.topBorder, RGB(12, 0, 0));
    EXPECT_EQ(info.bottomBorder, RGB(13, 0, 0));
    EXPECT_EQ(info.backColor, RGB(14, 0, 0));
    EXPECT_EQ(info.textColor, RGB(15, 0, 0));
    cell.Select();
    EXPECT_TRUE(cell.IsSelected());
    cell.Deselect();
    EXPECT_FALSE(cell.IsSelected());
}

// The first link item moves the content pointer into the list, and GetContent must find it in
// either place. The value itself stays outside the cells and has to outlive them.
TEST(CellRecord, ContentAndLinkItems)
{
    TextValue value("x");
    CCell cell;
    EXPECT_EQ(cell.GetExtItem(0), nullptr);
    cell.SetContent(&value.node);
    ASSERT_TRUE(cell.AddExtItem(2, "a", "b", "c", "expr"));
    ASSERT_TRUE(cell.AddExtItem(1, "d", "", "", ""));
    EXPECT_EQ(cell.GetContent(), &value.node);  // moved into the list
    EXPECT_NE(cell.GetExtList(), nullptr);
    EXPECT_EQ(cell.GetExtItem(2), nullptr);

    CCell copy;
    // The list and its items are duplicated, while the content pointer is shared.
    copy.CopyFrom(cell);
    ASSERT_NE(copy.GetExtList(), cell.GetExtList());
    ASSERT_NE(copy.GetExtItem(0), cell.GetExtItem(0));
    EXPECT_EQ(std::string(copy.GetExtItem(0)->text[3].GetText()), "expr");
    EXPECT_EQ(copy.GetContent(), &value.node);
    // Freeing the list must hand the content back to the cell, or the value would be lost with it.
    copy.FreeExtList();
    EXPECT_EQ(copy.GetContent(), &value.node);
    EXPECT_EQ(copy.GetExtList(), nullptr);
    EXPECT_EQ(std::string(cell.GetExtItem(1)->text[0].GetText()), "d");  // the source keeps its items

    // Without link items both cells share the value.
    CCell plain, twin;
    plain.SetContent(&value.node);
    twin.CopyFrom(plain);
    EXPECT_EQ(twin.GetContent(), &value.node);
    EXPECT_EQ(twin.GetExtList(), nullptr);
}
