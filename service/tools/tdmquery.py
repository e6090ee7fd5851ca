#!/usr/bin/env python3
"""A small client of the data-management protocol, independent of the C++ code.

    tdmquery.py [-v] HOST PORT [SQL]

Connects, reads the server's greeting (20-byte header, body, 4-byte
connection id), sends the SQL request when one is given and prints the
answer: a table image as a small table of its values (the first 20 records
and the record count), an error as its text. With -v it first prints the
protocol's facts, one "key: value" line each (kinds, magic, lengths, packing,
field names). Exits 0 when the exchange itself worked (an SQL error answer
included), 1 otherwise.
"""
import bz2
import os
import socket
import struct
import sys

MAGIC_Q = 0x54444D51  # bytes on the wire: Q M D T
MAGIC_P = 0x54444D50
HEADER = struct.Struct("<Iiiii")
KINDS = {0: "ack", 1: "notice", 2: "sql", 3: "table", 4: "error", 6: "greeting", 7: "bye", 8: "keepalive",
         9: "value", 10: "valuerequest"}


def recv_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise EOFError("connection closed after %d of %d bytes" % (len(data), n))
        data += chunk
    return data


def read_packet(sock):
    header = recv_exact(sock, 20)
    magic, seq, hkind, session, total = HEADER.unpack(header)
    if magic not in (MAGIC_Q, MAGIC_P) or total < 45:
        raise ValueError("bad header %r" % header)
    body = recv_exact(sock, total - 20)
    pos = 0
    strings = []
    for _ in range(4):
        (n,) = struct.unpack_from("<i", body, pos)
        pos += 4
        n = max(n, 0)
        strings.append(body[pos:pos + n])
        pos += n
    kind = struct.unpack_from("<b", body, pos)[0]
    pos += 1
    dlen, olen = struct.unpack_from("<ii", body, pos)
    pos += 8
    data = body[pos:pos + dlen]
    if len(data) != dlen:
        raise ValueError("data runs past the packet")
    return {"header": header, "magic": magic, "seq": seq, "hkind": hkind, "session": session, "total": total,
            "strings": strings, "kind": kind, "data": data, "unpacked": olen}


def build_packet(kind, data, session=0, seq=0, sender=b"", recipient=b""):
    strings = [b"", sender, b"", recipient]
    body = b"".join(struct.pack("<i", len(s)) + s for s in strings)
    body += struct.pack("<bii", kind, len(data), 0) + data
    return HEADER.pack(MAGIC_Q, seq, kind, session, 20 + len(body)) + body


def table_image(packet):
    data = packet["data"]
    if packet["unpacked"] > 0:
        data = bz2.decompress(data)
        if len(data) != packet["unpacked"]:
            raise ValueError("unpacked %d bytes, header says %d" % (len(data), packet["unpacked"]))
    return data


FIELD_CHAR, FIELD_INT, FIELD_FLOAT, FIELD_DATETIME, FIELD_LOGICAL, FIELD_TEXT, FIELD_BINARY = 1, 2, 3, 4, 5, 6, 7
FIELD_DOUBLE = 11
FIXED_SIZES = {FIELD_INT: 4, 9: 4, FIELD_FLOAT: 8, FIELD_DATETIME: 8, 8: 8, 10: 8, FIELD_DOUBLE: 8, FIELD_LOGICAL: 1}
NUMERIC = (FIELD_INT, 9, FIELD_FLOAT, FIELD_DOUBLE)
SHOWN_RECORDS = 20
SHOWN_WIDTH = 40


def read_table(image):
    """The field names and types and the records (lists of values) of a CTBL image."""
    magic, _, count, n = struct.unpack_from("<4siii", image, 0)
    if magic != b"CTBL" or n != count * 8:
        raise ValueError("not a table image")
    entries = [struct.unpack_from("<ii", image, 16 + 8 * i) for i in range(count)]
    pos = 16 + n + 2
    field_count = struct.unpack_from("<h", image, pos + 4 + 8 + 4 + 4)[0]
    pos += 34
    fields = []
    for i in range(field_count):
        raw = image[pos + 138 * i: pos + 138 * i + 138]
        name = raw[:128].split(b"\0", 1)[0].decode("cp1251")
        fields.append((name, struct.unpack_from("<h", raw, 128)[0]))
    pos += 138 * field_count
    (file_length,) = struct.unpack_from("<i", image, pos)
    table_file = image[pos + 4: pos + 4 + file_length]
    records = []
    for offset, length in entries:
        record = table_file[offset: offset + length]
        if record[:1] == b"*":
            continue  # deleted
        records.append(read_record(record, fields))
    return fields, records


def read_record(record, fields):
    values = []
    p = 1
    for _, kind in fields:
        if kind in (FIELD_CHAR, FIELD_TEXT):
            end = record.index(b"\0", p)
            values.append(record[p:end].decode("cp1251"))
            p = end + 1
        elif kind == FIELD_BINARY:
            (size,) = struct.unpack_from("<i", record, p)
            values.append("<%d bytes>" % size)
            p += 4 + size
        elif kind in FIXED_SIZES:
            size = FIXED_SIZES[kind]
            values.append(fixed_value(kind, record[p:p + size]))
            p += size
        else:
            values.append("")
            p += 1
    return values


def fixed_value(kind, raw):
    if kind in (FIELD_INT, 9):
        return str(struct.unpack("<i", raw)[0])
    if kind == FIELD_LOGICAL:
        return "true" if raw[0] else "false"
    if kind in (FIELD_FLOAT, FIELD_DOUBLE):
        return "%.15g" % struct.unpack("<d", raw)[0]
    date, ms = struct.unpack("<Ii", raw)  # a date-time: year << 16 | month << 8 | day, milliseconds
    if date == 0:
        return ""
    text = "%04d-%02d-%02d" % (date >> 16, (date >> 8) & 0xFF, date & 0xFF)
    if ms:
        text += " %02d:%02d:%02d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60)
    return text


def print_table(fields, records):
    shown = [[v if len(v) <= SHOWN_WIDTH else v[:SHOWN_WIDTH - 3] + "..." for v in r] for r in records[:SHOWN_RECORDS]]
    widths = [max([len(name)] + [len(r[i]) for r in shown]) for i, (name, _) in enumerate(fields)]
    print(" | ".join(name.ljust(w) for (name, _), w in zip(fields, widths)).rstrip())
    print("-+-".join("-" * w for w in widths))
    for r in shown:
        cells = [v.rjust(w) if kind in NUMERIC else v.ljust(w) for v, w, (_, kind) in zip(r, widths, fields)]
        print(" | ".join(cells).rstrip())
    more = len(records) - len(shown)
    count = "%d record%s" % (len(records), "" if len(records) == 1 else "s")
    print("(%s%s)" % (count, ", the first %d shown" % len(shown) if more > 0 else ""))


def sql_bytes(arg):
    """The statement in code page 1251: a UTF-8 argument (a terminal's) is
    converted, anything else is taken to be code page 1251 already."""
    raw = os.fsencode(arg)
    try:
        return raw.decode("utf-8").encode("cp1251")
    except UnicodeDecodeError:
        return raw


def main():
    args = sys.argv[1:]
    verbose = bool(args) and args[0] == "-v"
    if verbose:
        args = args[1:]
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    host, port = args[0], int(args[1])
    sql = args[2] if len(args) > 2 else None
    with socket.create_connection((host, port), timeout=30) as sock:
        greeting = read_packet(sock)
        connection_id = struct.unpack("<i", greeting["data"][:4])[0]
        if verbose:
            print("greeting kind: %d" % greeting["kind"])
            print("greeting total: %d" % greeting["total"])
            print("greeting magic bytes: %s" % greeting["header"][:4].decode("ascii"))
            print("connection id: %d" % connection_id)
        else:
            print("connected to %s:%d (connection id %d)" % (host, port, connection_id))
        if sql is None:
            return 0
        sock.sendall(build_packet(2, sql_bytes(sql) + b"\0"))
        while True:
            answer = read_packet(sock)
            if answer["kind"] in (8, 0):
                continue  # keep-alives run beside the answer
            break
        if verbose:
            print("answer kind: %s" % KINDS.get(answer["kind"], answer["kind"]))
        if answer["kind"] == 3:
            image = table_image(answer)
            fields, records = read_table(image)
            if verbose:
                print("packed: %s" % ("yes" if answer["unpacked"] > 0 else "no"))
                print("image bytes: %d" % len(image))
                print("records: %d" % len(records))
                print("fields: %s" % ",".join(name for name, _ in fields))
            print_table(fields, records)
        elif answer["kind"] == 4:
            print("error: %s" % answer["data"].split(b"\0", 1)[0].decode("cp1251"))
        elif not verbose:
            print("answer kind: %s" % KINDS.get(answer["kind"], answer["kind"]))
        sock.sendall(build_packet(7, struct.pack("<i", 0)))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (OSError, ValueError, EOFError) as e:
        print("failed: %s" % e, file=sys.stderr)
        sys.exit(1)
