#!/usr/bin/python3
"""HTTP server for the downloader tests, on a free loopback port.

Prints "PORT <n>" once it listens, then runs until its standard input
closes or it gets SIGTERM. Paths:
  /size/N   N bytes (byte i is i % 251)
  /empty    an empty body
  /slow     100 bytes every 100 ms for 5 seconds
  /short    announces 1000 bytes, sends 400 and closes the connection
  /stall    announces 1000 bytes, sends 400 and then nothing for 30 seconds
  anything else (GET or POST): a JSON echo of the request: method, the path
  exactly as on the request line, the headers and the body.
With --log FILE every request appends one line: the method and the raw
path, or "TLS-HELLO" when a client opened a TLS handshake on this plain
server. With --cert and --key the server speaks https.
"""
import argparse
import json
import os
import signal
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    log_file = None

    def log_message(self, format, *args):
        pass

    def note(self, text):
        if Handler.log_file:
            with open(Handler.log_file, "a") as f:
                f.write(text + "\n")

    def handle(self):
        if isinstance(self.connection, ssl.SSLSocket):
            super().handle()
            return
        try:
            first = self.connection.recv(1, socket.MSG_PEEK)
        except OSError:
            return
        if first == b"\x16":
            self.note("TLS-HELLO")
            return
        super().handle()

    def reply(self, body, content_type="application/octet-stream"):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def serve(self):
        self.note("%s %s" % (self.command, self.path))
        if self.path.startswith("/size/"):
            n = int(self.path[6:])
            self.reply(bytes(i % 251 for i in range(n)))
        elif self.path == "/empty":
            self.reply(b"")
        elif self.path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", str(100 * 50))
            self.end_headers()
            try:
                for _ in range(50):
                    self.wfile.write(b"x" * 100)
                    self.wfile.flush()
                    time.sleep(0.1)
            except OSError:
                pass
        elif self.path in ("/short", "/stall"):
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            try:
                self.wfile.write(b"s" * 400)
                self.wfile.flush()
                if self.path == "/stall":
                    time.sleep(30)
            except OSError:
                pass
            self.close_connection = True
        else:
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length) if length else b""
            echo = {
                "method": self.command,
                "path": self.path,
                "headers": [[k, v] for k, v in self.headers.items()],
                "body": body.decode("latin-1"),
            }
            self.reply(json.dumps(echo).encode(), "application/json")

    def do_GET(self):
        self.serve()

    def do_POST(self):
        self.serve()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", default="")
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    args = parser.parse_args()
    Handler.log_file = args.log or None

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *a: done.set())

    def watch_stdin():
        sys.stdin.buffer.read()
        done.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    while not done.wait(0.2):
        pass
    os._exit(0)


if __name__ == "__main__":
    sys.exit(main())
