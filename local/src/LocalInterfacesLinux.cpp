// Adapter list of Linux: getifaddrs for names, flags and addresses, the link
// type from /sys/class/net (or the socket layer when sysfs shows another
// network namespace).
#include "vrnlocal/mdns/MdnsSocket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_arp.h>
#include <linux/wireless.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <map>

namespace mdns {

namespace {

bool readSysfs(const std::string& name, const char* leaf, std::string& out)
{
    std::ifstream in("/sys/class/net/" + name + "/" + leaf);
    if (!in)
        return false;
    std::getline(in, out);
    return true;
}

bool sysfsExists(const std::string& name, const char* leaf)
{
    std::ifstream in("/sys/class/net/" + name + "/" + leaf);
    return static_cast<bool>(in);
}

int unsignedPrefix(const sockaddr* mask)
{
    if (!mask || mask->sa_family != AF_INET)
        return 32;
    uint32_t m = ntohl(reinterpret_cast<const sockaddr_in*>(mask)->sin_addr.s_addr);
    int n = 0;
    while (m & 0x80000000u) {
        ++n;
        m <<= 1;
    }
    return n;
}

uint32_t linkType(const std::string& name)
{
    int arpType = -1;
    bool wireless = false;
    std::string text;
    // sysfs belongs to the namespace it was mounted in; trust it only when it
    // describes the same interface this thread sees.
    const unsigned index = if_nametoindex(name.c_str());
    // The order matters because text is reused: it must be compared with the index before the read
    // of "type" overwrites it. An index of 0 means this thread sees no such interface, which sends
    // the lookup to the ioctl branch.
    if (readSysfs(name, "ifindex", text) && index != 0 && std::to_string(index) == text &&
        readSysfs(name, "type", text)) {
        arpType = std::atoi(text.c_str());
        wireless = sysfsExists(name, "wireless/.") || sysfsExists(name, "phy80211/name");
    } else {
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (fd >= 0) {
            // Zero-filled requests and a copy limit of IFNAMSIZ - 1 keep the names
            // null-terminated.
            ifreq req{};
            std::strncpy(req.ifr_name, name.c_str(), IFNAMSIZ - 1);
            if (::ioctl(fd, SIOCGIFHWADDR, &req) == 0)
                arpType = req.ifr_hwaddr.sa_family;
            iwreq wreq{};
            std::strncpy(wreq.ifr_name, name.c_str(), IFNAMSIZ - 1);
            wireless = ::ioctl(fd, SIOCGIWNAME, &wreq) == 0;
            ::close(fd);
        }
    }
    if (arpType == ARPHRD_LOOPBACK)
        return kIfTypeLoopback;
    // Wi-Fi adapters commonly report the Ethernet ARP type too, so the wireless flag decides
    // between them.
    if (arpType == ARPHRD_ETHER)
        return wireless ? kIfTypeIeee80211 : kIfTypeEthernet;
    if (arpType == ARPHRD_IEEE80211 || arpType == ARPHRD_IEEE80211_RADIOTAP)
        return kIfTypeIeee80211;
    return kIfTypeOther;
}

} // namespace

std::vector<AdapterInfo> readAdapters()
{
    std::vector<AdapterInfo> adapters;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return adapters;
    std::map<std::string, std::size_t> byName;
    // getifaddrs lists an interface once per address, so entries are merged by name; the first one
    // seen sets link type, status and flags.
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_name)
            continue;
        std::string name = it->ifa_name;
        auto found = byName.find(name);
        if (found == byName.end()) {
            AdapterInfo a;
            a.name = name;
            a.friendlyName = name;
            a.ifType = linkType(name);
            std::string text;
            a.description = name;
            // Status 1 needs both flags: an enabled adapter without a carrier lacks IFF_RUNNING
            // and gets 2.
            const bool up = (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING);
            a.operStatus = up ? 1 : 2;
            if (!(it->ifa_flags & IFF_MULTICAST))
                a.flags |= kAdapterNoMulticast;
            // Stores an index, taken before push_back, because a pointer into the vector would
            // dangle when it grows.
            found = byName.emplace(name, adapters.size()).first;
            adapters.push_back(std::move(a));
        }
        // ifa_addr may be null, and other families are skipped, so an adapter without IPv4 stays
        // in the result with an empty unicast list.
        if (it->ifa_addr && it->ifa_addr->sa_family == AF_INET) {
            const auto* sin = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
            AdapterInfo::Unicast u;
            u.address = asio::ip::address_v4(ntohl(sin->sin_addr.s_addr));
            u.prefixLength = static_cast<unsigned>(unsignedPrefix(it->ifa_netmask));
            adapters[found->second].unicast.push_back(u);
        }
    }
    ::freeifaddrs(list);
    return adapters;
}

} // namespace mdns
