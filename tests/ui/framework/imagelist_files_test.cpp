// Image strips from picture files that ImageMagick writes (BMP at every
// depth, PNG with alpha, JPEG), compared pixel by pixel with ImageMagick's
// own decoding of the same files; the check-mark strip, named strips and
// keyed drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi_canvas.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/test_server.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/imagelist.h"

namespace {

struct Made {
    std::string bytes;  // the file
    std::string rgba;   // ImageMagick's decoding, over white
};

// Writes a picture with `convert` and reads back its file and its pixels.
Made Convert(const std::string& options, const std::string& name)
{
    static const std::string dir = testsupport::TempDir();
    const std::string path = dir + "/" + name;
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("convert " + options + path, &out), 0) << out;
    Made m;
    m.bytes = testsupport::ReadFileBytes(path);
    const std::string rgba = dir + "/" + name + ".rgba";
    EXPECT_EQ(testsupport::RunCommand("convert " + path + " -background white -flatten -depth 8 rgba:" + rgba, &out), 0)
        << out;
    m.rgba = testsupport::ReadFileBytes(rgba);
    return m;
}

// The largest difference of a channel between the canvas and ImageMagick.
int Difference(const Canvas& c, const std::string& rgba, int w, int h)
{
    int worst = rgba.size() == size_t(w) * h * 4 ? 0 : 999;
    for (int y = 0; y < h && worst < 999; ++y)
        for (int x = 0; x < w; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(rgba.data()) + (size_t(y) * w + x) * 4;
            const COLORREF got = c.At(x, y);
            worst = std::max({worst, std::abs(GetRValue(got) - p[0]), std::abs(GetGValue(got) - p[1]),
                              std::abs(GetBValue(got) - p[2])});
        }
    return worst;
}

}  // namespace

TEST(ImageListFiles, MatchImageMagicksDecoding)
{
    struct Case {
        const char* name;
        std::string options;
        int width, height, tolerance;
    };
    const std::string plasma = "-size 24x20 -seed 7 plasma: ";
    const Case cases[] = {
        {"p1.bmp", plasma + "-monochrome -compress none BMP3:", 24, 20, 0},
        {"p4.bmp", plasma + "-colors 12 -type palette -compress none BMP3:", 24, 20, 0},
        {"p8.bmp", plasma + "-colors 200 -type palette -compress none BMP3:", 24, 20, 0},
        {"t24.bmp", plasma + "-type truecolor -compress none BMP3:", 24, 20, 0},
        {"t32.bmp", plasma + "-alpha set -channel A -evaluate set 100% +channel -type truecoloralpha BMP:", 24, 20, 0},
        {"flip.bmp", plasma + "-flip -type truecolor -define bmp:top-down=true -compress none BMP3:", 24, 20, 0},
        {"alpha.png", plasma + "-alpha set -channel A -fx 'i/w' +channel PNG32:", 24, 20, 1},
        {"grey.png", plasma + "-colorspace gray -depth 8 PNG8:", 24, 20, 0},
        {"photo.jpg", plasma + "-quality 90 JPEG:", 24, 20, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Made m = Convert(c.options, c.name);
        ASSERT_FALSE(m.bytes.empty());
        CGImageList list;
        const int32_t id = list.FindOrAddNamedStrip(m.bytes.data(), m.bytes.size(), c.name, false, 0, 0);
        ASSERT_NE(id, -1);
        EXPECT_EQ(list.GetCellWidth(id), c.width);
        EXPECT_EQ(list.GetCellHeight(id), c.height);
        Canvas canvas(c.width, c.height);
        ASSERT_TRUE(list.DrawImageAt(-1, canvas.dc, 0, 0, nullptr, true, id, 0));
        EXPECT_LE(Difference(canvas, m.rgba, c.width, c.height), c.tolerance);
        // The same name again finds the strip (case aside) and adds nothing.
        std::string upper = c.name;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(list.FindOrAddNamedStrip("", 0, upper.c_str(), false, 0, 0), id);
        EXPECT_EQ(list.GetStripCount(), 1);
    }
}

TEST(ImageListFiles, PictureStripCells)
{
    // Four 8 x 8 cells side by side: red, green, blue, black.
    const Made m = Convert("-size 8x8 xc:red xc:lime xc:blue xc:black +append PNG24:", "cells.png");
    CGImageList list;
    ASSERT_TRUE(list.AddPictureStrip(m.bytes.data(), m.bytes.size(), "cells", 8, -1));
    const int32_t id = list.GetStrip(0)->id;
    EXPECT_EQ(id, CGImageList::kFirstAutomaticId);
    EXPECT_EQ(list.GetStrip(0)->imageCount, 4);
    Canvas c(40, 20);
    ASSERT_TRUE(list.DrawImageAt(2, c.dc, 3, 4, nullptr, true, id, 0));
    EXPECT_EQ(c.At(3, 4), RGB(0, 0, 255));
    EXPECT_EQ(c.At(10, 11), RGB(0, 0, 255));
    EXPECT_EQ(c.At(11, 11), RGB(255, 255, 255));
    // Fit (mode 1) into a tall rectangle: the width fills, centred vertically.
    RECT tall{20, 0, 24, 20};
    ASSERT_TRUE(list.DrawImageInRect(1, c.dc, &tall, 1, nullptr, id));
    EXPECT_EQ(c.At(20, 7), RGB(255, 255, 255));
    EXPECT_EQ(c.At(20, 8), RGB(0, 255, 0));
    EXPECT_EQ(c.At(23, 11), RGB(0, 255, 0));
    EXPECT_EQ(c.At(23, 12), RGB(255, 255, 255));

    // Bytes that are no picture, a cut PNG and a metafile are refused.
    const std::string cut = m.bytes.substr(0, m.bytes.size() / 2);
    const std::string wmf("\xD7\xCD\xC6\x9A\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    for (const std::string& bad : {std::string("not a picture"), cut, wmf})
        EXPECT_FALSE(list.AddPictureStrip(bad.data(), bad.size(), "x", -1, -1));
    EXPECT_EQ(list.GetStripCount(), 1);
    EXPECT_EQ(list.FindOrAddNamedStrip(cut.data(), cut.size(), "cut", false, 0, 0), -1);
    EXPECT_EQ(list.FindOrAddNamedStrip(m.bytes.data(), m.bytes.size(), " \t\r\n", false, 0, 0), -1);
    EXPECT_EQ(list.FindOrAddNamedStrip(m.bytes.data(), m.bytes.size(), nullptr, false, 0, 0), -1);
}

TEST(ImageListFiles, BmpRecognisedOnlyByItsSizeField)
{
    const Made m = Convert("-size 4x4 xc:red -type truecolor BMP3:", "red.bmp");
    CGImageList list;
    ASSERT_TRUE(list.AddDibStrip(m.bytes.data(), m.bytes.size(), "a", false, 0, 0));
    // One byte more: the size field no longer matches, and the picture
    // loader does not read BMP files.
    std::string longer = m.bytes + '\0';
    EXPECT_FALSE(list.AddDibStrip(longer.data(), longer.size(), "b", false, 0, 0));
    // A packed DIB (the file less its 14-byte header) only when asked.
    const std::string dib = m.bytes.substr(14);
    EXPECT_FALSE(list.AddDibStrip(dib.data(), dib.size(), "c", false, 0, 0));
    EXPECT_TRUE(list.AddDibStrip(dib.data(), dib.size(), "d", true, 2, 0));
    EXPECT_EQ(list.GetStrip(list.GetStripCount() - 1)->imageCount, 2);
    // A cut DIB and a forged height are refused and add no strip.
    const int32_t strips = list.GetStripCount();
    const std::string cut = dib.substr(0, dib.size() - 3);
    EXPECT_FALSE(list.AddDibStrip(cut.data(), cut.size(), "e", true, 0, 0));
    std::string tall = dib;
    const int32_t height = -4000;
    std::memcpy(tall.data() + 8, &height, sizeof height);
    EXPECT_FALSE(list.AddDibStrip(tall.data(), tall.size(), "f", true, 0, 0));
    EXPECT_EQ(list.GetStripCount(), strips);
}

TEST(ImageListFiles, CheckMarkStrip)
{
    const COLORREF inner = RGB(255, 255, 255), outer = RGB(0, 0, 0), shade = RGB(200, 0, 0);
    CGImageList list;
    ASSERT_TRUE(list.AddCheckMarkStrip(inner, outer, shade, 5, false, nullptr));
    EXPECT_EQ(list.GetCellWidth(5), 5);
    EXPECT_EQ(list.GetCellHeight(5), 5);
    EXPECT_EQ(list.GetStrip(list.FindStrip(5))->imageCount, 4);
    Canvas c(20, 5);
    ASSERT_TRUE(list.DrawImageAt(-1, c.dc, 0, 0, nullptr, true, 5, 0));
    // Bottom-left pixel: 'm' pulled 64/73 toward the shade.
    const COLORREF mix = MixColor(outer, 0.5, inner);
    EXPECT_EQ(c.At(0, 4), MixColor(shade, 64 / 73.0, mix));
    // Bottom row, third pixel: 'i' untouched (weight 0).
    EXPECT_EQ(c.At(2, 4), inner);
    // Top row, first pixel: 'o' untouched; top row's last: 'o' weight 0.
    EXPECT_EQ(c.At(0, 0), outer);
    EXPECT_EQ(c.At(19, 0), outer);
    // Second row from the bottom, the eighth pixel: 'm', weight 69.
    EXPECT_EQ(c.At(7, 3), MixColor(shade, 69 / 73.0, mix));
}

TEST(ImageListFiles, KeyColoursAndOpaqueAlpha)
{
    // Magenta in the bottom-left corner and the left column, red elsewhere.
    const Made m = Convert("-size 4x4 xc:red -fill magenta -draw 'line 0,0 0,3' -type truecolor BMP3:", "key.bmp");
    CGImageList list;
    ASSERT_TRUE(list.AddDibStrip(m.bytes.data(), m.bytes.size(), "key", false, 0, 0));
    const int32_t id = list.GetStrip(0)->id;
    struct Case {
        int32_t key;
        COLORREF left, right;
    };
    const COLORREF green = RGB(0, 128, 0), red = RGB(255, 0, 0), magenta = RGB(255, 0, 255);
    const Case cases[] = {
        {-1, magenta, red},
        {-2, green, red},
        {0xFF0000, magenta, green},  // 0xRRGGBB: red keyed out
        {-4, green, RGB((0 * 127 + 255 * 128) / 255, (128 * 127) / 255, 0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        Canvas c(8, 8);
        c.Clear(green);
        ASSERT_TRUE(list.DrawImage(-1, c.dc, 2, 2, nullptr, true, id, k.key, false, 0));
        EXPECT_EQ(c.At(2, 2), k.left);
        EXPECT_EQ(c.At(4, 4), k.right);
        EXPECT_EQ(c.At(1, 1), green);
    }
    // A destination of another size keeps the aspect ratio: 4 x 4 into
    // 8 x 2 draws 2 x 2.
    Canvas c(12, 12);
    const RECT wide{0, 0, 8, 2};
    ASSERT_TRUE(list.DrawImage(-1, c.dc, 0, 0, &wide, true, id, -1, true, 0));
    EXPECT_EQ(c.InkBox().right, 2);
    EXPECT_EQ(c.InkBox().bottom, 2);

    // Unknown strips and images draw nothing.
    EXPECT_FALSE(list.DrawImage(0, c.dc, 0, 0, nullptr, true, 12345, -1, false, 0));
    EXPECT_FALSE(list.DrawImageAt(1, c.dc, 0, 0, nullptr, true, id, 0));
    RECT r{};
    EXPECT_TRUE(list.GetImageRectEx(-1, &r, 0));
    EXPECT_EQ(r.right, 4);
    EXPECT_FALSE(list.GetImageRect(-1, &r, 0));
    EXPECT_FALSE(list.LoadBitmapStrip(nullptr, 300, 16, 16, CLR_INVALID, 0));
}
