#!/usr/bin/env python3
"""Serves a folder over HTTP on 127.0.0.1 with a port the system picks.

serve_dir.py FOLDER PORT_FILE LOG_FILE: writes the port to PORT_FILE once
listening and appends "<method> <path>" to LOG_FILE for every request."""
import functools
import http.server
import os
import sys

folder, port_file, log_file = sys.argv[1:4]


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_request(self, code="-", size="-"):
        with open(log_file, "a") as log:
            log.write("%s %s\n" % (self.command, self.path))

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
