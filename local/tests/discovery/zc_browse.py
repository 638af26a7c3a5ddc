"""Browses for the game's service type with python-zeroconf and prints each
host found with its port, addresses and TXT pairs, one line per host."""
import socket
import sys
import time

from zeroconf import ServiceBrowser, ServiceStateChange, Zeroconf

SERVICE = "_kv2vornhale._tcp.local."
seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 5.0
seen = set()


def on_change(zeroconf, service_type, name, state_change):
    if state_change is not ServiceStateChange.Added or name in seen:
        return
    info = zeroconf.get_service_info(service_type, name, timeout=3000)
    if info is None:
        print("UNRESOLVED", name, flush=True)
        return
    seen.add(name)
    addresses = ",".join(socket.inet_ntoa(a) for a in info.addresses)
    pairs = " ".join(
        "%s=%s" % (k.decode(), (v or b"").decode()) for k, v in sorted(info.properties.items()))
    print("FOUND", name, info.port, addresses, pairs, flush=True)


zc = Zeroconf()
ServiceBrowser(zc, SERVICE, handlers=[on_change])
time.sleep(seconds)
zc.close()
