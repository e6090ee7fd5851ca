// Linked into every benchmark program: at its end it prints the peak
// resident memory (getrusage's maxrss) of the program and of the largest
// process it ran and waited for (the peers, and our own work where a
// benchmark runs it in a process of its own), beside the figures above.
// The kernel counts a child's peak from its fork on, so a child started
// when this program was large shows at least that size, whatever the
// command itself took: the peers run through peer_launcher.h, whose own
// peaks are printed apart.
#include <sys/resource.h>

#include <cstdio>

#include "peer_launcher.h"

namespace {

struct PeakMemoryAtExit {
    PeakMemoryAtExit() = default;
    PeakMemoryAtExit(const PeakMemoryAtExit&) = delete;
    PeakMemoryAtExit& operator=(const PeakMemoryAtExit&) = delete;
    ~PeakMemoryAtExit()
    {
        rusage self{};
        rusage children{};
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        std::printf("peak memory: this program %ld MB, the largest command it ran through the launcher (the "
                    "peers) %ld MB, its largest other child %ld MB (which counts this program's size at its "
                    "fork)\n",
                    self.ru_maxrss / 1024, bench::LargestLaunchedPeakKb() / 1024, children.ru_maxrss / 1024);
        std::fflush(stdout);
    }
};

const PeakMemoryAtExit g_benchPeakMemoryAtExit;

}  // namespace
