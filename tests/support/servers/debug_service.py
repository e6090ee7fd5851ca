#!/usr/bin/env python3
"""A scripted debugger service for the debugger tests. Prints "PORT <n>",
accepts one connection and plays a scenario: a JSON list of steps, given
as the first argument. Module digests are MD5 (hashlib) of the module text
given in hex as the second argument, trailing blanks removed.

Steps:
  {"expect": K}         reads packets until one of kind K (keep-alives
                        are passed over) and prints one line about it:
                        "<kind> key=value ..." (texts in code page 1251)
  {"send": K, ...}      sends a packet of kind K with "int": n, "text": s,
                        "hex": bytes, "breakpoints": [{"line", "type",
                        "cond", "module", "zero"}], "location": {"line"}
                        (a breakpoint record of the module) or "frame":
                        {"name", "line"}
  {"raw": HEX}          sends bytes as they are
  {"sleep": seconds}
  {"close": true}       closes the connection
At the end of the steps the service waits for the client to close.
"""
import hashlib
import json
import socket
import struct
import sys
import time

MAGIC = 0x44424751
BLANKS = b"\t\n\x0b\x0c\r \xa0"


def digest(text):
    text = text.rstrip(BLANKS)
    return hashlib.md5(text).digest() if text else bytes(16)


def say(text):
    text = text.replace("\r", "").replace("\n", "|")
    sys.stdout.buffer.write(text.encode("cp1251", "replace") + b"\n")
    sys.stdout.buffer.flush()


class Link:
    def __init__(self, conn, module):
        self.conn = conn
        self.module = module
        self.seq = 0

    def exact(self, n):
        b = b""
        while len(b) < n:
            c = self.conn.recv(n - len(b))
            if not c:
                raise EOFError
            b += c
        return b

    def packet(self):
        head = self.exact(24)
        magic, version, seq, hkind, session, total = struct.unpack("<Iiiiii", head)
        assert magic == MAGIC and version == 4096, (magic, version)
        body = self.exact(total - 24)
        kind, d, unpacked = struct.unpack_from("<bii", body, 0)
        assert total == d + 49 and body[9 + d:] == bytes(16), (total, d)
        if kind == 8:
            self.send(8, body[9:9 + d])  # keep-alives are answered
        return kind, body[9:9 + d], seq, session

    def send(self, kind, data=b""):
        self.seq += 1
        total = len(data) + 49
        head = struct.pack("<Iiiiii", MAGIC, 4096, self.seq, kind, 0, total)
        self.conn.sendall(head + struct.pack("<bii", kind, len(data), 0) + data + bytes(16))


def cstr(data, pos):
    end = data.index(b"\0", pos)
    return data[pos:end].decode("cp1251"), end + 1


def breakpoint_record(line, btype=0, cond=b"", module=b"", dig=bytes(16)):
    tail = module + b"\0" + b"\0" + cond + b"\0"
    return struct.pack("<iiii", 35 + len(module) + len(cond), -1, line, btype) + dig + tail


def read_breakpoint(data, pos=0):
    total, session, line, btype = struct.unpack_from("<iiii", data, pos)
    dig = data[pos + 16:pos + 32]
    name, p = cstr(data, pos + 32)
    return total, session, line, btype, dig, name


def value_text(image):
    vtype = struct.unpack_from("<i", image, 4)[0]
    end = image.index(b"\0", 24)
    tail = image[end + 1:]
    if vtype in (2, 3):
        return vtype, str(struct.unpack_from("<i", image, 16)[0])
    if vtype == 5:
        return vtype, repr(struct.unpack_from("<d", image, 16)[0])
    if vtype == 11:
        return vtype, str(image[16])
    if vtype == 30:
        n = struct.unpack_from("<i", tail, 0)[0]
        return vtype, tail[4:4 + n].decode("cp1251")
    return vtype, ""


def tree_text(data, pos, out):
    name, pos = cstr(data, pos)
    letter, v = struct.unpack_from("<ii", data, pos)
    pos += 8
    value = ""
    if v:
        value = value_text(data[pos:pos + v])[1]
    pos += v
    (count,) = struct.unpack_from("<i", data, pos)
    pos += 4
    out.append("%s:%s=%s" % (name, chr(letter) if letter else "?", value))
    if count:
        out.append("{")
        for _ in range(count):
            pos = tree_text(data, pos, out)
        out.append("}")
    return pos


def describe(link, kind, data, seq, session):
    parts = [str(kind)]
    if kind in (1, 4, 5):
        parts.append("text=" + cstr(data, 0)[0] if b"\0" in data else "text=?")
    elif kind in (7, 8, 19):
        parts.append("int=%d" % struct.unpack("<i", data)[0])
    elif kind == 13:
        total = struct.unpack_from("<i", data)[0]
        text, p = cstr(data, 20)
        name, p = cstr(data, p)
        ok = data[4:20] == digest(text.encode("cp1251"))
        parts += ["total=%d" % total, "len=%d" % len(data), "digest=%s" % ("ok" if ok else "bad"), "name=" + name,
                  "text=" + text.replace("\n", "|")]
    elif kind == 14:
        total, sess, line, btype, dig, name = read_breakpoint(data)
        which = "module" if dig == digest(link.module) else "zero" if dig == bytes(16) else dig.hex()
        parts += ["line=%d" % line, "digest=" + which]
    elif kind in (22, 23):
        total, value = struct.unpack_from("<ii", data)
        name, p = cstr(data, 8)
        _, _, line, _, dig, _ = read_breakpoint(data, p)
        which = "module" if dig == digest(link.module) else "zero" if dig == bytes(16) else dig.hex()
        parts += ["value=%d" % value, "line=%d" % line, "digest=" + which, "name=" + name]
    elif kind in (9, 16):
        vtype, text = value_text(data)
        parts += ["seq=%d" % seq, "type=%d" % vtype, "value=" + text]
    elif kind == 18:
        (total,) = struct.unpack_from("<i", data)
        out = []
        end = tree_text(data, 4, out)
        parts += ["total=%d" % total, "len=%d" % len(data), "end=%d" % end, "tree=" + " ".join(out)]
    elif kind == 3:
        (position,) = struct.unpack_from("<i", data)
        parts += ["position=%d" % position, "bytes=%d" % len(data)]
    return " ".join(parts)


def play(link, steps):
    for step in steps:
        if "expect" in step:
            want = step["expect"]
            while True:
                kind, data, seq, session = link.packet()
                if kind == want:
                    say(describe(link, kind, data, seq, session))
                    break
                if kind not in (8,) and step.get("log"):
                    say("seen " + describe(link, kind, data, seq, session))
        elif "send" in step:
            kind = step["send"]
            data = b""
            if "int" in step:
                data = struct.pack("<i", step["int"])
            elif "text" in step:
                data = step["text"].encode("cp1251") + b"\0"
            elif "hex" in step:
                data = bytes.fromhex(step["hex"])
            elif "breakpoints" in step:
                records = b""
                for b in step["breakpoints"]:
                    dig = bytes(16) if b.get("zero") else digest(link.module)
                    records += breakpoint_record(b["line"], b.get("type", 0), b.get("cond", "").encode("cp1251"),
                                                 b.get("module", "").encode("cp1251"), dig)
                data = struct.pack("<ii", 8 + len(records), len(step["breakpoints"])) + records
            elif "location" in step:
                data = breakpoint_record(step["location"]["line"], dig=digest(link.module))
            elif "frame" in step:
                name = step["frame"]["name"].encode("cp1251")
                loc = breakpoint_record(step["frame"]["line"], dig=digest(name))
                data = struct.pack("<ii", 9 + len(name) + len(loc), 0) + name + b"\0" + loc
            link.send(kind, data)
        elif "raw" in step:
            link.conn.sendall(bytes.fromhex(step["raw"]))
        elif "sleep" in step:
            time.sleep(step["sleep"])
        elif "close" in step:
            link.conn.close()
            say("closed")
            return
    # Whatever comes now is read until the client goes.
    try:
        while True:
            link.packet()
    except (EOFError, OSError):
        say("closed")


def main():
    steps = json.loads(sys.argv[1])
    module = bytes.fromhex(sys.argv[2]) if len(sys.argv) > 2 else b""
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    print("PORT %d" % server.getsockname()[1], flush=True)
    conn, _ = server.accept()
    conn.settimeout(20)
    link = Link(conn, module)
    try:
        play(link, steps)
    except (EOFError, OSError) as e:
        say("ended " + type(e).__name__)
    # Later connections (DEBUGGER again) are refused by closing them.
    server.close()


if __name__ == "__main__":
    main()
