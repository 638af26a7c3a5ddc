/*
 * Splits "host", "host:port" or "[host]:port" into its parts, using kDefaultServerPort when no
 * port is given. The outputs are written only after the whole text has passed, so a failed call
 * leaves the caller's values alone.
 */
#include "asyncclient/ServerAddress.h"

namespace async {
namespace {

bool parsePort(const std::string& text, std::uint16_t& port)
{
    // At most five digits keeps std::stoul from overflowing; 65536 gets past this test and fails
    // the range test below.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long value = std::stoul(text);
    if (value == 0 || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

} // namespace

bool parseServerAddress(const std::string& address, std::string& host, std::uint16_t& port)
{
    std::string name = address;
    std::string portText;
    bool hasPort = false;
    if (!address.empty() && address[0] == '[') {
        const auto close = address.find(']');
        if (close == std::string::npos)
            return false;
        name = address.substr(1, close - 1);
        const std::string rest = address.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return false;
            hasPort = true;
            portText = rest.substr(1);
        }
    } else if (const auto colon = address.find(':'); colon != std::string::npos) {
        // The first colon splits, so an IPv6 address needs brackets: fe80::1 would leave ":1" as
        // the port and be refused.
        name = address.substr(0, colon);
        hasPort = true;
        portText = address.substr(colon + 1);
    }
    std::uint16_t parsed = kDefaultServerPort;
    if (name.empty() || (hasPort && !parsePort(portText, parsed)))
        return false;
    host = name;
    port = parsed;
    return true;
}

} // namespace async
