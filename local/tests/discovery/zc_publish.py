"""Publishes one instance of the game's service type with python-zeroconf
for a few seconds: zc_publish.py <seconds> <label> <address> <port> k=v..."""
import socket
import sys
import time

from zeroconf import ServiceInfo, Zeroconf

SERVICE = "_kv2vornhale._tcp.local."
seconds, label, address, port = float(sys.argv[1]), sys.argv[2], sys.argv[3], int(sys.argv[4])
properties = dict(kv.split("=", 1) for kv in sys.argv[5:])
info = ServiceInfo(SERVICE, "%s.%s" % (label, SERVICE), addresses=[socket.inet_aton(address)],
                   port=port, properties=properties, server="%s.local." % label)
zc = Zeroconf()
zc.register_service(info)
print("REGISTERED", flush=True)
time.sleep(seconds)
zc.unregister_service(info)
zc.close()
print("UNREGISTERED", flush=True)
