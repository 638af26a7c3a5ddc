#!/usr/bin/env python3
"""A small stateful account service over loopback HTTPS for the sign-in tests.

Prints its port on the first line of standard output, then serves until
killed. Every request is appended as one JSON line to the record file
(method, path with query, headers, body).

State: "state.json" in the --fixtures folder, read at the first request:
{"users": [{"id",
"login", "email", "password", "email_valid", "coppa", "partners": [[code,
user]], "hidden_searches": searches that do not see it yet, "access_token"
(optional: the private token issued to that user)}], "tickets": {"<hex ticket>": "<partner user id>"}}.

Paths: "main/v2/oauth/token" (client "kv-win", secret "test-secret":
client_credentials, password, steam_partner: a private token when a user is
linked to the ticket's partner user, else a public one; refresh_token: each
refresh token it issued, once, none while a file "<record>.refuse-refresh"
exists); GET
"main/v1/users" (email or login); GET "main/v1/user/me/lastopponents[/<game>]"
(the ids listed under "opponents" -> "<user id>" in the state); POST
"main/v1/user" (sign-up, API011 when
the e-mail is taken); GET "main/v1/user/me"; PUT "main/v1/user/me/email";
DELETE "main/v1/user/<id>/password"; PUT "main/v1/user/me/link" ("add",
"remove"; API012 when the partner user belongs to another account); GET
"passwords/strength" (header "x-api-key": score 0 under 6 characters, 1
under 8, 2 under 12, else 3); GET "main/v1/game/<game>/rank/<list>" (a page,
offset and limit, of the state's "ranks": [{"id", "name", "rank", "score"}])
and "main/v1/user/<id>/rank/<game>" (that user's entry, if ranked), held while a
file "<record>.hold-ranks" exists (GET "main/v1/user/me" while
"<record>.hold-me" exists). Account paths need a bearer token it issued
and did not revoke (a file "<record>.revoked" lists revoked tokens).
A file "<record>.redirect" (a JSON list of {"method", "path", "code", "to"})
answers a request of that method and path with that redirect status to "to"
followed by the request's path and query; the request is recorded first.
Without --cert it serves plain HTTP.
"""
import argparse
import http.server
import json
import os
import ssl
import threading
import time
import urllib.parse

lock = threading.Lock()
state = {"users": [], "tickets": {}}
tokens = {}  # access token -> (scopes, user id or None)
refreshes = {}  # refresh token not used yet -> (scopes, user id)
counter = [0]


def user_json(user):
    return {"user_id": user["id"], "login_name": user["login"], "email_valid": user.get("email_valid", False),
            "email": user.get("email", ""), "coppa": user.get("coppa", False),
            "partners": [{"id": i + 1, "partner_id": p[0], "partner_user_id": p[1]}
                         for i, p in enumerate(user.get("partners", []))]}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _answer(self, status, value):
        body = json.dumps(value).encode() if value is not None else b""
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if body:
            self.wfile.write(body)

    def _issue(self, scopes, user_id):
        counter[0] += 1
        access = "tok-%d-%s" % (counter[0], "priv" if "private" in scopes else "pub")
        # A user's own access token, when the state names one, is what the game server knows.
        user = next((u for u in state["users"] if u["id"] == user_id), None)
        if user and "private" in scopes and user.get("access_token"):
            access = user["access_token"]
        tokens[access] = (scopes, user_id)
        answer = {"status": 200, "access_token": access, "token_type": "bearer", "expires_in": 3600,
                  "scope": scopes}
        if "private" in scopes:
            answer["refresh_token"] = "refresh-%d" % counter[0]
            refreshes[answer["refresh_token"]] = (scopes, user_id)
        return 200, answer

    def _token(self, form):
        if form.get("client_id") != "kv-win" or form.get("client_secret") != "test-secret":
            return 401, {"status": 401, "error": "invalid_client", "error_description": "bad client"}
        grant = form.get("grant_type")
        if grant == "client_credentials":
            return self._issue("public", None)
        if grant == "password":
            for user in state["users"]:
                if user["login"] == form.get("username") and user["password"] == form.get("password"):
                    return self._issue("public private", user["id"])
            return 400, {"status": 400, "error": "invalid_grant", "error_description": "wrong credentials"}
        if grant == "steam_partner":
            partner_user = state["tickets"].get(form.get("session_ticket", "").lower())
            for user in state["users"]:
                if partner_user and ["12", partner_user] in user.get("partners", []):
                    return self._issue("public private", user["id"])
            return self._issue("public", None)
        if grant == "refresh_token":
            issued = refreshes.pop(form.get("refresh_token"), None)
            # A file "<record>.refuse-refresh": the service no longer honours refresh tokens (signed out elsewhere).
            if os.path.exists(self.server.record_file + ".refuse-refresh"):
                issued = None
            if issued:
                return self._issue(*issued)
            return 400, {"status": 400, "error": "invalid_grant", "error_description": "unknown refresh token"}
        return 400, {"status": 400, "error": "unsupported_grant_type", "error_description": "refused"}

    def _me(self):
        auth = self.headers.get("Authorization", "")
        token = auth[len("Bearer "):] if auth.startswith("Bearer ") else ""
        revoked_file = self.server.record_file + ".revoked"
        revoked = open(revoked_file).read().split() if os.path.exists(revoked_file) else []
        if token not in tokens or token in revoked:
            return False, None
        user_id = tokens[token][1]
        return True, next((u for u in state["users"] if u["id"] == user_id), None)

    def _handle(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length else b""
        entry = {"method": self.command, "path": self.path,
                 "headers": [[k, v] for k, v in self.headers.items()], "body": body.decode("utf-8")}
        with lock:
            with open(self.server.record_file, "a") as out:
                out.write(json.dumps(entry) + "\n")
            if not state.get("loaded"):
                full = os.path.join(self.server.fixture_dir, "state.json")
                if os.path.exists(full):
                    state.update(json.load(open(full)))
                state["loaded"] = True
        parts = self.path.split("?", 1)
        path = parts[0]
        rule = self._redirect(path)
        if rule:
            self.send_response(rule["code"])
            self.send_header("Location", rule["to"] + self.path)
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            return
        # A file "<record>.hold-ranks" ("<record>.hold-me"): ranking answers (the account's details) wait
        # until it goes (a slow service), two minutes at most.
        hold = ".hold-ranks" if "/rank/" in path else ".hold-me" if path == "/main/v1/user/me" else None
        waited = 0
        while hold and os.path.exists(self.server.record_file + hold) and waited < 2400:
            time.sleep(0.05)
            waited += 1
        query = {k: v[0] for k, v in urllib.parse.parse_qs(parts[1] if len(parts) > 1 else "",
                                                          keep_blank_values=True).items()}
        with lock:
            status, value = self._route(path, query, body)
        self._answer(status, value)

    def _redirect(self, path):
        rules_file = self.server.record_file + ".redirect"
        if not os.path.exists(rules_file):
            return None
        with open(rules_file) as rules:
            for rule in json.load(rules):
                if rule["method"] == self.command and rule["path"] == path:
                    return rule
        return None

    def _route(self, path, query, body):
        if path == "/passwords/strength":
            if self.headers.get("x-api-key") != "0123456789abcdef0123456789abcdef01234567":
                return 403, {"status": 403}
            size = len(query.get("pw", ""))
            return 200, {"score": 0 if size < 6 else 1 if size < 8 else 2 if size < 12 else 3}
        if path == "/main/v2/oauth/token" and self.command == "POST":
            form = {k: v[0] for k, v in urllib.parse.parse_qs(body.decode(), keep_blank_values=True).items()}
            return self._token(form)
        known, me = self._me()
        if not known:
            return 401, {"status": 401, "error": "invalid_token"}
        if path == "/main/v1/users" and self.command == "GET":
            key = "email" if "email" in query else "login"
            found = [u for u in state["users"] if u.get(key, "").lower() == query.get(key, "").lower()]
            # An account made elsewhere meanwhile: unseen by its first "hidden_searches" searches.
            for u in list(found):
                if u.get("hidden_searches", 0) > 0:
                    u["hidden_searches"] -= 1
                    found.remove(u)
            return 200, {"status": 200, "data": {"users": [{"user_id": u["id"], "login_name": u["login"]}
                                                           for u in found]}}
        if path == "/main/v1/user" and self.command == "POST":
            sent = json.loads(body.decode("utf-8"))
            if any(u.get("email") == sent.get("email") for u in state["users"]):
                return 409, {"status": 409, "error": "conflict", "error_code": "API011"}
            user = {"id": 100 + len(state["users"]), "login": sent.get("login_name") or "player",
                    "email": sent["email"], "password": sent["password"], "email_valid": True, "partners": []}
            state["users"].append(user)
            return 201, {"status": 201, "data": {"user_id": user["id"], "login_name": user["login"]}}
        if path.startswith("/main/v1/user/") and path.endswith("/password") and self.command == "DELETE":
            return 204, None
        if path.startswith("/main/v1/game/") and "/rank/" in path and self.command == "GET":
            ranks = state.get("ranks", [])
            offset, limit = int(query.get("offset", "0")), int(query.get("limit", "50"))
            return 200, {"status": 200, "data": {"ranks": ranks[offset:offset + limit]}}
        if path.startswith("/main/v1/user/") and "/rank/" in path and self.command == "GET":
            wanted = path.split("/")[4]
            entry = next((r for r in state.get("ranks", []) if str(r["id"]) == wanted), None)
            return 200, {"status": 200, "data": {"user": entry} if entry else {}}
        if me is None:
            return 403, {"status": 403, "error": "no user"}
        if path.startswith("/main/v1/user/me/lastopponents") and self.command == "GET":
            ids = state.get("opponents", {}).get(str(me["id"]), [])
            found = [u for i in ids for u in state["users"] if u["id"] == i]
            return 200, {"status": 200, "data": {"opponents": [{"id": u["id"], "login_name": u["login"]}
                                                               for u in found]}}
        if path == "/main/v1/user/me" and self.command == "GET":
            return 200, {"status": 200, "data": {"user": user_json(me)}}
        if path == "/main/v1/user/me/email" and self.command == "PUT":
            sent = json.loads(body.decode("utf-8"))
            me["email"], me["email_valid"] = sent["email"], True
            return 200, {"status": 200}
        if path == "/main/v1/user/me/link" and self.command == "PUT":
            sent = json.loads(body.decode("utf-8"))
            action = "add" if "add" in sent else "remove"
            item = sent[action][0]
            link = [str(item["partner"]), item["partner_user"]]
            owner = next((u for u in state["users"] if link in u.get("partners", [])), None)
            if action == "add" and owner is not None and owner is not me:
                return 409, {"status": 409, "error_code": "API012",
                             "data": {"conflict_id": owner["id"], "conflict_login": owner["login"]}}
            if action == "add" and link not in me["partners"]:
                me["partners"].append(link)
            if action == "remove" and link in me["partners"]:
                me["partners"].remove(link)
            return 200, {"status": 200, "data": {"id": 1}}
        return 404, {"status": 404, "error_code": "API010"}

    do_GET = do_POST = do_PUT = do_DELETE = _handle


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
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
