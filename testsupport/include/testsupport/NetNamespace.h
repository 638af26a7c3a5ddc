#pragma once
// Network namespaces for tests of traffic between machines without leaving
// this one: two joined by a veth pair, or one without any network. Needs
// root and ip(8); without them a namespace is simply not ready() and the
// test skips. Everything made is removed again by the destructor.
#include <string>

namespace testsupport {

// Namespaces a() and b(), with addresses 10.77.N.1/24 and 10.77.N.2/24 on
// vethA() and vethB(), loopback up and a multicast route on each side.
class NetnsPair {
public:
    NetnsPair();
    ~NetnsPair();
    NetnsPair(const NetnsPair&) = delete;
    NetnsPair& operator=(const NetnsPair&) = delete;

    bool ready() const { return _ready; }
    const std::string& a() const { return _a; }
    const std::string& b() const { return _b; }
    const std::string& vethA() const { return _vethA; }
    const std::string& vethB() const { return _vethB; }
    const std::string& addrA() const { return _addrA; }
    const std::string& addrB() const { return _addrB; }

private:
    void _cleanup();

    std::string _a, _b, _vethA, _vethB, _addrA, _addrB;
    bool _ready = false;
};

// A namespace with no interface up, not even loopback: a machine without
// any network (every send fails with "Network is down").
class NetnsWithoutNetwork {
public:
    NetnsWithoutNetwork();
    ~NetnsWithoutNetwork();
    NetnsWithoutNetwork(const NetnsWithoutNetwork&) = delete;
    NetnsWithoutNetwork& operator=(const NetnsWithoutNetwork&) = delete;

    bool ready() const { return _ready; }
    const std::string& name() const { return _name; }

private:
    std::string _name;
    bool _ready = false;
};

} // namespace testsupport
