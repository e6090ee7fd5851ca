#!/usr/bin/env python3
"""TCP peer of the socket tests. Prints "PORT <n>", then for every
connection "DATA <hex>" per chunk received and "CLOSED" at its end.

--send HEX       sends these bytes when a connection comes
--echo           sends back what it receives
--close          closes the connection after sending
Without --echo or --close the peer stays silent after sending.
"""
import argparse
import socket
import threading

printing = threading.Lock()


def say(line):
    # One line at a time: connections that end together must not mix their
    # lines (print writes the text and its line break apart).
    with printing:
        print(line, flush=True)


def serve(conn, args):
    if args.send:
        conn.sendall(bytes.fromhex(args.send))
    if args.close:
        conn.close()
        say("CLOSED")
        return
    while True:
        data = conn.recv(65536)
        if not data:
            break
        say("DATA " + data.hex())
        if args.echo:
            conn.sendall(data)
    say("CLOSED")
    conn.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--send", default="")
    parser.add_argument("--echo", action="store_true")
    parser.add_argument("--close", action="store_true")
    args = parser.parse_args()
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, args), daemon=True).start()


if __name__ == "__main__":
    main()
