"""Runs a workload (its file, then its arguments) and writes the CPU time
its compiling, running and printing took to stderr, as "cpu SECONDS". A
run under 50 ms is run again and the second run is timed, as the
language's runner does."""
import runpy
import sys
import time

path = sys.argv[1]
sys.argv = sys.argv[1:]


def run():
    start = time.process_time()
    runpy.run_path(path, run_name="__main__")
    sys.stdout.flush()
    return time.process_time() - start


seconds = run()
if seconds < 0.05:
    seconds = run()
print("cpu %.9f" % seconds, file=sys.stderr)
