#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer it may not use.

Every folder of the code is a unit; each unit names the units directly below
it, and may include its own headers and those of every unit reachable
downwards. A folder without a row of its own belongs to the unit of the
nearest folder above it that has one; a file with a row of its own is a unit
by itself (a header that a lower unit may use while the rest of its folder
may not). Tests, benchmarks and examples may
include everything. The table itself must have no cycle: a unit that could
reach itself would let two layers include each other.
"""
import os
import re
import sys

# unit: the units it builds on directly.
BELOW = {
    "platform/kernel": [],
    "platform/tsql": ["platform/kernel"],
    "platform/window": ["platform/kernel", "platform/gdi", "platform/ole"],
    "platform/gdi": ["platform/kernel"],  # window DCs reach it through platform/gdi/drawable.h
    "platform/x11": ["platform/window", "platform/gdi"],
    "platform/crypto": ["platform/kernel"],
    "platform/directory": ["platform/kernel"],
    "platform/ole": ["platform/kernel"],
    "platform/print": ["platform/window", "platform/gdi", "platform/kernel"],
    "platform/shared": ["platform/x11", "platform/ole"],
    "core/text": ["platform/kernel"],
    "core/base": ["core/text"],
    "core/barcode": ["core/text"],
    "core/files": ["core/base"],
    "core/value": ["core/base", "platform/ole"],
    "core/odbc": ["core/value", "core/files", "platform/tsql"],
    "core/tables": ["core/odbc"],
    "core/cursor": ["core/tables"],
    "core/formats": ["core/tables"],
    "core/logs": ["core/odbc"],
    "core/workers": ["core/cursor", "core/logs"],
    "core/dbase": ["core/value", "core/files"],
    "net": ["core/workers", "core/formats", "platform/crypto"],
    # script/ with builtins/, objects/ and debugger/: one library and one
    # unit, since the interpreter and the built-ins include each other.
    "script": ["net", "core/dbase", "core/barcode"],
    "ui/framework": ["core/workers", "core/formats", "platform/x11", "platform/print"],
    "ui/controls": ["ui/framework", "core/barcode"],
    "ui/listview": ["ui/controls"],
    "ui/editor": ["ui/framework", "script"],
    "ui/scriptui": ["ui/controls", "script"],
    "report": ["ui/listview", "ui/editor", "script"],
    "designer": ["report"],
    # The extension library's data source: below the forms engine, which
    # reads its tables through it, and the library's exports.
    "datasource": ["core/workers", "script"],
    "forms": ["script", "ui/framework", "datasource"],
    "forms/grid": ["forms", "ui/controls", "forms/controls"],
    "forms/controls": ["forms", "ui/controls", "ui/editor"],
    "forms/tree": ["forms", "ui/controls"],
    "forms/widget": ["forms", "ui/controls"],
    "forms/select": ["forms/controls", "forms/grid", "forms/tree"],
    "automation": ["forms", "forms/grid", "forms/tree", "forms/widget", "ui/controls", "forms/controls", "ui/editor",
                   "forms/select"],
    "formwindow": ["automation"],
    "calvex": ["report", "forms", "platform/directory", "exchange", "formwindow"],
    "exchange": ["net", "script"],
    "tools/plotmira": ["platform/kernel"],
    "service/nodes": ["exchange"],
    "service/host": ["script"],
    "service/equipment": ["service/host"],
    "service/upload": ["service/equipment"],
    "service/download": ["service/equipment", "exchange"],
    "service": ["service/nodes", "service/host", "service/equipment", "service/upload", "service/download", "net",
                "script"],
}

FREE = ("tests/", "bench/", "examples/", "cmake/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def cycles():
    """Each cycle of the table once, as the list of units along it."""
    found, state = [], {}

    def visit(unit, path):
        state[unit] = "open"
        for lower in BELOW.get(unit, []):
            if state.get(lower) == "open":
                found.append(path[path.index(lower):] + [lower])
            elif lower not in state:
                visit(lower, path + [lower])
        state[unit] = "done"

    for unit in BELOW:
        if unit not in state:
            visit(unit, [unit])
    return found


def reachable(unit, seen=None):
    seen = set() if seen is None else seen
    for lower in BELOW.get(unit, []):
        if lower not in seen:
            seen.add(lower)
            reachable(lower, seen)
    return seen


def unit_of(path):
    if path in BELOW:
        return path
    folder = os.path.dirname(path)
    while folder and folder not in BELOW:
        folder = os.path.dirname(folder)
    return folder or None


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    table_faults, faults = [], []
    for unit in BELOW:
        for lower in BELOW[unit]:
            if lower not in BELOW:
                table_faults.append(f"scripts/check-layers.py: {unit} builds on {lower}, which has no row in the table")
    for cycle in cycles():
        table_faults.append("scripts/check-layers.py: the table has a cycle: " + " -> ".join(cycle))
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        if rel_top.startswith(("build", ".git")) or (rel_top + "/").startswith(FREE):
            dirs[:] = []
            continue
        for name in files:
            if not name.endswith((".cpp", ".h", ".c")):
                continue
            path = os.path.normpath(os.path.join(rel_top, name))
            unit = unit_of(path)
            if unit is None:
                faults.append(f"{path}: its folder is not in the table of layers (scripts/check-layers.py)")
                continue
            allowed = reachable(unit) | {unit}
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    target = unit_of(m.group(1))
                    if target is None:
                        if os.path.exists(os.path.join(root, m.group(1))):
                            faults.append(f"{path}:{number}: includes {m.group(1)}, outside the table of layers")
                        continue
                    if target not in allowed:
                        faults.append(f"{path}:{number}: {unit} may not include {m.group(1)} ({target} is not below it)")
    for fault in table_faults + faults:
        print(fault)
    if table_faults:
        print(f"{len(table_faults)} fault(s) in the table of layers")
    if faults:
        print(f"{len(faults)} include(s) break the layers")
    return 1 if table_faults or faults else 0


if __name__ == "__main__":
    sys.exit(main())
