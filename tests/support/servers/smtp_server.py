"""aiosmtpd on loopback for the mail tests.

Usage: smtp_server.py OUT_DIR CERT KEY USER PASSWORD

Listens on free ports and prints one line "ports PLAIN PLAINONLY STARTTLS
SMTPS" when ready: a plain port offering AUTH LOGIN and PLAIN, a plain port
offering PLAIN only, a port that requires STARTTLS, and an SMTPS port. Every
accepted message is recorded in OUT_DIR as NNN.eml (the content after the
server's dot unstuffing) and NNN.json (envelope and login). Runs until its
standard input closes.
"""
import asyncio
import json
import logging
import os
import socket
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

warnings.simplefilter("ignore")
logging.getLogger("mail.log").setLevel(logging.ERROR)  # aiosmtpd's notes on its own deprecations

out_dir, cert, key, user, password = sys.argv[1:6]
USER, PASSWORD = user.encode(), password.encode()


class Recorder:
    def __init__(self):
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(out_dir, "%03d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        mechanism, login = session.auth_data or (None, None)
        meta = {
            "from": envelope.mail_from,
            "to": envelope.rcpt_tos,
            "mechanism": mechanism,
            "login": login,
            "port": session.port,
        }
        with open(base + ".tmp", "w") as f:
            json.dump(meta, f)
        os.rename(base + ".tmp", base + ".json")
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == USER and auth_data.password == PASSWORD
    if not ok:
        return AuthResult(success=False, handled=False)
    return AuthResult(success=True, auth_data=(mechanism, auth_data.login.decode()))


def listener():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    return s


async def main():
    loop = asyncio.get_running_loop()
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    recorder = Recorder()

    def factory(port, **options):
        def make():
            smtp = SMTP(recorder, authenticator=authenticator, data_size_limit=None, **options)
            original = smtp._create_session

            def session():
                s = original()
                s.port = port
                return s

            smtp._create_session = session
            return smtp
        return make

    sockets = [listener() for _ in range(4)]
    ports = [s.getsockname()[1] for s in sockets]
    kinds = [
        dict(auth_require_tls=False),
        dict(auth_require_tls=False, auth_exclude_mechanism=["LOGIN"]),
        dict(tls_context=context, require_starttls=True),
        dict(auth_require_tls=False),
    ]
    for i, (s, options) in enumerate(zip(sockets, kinds)):
        await loop.create_server(factory(ports[i], **options), sock=s, ssl=context if i == 3 else None)
    print("ports", *ports, flush=True)
    await loop.run_in_executor(None, sys.stdin.read)


asyncio.run(main())
