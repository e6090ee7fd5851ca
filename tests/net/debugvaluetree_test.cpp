// The value tree image of the debugger: written and read back, and every
// image that claims more than it holds refused without reading past it.
#include <gtest/gtest.h>

#include <cstring>

#include "net/debugvaluetree.h"

namespace {

TEST(DebugValueTree, ImageRoundTripsAndBadImagesAreRefused)
{
    CDebugValueNode root;
    root.Set("arr", 'A');
    CEvalValue a, b;
    a.SetString("хлеб");
    b.SetInt(7);
    root.AddChild("arr[0]", &a);
    root.AddChild("arr[1]", &b)->AddChild("deep", nullptr);
    CBinary image;
    root.Save(image);
    int32_t total = 0;
    std::memcpy(&total, image.GetData(), 4);
    ASSERT_EQ(total, image.GetLength());

    CDebugValueNode back;
    ASSERT_TRUE(back.Load(image.GetData(), image.GetLength()));
    EXPECT_STREQ(back.name.GetText(), "arr");
    EXPECT_EQ(back.letter, 'A');
    ASSERT_EQ(back.children.size(), 2u);
    EXPECT_STREQ(back.children[0]->value.GetText(), "хлеб");
    EXPECT_EQ(back.children[1]->value.GetInt(), 7);
    ASSERT_EQ(back.children[1]->children.size(), 1u);
    EXPECT_EQ(back.children[1]->children[0]->letter, 'U');

    // An empty node: 4 + 13 + the empty value's image.
    CDebugValueNode empty;
    CBinary small;
    empty.Save(small);
    CEvalValue none;
    EXPECT_EQ(small.GetLength(), 17 + CEvalValue::Serialize(&none));

    // Shorter than its total, a total beyond the block, a child count the
    // block cannot hold: refused, the node left empty.
    const CBinary cut(image.GetData(), image.GetLength() - 3);
    EXPECT_FALSE(back.Load(cut.GetData(), cut.GetLength()));
    EXPECT_TRUE(back.children.empty());
    CBinary longer(image);
    longer.Append("\0\0\0\0", 4);
    EXPECT_FALSE(back.Load(longer.GetData(), longer.GetLength()));
    CBinary counted(small);
    const int32_t huge = 1000000;
    std::memcpy(counted.GetData() + counted.GetLength() - 4, &huge, 4);
    EXPECT_FALSE(back.Load(counted.GetData(), counted.GetLength()));
    EXPECT_FALSE(back.Load(nullptr, 0));
}

}  // namespace
