#!/usr/bin/python3
# The peer of bench_mime's composition: Python's email package building the
# personal mail of one recipient after another - From display name, To,
# Date, Subject as encoded words, the stored body with the recipient's name
# put in, as an ISO-2022-JP text part, and one attachment (its part made
# once, as the stored mail holds it encoded once) - and writing each out
# as bytes. Usage: email_compose.py count body.txt(cp932) attachment
# Prints "SECONDS_PER_MAIL s", the best of three rounds.
import sys
import time
from email.header import Header
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.utils import formataddr, formatdate

count = int(sys.argv[1])
with open(sys.argv[2], encoding="cp932", newline="") as f:
    template = f.read()
with open(sys.argv[3], "rb") as f:
    data = f.read()
attachment = MIMEApplication(data, Name="file.bin")
attachment["Content-Disposition"] = 'attachment; filename="file.bin"'
sender = formataddr((str(Header("コルヴェーン事務局", "iso-2022-jp")), "sender@example.com"))

best = None
total = 0
for _ in range(3):
    start = time.perf_counter()
    for i in range(count):
        name = "山田 タロウ" + str(i)
        m = MIMEMultipart()
        m["From"] = sender
        m["To"] = "<rcpt%d@example.com>" % i
        m["Date"] = formatdate(localtime=True)
        m["Subject"] = Header("【コルヴェーン通信】" + name + "様へ今月のご案内", "iso-2022-jp")
        m["Reply-To"] = "sender@example.com"
        m["X-Mailer"] = "Corvane"
        m.attach(MIMEText(template.replace("%NAME%", name), "plain", "iso-2022-jp"))
        m.attach(attachment)
        total += len(m.as_bytes())
    seconds = (time.perf_counter() - start) / count
    best = seconds if best is None else min(best, seconds)
print("SECONDS_PER_MAIL %.9f" % best)
