#!/usr/bin/env python3
"""A price checker on the command line, independent of the C++ code.

    pricecheck.py [--text | --prefix HEX | --raw HEX] [--clients N] [--hex] HOST PORT [BARCODE]

Sends one request the way a price checker does and prints what came back
until the server closed the connection: by default a frame-mode request
(0xAB, one byte, the barcode), with --text a text-mode request ("FF" and
the barcode), with --prefix the given bytes before the barcode, with --raw
exactly the given bytes (nothing at all for an empty HEX). The reply is
decoded: each 93-byte frame as its two 40-character lines, a text reply as
its name segments and price line (control bytes shown as <ESC> and the
like); with --hex the bytes are printed in hex instead. With --clients N,
N clients send the request at once and each prints one line: the reply's
length and milliseconds. Exits 0 when every client got a reply (or, with
--raw, when the exchange ended without an error), 1 otherwise.
"""
import argparse
import socket
import sys
import threading
import time

FRAME = 93
NAMES = {0x1B: "<ESC>", 0x0D: "<CR>", 0x03: "<ETX>"}


def exchange(host, port, request, timeout):
    started = time.monotonic()
    with socket.create_connection((host, port), timeout=timeout) as sock:
        if request:
            sock.sendall(request)
        else:
            sock.shutdown(socket.SHUT_WR)  # a peer that says nothing and leaves
        data = b""
        while True:
            try:
                chunk = sock.recv(4096)
            except (ConnectionResetError, socket.timeout):
                break
            if not chunk:
                break
            data += chunk
    return data, (time.monotonic() - started) * 1000


def decode(data):
    lines = []
    while len(data) >= FRAME and data[0] == 0xAE:
        frame, data = data[:FRAME], data[FRAME:]
        lines.append("frame: [" + frame[13:53].decode("cp1251") + "] [" + frame[53:93].decode("cp1251") + "]")
    if data:
        lines.append("text: " + "".join(NAMES.get(b, chr(b) if b < 0x80 else bytes([b]).decode("cp1251"))
                                        for b in data))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--text", action="store_true")
    parser.add_argument("--prefix")
    parser.add_argument("--raw")
    parser.add_argument("--clients", type=int, default=0)
    parser.add_argument("--hex", action="store_true")
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("host")
    parser.add_argument("port", type=int)
    parser.add_argument("barcode", nargs="?", default="")
    args = parser.parse_args()
    barcode = args.barcode.encode("cp1251")
    if args.raw is not None:
        request = bytes.fromhex(args.raw)
    elif args.prefix is not None:
        request = bytes.fromhex(args.prefix) + barcode
    elif args.text:
        request = b"FF" + barcode
    else:
        request = b"\xab\x01" + barcode

    if args.clients > 0:
        results = [None] * args.clients

        def one(i):
            try:
                results[i] = exchange(args.host, args.port, request, args.timeout)
            except OSError as e:
                results[i] = (b"", -1.0)
                print("client %d: %s" % (i, e), file=sys.stderr)

        threads = [threading.Thread(target=one, args=(i,)) for i in range(args.clients)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for data, ms in results:
            print("%d %.1f" % (len(data), ms))
        return 0 if all(len(d) > 0 for d, _ in results) else 1

    try:
        data, _ = exchange(args.host, args.port, request, args.timeout)
    except OSError as e:
        print("pricecheck: %s" % e, file=sys.stderr)
        return 1
    print(data.hex() if args.hex else decode(data))
    return 0 if data or args.raw is not None else 1


if __name__ == "__main__":
    sys.exit(main())
