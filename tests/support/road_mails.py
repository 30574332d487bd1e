#!/usr/bin/python3
"""Reads back the mails an SMTP test server stored, with Python's email
package (policy=default) as an independent mail program would.

  road_mails.py DIR
reads every NNNN.eml of DIR (with the envelope NNNN.json beside it, as
smtp_server.py writes them) in number order and prints one line per mail:

  NNNN key=hex key=hex ...

keys: rcpt (the envelope recipients joined by ","), to (the address of
the "To" header), from (the sender's address), subject, body (the text
part decoded, line ends as LF), attachment_name, attachment (the decoded
bytes of the first attachment), parts (the number of attachments),
message_id (the "Message-ID" header as the parser reads it, "" when
none), defects (the parser's complaints, the header's own among them). Texts travel as their Shift_JIS
(cp932) bytes in hexadecimal, so nothing is converted on the way.
"""
import json
import os
import sys
from email import policy
from email.parser import BytesParser


def sjis(text):
    return text.encode("cp932").hex()


def main():
    folder = sys.argv[1]
    names = sorted(n for n in os.listdir(folder) if n.endswith(".eml"))
    for name in names:
        base = os.path.join(folder, name[:-4])
        with open(base + ".json") as f:
            envelope = json.load(f)
        with open(base + ".eml", "rb") as f:
            msg = BytesParser(policy=policy.default).parse(f)
        out = [("rcpt", sjis(",".join(envelope["to"])))]
        to = msg["to"]
        out.append(("to", sjis(to.addresses[0].addr_spec if to is not None and to.addresses else "")))
        sender = msg["from"]
        out.append(("from", sjis(sender.addresses[0].addr_spec if sender is not None and sender.addresses else "")))
        out.append(("subject", sjis(str(msg["subject"] or ""))))
        body = msg.get_body(preferencelist=("plain",))
        text = body.get_content() if body is not None else ""
        out.append(("body", sjis(text.replace("\r\n", "\n"))))
        attachments = list(msg.iter_attachments())
        out.append(("parts", sjis(str(len(attachments)))))
        if attachments:
            out.append(("attachment_name", sjis(attachments[0].get_filename() or "")))
            out.append(("attachment", attachments[0].get_payload(decode=True).hex()))
        message_id = msg["message-id"]
        out.append(("message_id", sjis(str(message_id) if message_id is not None else "")))
        defects = [type(d).__name__ for d in msg.defects]
        if message_id is not None:
            defects += [type(d).__name__ for d in message_id.defects]
        for part in msg.walk():
            defects += [type(d).__name__ for d in part.defects]
        out.append(("defects", sjis(" ".join(defects))))
        sys.stdout.write(name[:-4] + " " + " ".join("%s=%s" % kv for kv in out) + "\n")


if __name__ == "__main__":
    main()
