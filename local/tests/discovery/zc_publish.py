"""Publishes one instance of the game's service type with python-zeroconf
until a file appears, then unregisters it (which sends the goodbye):
zc_publish.py [--ttl=SECONDS] <stop-file> <label> <address> <port> k=v...
A short TTL lets a browser drop the game by expiry too: an answer queued for
a query just before the goodbye may still go out after it.
It prints REGISTERED once registered and UNREGISTERED at the end; without
the file it gives up after LIMIT seconds."""
import os
import socket
import sys
import time

from zeroconf import ServiceInfo, Zeroconf

SERVICE = "_kv2vornhale._tcp.local."
LIMIT = 120.0
args = sys.argv[1:]
ttls = {}
if args and args[0].startswith("--ttl="):
    ttl = int(args.pop(0).split("=", 1)[1])
    ttls = {"host_ttl": ttl, "other_ttl": ttl}
stop_file, label, address, port = args[0], args[1], args[2], int(args[3])
properties = dict(kv.split("=", 1) for kv in args[4:])
info = ServiceInfo(SERVICE, "%s.%s" % (label, SERVICE), addresses=[socket.inet_aton(address)],
                   port=port, properties=properties, server="%s.local." % label, **ttls)
zc = Zeroconf()
zc.register_service(info)
print("REGISTERED", flush=True)
end = time.monotonic() + LIMIT
while not os.path.exists(stop_file) and time.monotonic() < end:
    time.sleep(0.05)
zc.unregister_service(info)
zc.close()
print("UNREGISTERED", flush=True)
