// Network namespaces of tests, made and removed with ip(8).
#include "testsupport/NetNamespace.h"

#include "testsupport/Files.h"
#include "testsupport/Processes.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace testsupport {

namespace {
// Shared by both classes, so that each namespace made in this process gets a serial of its own,
// also from several threads.
std::atomic<int> pairCounter{0};
}

NetnsPair::NetnsPair()
{
    if (::geteuid() != 0 || !haveCommand("ip"))
        return;
    const int serial = pairCounter++;
    // Kept short because Linux allows an interface name 15 characters. Process 1234567 with serial
    // 2 gives the tag "345672" and the interface "kva345672".
    const std::string tag = std::to_string(::getpid() % 100000) + std::to_string(serial);
    _a = "kvla" + tag;
    _b = "kvlb" + tag;
    _vethA = "kva" + tag;
    _vethB = "kvb" + tag;
    const int subnet = 10 + static_cast<int>((::getpid() + serial + 1) % 200);
    _addrA = "10.77." + std::to_string(subnet) + ".1";
    _addrB = "10.77." + std::to_string(subnet) + ".2";
    // The order matters. Both namespaces must exist before the veth ends move into them, and the
    // addresses come after the move, which would drop them. The multicast routes come last, as a
    // route needs its device up; without them multicast has no way out, there being no default
    // route. With "set -e" the first failing command ends the script and makes its status nonzero.
    const std::string script = "set -e\n"
                               "ip netns add " +
                               _a +
                               "\n"
                               "ip netns add " +
                               _b +
                               "\n"
                               "ip link add " +
                               _vethA + " type veth peer name " + _vethB +
                               "\n"
                               "ip link set " +
                               _vethA + " netns " + _a +
                               "\n"
                               "ip link set " +
                               _vethB + " netns " + _b +
                               "\n"
                               "ip -n " +
                               _a + " addr add " + _addrA + "/24 dev " + _vethA +
                               "\n"
                               "ip -n " +
                               _b + " addr add " + _addrB + "/24 dev " + _vethB +
                               "\n"
                               "ip -n " +
                               _a +
                               " link set lo up\n"
                               "ip -n " +
                               _b +
                               " link set lo up\n"
                               "ip -n " +
                               _a + " link set " + _vethA +
                               " up\n"
                               "ip -n " +
                               _b + " link set " + _vethB +
                               " up\n"
                               "ip -n " +
                               _a + " route add 224.0.0.0/4 dev " + _vethA +
                               "\n"
                               "ip -n " +
                               _b + " route add 224.0.0.0/4 dev " + _vethB + "\n";
    const std::string path = tempPath("netns-" + tag + ".sh");
    writeFile(path, script);
    _ready = std::system(("timeout 20 sh " + path + " >/dev/null 2>&1").c_str()) == 0;
    std::remove(path.c_str());
    // A script that stopped halfway may have made a namespace already.
    if (!_ready)
        _cleanup();
}

NetnsPair::~NetnsPair() { _cleanup(); }

// A new namespace holds nothing but a loopback interface that is down, so no link or address has
// to be set up.
NetnsWithoutNetwork::NetnsWithoutNetwork()
{
    if (::geteuid() != 0 || !haveCommand("ip"))
        return;
    _name = "kvln" + std::to_string(::getpid() % 100000) + std::to_string(pairCounter++);
    _ready = std::system(("timeout 20 ip netns add " + _name + " >/dev/null 2>&1").c_str()) == 0;
    // The empty name tells the destructor that there is nothing to delete.
    if (!_ready)
        _name.clear();
}

NetnsWithoutNetwork::~NetnsWithoutNetwork()
{
    if (_name.empty())
        return;
    const int status = std::system(("ip netns del " + _name + " >/dev/null 2>&1").c_str());
    (void)status;
}

// Runs after a failed setup and again from the destructor; clearing the names makes the second
// call do nothing. The commands are joined by a semicolon so that the second namespace is deleted
// even when deleting the first fails.
void NetnsPair::_cleanup()
{
    if (_a.empty())
        return;
    const std::string command = "ip netns del " + _a + " >/dev/null 2>&1; ip netns del " + _b + " >/dev/null 2>&1";
    const int status = std::system(command.c_str()); // fails only when they are gone already
    (void)status;
    _a.clear();
    _b.clear();
}

} // namespace testsupport
