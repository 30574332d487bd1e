#!/usr/bin/python3
"""Independent reader and writer of mail for the tests of the mail builder.

Run with Debian's /usr/bin/python3; it uses only the standard library.

  mail_check.py parse   reads a mail (bytes) on stdin, parses it with
                        email (policy=default) and prints what a mail
                        program shows of it.
  mail_check.py build   reads values on stdin and prints a mail that
                        email writes from them (ISO-2022-JP text, folded
                        headers, a 7bit and a base64 attachment).

Values travel as lines "key=hex": text as its Shift_JIS (cp932) bytes,
file contents as raw bytes, each in hexadecimal, so that neither side
converts anything on the way.
"""
import sys
from email import policy
from email.header import Header
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.parser import BytesParser


def sjis_hex(text):
    return text.encode("cp932").hex()


def parse():
    msg = BytesParser(policy=policy.default).parse(sys.stdin.buffer)
    out = []
    out.append(("subject", sjis_hex(str(msg["subject"]))))
    sender = msg["from"].addresses[0]
    out.append(("from_name", sjis_hex(sender.display_name)))
    out.append(("from_addr", sjis_hex(sender.addr_spec)))
    out.append(("to", sjis_hex(str(msg["to"]))))
    out.append(("date", sjis_hex(str(msg["date"]))))
    body = msg.get_body(preferencelist=("plain",))
    out.append(("body_charset", sjis_hex(body.get_content_charset() or "")))
    out.append(("body", sjis_hex(body.get_content())))
    # The raw text part: bytes above 0x7F come back as surrogate escapes.
    raw = body.get_payload(decode=False)
    out.append(("body_7bit", sjis_hex("yes" if all(ord(ch) < 0x80 for ch in raw) else "no")))
    for part in msg.iter_attachments():
        out.append(("attachment_name", sjis_hex(part.get_filename() or "")))
        out.append(("attachment_data", part.get_payload(decode=True).hex()))
    out.append(("defects", sjis_hex(" ".join(type(d).__name__ for d in msg.defects))))
    for key, value in out:
        sys.stdout.write("%s=%s\n" % (key, value))


def read_values():
    values = {}
    for line in sys.stdin.read().splitlines():
        if "=" in line:
            key, value = line.split("=", 1)
            values[key] = bytes.fromhex(value)
    return values


def build():
    v = read_values()
    text = lambda key: v[key].decode("cp932")
    msg = MIMEMultipart()
    # The content headers go last, as mail programs write them.
    content = list(msg.items())
    for name, _ in content:
        del msg[name]
    # A delivered mail begins with its Return-Path.
    msg["Return-Path"] = "<" + text("from_addr") + ">"
    msg["From"] = Header(text("from_name"), "iso-2022-jp").encode() + " <" + text("from_addr") + ">"
    msg["To"] = text("to")
    msg["Subject"] = Header(text("subject"), "iso-2022-jp")
    msg["Date"] = "Sat, 05 Dec 2026 07:22:02 +0900"
    for name, value in content:
        msg[name] = value
    msg.attach(MIMEText(text("body"), "plain", "iso-2022-jp"))
    plain = MIMEText(v["text_data"].decode("ascii"), "plain", "us-ascii")
    plain.add_header("Content-Disposition", "attachment", filename=text("text_name"))
    msg.attach(plain)
    binary = MIMEApplication(v["binary_data"])
    binary.add_header("Content-Disposition", "attachment",
                      filename=Header(text("binary_name"), "iso-2022-jp").encode())
    msg.attach(binary)
    sys.stdout.buffer.write(msg.as_bytes(policy=msg.policy.clone(linesep="\r\n")))


if __name__ == "__main__":
    {"parse": parse, "build": build}[sys.argv[1]]()
