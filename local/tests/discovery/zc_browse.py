"""Browses for the game's service type with python-zeroconf and prints each
host found with its port, addresses and TXT pairs, one line per host.
zc_browse.py [seconds]: prints BROWSING once it listens, stops after the
first host found or after the given seconds."""
import socket
import sys
import threading

from zeroconf import ServiceBrowser, ServiceStateChange, Zeroconf

SERVICE = "_kv2vornhale._tcp.local."
seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60.0
seen = set()
found = threading.Event()


def on_change(zeroconf, service_type, name, state_change):
    if state_change is not ServiceStateChange.Added or name in seen:
        return
    info = zeroconf.get_service_info(service_type, name, timeout=20000)
    if info is None:
        print("UNRESOLVED", name, flush=True)
        return
    seen.add(name)
    addresses = ",".join(socket.inet_ntoa(a) for a in info.addresses)
    pairs = " ".join(
        "%s=%s" % (k.decode(), (v or b"").decode()) for k, v in sorted(info.properties.items()))
    print("FOUND", name, info.port, addresses, pairs, flush=True)
    found.set()


zc = Zeroconf()
ServiceBrowser(zc, SERVICE, handlers=[on_change])
print("BROWSING", flush=True)
found.wait(seconds)
zc.close()
