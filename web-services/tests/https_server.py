#!/usr/bin/env python3
"""Loopback HTTP(S) server for the web-service tests.

Prints its port on the first line of standard output, then serves until
killed. Every request is appended as one JSON line to the record file:
method, path with query, headers in the order received, body.

Paths:
  /status/<code>   answers <code> with the body "status <code>"
  /redirect        302 to /json
  /redirect-ftp    302 to an ftp:// address
  /slow            waits 10 s before answering
  /empty           204 without body
  /json            200 {"ok":"1"}
  /file/<name>     the file <name> of the fixture folder; an optional
                   <name>.status holds the status, <name>.type the type
  anything else    200 with a small JSON body echoing the method
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time

record_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("latin-1"),
        }
        with record_lock, open(self.server.record_file, "a") as out:
            out.write(json.dumps(entry) + "\n")

    def _answer(self, status, body, content_type="application/json", extra=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD" and body:
            self.wfile.write(body)

    def _handle(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length else b""
        self._record(body)
        path = self.path.split("?", 1)[0]
        if path.startswith("/status/"):
            code = int(path[len("/status/"):])
            return self._answer(code, ("status %d" % code).encode(), "text/plain")
        if path == "/redirect":
            return self._answer(302, b"", extra={"Location": "/json"})
        if path == "/redirect-ftp":
            return self._answer(302, b"", extra={"Location": "ftp://127.0.0.1/x"})
        if path == "/slow":
            time.sleep(10)
            return self._answer(200, b"{}")
        if path == "/empty":
            self.send_response(204)
            self.send_header("Connection", "close")
            self.end_headers()
            return
        if path == "/json":
            return self._answer(200, b'{"ok":"1"}')
        if path.startswith("/file/"):
            name = os.path.basename(path[len("/file/"):])
            full = os.path.join(self.server.fixture_dir, name)
            if not os.path.isfile(full):
                return self._answer(404, b"missing", "text/plain")
            status, ctype = 200, "application/octet-stream"
            if os.path.isfile(full + ".status"):
                status = int(open(full + ".status").read().strip())
            if os.path.isfile(full + ".type"):
                ctype = open(full + ".type").read().strip()
            return self._answer(status, open(full, "rb").read(), ctype)
        return self._answer(200, json.dumps({"method": self.command}).encode())

    do_GET = do_POST = do_PUT = do_DELETE = _handle


def main():
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.request_queue_size = 256
    server.record_file = args.record
    server.fixture_dir = args.fixtures
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
