#!/usr/bin/env python3
"""Runs a file of numbered script cases through interp_runner.

    run-cases.py INTERP_RUNNER FILE.cases

One case a line: its number, the script, "=>" and what interp_runner must
print for it (the value, in UTF-8; nothing for the empty value).
"=> error CODE [TEXT]" expects the evaluation to fail with the message
CODE, whose text holds TEXT; "=> error" alone, to fail with or without a
message. The script is everything between the number and the last "=>";
"\\n" in it stands for a line break. Blank lines and lines starting with
"#" are comments. Numbers rise through the file, so that a failure names
its case.
"""
import concurrent.futures
import os
import re
import subprocess
import sys

CASE = re.compile(r"^(\d+)\s+(.*)=>(.*)$")


def parse(path):
    cases = []
    previous = 0
    with open(path, encoding="utf-8") as f:
        for line_number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            m = CASE.match(line)
            if not m:
                sys.exit(f"{path}:{line_number}: not a case: {line}")
            number = int(m.group(1))
            if number <= previous:
                sys.exit(f"{path}:{line_number}: case {number} does not follow case {previous}")
            previous = number
            expected = m.group(3)[1:] if m.group(3).startswith(" ") else m.group(3)
            cases.append((number, m.group(2).strip().replace("\\n", "\n"), expected.rstrip()))
    return cases


def run(runner, script):
    r = subprocess.run([runner, "-e", script], capture_output=True, text=True, encoding="utf-8", timeout=60)
    return r.returncode, r.stdout, r.stderr


def check(runner, number, script, expected):
    code, out, err = run(runner, script)
    if expected == "error" or expected.startswith("error "):
        want = expected[len("error "):].split(" ", 1) if expected != "error" else []
        if code != 1:
            return f"expected {expected!r}, got exit {code}: {out.strip()!r} {err.strip()!r}"
        if want and not any(
            m.startswith(want[0] + ":") and (len(want) < 2 or want[1] in m) for m in err.splitlines()
        ):
            return f"expected {expected!r}, got {err.strip()!r}"
        return None
    if code != 0:
        return f"expected {expected!r}, failed ({code}): {err.strip()!r}"
    got = out[:-1] if out.endswith("\n") else out
    if got != expected:
        return f"expected {expected!r}, got {got!r}"
    return None


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: run-cases.py INTERP_RUNNER FILE.cases")
    runner, path = sys.argv[1], sys.argv[2]
    cases = parse(path)
    failures = 0
    # Each case is its own process; a few run at once.
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        problems = list(pool.map(lambda case: check(runner, *case), cases))
    for (number, script, expected), problem in zip(cases, problems):
        if problem:
            failures += 1
            print(f"{path}: case {number}: {script!r}: {problem}")
    print(f"{len(cases) - failures} of {len(cases)} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
