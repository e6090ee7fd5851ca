#!/usr/bin/env python3
"""HTTP(S) peer of the tests: answers every method and prints one JSON line
per request (method, raw path, header pairs, body as hex) after "PORT <n>".

  GET /missing        404 with an error page
  GET /files/NAME     the file NAME of --root (sendfile)
  any other request   200 with "METHOD PATH" and a line break, then the body
                      (/login also sets a session cookie)

--tls CERT KEY serves HTTPS; --silent accepts connections and never answers.
"""
import argparse
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


# One request's line at a time (print writes the text and its line break
# apart, and requests are served on threads).
printing = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = None

    def log_message(self, *args):
        pass

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.answer
        raise AttributeError(name)

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        record = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.hex(),
        }
        with printing:
            print(json.dumps(record), flush=True)
        if self.path.startswith("/files/") and self.root:
            name = urllib.parse.unquote(os.path.basename(self.path))
            return self.send_file(os.path.join(self.root, name))
        if self.path == "/missing":
            self.reply(404, b"<html>no such page</html>")
            return
        self.reply(200, (self.command + " " + self.path + "\n").encode("latin-1") + body)

    def reply(self, status, payload):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(payload)))
        self.send_header("X-Test", "yes")
        if self.path == "/login":
            self.send_header("Set-Cookie", "session=srv789; HttpOnly")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(payload)

    def send_file(self, path):
        size = os.path.getsize(path)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        self.wfile.flush()
        with open(path, "rb") as f:
            offset = 0
            out = self.connection
            while offset < size:
                if isinstance(out, ssl.SSLSocket):
                    chunk = f.read(1 << 20)
                    out.sendall(chunk)
                    offset += len(chunk)
                else:
                    offset += os.sendfile(out.fileno(), f.fileno(), offset, size - offset)


def silent(listener):
    held = []
    while True:
        conn, _ = listener.accept()
        held.append(conn)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls", nargs=2)
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--root")
    args = parser.parse_args()
    if args.silent:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        print("PORT %d" % listener.getsockname()[1], flush=True)
        silent(listener)
        return
    Handler.root = args.root
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
