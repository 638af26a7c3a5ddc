#pragma once
// Ports for tests of programs that listen: a loopback port free to hand to
// a program, and where a port is listened on, as ss(8) shows it.
#include <string>

namespace testsupport {

// A loopback port nobody listens on now: the system's pick for a socket
// closed at once (0 when no socket could be made).
int freeLoopbackPort();

// The local addresses listening for TCP on the port, one a line
// ("127.0.0.1:8889\n"), empty when nothing listens there.
std::string tcpListeners(int port);

} // namespace testsupport
