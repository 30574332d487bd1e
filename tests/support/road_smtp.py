#!/usr/bin/python3
"""SMTP server (aiosmtpd) for the send engine's kill test, on a free
loopback port. Prints "PORT <n>" once it accepts connections, then runs
until its standard input closes or it gets SIGTERM.

In the folder given with --dir it keeps three logs, each line written and
flushed as it happens:
  rcpt.log  one line per RCPT TO accepted: the address
  data.log  one line per message whose data arrived whole: the recipient,
            written before the 250 reply goes out
  sessions.log  "open" when a connection is made, "closed" when it has
            ended (the client's end seen, or the connection lost): once a
            connection's "closed" is there, nothing more of it reaches
            data.log
With --messages each message's bytes as received (dots undoubled) are
written to NNNN.eml in the folder (counted from 0001), whole before its
data.log line.

With --hold N the reply to the N-th message (counted from 1 over the
server's life) waits --hold-seconds seconds; when its data.log line is
written and the wait begins, the file "holding" appears in the folder
(holding the recipient). This is the window between the final dot and
the 250 reply. With --hold-until-release the reply waits instead until
the test makes the file "release" in the folder (however long that is);
only that session waits: the server goes on serving the others.

With --close-when NAME the server closes every open connection when the
test makes the file NAME in the folder, as a server closes a connection
that has been idle too long: "421 4.4.2" and its end. It then removes the
file; connections made later stay open.

With --refuse-when NAME the server answers the next MAIL FROM, RSET or
NOOP of every open connection with "421 4.4.2" and closes it once the test
makes the file NAME, as a server whose idle time-out passed says so only
when the client speaks again. It removes the file once every open
connection is marked; connections made later are served as ever.

AUTH PLAIN and LOGIN are offered; --user and --password give the one
account that succeeds.
"""
import argparse
import asyncio
import logging
import os
import sys
import threading
import time
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult

from smtp_serve import login_matches, serve


class Recorder:
    def __init__(self, folder, hold, hold_seconds, until_release, messages=False):
        self.folder = folder
        self.messages = messages
        self.hold = hold
        self.hold_seconds = hold_seconds
        self.until_release = until_release
        self.count = 0
        self.rcpt_log = open(os.path.join(folder, "rcpt.log"), "a")
        self.data_log = open(os.path.join(folder, "data.log"), "a")

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        envelope.rcpt_tos.append(address)
        self.rcpt_log.write(address + "\n")
        self.rcpt_log.flush()
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        if self.messages:
            base = os.path.join(self.folder, "%04d" % self.count)
            with open(base + ".tmp", "wb") as f:
                f.write(envelope.original_content)
            os.rename(base + ".tmp", base + ".eml")
        self.data_log.write(",".join(envelope.rcpt_tos) + "\n")
        self.data_log.flush()
        if self.count == self.hold:
            with open(os.path.join(self.folder, "holding.tmp"), "w") as f:
                f.write(",".join(envelope.rcpt_tos))
            os.rename(os.path.join(self.folder, "holding.tmp"), os.path.join(self.folder, "holding"))
            if self.until_release:
                release = os.path.join(self.folder, "release")
                while not os.path.exists(release):
                    await asyncio.sleep(0.02)
            else:
                await asyncio.sleep(self.hold_seconds)
        return "250 2.0.0 Message accepted"


class TrackedSMTP(SMTP):
    """Writes each connection's beginning and end to sessions.log. At its
    end aiosmtpd cancels the connection's handler, so no message of it is
    taken afterwards."""

    sessions_log = None
    live = set()

    def connection_made(self, transport):
        super().connection_made(transport)
        self._road_ended = False
        TrackedSMTP.live.add(self)
        self._note("open")

    def close_idle(self):
        if self.transport is not None:
            self.transport.write(b"421 4.4.2 Idle time-out, closing connection\r\n")
            self.transport.close()

    async def _refused(self):
        if not getattr(self, "_refuse_next", False):
            return False
        self._refuse_next = False
        await self.push("421 4.4.2 Idle time-out, closing connection")
        self.transport.close()
        return True

    async def smtp_MAIL(self, arg):
        if not await self._refused():
            await super().smtp_MAIL(arg)

    async def smtp_RSET(self, arg):
        if not await self._refused():
            await super().smtp_RSET(arg)

    async def smtp_NOOP(self, arg):
        if not await self._refused():
            await super().smtp_NOOP(arg)

    def eof_received(self):
        result = super().eof_received()
        self._end()
        return result

    def connection_lost(self, error):
        super().connection_lost(error)
        self._end()

    def _end(self):
        TrackedSMTP.live.discard(self)
        if not getattr(self, "_road_ended", True):
            self._road_ended = True
            self._note("closed")

    def _note(self, what):
        TrackedSMTP.sessions_log.write(what + "\n")
        TrackedSMTP.sessions_log.flush()


def close_when(folder, name):
    """Closes every open connection once the file appears, then removes it."""
    path = os.path.join(folder, name)
    while True:
        if os.path.exists(path):
            for conn in list(TrackedSMTP.live):
                conn.loop.call_soon_threadsafe(conn.close_idle)
            os.remove(path)
        time.sleep(0.02)


def refuse_when(folder, name):
    """Marks every open connection to refuse its next command once the
    file appears, then removes it."""
    path = os.path.join(folder, name)
    while True:
        if os.path.exists(path):
            for conn in list(TrackedSMTP.live):
                conn._refuse_next = True
            os.remove(path)
        time.sleep(0.02)


class TrackedController(Controller):
    def factory(self):
        return TrackedSMTP(self.handler, **self.SMTP_kwargs)


def main():
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--user", default="test")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--hold", type=int, default=0)
    parser.add_argument("--hold-seconds", type=float, default=30.0)
    parser.add_argument("--hold-until-release", action="store_true")
    parser.add_argument("--messages", action="store_true")
    parser.add_argument("--close-when", default="")
    parser.add_argument("--refuse-when", default="")
    args = parser.parse_args()
    if args.close_when:
        threading.Thread(target=close_when, args=(args.dir, args.close_when), daemon=True).start()
    if args.refuse_when:
        threading.Thread(target=refuse_when, args=(args.dir, args.refuse_when), daemon=True).start()

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = login_matches(auth_data, args.user, args.password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    handler = Recorder(args.dir, args.hold, args.hold_seconds, args.hold_until_release, args.messages)
    TrackedSMTP.sessions_log = open(os.path.join(args.dir, "sessions.log"), "a")
    return serve(handler, controller_class=TrackedController, authenticator=authenticator,
                 auth_require_tls=False, data_size_limit=0)


if __name__ == "__main__":
    sys.exit(main())
