#!/usr/bin/python3
"""Sends the benchmark's mails with Python's smtplib over one session.

  smtplib_send.py PORT COUNT [FILE]
prints the seconds the session took (connect to QUIT) and the processor
seconds this process spent in it. The mails are the
ones bench_smtp builds: the same envelope, header and body lines; with
FILE, every mail is the bytes of that file (CR LF lines), sent to
rcptN@example.com.
"""
import smtplib
import sys
import time


def mail(i):
    header = ["From: sender@example.com", "To: rcpt%d@example.com" % i, "Subject: Benchmark mail %d" % i,
              "Message-ID: <%d@bench.corvane>" % i]
    body = ["Hello %d," % i, "this is a small benchmark mail.", ".a line that begins with a dot", "Bye."]
    return "rcpt%d@example.com" % i, ("\r\n".join(header) + "\r\n\r\n" + "\r\n".join(body) + "\r\n").encode()


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    if len(sys.argv) > 3:
        with open(sys.argv[3], "rb") as f:
            data = f.read()
        mails = [("rcpt%d@example.com" % i, data) for i in range(count)]
    else:
        mails = [mail(i) for i in range(count)]
    start = time.perf_counter()
    cpu = time.process_time()
    s = smtplib.SMTP("127.0.0.1", port)
    s.ehlo("127.0.0.1")
    for to, data in mails:
        s.sendmail("sender@example.com", [to], data)
    s.quit()
    print("%.6f %.6f" % (time.perf_counter() - start, time.process_time() - cpu))


if __name__ == "__main__":
    main()
