#pragma once
// Splitting of the online server address "host[:port]" ("[v6]:port" for
// IPv6 literals). Contract: without a port the protocol's 2445 is used; a
// port must be decimal digits only, 1 to 65535; anything else is refused
// (false) and the outputs are left unchanged.
#include <cstdint>
#include <string>

namespace async {

constexpr std::uint16_t kDefaultServerPort = 2445;

bool parseServerAddress(const std::string& address, std::string& host, std::uint16_t& port);

} // namespace async
