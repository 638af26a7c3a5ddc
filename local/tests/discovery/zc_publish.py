"""Publishes one instance of the game's service type with python-zeroconf
until a file appears, then unregisters it (which sends the goodbye):
zc_publish.py <stop-file> <label> <address> <port> k=v...
It prints REGISTERED once registered and UNREGISTERED at the end; without
the file it gives up after LIMIT seconds."""
import os
import socket
import sys
import time

from zeroconf import ServiceInfo, Zeroconf

SERVICE = "_kv2vornhale._tcp.local."
LIMIT = 120.0
stop_file, label, address, port = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
properties = dict(kv.split("=", 1) for kv in sys.argv[5:])
info = ServiceInfo(SERVICE, "%s.%s" % (label, SERVICE), addresses=[socket.inet_aton(address)],
                   port=port, properties=properties, server="%s.local." % label)
zc = Zeroconf()
zc.register_service(info)
print("REGISTERED", flush=True)
end = time.monotonic() + LIMIT
while not os.path.exists(stop_file) and time.monotonic() < end:
    time.sleep(0.05)
zc.unregister_service(info)
zc.close()
print("UNREGISTERED", flush=True)
