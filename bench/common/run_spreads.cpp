// Linked into every benchmark program: the runs of each timing taken by
// bench_timing.h's helpers are kept, and at the program's end their
// minimum, median and maximum are printed in the order taken, with the
// machine's load average, so that every figure above shows how much a busy
// machine moved it. A goal counts by the median.
#include <cstdio>
#include <vector>

#include "../bench_timing.h"

namespace bench {
namespace {

struct RunSpreadsAtExit {
    struct Timing {
        std::vector<double> times;
        bool peerOfPrevious = false;
    };
    std::vector<Timing> timings;

    RunSpreadsAtExit() = default;
    RunSpreadsAtExit(const RunSpreadsAtExit&) = delete;
    RunSpreadsAtExit& operator=(const RunSpreadsAtExit&) = delete;
    ~RunSpreadsAtExit()
    {
        if (timings.empty())
            return;
        std::printf("runs of each timing above, in the order taken (min / median / max s, runs); load average %s\n",
                    LoadAverage().c_str());
        for (size_t i = 0; i < timings.size(); ++i) {
            const Spread s = SpreadOf(timings[i].times);
            std::printf("  #%-3zu %10.4f %10.4f %10.4f  x%zu", i + 1, s.min, s.median, s.max, timings[i].times.size());
            if (timings[i].peerOfPrevious && i > 0 && s.median > 0)
                std::printf("  (the peer of #%zu: #%zu / #%zu by the medians %.2f)", i, i, i + 1,
                            SpreadOf(timings[i - 1].times).median / s.median);
            std::printf("\n");
        }
        std::fflush(stdout);
    }
};

RunSpreadsAtExit g_runSpreads;

}  // namespace

void RecordRuns(const std::vector<double>& times, bool peerOfPrevious)
{
    g_runSpreads.timings.push_back({times, peerOfPrevious});
}

}  // namespace bench
