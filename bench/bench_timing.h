#pragma once
// Timing of the benchmarks that set a piece of work beside its peer's.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <sched.h>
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

// Keeps this process, and the peers it starts from now on, on the CPU it
// runs on now: on a shared machine, figures of a few nanoseconds of CPU
// time an operation otherwise jump by half now and then as the thread
// moves between CPUs, ours and the peer's alike.
inline void StayOnThisCpu()
{
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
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

// The times a peer printed of its own runs: numbers separated by blanks,
// after skip leading words; a text without them ends the program.
inline std::vector<double> ParseTimes(const char* program, const std::string& text, size_t skip = 0)
{
    std::vector<double> times;
    size_t at = 0;
    for (size_t word = 0;; ++word) {
        at = text.find_first_not_of(" \t\r\n", at);
        if (at == std::string::npos)
            break;
        const size_t next = std::min(text.find_first_of(" \t\r\n", at), text.size());
        if (word >= skip) {
            char* end = nullptr;
            const double value = std::strtod(text.c_str() + at, &end);
            if (end != text.c_str() + next)
                Fail(program, "the peer printed no time: " + text);
            times.push_back(value);
        }
        at = next;
    }
    if (times.empty())
        Fail(program, "the peer printed no time: " + text);
    return times;
}

// The times a peer printed of its own runs (ParseTimes), recorded as the
// peer of the timing recorded before them.
inline std::vector<double> PeerTimes(const char* program, const std::string& text, size_t skip = 0)
{
    std::vector<double> times = ParseTimes(program, text, skip);
    RecordRuns(times, true);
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

// The medians of runs timings each of ours and of the peer's work, in
// turns (wall time).
inline std::pair<double, double> MedianInTurns(int runs, const std::function<void()>& ours,
                                               const std::function<void()>& peer)
{
    const auto times = RunsInTurns(runs, ours, peer);
    return {SpreadOf(times.first).median, SpreadOf(times.second).median};
}

// The median of runs timings of work in wall time, in seconds.
inline double Median(int runs, const std::function<void()>& work)
{
    return SpreadOf(Runs(runs, work, WallSeconds)).median;
}

// The median of runs timings of work in this thread's CPU time, in seconds.
inline double MedianCpu(int runs, const std::function<void()>& work)
{
    return SpreadOf(Runs(runs, work, CpuSeconds)).median;
}

// A line of figures: what was timed, then its minimum, median and maximum
// in seconds.
inline void PrintSpread(const char* what, const Spread& s)
{
    std::printf("  %-44s %8.3f %8.3f %8.3f s\n", what, s.min, s.median, s.max);
}

// A goal's name as the summary's table cell holds it: a '|' escaped.
inline std::string GoalText(const char* what)
{
    std::string text;
    for (const char* p = what; *p; ++p) {
        if (*p == '|')
            text += '\\';
        text += *p;
    }
    return text;
}

// How a goal bounds its median.
enum class Bound { AtMost, Below, AtLeast };

// A figure as the summary shows it: whole above 1000, else two decimals.
inline std::string GoalNumber(double value, const char* unit)
{
    char text[64];
    std::snprintf(text, sizeof text, value >= 1000 || value <= -1000 ? "%.0f %s" : "%.2f %s", value, unit);
    return text;
}

// A goal of the benchmark, judged by a median (a ratio of medians beside
// the peer, or a median of its own), printed as one line that
// scripts/run-bench.sh gathers into its summary:
//   goal | <what> | <median> <unit> | at most <limit> <unit> | met
// ("missed" when not met; a median that is not a number misses). Returns
// whether it was met.
inline bool Goal(const char* what, double median, Bound bound, double limit, const char* unit = "x")
{
    const bool met = median == median && (bound == Bound::AtLeast ? median >= limit
                                          : bound == Bound::Below ? median < limit
                                                                  : median <= limit);
    const char* words = bound == Bound::AtLeast ? "at least" : bound == Bound::Below ? "below" : "at most";
    std::printf("goal | %s | %s | %s %s | %s\n", GoalText(what).c_str(), GoalNumber(median, unit).c_str(), words,
                GoalNumber(limit, unit).c_str(), met ? "met" : "missed");
    std::fflush(stdout);
    return met;
}

// A goal that the median stays at most limit (a ratio to the peer by
// default).
inline bool GoalAtMost(const char* what, double median, double limit, const char* unit = "x")
{
    return Goal(what, median, Bound::AtMost, limit, unit);
}

// A goal that the median stays below limit (faster than the peer: 1).
inline bool GoalBelow(const char* what, double median, double limit, const char* unit = "x")
{
    return Goal(what, median, Bound::Below, limit, unit);
}

// A goal that the median reaches at least limit (a rate, a speed-up).
inline bool GoalAtLeast(const char* what, double median, double limit, const char* unit = "x")
{
    return Goal(what, median, Bound::AtLeast, limit, unit);
}

// A ratio to the peer (by the medians) that has no goal, printed in the
// same form for the summary: goal | <what> | <median> <unit> | none | -
inline void NoGoal(const char* what, double median, const char* unit = "x")
{
    std::printf("goal | %s | %s | none | -\n", GoalText(what).c_str(), GoalNumber(median, unit).c_str());
    std::fflush(stdout);
}

// The ratio of two timings' medians: ours against the peer's.
inline double MedianRatio(const std::vector<double>& ours, const std::vector<double>& peer)
{
    const double p = SpreadOf(peer).median;
    return p > 0 ? SpreadOf(ours).median / p : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace bench
