#!/usr/bin/env python3
"""Loopback HTTP(S) server for the web-service tests.

Prints its port on the first line of standard output, then serves until
killed. Every request is appended as one JSON line to the record file:
method, path with query, headers in the order received, body.

Paths:
  /status/<code>   answers <code> with the body "status <code>"
  /redirect        302 to /json
  /redirect-ftp    302 to an ftp:// address
  /redirect-to?code=<code>&to=<url>
                   <code> (a redirect status) to <url>
  /redirect-loop   302 to itself
  /cookie          200 with a Set-Cookie header
  /slow            waits 10 s before answering
  /empty           204 without body
  /stream?bytes=<n>[&length=1]
                   200 with <n> bytes of "x", chunked, or with their
                   Content-Length when length=1; a client that hangs up
                   early ends it
  /json            200 {"ok":"1"}
  /file/<name>     the file <name> of the fixture folder; an optional
                   <name>.status holds the status, <name>.type the type
  /main/...        a small account service, see Account below
  anything else    the fixture named after the path ("a/b" -> "a_b") when
                   there is one, else 200 with a small JSON body echoing
                   the method

Account: "main/v2/oauth/token" takes the grants of client "kv-win" with
secret "test-secret" (client_credentials; password for alice/pw;
urn:vrn:params:oauth:apiv2-bearer for the assertion "good-assertion";
refresh_token for a refresh token it issued and did not use up; steam_partner)
and issues tokens "pub-N" (public) or "priv-N" with refresh tokens
"refresh-N" (public private). The fixture "oauth.json" may override the
answer: {"http": status, "body": {...}} or {"expires_in": n}. Every other
"main/v1/..." path needs a bearer token it issued that is not listed in the
fixture "revoked" (one per line), else 401. "main/v1/user/me" answers the
signed-in user; POST "main/v1/user" answers 201 when its body is JSON that
json.loads accepts, 400 API002 otherwise; any other path answers the fixture
named after it ("main/v1/users" -> "main_v1_users", status in ".status"),
and so does "main/v1/user/me" when its fixture exists.
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse

record_lock = threading.Lock()
account_lock = threading.Lock()
account = {"next": 0, "access": {}, "refresh": {}}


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
        if path == "/redirect-loop":
            return self._answer(302, b"", extra={"Location": "/redirect-loop"})
        if path == "/redirect-to":
            query = urllib.parse.parse_qs(self.path.split("?", 1)[1])
            return self._answer(int(query["code"][0]), b"", extra={"Location": query["to"][0]})
        if path == "/cookie":
            return self._answer(200, b"{}", extra={"Set-Cookie": "session=COOKIE-SECRET-77; HttpOnly"})
        if path == "/slow":
            time.sleep(10)
            return self._answer(200, b"{}")
        if path == "/stream":
            return self._stream(urllib.parse.parse_qs(self.path.split("?", 1)[1]))
        if path == "/empty":
            self.send_response(204)
            self.send_header("Connection", "close")
            self.end_headers()
            return
        if path.startswith("/main/"):
            return self._account(path, body)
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
        named = self._fixture(path[1:].replace("/", "_"))
        if named is not None:
            status = int((self._fixture(path[1:].replace("/", "_") + ".status") or b"200").decode().strip())
            return self._answer(status, named)
        return self._answer(200, json.dumps({"method": self.command}).encode())

    def _stream(self, query):
        total = int(query["bytes"][0])
        sized = query.get("length", ["0"])[0] == "1"
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Connection", "close")
        if sized:
            self.send_header("Content-Length", str(total))
        else:
            self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        chunk = b"x" * 65536
        sent = 0
        try:
            while sent < total:
                part = chunk[: min(len(chunk), total - sent)]
                self.wfile.write(part if sized else b"%x\r\n%s\r\n" % (len(part), part))
                sent += len(part)
            if not sized:
                self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass
        self.close_connection = True

    def _json(self, status, value):
        return self._answer(status, json.dumps(value).encode())

    def _fixture(self, name):
        full = os.path.join(self.server.fixture_dir, name)
        if not os.path.isfile(full):
            return None
        return open(full, "rb").read()

    def _issue(self, scopes):
        with account_lock:
            account["next"] += 1
            n = account["next"]
            private = "private" in scopes
            access = ("priv-%d" if private else "pub-%d") % n
            account["access"][access] = scopes
            answer = {"status": 200, "access_token": access, "token_type": "bearer",
                      "expires_in": 3600, "scope": scopes}
            if private:
                account["refresh"]["refresh-%d" % n] = scopes
                answer["refresh_token"] = "refresh-%d" % n
        override = self._fixture("oauth.json")
        if override:
            answer.update(json.loads(override))
        return 200, answer

    def _token(self, body):
        form = {k: v[0] for k, v in urllib.parse.parse_qs(body.decode(), keep_blank_values=True).items()}
        if form.get("client_id") != "kv-win" or form.get("client_secret") != "test-secret":
            return 401, {"status": 401, "error": "invalid_client", "error_description": "bad client"}
        override = self._fixture("oauth.json")
        if override and "body" in json.loads(override):
            spec = json.loads(override)
            return spec.get("http", 200), spec["body"]
        grant = form.get("grant_type")
        if grant == "client_credentials":
            return self._issue("public")
        if grant == "password" and form.get("username") == "alice" and form.get("password") == "pw":
            return self._issue("public private")
        if grant == "urn:vrn:params:oauth:apiv2-bearer" and form.get("assertion") == "good-assertion":
            return self._issue("public private")
        if grant == "steam_partner" and form.get("session_ticket"):
            return self._issue("public private")
        if grant == "refresh_token":
            with account_lock:
                scopes = account["refresh"].pop(form.get("refresh_token"), None)
            if scopes:
                return self._issue(scopes)
        return 400, {"status": 400, "error": "invalid_grant", "error_description": "refused"}

    def _account(self, path, body):
        if path == "/main/v2/oauth/token" and self.command == "POST":
            status, answer = self._token(body)
            return self._json(status, answer)
        auth = self.headers.get("Authorization", "")
        token = auth[len("Bearer "):] if auth.startswith("Bearer ") else ""
        revoked = (self._fixture("revoked") or b"").decode().split()
        with account_lock:
            known = token in account["access"]
        if not known or token in revoked:
            return self._json(401, {"status": 401, "error": "invalid_token"})
        if path == "/main/v1/user/me" and self.command == "GET" and self._fixture("main_v1_user_me") is None:
            return self._json(200, {"status": 200, "data": {"user": {"user_id": 7, "login_name": "alice"}}})
        if path == "/main/v1/user" and self.command == "POST":
            try:
                sent = json.loads(body.decode("utf-8"))
            except ValueError:
                return self._json(400, {"status": 400, "error": "bad json", "error_code": "API002"})
            return self._json(201, {"status": 201, "data": {
                "user_id": 42, "login_name": sent.get("login_name", "newbie")}})
        name = path[1:].replace("/", "_")
        data = self._fixture(name)
        if data is None:
            return self._json(404, {"status": 404, "error_code": "API010"})
        status = int((self._fixture(name + ".status") or b"200").decode().strip())
        return self._answer(status, data)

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
