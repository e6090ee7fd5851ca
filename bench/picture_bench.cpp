// The host's picture strip: loading a 4000 x 17 strip (JPEG and PNG) and
// drawing and saving 200 of its 17 x 17 cells as BMP files through the
// library's exports, beside Pillow opening the same strip, cropping the
// same cells and saving them as BMP (bench/picture_bench.py), both in CPU
// time, 3 runs each (min, median, max; the goal counts by the medians), in
// the same run. An optional argument sets the count.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_timing.h"

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    const char* program = "picture_bench";
    void* lib = dlopen(TAVRO_CALVEX_LIB, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        bench::Fail(program, dlerror());
    auto load = reinterpret_cast<bool (*)(int32_t, const char*, int32_t, int32_t)>(dlsym(lib, "kz_loadPicture"));
    auto save = reinterpret_cast<bool (*)(const char*, int32_t)>(dlsym(lib, "kz_savePicture"));
    if (!load || !save)
        bench::Fail(program, "the picture exports are missing");
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("picture_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string script = std::string("/usr/bin/python3 ") + TAVRO_BENCH_SOURCE + "/picture_bench.py";
    bench::CommandOutput(program, script + " make " + dir.string());

    for (const char* kind : {"jpg", "png"}) {
        const std::string source = (dir / (std::string("strip.") + kind)).string();
        // Another source first, so that every run loads the strip again.
        const std::string other = (dir / (std::string(kind) == "jpg" ? "strip.png" : "strip.jpg")).string();
        const double ours = bench::MedianCpu(3, [&] {
            load(0, other.c_str(), 17, 17);
            if (!load(0, source.c_str(), 17, 17))
                bench::Fail(program, "the strip does not load");
            for (int n = 0; n < count; ++n)
                if (!save((dir / ("o" + std::to_string(n) + ".bmp")).string().c_str(), n))
                    bench::Fail(program, "a cell is not saved");
        });
        const double pillow =
            bench::SpreadOf(
                bench::PeerTimes(program, bench::CommandOutput(program, script + " run " + source + " " + dir.string() +
                                                                            " " + std::to_string(count) + " 3")))
                .median;
        std::printf("%s strip 4000 x 17, load + %d cells saved as BMP (medians): ours %8.4f s, Pillow %8.4f s\n", kind,
                    count, ours, pillow);
        bench::GoalAtMost((std::string(kind) + " picture strip, load and save cells / Pillow").c_str(), ours / pillow,
                          2);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
