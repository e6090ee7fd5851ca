#!/usr/bin/env python3
"""Scripts of the expression language beside the same work in Lua 5.4 and
Python 3, measured in one run: wall time and peak memory of each process.

    bench/interp_bench.py [--repeat N] [path/to/interp_runner]

The runner is the tests' interp_runner (tests/script/runner); by default it
is looked for in build/ of the repository. Each program runs N times (3 by
default) and the fastest run is shown, so that a busy machine disturbs the
figures less.
"""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
WORKLOADS = [
    ("loop", "integer loop to 10^7 with +="),
    ("fib", "recursive fib(25) through FUNCTION"),
    ("concat", "10^5 string pieces appended"),
    ("array", "array of 10^6 elements filled and read"),
]


def measure(argv):
    """(seconds, peak KiB, first output line) of one process. The peak comes
    from GNU time (a process spawned from this one would report this
    interpreter's own peak)."""
    timer = shutil.which("time") or "/usr/bin/time"
    start = time.perf_counter()
    done = subprocess.run([timer, "-f", "%M"] + argv, capture_output=True)
    elapsed = time.perf_counter() - start
    err = done.stderr.decode("utf-8", "replace").strip().splitlines()
    peak = int(err[-1]) if err and err[-1].isdigit() else -1
    if done.returncode != 0:
        return elapsed, peak, "FAILED"
    out = done.stdout.decode("utf-8", "replace").strip().splitlines()
    return elapsed, peak, out[0] if out else ""


def best_of(argv, repeat):
    """The fastest of `repeat` runs (its peak and output)."""
    runs = [measure(argv) for _ in range(max(1, repeat))]
    failed = [r for r in runs if r[2] == "FAILED"]
    return failed[0] if failed else min(runs, key=lambda r: r[0])


def main():
    args = sys.argv[1:]
    repeat = 3
    if len(args) >= 2 and args[0] == "--repeat":
        repeat = int(args[1])
        args = args[2:]
    runner = args[0] if args else os.path.join(ROOT, "build", "tests", "script", "runner", "interp_runner")
    if not os.path.exists(runner):
        sys.exit("interp_runner not found: " + runner)
    peers = [("script", [runner], ".tav"), ("lua5.4", ["lua5.4"], ".lua"), ("python3", ["python3"], ".py")]
    print("%-8s %-8s %10s %10s  %s" % ("work", "program", "seconds", "peak KiB", "result"))
    for name, description in WORKLOADS:
        print("# " + description)
        for label, command, suffix in peers:
            path = os.path.join(HERE, "interp", name + suffix)
            seconds, peak, result = best_of(command + [path], repeat)
            print("%-8s %-8s %10.3f %10d  %s" % (name, label, seconds, peak, result))


if __name__ == "__main__":
    main()
