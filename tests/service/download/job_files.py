#!/usr/bin/env python3
"""Checks the files a download profile wrote against the expected rows.

Usage: job_files.py FOLDER EXPECTED

EXPECTED is a text file (code page 1251, as the tests write it) of sections "== name" followed by the rows
expected in FOLDER/name, one per line, fields separated by ';'. The profile
writes its files in code page 1251, one row per line. Prints every
difference and exits 1 when there is one.
"""
import sys
from pathlib import Path


def read_rows(path, encoding):
    text = Path(path).read_text(encoding=encoding)
    return [line.rstrip("\r") for line in text.split("\n") if line.strip() != ""]


def main():
    folder, expected_path = sys.argv[1], sys.argv[2]
    sections = {}
    current = None
    for line in read_rows(expected_path, "cp1251"):
        if line.startswith("== "):
            current = line[3:].strip()
            sections[current] = []
        elif current is not None:
            sections[current].append(line)
    failed = False
    for name, rows in sections.items():
        path = Path(folder) / name
        if not path.exists():
            print(f"{name}: missing")
            failed = True
            continue
        got = [";".join(field.strip() for field in row.split(";")) for row in read_rows(path, "cp1251")]
        if got != rows:
            failed = True
            print(f"{name}: {len(got)} rows, {len(rows)} expected")
            for i in range(max(len(got), len(rows))):
                g = got[i] if i < len(got) else "<none>"
                e = rows[i] if i < len(rows) else "<none>"
                if g != e:
                    print(f"  row {i + 1}: got {g!r}, expected {e!r}")
    print("differences found" if failed else "all files as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
