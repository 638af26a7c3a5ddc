#pragma once
// Framing of the online game protocol: each com::vornhale::async::Packet
// travels as a 4-byte big-endian body length followed by the serialised
// packet. Contract: encodeFrame writes exactly length + body in one buffer;
// frameLength reads the 4 header bytes; a reader refuses any length above
// its bound before allocating.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace com::vornhale::async {
class Packet;
}

namespace async {

// Largest body the client accepts from the server by default. Real packets
// are a few kilobytes; game states stay far below this.
constexpr std::uint32_t kDefaultMaxFrameLength = 8u * 1024u * 1024u;

std::vector<char> encodeFrame(const com::vornhale::async::Packet& packet);

// The body length of a frame whose first 4 bytes are given.
std::uint32_t frameLength(const unsigned char* header);

} // namespace async
