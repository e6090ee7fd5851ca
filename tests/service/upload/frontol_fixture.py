#!/usr/bin/env python3
"""Writes a Frontol transaction file as a cash register leaves it: code page
1251, lines ended by CR LF, a marker line ("#" while new), two header lines,
then one transaction per line with its fields separated by ";".

    frontol_fixture.py OUT [--marker C] < records
        Each input line (UTF-8, or code page 1251) is one transaction written as name=value
        words: n (number), date, time, type, pos, cheque, seller, ware,
        aspects, price, qty, pay, chtype, session, pricewd, summwd, ecr,
        mark, barcode, summ, currency, education, kind, comment, manager.
        Values with blanks are quoted ("mark='Чай зелёный'"). A line
        "raw=TEXT" is written as it is; an empty input line stays empty.
    frontol_fixture.py OUT --generate N [--registers R] [--first F]
        N lines of a realistic mix (sales with payments, returns,
        cancellations, clients, shift closes) for R fiscal registers;
        transactions and cheques are numbered from F (1), so that files
        written with different F never share a transaction.
"""
import argparse
import random
import shlex
import sys

FIELDS = {  # name: (position, default)
    "n": (1, "1"), "date": (2, "15.12.2026"), "time": (3, "10:00:00"), "type": (4, "1"), "pos": (5, "1"),
    "cheque": (6, "1"), "seller": (7, "1"), "ware": (8, "0"), "aspects": (9, "0,0,0,0,0"), "price": (10, "0"),
    "qty": (11, "0"), "pay": (12, "0"), "chtype": (13, "0"), "session": (14, "1"), "pricewd": (15, "0"),
    "summwd": (16, "0"), "ecr": (17, "1"), "mark": (18, ""), "barcode": (19, ""), "summ": (20, "0"),
    "currency": (21, "1"), "education": (22, "0"), "kind": (23, "0"), "comment": (24, "0"), "manager": (28, ""),
}


def transaction(words):
    values = {name: default for name, (_, default) in FIELDS.items()}
    for word in words:
        name, _, value = word.partition("=")
        if name not in FIELDS:
            raise SystemExit("unknown field " + name)
        values[name] = value
    fields = [""] * 28
    for name, (position, _) in FIELDS.items():
        fields[position - 1] = values[name]
    return ";".join(fields)


def generated(count, registers, first=1):
    rnd = random.Random(40 + first - 1)
    n = first - 1
    cheque = first - 1
    # Each fiscal register counts its own shifts; a shift close ends one.
    sessions = {ecr: 1 for ecr in range(1, registers + 1)}
    while n < first - 1 + count:
        ecr = rnd.randint(1, registers)
        session = f"session={sessions[ecr]}"
        cheque += 1
        for pos in range(1, rnd.randint(2, 6)):
            price = rnd.randint(100, 50000) / 100
            qty = rnd.choice([1, 1, 2, 3, 0.5])
            n += 1
            yield transaction([f"n={n}", f"type={rnd.choice([11, 11, 11, 12, 1])}", f"pos={pos}",
                               f"cheque={cheque}", f"ware={rnd.randint(1, 500)}", f"price={price}",
                               f"qty={qty}", f"summ={price * qty:.2f}", f"summwd={price * qty:.2f}",
                               f"chtype=1", f"ecr={ecr}", session, f"barcode=46{rnd.randint(10**10, 10**11 - 1)}"])
        n += 1
        yield transaction([f"n={n}", f"type={rnd.choice([40, 40, 41])}", "pos=1", f"cheque={cheque}",
                           f"aspects={rnd.choice([1, 2])}", f"pay={rnd.randint(1, 999)}", f"ecr={ecr}", session])
        if rnd.random() < 0.05:
            n += 1
            yield transaction([f"n={n}", "type=56", f"cheque={cheque}", f"ecr={ecr}", session])
        if rnd.random() < 0.01:
            n += 1
            yield transaction([f"n={n}", "type=61", f"ecr={ecr}", session])
            sessions[ecr] += 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--marker", default="#")
    parser.add_argument("--generate", type=int)
    parser.add_argument("--registers", type=int, default=1)
    parser.add_argument("--first", type=int, default=1)
    args = parser.parse_args()
    if args.generate is not None:
        lines = list(generated(args.generate, args.registers, args.first))[: args.generate]
    else:
        lines = []
        data = sys.stdin.buffer.read()
        try:
            records = data.decode("utf-8")
        except UnicodeDecodeError:
            records = data.decode("cp1251")  # the tests' own texts
        for text in records.splitlines():
            if text.startswith("raw="):
                lines.append(text[4:])
            elif not text.strip():
                lines.append("")
            else:
                lines.append(transaction(shlex.split(text)))
    with open(args.out, "wb") as out:
        for line in [args.marker, "1", "1"] + lines:
            out.write(line.encode("cp1251") + b"\r\n")


if __name__ == "__main__":
    main()
