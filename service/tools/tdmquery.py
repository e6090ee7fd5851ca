#!/usr/bin/env python3
"""A small client of the data-management protocol, independent of the C++ code.

    tdmquery.py HOST PORT [SQL]

Connects, reads the server's greeting (20-byte header, body, 4-byte
connection id), sends the SQL request when one is given and prints the
answer: for a table image its size, record count and field names; for an
error its text. Prints one "key: value" line per fact; exits 0 when the
exchange itself worked (an SQL error answer included), 1 otherwise.
"""
import bz2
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


def describe_table(image):
    magic, _, count, n = struct.unpack_from("<4siii", image, 0)
    if magic != b"CTBL":
        raise ValueError("not a table image")
    pos = 16 + n + 2
    field_count = struct.unpack_from("<h", image, pos + 4 + 8 + 4 + 4)[0]
    pos += 34
    names = []
    for i in range(field_count):
        raw = image[pos + 138 * i: pos + 138 * i + 128]
        names.append(raw.split(b"\0", 1)[0].decode("cp1251"))
    return count, names


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    host, port = sys.argv[1], int(sys.argv[2])
    sql = sys.argv[3] if len(sys.argv) > 3 else None
    with socket.create_connection((host, port), timeout=30) as sock:
        greeting = read_packet(sock)
        print("greeting kind: %d" % greeting["kind"])
        print("greeting total: %d" % greeting["total"])
        print("greeting magic bytes: %s" % greeting["header"][:4].decode("ascii"))
        print("connection id: %d" % struct.unpack("<i", greeting["data"][:4])[0])
        if sql is None:
            return 0
        sock.sendall(build_packet(2, sql.encode("cp1251") + b"\0"))
        while True:
            answer = read_packet(sock)
            if answer["kind"] in (8, 0):
                continue  # keep-alives run beside the answer
            break
        print("answer kind: %s" % KINDS.get(answer["kind"], answer["kind"]))
        if answer["kind"] == 3:
            image = table_image(answer)
            count, names = describe_table(image)
            print("packed: %s" % ("yes" if answer["unpacked"] > 0 else "no"))
            print("image bytes: %d" % len(image))
            print("records: %d" % count)
            print("fields: %s" % ",".join(names))
        elif answer["kind"] == 4:
            print("error: %s" % answer["data"].split(b"\0", 1)[0].decode("cp1251"))
        sock.sendall(build_packet(7, struct.pack("<i", 0)))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (OSError, ValueError, EOFError) as e:
        print("failed: %s" % e, file=sys.stderr)
        sys.exit(1)
