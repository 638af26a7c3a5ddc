"""Lists the service types announced on the link with python-zeroconf's
DNS-SD service-type enumeration (RFC 6763, section 9):
zc_types.py [seconds]. Each round prints TYPES and what it found; FOUND
follows once the game's type is among them (at most the given seconds)."""
import sys
import time

from zeroconf import Zeroconf, ZeroconfServiceTypes

SERVICE = "_kv2vornhale._tcp.local."
seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60.0
zc = Zeroconf()
end = time.monotonic() + seconds
found = False
while not found and time.monotonic() < end:
    types = ZeroconfServiceTypes.find(zc=zc, timeout=3)
    print("TYPES", " ".join(sorted(types)), flush=True)
    found = SERVICE in types
if found:
    print("FOUND", SERVICE, flush=True)
zc.close()
