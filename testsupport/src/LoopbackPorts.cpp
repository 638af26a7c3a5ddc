/*
 * Gets a free TCP port on the loopback address from the kernel, and lists the local addresses that
 * listen on a given port as ss reports them.
 */
#include "testsupport/LoopbackPorts.h"

#include "testsupport/Processes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

namespace testsupport {

int freeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    // The port stays zero, which makes bind pick a free one; getsockname then reads it back. A
    // result of 0 means failure.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    const bool named = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                       ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    ::close(s);
    return named ? ntohs(a.sin_port) : 0;
}

std::string tcpListeners(int port)
{
    std::string out, mine;
    runCommand("ss -ltnH", &out);
    std::istringstream in(out);
    const std::string suffix = ":" + std::to_string(port);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string state, recvQ, sendQ, local;
        fields >> state >> recvQ >> sendQ >> local;
        if (local.size() > suffix.size() && local.compare(local.size() - suffix.size(), suffix.size(), suffix) == 0)
            mine += local + "\n";
    }
    return mine;
}

} // namespace testsupport
