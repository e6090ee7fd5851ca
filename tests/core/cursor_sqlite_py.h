// A reference for the data cursor's orders and filters: Python's sqlite3
// with a collation and a function that fold code page 1251 case (through
// Python's own codec, independent of the core's table). The input holds
// the rows (text and binary values in hex) and the queries (hex of their
// code page 1251 text); the output one line per query, the rowno column of
// its rows in order.
#pragma once

inline constexpr const char* kCursorSqlitePy = R"PY(
import sqlite3, sys

def fold_char(ch):
    b = bytes([ord(ch)])
    try:
        u = b.decode('cp1251').upper().encode('cp1251')
    except UnicodeError:
        return ch
    return chr(u[0]) if len(u) == 1 else ch

FOLD = {chr(i): fold_char(chr(i)) for i in range(256)}

def fold(s):
    return None if s is None else ''.join(FOLD[c] for c in s)

def nocase(a, b):
    a, b = fold(a), fold(b)
    return (a > b) - (a < b)

db = sqlite3.connect(':memory:')
db.create_collation('NOCASE1251', nocase)
db.create_function('F', 1, fold, deterministic=True)
db.execute('CREATE TABLE t(rowno INTEGER, del INTEGER, i INTEGER, c TEXT, d REAL, w TEXT, l INTEGER, b BLOB)')
lines = open(sys.argv[1], 'rb').read().decode('latin-1').split('\n')
n = int(lines[0])
rows = []
for line in lines[1:n + 1]:
    r = line.split('\t')
    rows.append((int(r[0]), int(r[1]), int(r[2]), bytes.fromhex(r[3]).decode('latin-1'), float(r[4]), r[5],
                 int(r[6]), bytes.fromhex(r[7])))
db.executemany('INSERT INTO t VALUES (?,?,?,?,?,?,?,?)', rows)
out = []
for line in lines[n + 1:]:
    if not line:
        continue
    sql = bytes.fromhex(line).decode('latin-1')
    out.append(' '.join(str(r[0]) for r in db.execute(sql)))
sys.stdout.write('\n'.join(out) + '\n')
)PY";
