#pragma once
// Raw bytes of the local-network framing, for tests that act as a peer
// speaking the wire format by hand: a frame is its type and payload length
// (both 4-byte big-endian) followed by the payload.
#include <cstdint>
#include <string>

namespace localtest {

inline std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

inline std::string frame(uint32_t type, const std::string& payload)
{
    return be32(type) + be32(static_cast<uint32_t>(payload.size())) + payload;
}

} // namespace localtest
