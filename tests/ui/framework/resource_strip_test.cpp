// Bitmap resources of the program as image strips: a registered bitmap
// loads as the strip of its id, cut into its cells; an unknown id fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/window/dialog.h"
#include "ui/framework/imagelist.h"

namespace {

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 24-bit BMP file of width x height, red on the left half, blue on the
// right.
std::vector<uint8_t> Bmp(int width, int height)
{
    const int row = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> f = {'B', 'M'};
    Put(f, static_cast<uint32_t>(54 + row * height), 4), Put(f, 0, 4), Put(f, 54, 4);
    Put(f, 40, 4), Put(f, static_cast<uint32_t>(width), 4), Put(f, static_cast<uint32_t>(height), 4), Put(f, 1, 2),
        Put(f, 24, 2);
    for (int i = 0; i < 6; ++i)
        Put(f, 0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            Put(f, x < width / 2 ? 0x0000FF : 0xFF0000, 3);  // blue, green, red bytes
        for (int pad = width * 3; pad < row; ++pad)
            f.push_back(0);
    }
    return f;
}

}  // namespace

TEST(ResourceStrips, ARegisteredBitmapLoadsWithItsCells)
{
    const std::vector<uint8_t> bmp = Bmp(48, 16);
    ASSERT_TRUE(RegisterResource(MAKEINTRESOURCEA(62001), RT_BITMAP, bmp.data(), bmp.size()));
    CGImageList list;
    ASSERT_TRUE(list.LoadBitmapStrip(nullptr, 62001, 16, 16, CLR_INVALID, 0));
    const int32_t index = list.FindStrip(62001);
    ASSERT_GE(index, 0);
    const CGImageStrip* strip = list.GetStrip(index);
    EXPECT_EQ(strip->width, 48);
    EXPECT_EQ(strip->height, 16);
    EXPECT_EQ(strip->imageCount, 3);
    EXPECT_EQ(list.GetCellWidth(62001), 16);
    // Asked again: the strip that is there.
    EXPECT_TRUE(list.LoadBitmapStrip(nullptr, 62001, 8, 8, CLR_INVALID, 0));
    EXPECT_EQ(list.GetStripCount(), 1);
    // A cell size below 1 takes the whole bitmap.
    CGImageList whole;
    ASSERT_TRUE(whole.LoadBitmapStrip(nullptr, 62001, 0, 0, CLR_INVALID, 0));
    EXPECT_EQ(whole.GetStrip(0)->imageCount, 1);
}

TEST(ResourceStrips, UnknownOrBrokenBitmapsFail)
{
    CGImageList list;
    EXPECT_FALSE(list.LoadBitmapStrip(nullptr, 62099, 16, 16, CLR_INVALID, 0));
    EXPECT_FALSE(list.LoadBitmapStrip(nullptr, -1, 16, 16, CLR_INVALID, 0));
    EXPECT_FALSE(list.LoadBitmapStrip(nullptr, 0x10000, 16, 16, CLR_INVALID, 0));
    std::vector<uint8_t> cut = Bmp(48, 16);
    cut.resize(100);
    ASSERT_TRUE(RegisterResource(MAKEINTRESOURCEA(62002), RT_BITMAP, cut.data(), cut.size()));
    EXPECT_FALSE(list.LoadBitmapStrip(nullptr, 62002, 16, 16, CLR_INVALID, 0));
    EXPECT_EQ(list.GetStripCount(), 0);
}
