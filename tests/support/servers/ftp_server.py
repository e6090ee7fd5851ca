#!/usr/bin/env python3
"""FTP peer of the tests (pyftpdlib) with a temporary root: one user with
every right. Prints "PORT <n>", then one line per data connection mode
("PASSIVE" or "ACTIVE") and per NLST argument ("NLST <arg>").

--glob makes NLST with a pattern answer the names that match it (shell
patterns, case ignored); without it the server refuses patterns, as
pyftpdlib does. --inject NAME adds a name to every NLST answer (a hostile
server's listing).
"""
import argparse
import fnmatch
import logging
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class Handler(FTPHandler):
    glob = False
    inject = []

    def ftp_PASV(self, line):
        print("PASSIVE", flush=True)
        return super().ftp_PASV(line)

    def ftp_EPSV(self, line):
        print("PASSIVE", flush=True)
        return super().ftp_EPSV(line)

    def ftp_PORT(self, line):
        print("ACTIVE", flush=True)
        return super().ftp_PORT(line)

    def ftp_EPRT(self, line):
        print("ACTIVE", flush=True)
        return super().ftp_EPRT(line)

    def pre_process_command(self, line, cmd, arg):
        if cmd == "NLST":
            print("NLST %s" % (arg or ""), flush=True)
            names = sorted(os.listdir(self.fs.ftp2fs(self.fs.cwd)))
            if arg and self.glob and any(c in arg for c in "*?["):
                self.respond_nlst([n for n in names if fnmatch.fnmatch(n.lower(), arg.lower())] + self.inject)
                return
            if not arg and self.inject:
                self.respond_nlst(names + self.inject)
                return
        return super().pre_process_command(line, cmd, arg)

    def respond_nlst(self, names):
        data = "".join(n + "\r\n" for n in names).encode("utf8", self.unicode_errors)
        self.push_dtp_data(data, cmd="NLST")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", default="tester")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--glob", action="store_true")
    parser.add_argument("--inject", action="append", default=[])
    args = parser.parse_args()
    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.glob = args.glob
    Handler.inject = args.inject
    Handler.permit_foreign_addresses = True
    Handler.auth_failed_timeout = 0  # answer a wrong password at once
    Handler.unicode_errors = "surrogateescape"
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
