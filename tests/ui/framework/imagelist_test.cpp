// Image strips loaded from DIB and BMP file images (well-formed ones and
// forged ones, since report pictures come from the database), image
// rectangles, drawing into rectangles and blended, and the colour
// functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dib_image.h"
#include "platform/gdi_canvas.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/imagelist.h"

namespace {

const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

// Left half red, right half blue.
std::vector<uint8_t> Halves(int w, int h, bool file)
{
    // With an odd width the middle column would be blue. `file` chooses between a BMP file, with
    // its 14-byte header in front, and a packed DIB.
    return Dib24(
        w, h, [w](int x, int) { return x < w / 2 ? kRed : kBlue; }, file);
}

}  // namespace

TEST(ImageList, StripsAndImageRectangles)
{
    CGImageList list;
    // AddStrip answers the position, not the id. -1 asks for an automatic id, and these start at
    // 0xD000; since 0xD001 is then taken by hand, the next automatic one is 0xD002. Asking for
    // 0xD001 twice gives -1.
    EXPECT_EQ(list.AddStrip(-1), 0);
    EXPECT_EQ(list.GetStrip(0)->id, 0xD000);
    EXPECT_EQ(list.AddStrip(0xD001), 1);
    EXPECT_EQ(list.AddStrip(0xD001), -1);
    EXPECT_EQ(list.AddStrip(-1), 2);
    EXPECT_EQ(list.GetStrip(2)->id, 0xD002);

    const std::vector<uint8_t> dib = Halves(48, 16, false);
    ASSERT_TRUE(list.LoadBitmapFile(dib.data(), dib.size(), 7, 0, 0, false, nullptr));
    // Cells of 16 cut the 48 pixels into three images, so image 2 spans 32 to 48 and image 3 does
    // not exist; asking for it also clears the rectangle.
    ASSERT_TRUE(list.SetCellWidth(16, 7));
    RECT r{};
    // GetImageRect takes the strip's position, while SetCellWidth and RemoveStrip take its id.
    const int32_t index = list.FindStrip(7);
    EXPECT_TRUE(list.GetImageRect(0, &r, index));
    EXPECT_EQ(r.right, 16);
    EXPECT_TRUE(list.GetImageRect(2, &r, index));
    EXPECT_EQ(r.left, 32);
    EXPECT_EQ(r.right, 48);
    EXPECT_FALSE(list.GetImageRect(3, &r, index));
    EXPECT_EQ(r.right, 0);
    ASSERT_TRUE(list.SetCellWidth(0, 7));  // the whole strip one column
    EXPECT_EQ(list.GetStrip(index)->imageCount, 1);

    EXPECT_EQ(list.SelectStrip(7), index);
    EXPECT_EQ(list.GetCurrentCellWidth(), 48);
    // An unknown id selects nothing: the answer is the strip count, one past the last position,
    // and the current cell width becomes 0.
    EXPECT_EQ(list.SelectStrip(99), list.GetStripCount());
    EXPECT_EQ(list.GetCurrentCellWidth(), 0);
    list.RemoveStrip(7);
    EXPECT_EQ(list.FindStrip(7), -1);
}

TEST(ImageList, LoadBitmapFileTakesWholeImagesOnly)
{
    CGImageList list;
    const std::vector<uint8_t> file = Halves(8, 4, true);
    HBITMAP made = nullptr;
    ASSERT_TRUE(list.LoadBitmapFile(file.data(), file.size(), 1, 0, 0, false, &made));
    // The strip keeps this bitmap, so the test must not delete it; with id -1 further down the
    // bitmap is the caller's to delete.
    EXPECT_EQ(made, list.GetStripBitmap(1));
    // Present and not replaced: nothing changes.
    const std::vector<uint8_t> other = Halves(6, 6, false);
    ASSERT_TRUE(list.LoadBitmapFile(other.data(), other.size(), 1, 0, 0, false, nullptr));
    EXPECT_EQ(list.GetStrip(0)->width, 8);
    ASSERT_TRUE(list.LoadBitmapFile(other.data(), other.size(), 1, 0, 0, true, nullptr));
    EXPECT_EQ(list.GetStrip(0)->width, 6);
    // Id -1: a bitmap for the caller and no strip.
    ASSERT_TRUE(list.LoadBitmapFile(other.data(), other.size(), -1, 0, 0, false, &made));
    ASSERT_NE(made, nullptr);
    DeleteObject(made);
    EXPECT_EQ(list.GetStripCount(), 1);

    // Forged and cut bytes are refused.
    auto forged = [&](std::vector<uint8_t> bytes, size_t at, int32_t value) {
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    // In a file the DIB header starts at byte 14, so width and height are at 14 + 4 and 14 + 8,
    // and byte 10 holds the offset of the pixels. In the packed DIB bytes 12 to 15 hold planes and
    // bits a pixel, so 0x00070001 reads as 1 plane and 7 bits.
    const std::vector<std::vector<uint8_t>> bad = {
        std::vector<uint8_t>(file.begin(), file.end() - 1),     // last row cut
        std::vector<uint8_t>(file.begin(), file.begin() + 30),  // header cut
        forged(file, 14 + 4, 100000),                           // width too large
        forged(file, 14 + 8, -5000),                            // height past the bytes
        forged(file, 14 + 0, 4000),                             // header size past the bytes
        forged(file, 10, 0x7FFFFFF0),                           // pixels past the end
        forged(other, 12, static_cast<int32_t>(0x00070001)),    // 7 bits a pixel
    };
    int i = 0;
    for (const std::vector<uint8_t>& bytes : bad)
        EXPECT_FALSE(list.LoadBitmapFile(bytes.data(), bytes.size(), 50 + i, 0, 0, false, nullptr)) << i++;
    EXPECT_FALSE(list.LoadBitmapFile(nullptr, 0, 60, 0, 0, false, nullptr));

    // An 8-bit DIB with a short colour table (2 used colours).
    std::vector<uint8_t> indexed(40 + 8 + 4 * 2);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 4;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 8;
    // Two used colours make the table 8 bytes instead of 1024, so the pixels start at 40 + 8 = 48.
    // Rows of four indexes need no padding, and the whole image is 56 bytes.
    h.biClrUsed = 2;
    std::memcpy(indexed.data(), &h, 40);
    const uint8_t table[8] = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue
    std::memcpy(indexed.data() + 40, table, 8);
    const uint8_t pixels[8] = {0, 1, 0, 1, 1, 1, 1, 1};  // bottom row, then top row
    std::memcpy(indexed.data() + 48, pixels, 8);
    ASSERT_TRUE(list.LoadBitmapFile(indexed.data(), indexed.size(), 70, 0, 0, false, nullptr));
    Canvas c(10, 10);
    RECT dst{0, 0, 4, 2};
    ASSERT_TRUE(list.DrawImageInRect(-1, c.dc, &dst, 0, nullptr, 70));
    // Canvas row 1 is the DIB's first row, indexes 0 1 0 1: red, then blue. The row above holds
    // index 1 throughout.
    EXPECT_EQ(c.At(0, 1), kRed);
    EXPECT_EQ(c.At(1, 1), kBlue);
    EXPECT_EQ(c.At(0, 0), kBlue);
    // Index 5 is outside the two colours: black, never memory past the table.
    indexed[48] = 5;
    // Strip 70 exists, so without the replace flag the call would succeed and leave the old strip
    // in place.
    ASSERT_TRUE(list.LoadBitmapFile(indexed.data(), indexed.size(), 70, 0, 0, true, nullptr));

    // White replaced by the replacement colour.
    const std::vector<uint8_t> white = Dib24(
        2, 2, [](int, int) { return kWhite; }, false);
    ASSERT_TRUE(
        list.LoadBitmapFile(white.data(), white.size(), 80, RGB(1, 2, 3), CGImageList::kReplaceWhite, false, nullptr));
    ASSERT_TRUE(list.DrawImageInRect(-1, c.dc, &dst, 0, nullptr, 80));
    EXPECT_EQ(c.At(1, 1), RGB(1, 2, 3));
}

TEST(ImageList, DrawingModes)
{
    CGImageList list;
    const std::vector<uint8_t> dib = Halves(10, 10, false);
    ASSERT_TRUE(list.LoadBitmapFile(dib.data(), dib.size(), 1, 0, 0, false, nullptr));
    Canvas c(60, 30);
    RECT wide{0, 0, 40, 20};
    // Mode 2 fills the rectangle: 10 by 10 becomes 40 by 20, and the edge between the halves moves
    // from 5 to 20.
    ASSERT_TRUE(list.DrawImageInRect(-1, c.dc, &wide, 2, nullptr, 1));  // stretched
    EXPECT_EQ(c.InkBox().right, 40);
    EXPECT_EQ(c.At(19, 5), kRed);
    EXPECT_EQ(c.At(20, 5), kBlue);
    Canvas fit(60, 30);
    // Mode 1 keeps the proportions and takes the smaller of 40 / 10 and 20 / 10, so the scale is
    // 2.
    ASSERT_TRUE(list.DrawImageInRect(-1, fit.dc, &wide, 1, nullptr, 1));  // 20 x 20 at the corner
    EXPECT_EQ(fit.InkBox().right, 20);
    EXPECT_EQ(fit.InkBox().bottom, 20);
    Canvas natural(60, 30);
    const RECT src{5, 0, 10, 10};
    // Mode 0 draws without scaling. The source rectangle starts at column 5, the first blue one,
    // so blue lands on (0, 0).
    ASSERT_TRUE(list.DrawImageInRect(-1, natural.dc, &wide, 0, &src, 1));
    EXPECT_EQ(natural.At(0, 0), kBlue);

    // Blended: magenta keyed out by the bottom-left pixel (-2).
    const COLORREF magenta = RGB(255, 0, 255);
    const std::vector<uint8_t> keyed = Dib24(
        4, 4, [&](int x, int) { return x < 2 ? magenta : kRed; }, false);
    ASSERT_TRUE(list.LoadBitmapFile(keyed.data(), keyed.size(), 2, 0, 0, false, nullptr));
    Canvas bg(10, 10);
    RECT under{0, 0, 10, 10};
    HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
    FillRect(bg.dc, &under, green);
    DeleteObject(green);
    RECT size{0, 0, 4, 4};
    // The ground for the blend is read from the second DC, here the same canvas at the same place.
    // Canvas (2, 3) falls on a magenta column of the image, so the green stays; (5, 3) falls on a
    // red one.
    ASSERT_TRUE(list.DrawImageBlended(-1, bg.dc, bg.dc, 2, 2, &size, POINT{2, 2}, 2, -2));
    EXPECT_EQ(bg.At(2, 3), RGB(0, 128, 0));
    EXPECT_EQ(bg.At(5, 3), kRed);
    // Half transparent (-4) over the green of another canvas.
    Canvas half(10, 10);
    green = CreateSolidBrush(RGB(0, 128, 0));
    FillRect(half.dc, &under, green);
    DeleteObject(green);
    // The ground now comes from bg at (0, 0). Its first four columns are still green, because the
    // keyed half of the earlier drawing fell on columns 2 and 3.
    ASSERT_TRUE(list.DrawImageBlended(-1, half.dc, bg.dc, 2, 2, &size, POINT{0, 0}, 2, -4));
    // The image weighs 128 and the ground 127 out of 255: red is 255 * 128 / 255 = 128, green 128
    // * 127 / 255 = 63, cut down to a whole number. -4 keys out the magenta as well, so (2, 3)
    // stays plain green.
    EXPECT_EQ(half.At(5, 3), RGB((0 * 127 + 255 * 128) / 255, (128 * 127) / 255, 0));
    EXPECT_EQ(half.At(2, 3), RGB(0, 128, 0));
}

TEST(ColorFunctions, ShadesAndMixes)
{
    EXPECT_EQ(DarkenColor(RGB(10, 100, 200), 32), RGB(0, 68, 168));
    EXPECT_EQ(LightenColor(RGB(10, 100, 240), 32), RGB(42, 132, 255));
    // The weight belongs to the first colour, so 0.0 gives the second one unchanged. Half of 51 is
    // 25.5 and is rounded up to 26.
    EXPECT_EQ(MixColor(RGB(0, 0, 0), 0.0, RGB(200, 100, 50)), RGB(200, 100, 50));
    EXPECT_EQ(MixColor(RGB(0, 0, 0), 1.0, RGB(200, 100, 50)), RGB(0, 0, 0));
    EXPECT_EQ(MixColor(RGB(0, 0, 0), 0.5, RGB(200, 100, 51)), RGB(100, 50, 26));

    // The amounts run from the bottom row up.
    Canvas c(4, 4);
    const int32_t amounts[6] = {-10, 0, -20, -30, 0, -255};
    // Three columns and two rows at (1, 1): the first three amounts go to canvas row 2, the last
    // three to row 1. An amount is added to the channels, so -10 turns 255 into 245, -255 gives
    // black and 0 changes nothing.
    ApplyShadeMask(c.dc, 1, 1, amounts, 3, 2);
    EXPECT_EQ(c.At(1, 2), RGB(245, 245, 245));  // bottom row, first pixel
    EXPECT_EQ(c.At(2, 2), kWhite);
    EXPECT_EQ(c.At(1, 1), RGB(225, 225, 225));  // top row
    EXPECT_EQ(c.At(3, 1), RGB(0, 0, 0));
    EXPECT_EQ(c.At(0, 0), kWhite);
}

TEST(ColorFunctions, GradientFillRectRunsFromTheLighterShadeToTheColour)
{
    const COLORREF colour = RGB(100, 50, 200);
    const COLORREF light = LightenColor(colour, 40);
    struct Case {
        int mode;
        POINT first, last;  // the first and last pixel along the gradient
        POINT same;         // a pixel across it, the same as `first`
    };
    const Case cases[] = {
        {GRADIENT_FILL_RECT_H, {2, 3}, {41, 3}, {2, 12}},
        {GRADIENT_FILL_RECT_V, {2, 3}, {2, 12}, {41, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        Canvas c(50, 20);
        const RECT r{2, 3, 42, 13};
        GradientFillRect(c.dc, colour, &r, k.mode, 40);
        // The last pixel may stop one step short of the end colour. Going down, 40 shades over 10
        // rows are 4 a row, hence the margin of 4.
        const auto near = [](COLORREF a, COLORREF b) {
            return std::abs(GetRValue(a) - GetRValue(b)) <= 4 && std::abs(GetGValue(a) - GetGValue(b)) <= 4 &&
                   std::abs(GetBValue(a) - GetBValue(b)) <= 4;
        };
        EXPECT_TRUE(near(c.At(k.first.x, k.first.y), light));
        EXPECT_TRUE(near(c.At(k.last.x, k.last.y), colour));
        EXPECT_EQ(c.At(k.same.x, k.same.y), c.At(k.first.x, k.first.y));
        EXPECT_EQ(c.At(1, 3), kWhite);
        EXPECT_EQ(c.At(42, 12), kWhite);
    }
    // Another mode (a triangle) draws nothing.
    Canvas c(10, 10);
    const RECT r{0, 0, 10, 10};
    GradientFillRect(c.dc, colour, &r, GRADIENT_FILL_TRIANGLE, 40);
    EXPECT_EQ(c.At(5, 5), kWhite);
}

TEST(ImageList, DialogPicturesAreDrawnWhenTheProgramHasNoBitmap)
{
    CGImageList list;
    ASSERT_TRUE(list.LoadBitmapStrip(nullptr, CGImageList::kDialogPictureStrip, 17, 17, 0, 0));
    RECT r{};
    ASSERT_TRUE(list.GetImageRect(CGImageList::kPictureAccepted, &r, list.FindStrip(CGImageList::kDialogPictureStrip)));
    EXPECT_EQ(r.right - r.left, CGImageList::kDialogPictureSize);
    // Each role has a picture of its own, drawn over a transparent ground.
    const int roles[] = {CGImageList::kPictureChange,        CGImageList::kPictureUp,
                         CGImageList::kPictureDown,          CGImageList::kPictureParameters,
                         CGImageList::kPictureParametersOff, CGImageList::kPictureCancelled,
                         CGImageList::kPictureAdded,         CGImageList::kPictureAddedOff,
                         CGImageList::kPictureDeleted,       CGImageList::kPictureDeletedOff,
                         CGImageList::kPictureAccepted,      CGImageList::kPictureText,
                         CGImageList::kPictureTextOff,       CGImageList::kPictureBorderTop,
                         CGImageList::kPictureBorderTop + 1, CGImageList::kPictureBorderTop + 2,
                         CGImageList::kPictureBorderTop + 3, CGImageList::kPictureAllBorders,
                         CGImageList::kPictureNoBorders,     CGImageList::kPictureProperties,
                         CGImageList::kPictureLoad,          CGImageList::kPictureTreeShown,
                         CGImageList::kPictureTreeHidden,    CGImageList::kPictureFilterOff,
                         CGImageList::kPictureFilterOn};
    // Holds the pixels of the roles drawn so far, so that a new picture is compared with all
    // earlier ones: 300 pairs for 25 roles.
    std::vector<std::vector<COLORREF>> seen;
    for (const int role : roles) {
        Canvas c(17, 17);
        // Key -2 makes the colour of the bottom-left pixel transparent, so the white canvas shows
        // through the picture's ground, as the check of (0, 0) expects.
        ASSERT_TRUE(list.DrawImage(role, c.dc, 0, 0, nullptr, true, CGImageList::kDialogPictureStrip, -2, false, 0));
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 17; ++x)
                pixels.push_back(c.At(x, y));
        EXPECT_EQ(c.At(0, 0), kWhite) << role;
        EXPECT_NE(std::count(pixels.begin(), pixels.end(), kWhite), 17 * 17) << role;
        for (const auto& other : seen)
            EXPECT_NE(other, pixels) << role;
        // Added after the comparison, or the picture would be found equal to itself.
        seen.push_back(pixels);
    }
}
