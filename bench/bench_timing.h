#pragma once
// Timing of the benchmarks that set a piece of work beside its peer's.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/peer_launcher.h"

namespace bench {

// Ends the benchmark program with what went wrong.
[[noreturn]] inline void Fail(const char* program, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", program, what.c_str());
    std::exit(1);
}

// What a shell command writes to its standard output, run through the
// launcher (common/peer_launcher.h); a command that cannot be run or that
// fails ends the program.
inline std::string CommandOutput(const char* program, const std::string& command)
{
    std::string out;
    const LaunchedRun run = LaunchReading(command, out);
    if (run.status == -1)
        Fail(program, "cannot run: " + command);
    if (run.status != 0)
        Fail(program, command + " failed: " + out);
    return out;
}

// The best of runs timings of work, in seconds.
inline double Best(int runs, const std::function<void()>& work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The best of runs timings of work in this thread's CPU time, in seconds:
// what a shared, busy machine disturbs least (a peer measured the same
// way beside it, e.g. Python's time.process_time()).
inline double BestCpu(int runs, const std::function<void()>& work)
{
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const double start = now();
        work();
        best = std::min(best, now() - start);
    }
    return best;
}

// The spread of a benchmark's runs: a goal counts by the median, the
// minimum and maximum show how much a busy machine moved it.
struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread SpreadOf(std::vector<double> times)
{
    Spread s;
    if (times.empty())
        return s;
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    s.min = times.front();
    s.max = times.back();
    s.median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return s;
}

// Each of runs timings of work in this thread's CPU time, as a spread.
inline Spread CpuSpread(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        timespec a{};
        timespec b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        work();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        times.push_back(static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9);
    }
    return SpreadOf(std::move(times));
}

// The machine's load averages over 1, 5 and 15 minutes, as a text.
inline std::string LoadAverage()
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

// The best of runs timings each of ours and of the peer's work, taken in
// turns so that a change in the machine's load falls on both alike.
inline std::pair<double, double> BestInTurns(int runs, const std::function<void()>& ours,
                                             const std::function<void()>& peer)
{
    std::pair<double, double> best{1e9, 1e9};
    for (int i = 0; i < runs; ++i) {
        best.first = std::min(best.first, Best(1, ours));
        best.second = std::min(best.second, Best(1, peer));
    }
    return best;
}

}  // namespace bench
