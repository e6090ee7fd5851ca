// Run-length encoded BMPs in image strips: RLE8 as ImageMagick writes it,
// and RLE4 and RLE8 files made here with every kind of run (repeats,
// literal runs with their padding, moves, row and picture ends), each
// compared with ImageMagick's decoding of the same file; damaged runs are
// refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi_canvas.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/test_server.h"
#include "ui/framework/imagelist.h"

namespace {

void Put16(std::string* s, uint16_t v)
{
    s->append(reinterpret_cast<const char*>(&v), 2);
}
void Put32(std::string* s, uint32_t v)
{
    s->append(reinterpret_cast<const char*>(&v), 4);
}

// A BMP file: a 40-byte header, `colours` table entries, then the runs.
std::string Bmp(int bits, uint32_t compression, int32_t width, int32_t height, const std::vector<uint32_t>& colours,
                const std::string& runs, uint32_t sizeImage = 0xFFFFFFFF)
{
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(colours.size()) * 4;
    std::string s = "BM";
    Put32(&s, offset + static_cast<uint32_t>(runs.size()));
    Put32(&s, 0);
    Put32(&s, offset);
    Put32(&s, 40);
    Put32(&s, static_cast<uint32_t>(width));
    Put32(&s, static_cast<uint32_t>(height));
    Put16(&s, 1);
    Put16(&s, static_cast<uint16_t>(bits));
    Put32(&s, compression);
    Put32(&s, sizeImage == 0xFFFFFFFF ? static_cast<uint32_t>(runs.size()) : sizeImage);
    Put32(&s, 2835);
    Put32(&s, 2835);
    Put32(&s, static_cast<uint32_t>(colours.size()));
    Put32(&s, 0);
    for (uint32_t c : colours)
        Put32(&s, c);  // 0x00RRGGBB is B, G, R, 0 in the file
    return s + runs;
}

std::string Bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

// ImageMagick's pixels of a file (RGBA, top row first).
std::string Decoded(const std::string& file, const std::string& name)
{
    static const std::string dir = testsupport::TempDir();
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(testsupport::WriteFileBytes(path, file));
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("convert " + path + " -depth 8 rgba:" + path + ".rgba", &out), 0) << out;
    return testsupport::ReadFileBytes(path + ".rgba");
}

// The strip drawn on a canvas, compared pixel by pixel with ImageMagick;
// answers the number of differing pixels (-1: the strip was refused).
int CompareWithImageMagick(const std::string& file, const std::string& name, int w, int h)
{
    CGImageList list;
    if (!list.AddDibStrip(file.data(), file.size(), name.c_str(), false, 0, 0))
        return -1;
    Canvas c(w, h);
    list.DrawImageAt(-1, c.dc, 0, 0, nullptr, true, list.GetStrip(0)->id, 0);
    const std::string rgba = Decoded(file, name);
    if (rgba.size() != size_t(w) * h * 4)
        return 1000000;
    int differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(rgba.data()) + (size_t(y) * w + x) * 4;
            if (c.At(x, y) != RGB(p[0], p[1], p[2])) {
                ++differ;
                ADD_FAILURE() << name << " at " << x << "," << y << ": " << std::hex << c.At(x, y) << " against "
                              << RGB(p[0], p[1], p[2]);
            }
        }
    return differ;
}

const std::vector<uint32_t> kColours16 = {0x000080, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF,
                                          0xFF00FF, 0x808080, 0x800000, 0x008000, 0xC0C0C0, 0x400040,
                                          0x004040, 0x404000, 0xFFFFFF, 0x000000};

// 9 x 5, bottom row first: a repeat of two alternating nibbles, a literal
// run of odd length (padded), a move, rows ended early (the rest stays
// colour 0), an empty row at the top.
const std::string kRuns4 = Bytes({
    5, 0x12, 0, 3, 0x34, 0x50, 1, 0x66, 0, 0,  // row 0: 1 2 1 2 1 | 3 4 5 | 6
    0, 2,    3, 1,                             // move 3 right, 1 up: row 2, x 3
    2, 0xEE, 0, 0,                             // row 1 skipped; row 2 from x 3: 14 14
    9, 0x9A, 0, 0,                             // row 3: 9 10 9 10 9 10 9 10 9
    0, 0,    0, 0,                             // row 4 stays 0 (one end more: ImageMagick
                                               // reads one past the last row)
});
const std::string kRuns8 = Bytes({
    3,  1,  0, 5, 2,  3,  4, 5, 6, 0, 0, 0,  // row 0: 1 1 1 | 2 3 4 5 6 (padded)
    0,  2,  2, 1, 4,  7,  0, 0,              // row 1 skipped; row 2 from x 2: 7 7 7 7
    0,  4,  8, 9, 10, 11, 0, 0,              // row 3: 8 9 10 11
    20, 12, 0, 0,                            // row 4: 12 ... cut at 9
});

}  // namespace

TEST(ImageListRle, Rle8AsImageMagickWritesIt)
{
    static const std::string dir = testsupport::TempDir();
    const std::string path = dir + "/p8rle.bmp";
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(
                  "convert -size 31x20 -seed 7 plasma: -colors 40 -type palette -compress RLE BMP3:" + path, &out),
              0)
        << out;
    const std::string file = testsupport::ReadFileBytes(path);
    ASSERT_GT(file.size(), 54u);
    uint32_t compression = 0;
    std::memcpy(&compression, file.data() + 30, 4);
    ASSERT_EQ(compression, static_cast<uint32_t>(BI_RLE8)) << "ImageMagick wrote runs";
    EXPECT_EQ(CompareWithImageMagick(file, "p8rle.bmp", 31, 20), 0);
}

TEST(ImageListRle, EveryKindOfRunMatchesImageMagick)
{
    std::vector<uint32_t> colours256(256);
    for (int i = 0; i < 256; ++i)
        colours256[i] = kColours16[i % 16] ^ (i / 16 * 0x10);
    EXPECT_EQ(CompareWithImageMagick(Bmp(4, BI_RLE4, 9, 5, kColours16, kRuns4), "runs4.bmp", 9, 5), 0);
    EXPECT_EQ(CompareWithImageMagick(Bmp(8, BI_RLE8, 9, 5, colours256, kRuns8), "runs8.bmp", 9, 5), 0);

    // And the pixels themselves: row 0 (the bottom) of the RLE4 picture.
    const std::string file = Bmp(4, BI_RLE4, 9, 5, kColours16, kRuns4);
    CGImageList list;
    ASSERT_TRUE(list.AddDibStrip(file.data(), file.size(), "runs", false, 0, 0));
    Canvas c(9, 5);
    list.DrawImageAt(-1, c.dc, 0, 0, nullptr, true, list.GetStrip(0)->id, 0);
    const auto colour = [](int index) {
        const uint32_t v = kColours16[index];
        return RGB(v >> 16, (v >> 8) & 0xFF, v & 0xFF);
    };
    const int bottom[9] = {1, 2, 1, 2, 1, 3, 4, 5, 6};
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(c.At(x, 4), colour(bottom[x])) << x;
    EXPECT_EQ(c.At(0, 3), colour(0)) << "skipped by the move";
    EXPECT_EQ(c.At(3, 2), colour(14));
    EXPECT_EQ(c.At(8, 1), colour(9));

    // The end-of-picture mark leaves the rows above at colour 0 (the same
    // picture); a run past a row's end is cut off there.
    const std::string ended = kRuns4.substr(0, kRuns4.size() - 4) + Bytes({0, 1});
    const std::string past = Bytes({12, 0x9A, 0, 0, 1, 0xBB, 0, 1});
    const auto draw = [](const std::string& runs, Canvas* on) {
        const std::string other = Bmp(4, BI_RLE4, 9, 5, kColours16, runs);
        CGImageList more;
        ASSERT_TRUE(more.AddDibStrip(other.data(), other.size(), "more", false, 0, 0));
        more.DrawImageAt(-1, on->dc, 0, 0, nullptr, true, more.GetStrip(0)->id, 0);
    };
    Canvas d(9, 5);
    draw(ended, &d);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(d.At(x, y), c.At(x, y)) << x << "," << y;
    Canvas e(9, 5);
    draw(past, &e);
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(e.At(x, 4), colour(x % 2 ? 10 : 9)) << x;
    EXPECT_EQ(e.At(0, 3), colour(11)) << "the next row starts with its own run";
    EXPECT_EQ(e.At(1, 3), colour(0));
}

TEST(ImageListRle, DamagedRunsAreRefused)
{
    struct Case {
        const char* what;
        std::string file;
    };
    const std::string cut = Bmp(4, BI_RLE4, 9, 5, kColours16, kRuns4.substr(0, 13));
    const Case cases[] = {
        {"runs cut before the end", cut},
        {"a literal run longer than the bytes", Bmp(8, BI_RLE8, 4, 2, kColours16, Bytes({0, 9, 1, 2, 3}))},
        {"a move cut short", Bmp(8, BI_RLE8, 4, 2, kColours16, Bytes({0, 2, 1}))},
        {"a size of image past the bytes", Bmp(8, BI_RLE8, 4, 2, kColours16, Bytes({4, 1, 0, 1}), 400)},
        {"top-down runs", Bmp(8, BI_RLE8, 4, -2, kColours16, Bytes({4, 1, 0, 1}))},
        {"RLE8 at 4 bits", Bmp(4, BI_RLE8, 4, 2, kColours16, Bytes({4, 1, 0, 1}))},
        {"RLE4 at 8 bits", Bmp(8, BI_RLE4, 4, 2, kColours16, Bytes({4, 1, 0, 1}))},
        {"a huge picture from four bytes", Bmp(8, BI_RLE8, 30000, 30000, kColours16, Bytes({4, 1, 0, 1}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGImageList list;
        EXPECT_FALSE(list.AddDibStrip(c.file.data(), c.file.size(), "bad", false, 0, 0));
        EXPECT_EQ(list.GetStripCount(), 0);
        // The packed form (no file header) likewise.
        const std::string dib = c.file.substr(14);
        EXPECT_FALSE(list.AddDibStrip(dib.data(), dib.size(), "bad", true, 0, 0));
    }

    // Every cut of the runs (a packed DIB without a size of image: the runs
    // are the rest of the bytes) before their last row end is refused.
    const std::string whole = Bmp(8, BI_RLE8, 9, 5, kColours16, kRuns8, 0).substr(14);
    for (size_t cutAt = whole.size() - kRuns8.size(); cutAt < whole.size(); ++cutAt) {
        CGImageList list;
        const std::string part = whole.substr(0, cutAt);
        EXPECT_FALSE(list.AddDibStrip(part.data(), part.size(), "cut", true, 0, 0)) << cutAt;
    }
    CGImageList list;
    EXPECT_TRUE(list.AddDibStrip(whole.data(), whole.size(), "whole", true, 0, 0));
}
