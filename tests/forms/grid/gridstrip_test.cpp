// The pictures of the grid's strip: each command's picture is drawn (the
// filter window's and column chooser's buttons, the header and cell menus),
// different commands have different pictures, and an unavailable command's
// picture is its normal one in grey.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "forms/grid/gridcell.h"
#include "platform/gdi/wingdi.h"

namespace {

constexpr int kSide = 16;

// The strip's pictures as 32-bit pixels, row by row from the top.
struct Strip {
    int width = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> Picture(int index) const
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                // The DIB's rows run from the bottom up.
                out.push_back(pixels[static_cast<size_t>(kSide - 1 - y) * width + index * kSide + x]);
        return out;
    }
};

Strip ReadStrip()
{
    const std::vector<uint8_t> dib = MakeGridStripDib();
    BITMAPINFOHEADER header{};
    std::memcpy(&header, dib.data(), sizeof header);
    Strip s;
    s.width = header.biWidth;
    s.pixels.resize(static_cast<size_t>(header.biWidth) * kSide);
    std::memcpy(s.pixels.data(), dib.data() + sizeof header, s.pixels.size() * 4);
    return s;
}

int Opaque(const std::vector<uint32_t>& picture)
{
    int n = 0;
    for (uint32_t p : picture)
        n += (p >> 24) != 0;
    return n;
}

TEST(GridStrip, EveryCommandHasAPictureOfItsOwn)
{
    const Strip strip = ReadStrip();
    ASSERT_EQ(strip.width, 36 * kSide);
    // Set and remove filter, close, save, cut, copy, clear, paste, hide a
    // column, the column chooser, a ticked and an empty box, the value of
    // the current record.
    const int used[] = {0, 2, 4, 6, 8, 10, 12, 16, 18, 20, 22, 24, 34};
    for (int a : used) {
        SCOPED_TRACE(a);
        EXPECT_GT(Opaque(strip.Picture(a)), 20);
        for (int b : used) {
            if (b > a) {
                EXPECT_NE(strip.Picture(a), strip.Picture(b)) << b;
            }
        }
    }
}

TEST(GridStrip, AnUnavailableCommandsPictureIsItsShapeInGrey)
{
    const Strip strip = ReadStrip();
    for (int normal : {0, 8, 10, 12, 16, 18, 20}) {
        SCOPED_TRACE(normal);
        const std::vector<uint32_t> on = strip.Picture(normal), off = strip.Picture(normal + 1);
        ASSERT_EQ(on.size(), off.size());
        for (size_t i = 0; i < on.size(); ++i) {
            ASSERT_EQ(on[i] >> 24, off[i] >> 24) << i;  // the same shape
            const uint32_t r = (off[i] >> 16) & 0xFF, g = (off[i] >> 8) & 0xFF, b = off[i] & 0xFF;
            EXPECT_TRUE(r == g && g == b) << i;
        }
    }
}

}  // namespace
