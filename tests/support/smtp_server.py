#!/usr/bin/python3
"""SMTP server for the tests (aiosmtpd), on a free loopback port.

Prints "PORT <n>" on its standard output once it accepts connections, then
runs until its standard input closes or it gets SIGTERM. Every message it
accepts is written to the folder given with --dir: NNNN.eml holds the bytes
as received (dots undoubled) and NNNN.json the envelope (sender,
recipients, the user who authenticated).

AUTH PLAIN and LOGIN are offered on the plain connection; --user and
--password give the one account that succeeds. --refuse-rcpt makes RCPT TO
of that address fail with 550. --pipelining adds PIPELINING to the
EHLO reply (the server reads commands in order, so it may). --no-record accepts messages without
writing them (for the benchmark).

With --cert and --key the server speaks TLS: --tls starttls offers
STARTTLS and refuses everything else (AUTH included) until the client has
switched; --tls implicit speaks TLS from the first byte. Each message's
envelope then tells whether it came over TLS, and every authentication
attempt appends a line to auth.log in the folder: "tls" or "plain", and
the user.
"""
import argparse
import json
import logging
import os
import ssl
import sys
import threading
import warnings

from aiosmtpd.smtp import AuthResult, LoginPassword

from smtp_serve import login_matches, serve


def over_tls(server):
    return server.transport is not None and server.transport.get_extra_info("ssl_object") is not None


class Recorder:
    def __init__(self, folder, refuse_rcpt, record=True):
        self.folder = folder
        self.record = record
        self.refuse_rcpt = refuse_rcpt
        self.count = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refuse_rcpt and address == self.refuse_rcpt:
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if not self.record:
            return "250 2.0.0 Message accepted"
        with self.lock:
            self.count += 1
            base = os.path.join(self.folder, "%04d" % self.count)
        login = session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else None
        tls = "yes" if over_tls(server) else "no"
        with open(base + ".json.tmp", "w") as f:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos, "login": login, "tls": tls}, f)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".json.tmp", base + ".json")
        return "250 2.0.0 Message accepted"


class PipeliningRecorder(Recorder):
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        # With this hook the server leaves the client's name to it.
        session.host_name = hostname
        return responses[:-1] + ["250-PIPELINING", responses[-1]]


def main():
    warnings.simplefilter("ignore")
    # aiosmtpd logs a deprecation notice for every login; keep only errors.
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--user", default="test")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--refuse-rcpt", default="")
    parser.add_argument("--pipelining", action="store_true", help="offer PIPELINING")
    parser.add_argument("--no-record", action="store_true", help="accept messages without writing them")
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    parser.add_argument("--tls", choices=["starttls", "implicit"], default=None)
    args = parser.parse_args()

    def authenticator(server, session, envelope, mechanism, auth_data):
        user = auth_data.login.decode(errors="replace") if isinstance(auth_data, LoginPassword) else ""
        with open(os.path.join(args.dir, "auth.log"), "a") as f:
            f.write("%s %s\n" % ("tls" if over_tls(server) else "plain", user))
        ok = login_matches(auth_data, args.user, args.password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    handler = (PipeliningRecorder if args.pipelining else Recorder)(args.dir, args.refuse_rcpt, not args.no_record)
    options = dict(authenticator=authenticator, auth_require_tls=False, data_size_limit=0)
    if args.tls:
        # Clients that refuse the certificate break off the handshake, as
        # the tests want them to: no traceback for that.
        logging.getLogger("mail.log").setLevel(logging.CRITICAL)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        if args.tls == "starttls":
            options.update(tls_context=context, require_starttls=True, auth_require_tls=True)
        else:
            options.update(ssl_context=context)
    return serve(handler, **options)


if __name__ == "__main__":
    sys.exit(main())
