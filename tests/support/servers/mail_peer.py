"""A scripted SMTP or POP3 server for the mail clients' failure paths.

Usage: mail_peer.py LOG_DIR MODE...

Listens on a free loopback port for each MODE, prints "ports N..." when
ready, and answers every connection on a port as its MODE says; each line
received is appended to LOG_DIR/MODE.log. A MODE may carry a suffix after
"#" to have a port and log of its own. Runs until its standard input closes.

SMTP modes: greet554, noauth, cram, digest, silent-ehlo, refuse-sender,
refuse-rcpt (the second RCPT), longreply (an EHLO reply of about 3 KB),
split (replies written in pieces), silent-data (no answer after the data).
POP3 modes: pop-refuse-top3, pop-silent-list, pop-split.
"""
import base64
import hashlib
import hmac
import socket
import sys
import threading
import time

log_dir, modes = sys.argv[1], sys.argv[2:]
log_lock = threading.Lock()
CHALLENGE = b"<1896.697170952@peer.example>"


def record(name, line):
    with log_lock:
        with open("%s/%s.log" % (log_dir, name), "ab") as f:
            f.write(line + b"\n")


class Conn:
    def __init__(self, sock, name):
        self.sock = sock
        self.name = name
        self.mode = name.split("#")[0]
        self.buffer = b""

    def send(self, text):
        data = text.encode() if isinstance(text, str) else text
        if self.mode in ("split", "pop-split"):
            for i in range(0, len(data), 3):
                self.sock.sendall(data[i:i + 3])
                time.sleep(0.005)
        else:
            self.sock.sendall(data)

    def line(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        line = line.rstrip(b"\r")
        record(self.name, line)
        return line

    def data(self):
        while b"\r\n.\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
        body, self.buffer = self.buffer.split(b"\r\n.\r\n", 1)
        record(self.name, b"<data %d bytes>" % len(body))
        return body


def wait_close(conn):
    while conn.line() is not None:
        pass


def smtp(conn):
    mode = conn.mode
    if mode == "greet554":
        conn.send("554 no service here\r\n")
        return wait_close(conn)
    conn.send("220 peer.example ESMTP\r\n")
    rcpts = 0
    while True:
        line = conn.line()
        if line is None:
            return
        verb = line.split(b" ")[0].upper()
        if verb == b"EHLO":
            if mode == "silent-ehlo":
                return wait_close(conn)
            if mode == "noauth":
                conn.send("250-peer.example\r\n250 SIZE 100000\r\n")
            elif mode == "cram":
                conn.send("250-peer.example\r\n250 AUTH CRAM-MD5\r\n")
            elif mode == "digest":
                conn.send("250-peer.example\r\n250 AUTH DIGEST-MD5\r\n")
            elif mode == "longreply":
                lines = ["250-peer.example", "250-AUTH LOGIN PLAIN"]
                lines += ["250-X-FILLER-%02d %s" % (i, "f" * 90) for i in range(30)]
                conn.send("\r\n".join(lines) + "\r\n250 HELP\r\n")
            else:
                conn.send("250-peer.example\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n")
        elif verb == b"AUTH":
            words = line.split(b" ")
            if words[1].upper() == b"CRAM-MD5":
                conn.send("334 " + base64.b64encode(CHALLENGE).decode() + "\r\n")
                answer = base64.b64decode(conn.line())
                user, digest = answer.split(b" ")
                good = hmac.new(b"secret", CHALLENGE, hashlib.md5).hexdigest().encode()
                conn.send("235 ok\r\n" if user == b"user" and digest == good else "535 bad\r\n")
            elif words[1].upper() == b"LOGIN":
                conn.send("334 VXNlcm5hbWU6\r\n")
                conn.line()
                conn.send("334 UGFzc3dvcmQ6\r\n")
                conn.line()
                conn.send("235 ok\r\n")
            else:
                conn.send("235 ok\r\n")
        elif verb == b"MAIL":
            conn.send("550 sender refused\r\n" if mode == "refuse-sender" else "250 ok\r\n")
        elif verb == b"RCPT":
            rcpts += 1
            refused = mode == "refuse-rcpt" and rcpts == 2
            conn.send("550 no such user\r\n" if refused else "250 ok\r\n")
        elif verb == b"DATA":
            conn.send("354 go ahead\r\n")
            if conn.data() is None:
                return
            if mode == "silent-data":
                return wait_close(conn)
            conn.send("250 queued\r\n")
        elif verb == b"RSET":
            conn.send("250 reset\r\n")
        elif verb == b"QUIT":
            conn.send("221 bye\r\n")
            return
        else:
            conn.send("500 what\r\n")


def pop_message(n):
    return ("From: sender%d@x\r\nSubject: message %d\r\n\r\nbody %d\r\n" % (n, n, n)).encode()


def pop3(conn):
    mode = conn.mode
    conn.send("+OK peer ready\r\n")
    while True:
        line = conn.line()
        if line is None:
            return
        words = line.split(b" ")
        verb = words[0].upper()
        if verb in (b"USER", b"PASS"):
            conn.send("+OK\r\n")
        elif verb == b"LIST" and len(words) == 1:
            if mode == "pop-silent-list":
                return wait_close(conn)
            conn.send("+OK 3 messages\r\n1 40\r\n2 40\r\n3 40\r\n.\r\n")
        elif verb == b"LIST":
            conn.send("+OK %s 40\r\n" % words[1].decode())
        elif verb == b"TOP":
            n = int(words[1])
            if n == 3 and mode == "pop-refuse-top3":
                conn.send("-ERR not today\r\n")
            else:
                head = pop_message(n).split(b"\r\n\r\n")[0]
                conn.send(b"+OK\r\n" + head + b"\r\n\r\n.\r\n")
        elif verb == b"RETR":
            conn.send(b"+OK\r\n" + pop_message(int(words[1])) + b".\r\n")
        elif verb == b"DELE":
            conn.send("+OK deleted\r\n")
        elif verb == b"QUIT":
            conn.send("+OK bye\r\n")
            return
        else:
            conn.send("-ERR what\r\n")


def serve(sock, name):
    conn = Conn(sock, name)
    try:
        (pop3 if conn.mode.startswith("pop") else smtp)(conn)
    except (OSError, ValueError, IndexError):
        pass
    finally:
        sock.close()


def main():
    ports = []
    for name in modes:
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        server.bind(("127.0.0.1", 0))
        server.listen(8)
        ports.append(server.getsockname()[1])
        open("%s/%s.log" % (log_dir, name), "wb").close()

        def accept(server=server, name=name):
            while True:
                try:
                    sock, _ = server.accept()
                except OSError:
                    return
                threading.Thread(target=serve, args=(sock, name), daemon=True).start()

        threading.Thread(target=accept, daemon=True).start()
    print("ports", *ports, flush=True)
    sys.stdin.read()


main()
