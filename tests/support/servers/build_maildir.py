"""Fills the test user's Maildir with the messages of the POP3 tests, built
with Python's email package, and writes the attached files' originals to
<maildir>/../originals for comparison.

Argument: a file holding the Maildir's path and, on a second line, the
names of the messages to add (default: all of them).
"""
import binascii
import mailbox
import os
import random
import sys
from email.header import Header
from email.message import EmailMessage, Message
from email.mime.application import MIMEApplication
from email.mime.base import MIMEBase
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText

lines = open(sys.argv[1]).read().split("\n")
maildir = lines[0]
wanted = lines[1].split() if len(lines) > 1 and lines[1].strip() else None
originals = os.path.join(os.path.dirname(maildir), "originals")
os.makedirs(originals, exist_ok=True)
rng = random.Random(36)


def original(name, data):
    with open(os.path.join(originals, name), "wb") as f:
        f.write(data)
    return data


def koi8_name(text):
    return Header(text, "koi8-r").encode()


def package():
    """Mixed: a quoted-printable koi8-r text and a base64 package with a
    koi8-r file name; the sender's name is an encoded word."""
    m = MIMEMultipart("mixed")
    m["From"] = Header("Иван Петров", "koi8-r").encode() + " <ivan@branch.test>"
    m["Subject"] = Header("Пакет обмена 001", "koi8-r")
    text = MIMEText("Данные для загрузки.\nСтрока вторая.\n", "plain", "koi8-r")
    del text["Content-Transfer-Encoding"]
    text["Content-Transfer-Encoding"] = "quoted-printable"
    text.set_payload(binascii.b2a_qp("Данные для загрузки.\r\nСтрока вторая.\r\n".encode("koi8-r")).decode())
    m.attach(text)
    data = original("пакет.bz2", bytes(rng.getrandbits(8) for _ in range(70000)))
    part = MIMEApplication(data, "octet-stream")
    part.add_header("Content-Disposition", "attachment", filename=koi8_name("пакет.bz2"))
    m.attach(part)
    listing = original("опись.txt", "Опись пакета\r\n".encode("cp1251"))
    part = MIMEApplication(listing, "octet-stream")
    part.add_header("Content-Disposition", "attachment", filename=("koi8-r", "", "опись.txt"))
    m.attach(part)
    return m


def report():
    """Mixed holding an alternative (8bit UTF-8 text and HTML) and an
    embedded message; the sender is a bare address."""
    m = MIMEMultipart("mixed")
    m["From"] = "office@head.test"
    m["Subject"] = Header("Отчёт за март", "utf-8")
    alternative = MIMEMultipart("alternative")
    plain = MIMEText("", "plain", "utf-8")
    del plain["Content-Transfer-Encoding"]
    plain["Content-Transfer-Encoding"] = "8bit"
    plain.set_payload("Итоги месяца.\n.Точка в начале строки.\n...\n".encode("utf-8").decode("ascii", "surrogateescape"))
    alternative.attach(plain)
    alternative.attach(MIMEText("<p>Итоги месяца</p>", "html", "utf-8"))
    m.attach(alternative)
    inner = EmailMessage()
    inner["From"] = "inner@head.test"
    inner["Subject"] = "inner"
    inner.add_attachment(original("inner.dat", b"inner attachment\x00\x01\x02" * 50), maintype="application",
                         subtype="octet-stream", filename="inner.dat")
    wrapper = MIMEBase("message", "rfc822")
    wrapper.set_payload([inner])
    m.attach(wrapper)
    return m


def uu():
    """A uuencoded attachment."""
    m = MIMEMultipart("mixed")
    m["From"] = '"Robot, the" <robot@head.test>'
    m["Subject"] = "uu data"
    data = original("data.bin", bytes(rng.getrandbits(8) for _ in range(5000)))
    body = "begin 644 data.bin\n" + "".join(binascii.b2a_uu(data[i:i + 45]).decode() for i in range(0, len(data), 45))
    part = MIMEBase("application", "octet-stream", name="data.bin")
    part["Content-Transfer-Encoding"] = "x-uuencode"
    part.set_payload(body + "`\nend\n")
    m.attach(part)
    return m


def script():
    m = EmailMessage()
    m["From"] = "Robot <robot@head.test>"
    m["Subject"] = "run script"
    m.set_content("mailvar = 40 + 2\n")
    return m


def sql():
    m = EmailMessage()
    m["From"] = "Robot <robot@head.test>"
    m["Subject"] = "run sql"
    m.set_content("CREATE TABLE mailtest_sql (n int); INSERT INTO mailtest_sql VALUES (7);\n")
    return m


def bad():
    m = Message()
    m["From"] = "Robot <robot@head.test>"
    m["Subject"] = "bad encoding"
    m["Content-Type"] = 'application/octet-stream; name="x.bin"'
    m["Content-Transfer-Encoding"] = "x-gzip64"
    m.set_payload("AAAA\n")
    return m


builders = {"package": package, "report": report, "uu": uu, "script": script, "sql": sql, "bad": bad}
box = mailbox.Maildir(maildir, create=False)
for name in wanted or builders:
    box.add(builders[name]().as_bytes())
print("added", len(wanted or builders))
