#!/usr/bin/env python3
"""Scripts of the expression language beside the same work in Lua 5.4 and
Python 3, measured in one run: CPU time and peak memory of each process.

The time is the CPU time of compiling, running and printing the workload,
as each program reads it itself from the process's CPU clock (the runner's
--cpu-time; for the peers, interp/timed.lua and interp/timed.py run the
workload's file and write the same line). The interpreters' own start-up,
a few milliseconds that the smallest workloads would drown in, is left
out, as it is in an application that runs scripts; for the same reason a
workload that took under 50 ms is run a second time in the same process
and that run is the one timed (the first pays for code paged in and
tables made on first use, once a process). CPU time is what a
shared, busy machine disturbs least (--wall measures each process's wall
time instead, start-up and all, one run of the workload). On a machine
too busy for times, --instructions counts each process's instructions
under valgrind instead (one run each; the count does not change from run
to run, and includes each program's start-up).

    bench/interp_bench.py [--repeat N] [--only NAME,...] [--wall | --instructions] [path/to/interp_runner]

The runner is the tests' interp_runner (tests/script/runner); by default it
is looked for in build/ of the repository. Every workload runs at two sizes
(text building, the float loop and fib at three) so that growth shows; the
size reaches the script as the variable SIZE and the peers as their first
argument. The three results are compared before anything is timed: a
workload whose results differ is reported and makes the run fail. Then
rounds each run the three programs once, one after the other (in turn
first and last: every other round runs them in the reverse order), so
that a change of a busy machine's load or speed meets them alike: N
rounds (9 by default),
and more for a short workload, until the fastest of the three has worked
a second in all (at most 45 rounds), so that a workload of a millisecond
is measured as steadily as a long one. The median time of each is shown,
and each ratio as the median of the rounds' ratios with their least and
greatest.

Goals: the everyday workloads (the float loop, fib, sort, sieve, text
building, trimming, dates, try) and the integer loops (loop, array) faster
than Python and within 1.5x of Lua; recursion over texts and joining
within 2x of Lua. A goal counts when the median meets it.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TIMEOUT = 600  # seconds one program may take
MAX_ROUNDS = 45  # rounds of a short workload at most
WORK_PER_SIZE = 1.0  # seconds of work the fastest program does over the rounds
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable

# name, description, sizes, goal against Lua
WORKLOADS = [
    ("loop", "integer loop with +=", [2500000, 10000000], 1.5),
    ("array", "array filled and read by index", [250000, 1000000], 1.5),
    ("float", "double arithmetic in nested loops (x100 inner passes)", [2000, 8000, 40000], 1.5),
    ("fib", "recursive fib(n) through FUNCTION", [22, 25, 32], 1.5),
    ("recurse", "text of 20 KB, 100 KB reversed by a FUNCTION calling itself on its halves", [2000, 10000], 2.0),
    ("sort", "insertion sort of an array (quadratic: 4x work)", [1000, 2000], 1.5),
    ("sieve", "sieve of Eratosthenes over an array", [250000, 1000000], 1.5),
    ("concat", "texts joined with + and appended with +=", [100000, 400000], 2.0),
    ("text", "text of 10 KB, 200 KB, 10 MB built with +=, then SUBSTR/AT probes", [1000, 20000, 1000000], 1.5),
    ("trim", "ALLTRIM, UPPER, LOWER and comparisons", [100000, 400000], 1.5),
    ("dates", "GODAY, DAY, MONTH, DOW and date differences", [100000, 400000], 1.5),
    ("try", "TRY/CATCH with THROW every third pass", [100000, 400000], 1.5),
]


WALL = False  # --wall: each process's wall time in place of the CPU time of its work
INSTRUCTIONS = False  # --instructions: millions of instructions in place of time


def count_instructions(argv):
    """(millions of instructions, -1, first output line) of one process run
    under valgrind's callgrind."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                                 stdout=out, stderr=err, timeout=TIMEOUT * 20)
        err.seek(0)
        collected = [line for line in err.read().decode("utf-8", "replace").splitlines() if "Collected :" in line]
        if process.returncode != 0 or not collected:
            return 0.0, -1, "FAILED"
        out.seek(0)
        text = out.read().decode("utf-8", "replace").strip().splitlines()
        return int(collected[-1].split()[-1]) / 1e6, -1, text[0] if text else ""


def measure(argv):
    """(seconds, peak KiB, first output line) of one process: the CPU time
    of its work, as it writes it to stderr ("cpu SECONDS"), or its wall
    time with --wall. The process runs under GNU time, which reports its
    peak: a process spawned from this one would carry this interpreter's
    own size into its peak."""
    if INSTRUCTIONS:
        return count_instructions(argv)
    timer = shutil.which("time") or "/usr/bin/time"
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        process = subprocess.Popen([timer, "-f", "%M"] + argv, stdout=out, stderr=err)
        killer = threading.Timer(TIMEOUT, process.kill)
        killer.start()
        _, status, _ = os.wait4(process.pid, 0)
        killer.cancel()
        process.returncode = os.waitstatus_to_exitcode(status)
        elapsed = time.perf_counter() - start
        err.seek(0)
        lines = err.read().decode("utf-8", "replace").strip().splitlines()
        peak = int(lines[-1]) if lines and lines[-1].isdigit() else -1
        cpu = [float(line[4:]) for line in lines if line.startswith("cpu ")]
        seconds = elapsed if WALL else cpu[-1] if cpu else 0.0
        if process.returncode != 0 or not (WALL or cpu):
            return seconds, peak, "FAILED"
        out.seek(0)
        text = out.read().decode("utf-8", "replace").strip().splitlines()
        return seconds, peak, text[0] if text else ""


def ratio(a, b):
    """a / b; a time below the clock's resolution (0) gives inf, not a
    failed run."""
    return a / b if b > 0 else float("inf")


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def timed_rounds(runs, repeat):
    """Rounds of the three programs' runs: `repeat` of them, and more until
    the fastest has worked WORK_PER_SIZE seconds in all, or MAX_ROUNDS."""
    rounds = []
    while True:
        order = range(len(runs)) if len(rounds) % 2 == 0 else reversed(range(len(runs)))
        measured = {i: measure(runs[i][1]) for i in order}
        rounds.append([measured[i] for i in range(len(runs))])
        if any(run[2] == "FAILED" for run in rounds[-1]):
            return rounds
        work = min(sum(one[i][0] for one in rounds) for i in range(len(runs)))
        if len(rounds) >= max(1, repeat) and (work >= WORK_PER_SIZE or len(rounds) >= MAX_ROUNDS):
            return rounds


def commands(runner, name, size):
    """The three programs of a workload: each timing its own work, or, with
    --wall and --instructions (which take the whole process), run plainly
    once."""
    path = os.path.join(HERE, "interp", name)
    if WALL or INSTRUCTIONS:
        return [
            ("script", [runner, path + ".tav", "SIZE=%d" % size]),
            ("lua5.4", ["lua5.4", path + ".lua", str(size)]),
            ("python3", [PYTHON, path + ".py", str(size)]),
        ]
    return [
        ("script", [runner, "--cpu-time", path + ".tav", "SIZE=%d" % size]),
        ("lua5.4", ["lua5.4", os.path.join(HERE, "interp", "timed.lua"), path + ".lua", str(size)]),
        ("python3", [PYTHON, os.path.join(HERE, "interp", "timed.py"), path + ".py", str(size)]),
    ]


def main():
    global WALL, INSTRUCTIONS
    args = sys.argv[1:]
    repeat = 9
    only = None
    while args and args[0].startswith("--"):
        if args[0] == "--repeat" and len(args) >= 2:
            repeat = int(args[1])
            args = args[2:]
        elif args[0] == "--only" and len(args) >= 2:
            only = set(args[1].split(","))
            args = args[2:]
        elif args[0] == "--wall":
            WALL = True
            args = args[1:]
        elif args[0] == "--instructions":
            INSTRUCTIONS = True
            repeat = 1
            args = args[1:]
        else:
            sys.exit(__doc__)
    runner = args[0] if args else os.path.join(ROOT, "build", "tests", "script", "runner", "interp_runner")
    if not os.path.exists(runner):
        sys.exit("interp_runner not found: " + runner)
    status = 0
    unit = "M" if INSTRUCTIONS else "s"
    print("%s, median of %d rounds or more (each round runs the three once, one after the other, every other round "
          "in the reverse order; the ratios are each round's, min..max beside the median); load average %s" % (
              "millions of instructions" if INSTRUCTIONS else "wall time" if WALL else "CPU time of the work", repeat,
              " ".join("%.2f" % x for x in os.getloadavg())))
    print("%-7s %8s %9s %9s %9s %7s %11s %7s %11s %10s %6s  %s" %
          ("work", "size", "script " + unit, "lua " + unit, "python " + unit, "/lua", "min..max", "/python",
           "min..max", "peak KiB", "rounds", "goal"))
    for name, description, sizes, luaGoal in WORKLOADS:
        if only and name not in only:
            continue
        print("# %s (goal: faster than Python, within %gx of Lua)" % (description, luaGoal))
        for size in sizes:
            runs = commands(runner, name, size)
            # Same results first: a single run of each.
            first = [measure(argv) for _, argv in runs]
            results = [run[2] for run in first]
            if len(set(results)) != 1 or "FAILED" in results:
                print("%-7s %8d results differ: %s" % (name, size, ", ".join(
                    "%s=%s" % (label, result) for (label, _), result in zip(runs, results))))
                status = 1
                continue
            # A count is the same every run: the first stands. Times are
            # taken in rounds, so that a change of the machine's load meets
            # the three programs alike.
            rounds = [first] if INSTRUCTIONS else timed_rounds(runs, repeat)
            if any(r[2] == "FAILED" for one in rounds for r in one):
                print("%-7s %8d a timed run failed" % (name, size))
                status = 1
                continue
            script, lua, python = (median([one[i][0] for one in rounds]) for i in range(3))
            toLua = [ratio(one[0][0], one[1][0]) for one in rounds]
            toPython = [ratio(one[0][0], one[2][0]) for one in rounds]
            met = median(toPython) < 1 and median(toLua) <= luaGoal
            print(("%-7s %8d %9.1f %9.1f %9.1f %7.2f %11s %7.2f %11s %10d %6d  %s" if INSTRUCTIONS else
                   "%-7s %8d %9.4f %9.4f %9.4f %7.2f %11s %7.2f %11s %10d %6d  %s") %
                  (name, size, script, lua, python, median(toLua), "%.2f..%.2f" % (min(toLua), max(toLua)),
                   median(toPython), "%.2f..%.2f" % (min(toPython), max(toPython)), first[0][1], len(rounds),
                   "met" if met else "MISSED"))
            if not INSTRUCTIONS:
                print("goal | %s %d, script / lua | %.2f x | at most %.2f x | %s" %
                      (name, size, median(toLua), luaGoal, "met" if median(toLua) <= luaGoal else "missed"))
                print("goal | %s %d, script / python | %.2f x | below 1.00 x | %s" %
                      (name, size, median(toPython), "met" if median(toPython) < 1 else "missed"))
            sys.stdout.flush()
    return status


if __name__ == "__main__":
    sys.exit(main())
