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

// Keeps the runs of one timing taken by the helpers below; at its end the
// program prints the spread of each, in the order taken, with the load
// average (common/run_spreads.cpp). A timing recorded as the peer of the
// one before it is printed with the ratio of their medians.
void RecordRuns(const std::vector<double>& times, bool peerOfPrevious = false);

// This thread's CPU time, in seconds.
inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One timing of work in wall time, in seconds.
inline double WallSeconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One timing of work in this thread's CPU time, in seconds.
inline double CpuSeconds(const std::function<void()>& work)
{
    const double start = ThreadCpuSeconds();
    work();
    return ThreadCpuSeconds() - start;
}

// Each of runs timings that the run takes of itself (the seconds it
// returns: a peer that times its own loop, a part of the run timed inside
// it, a time per item), recorded (RecordRuns), as the peer of the timing
// recorded before it when peerOfPrevious.
inline std::vector<double> ReportedRuns(int runs, const std::function<double()>& run, bool peerOfPrevious = false)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(run());
    RecordRuns(times, peerOfPrevious);
    return times;
}

// Each of runs timings of work by timer, recorded (RecordRuns).
inline std::vector<double> Runs(int runs, const std::function<void()>& work,
                                double (*timer)(const std::function<void()>&))
{
    return ReportedRuns(runs, [&] { return timer(work); });
}

// The best of runs timings of work, in seconds.
inline double Best(int runs, const std::function<void()>& work)
{
    return SpreadOf(Runs(runs, work, WallSeconds)).min;
}

// The best of runs timings of work in this thread's CPU time, in seconds:
// what a shared, busy machine disturbs least (a peer measured the same
// way beside it, e.g. Python's time.process_time()).
inline double BestCpu(int runs, const std::function<void()>& work)
{
    return SpreadOf(Runs(runs, work, CpuSeconds)).min;
}

// Each of runs timings of work in wall time, as a spread.
inline Spread WallSpread(int runs, const std::function<void()>& work)
{
    return SpreadOf(Runs(runs, work, WallSeconds));
}

// Each of runs timings of work in this thread's CPU time, as a spread.
inline Spread CpuSpread(int runs, const std::function<void()>& work)
{
    return SpreadOf(Runs(runs, work, CpuSeconds));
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

// Each of runs timings that ours and the peer's run take of themselves
// (ReportedRuns), taken in turns; both recorded, the second as the peer.
inline std::pair<std::vector<double>, std::vector<double>>
ReportedRunsInTurns(int runs, const std::function<double()>& ours, const std::function<double()>& peer)
{
    std::pair<std::vector<double>, std::vector<double>> times;
    for (int i = 0; i < runs; ++i) {
        times.first.push_back(ours());
        times.second.push_back(peer());
    }
    RecordRuns(times.first);
    RecordRuns(times.second, true);
    return times;
}

// Each of runs wall-time timings of ours and of the peer's work, taken in
// turns so that a change in the machine's load falls on both alike; both
// recorded (RecordRuns).
inline std::pair<std::vector<double>, std::vector<double>> RunsInTurns(int runs, const std::function<void()>& ours,
                                                                       const std::function<void()>& peer)
{
    return ReportedRunsInTurns(
        runs, [&] { return WallSeconds(ours); }, [&] { return WallSeconds(peer); });
}

// The best of runs timings each of ours and of the peer's work, in turns.
inline std::pair<double, double> BestInTurns(int runs, const std::function<void()>& ours,
                                             const std::function<void()>& peer)
{
    const auto times = RunsInTurns(runs, ours, peer);
    return {SpreadOf(times.first).min, SpreadOf(times.second).min};
}

// The spreads of runs timings each of ours and of the peer's work, in turns.
inline std::pair<Spread, Spread> SpreadsInTurns(int runs, const std::function<void()>& ours,
                                                const std::function<void()>& peer)
{
    const auto times = RunsInTurns(runs, ours, peer);
    return {SpreadOf(times.first), SpreadOf(times.second)};
}

// A line of figures: what was timed, then its minimum, median and maximum
// in seconds.
inline void PrintSpread(const char* what, const Spread& s)
{
    std::printf("  %-44s %8.3f %8.3f %8.3f s\n", what, s.min, s.median, s.max);
}

}  // namespace bench
