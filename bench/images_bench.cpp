// Loading a 4096 x 4096 24-bit BMP file into the picture table as the
// image dialog does (reading the file, checking it whole, reading the DIB
// into the image list, drawing the 220 x 135 fit preview off screen),
// beside ImageMagick's convert reading the same file and scaling it to
// 220 x 135, in the same run, in turns. Goal: within 2x by the medians. The first argument sets the
// picture's side (4096 by default).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/bench_size.h"
#include "bench_timing.h"
#include "platform/gdi/wingdi.h"
#include "report/images_dialog.h"
#include "ui/framework/imagelist.h"

namespace {

constexpr int kRuns = 5;

}  // namespace

int main(int argc, char** argv)
{
    const int side = static_cast<int>(std::min(16384L, bench::SizeArgument(argc, argv, 4096)));
    const char* program = "bench_images_bench";
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tavro-images-bench";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "picture.bmp").string();
    bench::CommandOutput(program, "convert -size " + std::to_string(side) + "x" + std::to_string(side) +
                                      " plasma:fractal -seed 7 -type TrueColor BMP3:" + file);

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(dc, 220, 135);
    HGDIOBJ old = SelectObject(dc, target);
    bool ok = true;
    const auto ours = [&] {
        std::vector<uint8_t> bytes;
        CString error;
        if (!CR_Images::ReadFileBytes(file.c_str(), bytes, error)) {
            ok = false;
            return;
        }
        CGImageList pictures;
        CBinary picture;
        if (!CR_Images::BitmapOfFile(bytes, &picture, &pictures, 0)) {
            ok = false;
            return;
        }
        const CGImageStrip* strip = pictures.GetStrip(pictures.FindStrip(0));
        RECT place = CR_Images::PreviewRect(strip->width, strip->height, 1);
        OffsetRect(&place, -CR_Images::kPreviewLeft, -CR_Images::kPreviewTop);
        ok = ok && pictures.DrawImageInRect(-1, dc, &place, 2, nullptr, 0);
    };
    const auto peer = [&] { bench::CommandOutput(program, "convert " + file + " -resize 220x135 BMP3:/dev/null"); };
    const auto [mine, theirs] = bench::MedianInTurns(kRuns, ours, peer);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    std::filesystem::remove_all(folder);
    if (!ok)
        bench::Fail(program, "the picture was not loaded");
    std::printf("(medians of %d runs in turns)\n", kRuns);
    std::printf("BMP %d x %d, 24 bits, into the picture table with its fit preview: %.3f s\n", side, side, mine);
    std::printf("convert reading it and scaling it to 220 x 135: %.3f s\n", theirs);
    bench::GoalAtMost("BMP into the picture table / convert", mine / theirs, 2);
    return 0;
}
