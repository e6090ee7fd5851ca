// The library's picture strips: each of 131, 135, 149 and 200 loads from
// the library's module as a row of 17 x 17 cells of its count, every cell
// holds a drawing, an id the library lacks fails, and a program's own
// strip of the same id stays the program's.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "forms/libraryres.h"
#include "platform/window/dialog.h"
#include "ui/framework/imagelist.h"

namespace {

struct StripCase {
    int32_t id;
    int32_t cells;
};

const StripCase kStrips[] = {{131, 226}, {135, 174}, {149, 21}, {200, 164}};

// Pixels of the cell (rows bottom-up, as the strip keeps them) that differ
// from the transparent colour, the strip's bottom-left pixel.
int DrawnPixels(const CGImageStrip& strip, int cell)
{
    const uint32_t key = strip.pixels[0] & 0xFFFFFF;
    int drawn = 0;
    for (int y = 0; y < strip.cellHeight; ++y)
        for (int x = cell * strip.cellWidth; x < (cell + 1) * strip.cellWidth; ++x)
            drawn += (strip.pixels[static_cast<size_t>(y) * strip.width + x] & 0xFFFFFF) != key;
    return drawn;
}

}  // namespace

TEST(LibraryStrips, EachStripHasItsCellsAndEveryCellIsDrawn)
{
    void* module = LibraryModuleHandle();
    ASSERT_NE(module, nullptr);
    for (const StripCase& c : kStrips) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(LibraryStripCells(c.id), c.cells);
        CGImageList list;
        ASSERT_TRUE(list.LoadBitmapStrip(module, c.id, kLibraryStripCell, kLibraryStripCell, CLR_INVALID, 0));
        const CGImageStrip* strip = list.GetStrip(list.FindStrip(c.id));
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->width, c.cells * 17);
        EXPECT_EQ(strip->height, 17);
        EXPECT_EQ(strip->imageCount, c.cells);
        ASSERT_EQ(strip->pixels.size(), static_cast<size_t>(strip->width) * 17);
        for (int cell = 0; cell < c.cells; ++cell)
            EXPECT_GT(DrawnPixels(*strip, cell), 5) << "cell " << cell;
        RECT last{};
        EXPECT_TRUE(list.GetImageRect(c.cells - 1, &last, list.FindStrip(c.id)));
        EXPECT_FALSE(list.GetImageRect(c.cells, &last, list.FindStrip(c.id)));
    }
}

TEST(LibraryStrips, AnIdTheLibraryLacksFails)
{
    CGImageList list;
    EXPECT_EQ(LibraryStripCells(132), 0);
    EXPECT_FALSE(list.LoadBitmapStrip(LibraryModuleHandle(), 132, 17, 17, CLR_INVALID, 0));
    EXPECT_FALSE(list.LoadBitmapStrip(LibraryModuleHandle(), 0, 17, 17, CLR_INVALID, 0));
    EXPECT_EQ(list.GetStripCount(), 0);
}

TEST(LibraryStrips, AProgramsOwnStripOfTheSameIdStaysApart)
{
    // A program's 149 of four 17-pixel cells, as the designer has.
    const int width = 68, height = 17, row = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> bmp = {'B', 'M'};
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(static_cast<uint32_t>(54 + row * height), 4), put(0, 4), put(54, 4);
    put(40, 4), put(width, 4), put(height, 4), put(1, 2), put(24, 2);
    for (int i = 0; i < 6; ++i)
        put(0, 4);
    bmp.resize(bmp.size() + static_cast<size_t>(row) * height, 0x40);
    ASSERT_TRUE(RegisterResource(MAKEINTRESOURCEA(149), RT_BITMAP, bmp.data(), bmp.size()));

    CGImageList program, library;
    ASSERT_TRUE(program.LoadBitmapStrip(nullptr, 149, 17, 17, CLR_INVALID, 0));
    ASSERT_TRUE(library.LoadBitmapStrip(LibraryModuleHandle(), 149, 17, 17, CLR_INVALID, 0));
    EXPECT_EQ(program.GetStrip(0)->imageCount, 4);
    EXPECT_EQ(library.GetStrip(0)->imageCount, 21);
    // A module without a strip of its own finds the program's.
    int other = 0;
    CGImageList fallback;
    ASSERT_TRUE(fallback.LoadBitmapStrip(&other, 149, 17, 17, CLR_INVALID, 0));
    EXPECT_EQ(fallback.GetStrip(0)->imageCount, 4);
}
