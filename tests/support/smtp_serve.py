"""What the test SMTP servers (smtp_server.py, road_smtp.py) share: a free
loopback port, the one account that may log in, and running a Controller
until standard input closes or SIGTERM comes.
"""
import os
import signal
import socket
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import LoginPassword


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def login_matches(auth_data, user, password):
    """True for a LOGIN/PLAIN attempt with exactly this user and password."""
    return (isinstance(auth_data, LoginPassword)
            and auth_data.login == user.encode()
            and auth_data.password == password.encode())


def serve(handler, controller_class=Controller, **options):
    """Starts a Controller (or the subclass given) for the handler on a free
    loopback port (another port is tried when one is taken meanwhile),
    prints "PORT <n>" and runs until standard input closes or SIGTERM comes;
    then leaves the process. Gives 1 when no port could be had."""
    controller = None
    for _ in range(20):
        port = free_port()
        controller = controller_class(handler, hostname="127.0.0.1", port=port, **options)
        try:
            controller.start()
            break
        except Exception:
            controller = None
    if controller is None:
        print("no free port", file=sys.stderr)
        return 1

    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *a: done.set())

    def watch_stdin():
        sys.stdin.buffer.read()
        done.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    print("PORT %d" % port, flush=True)
    while not done.wait(0.2):
        pass
    controller.stop()
    sys.stdout.flush()
    # The stdin watcher is still reading: leave without waiting for it.
    os._exit(0)
