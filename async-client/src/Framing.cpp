/*
 * Builds packet frames with a four-byte big-endian length in front and reads that length back.
 */
#include "asyncclient/Framing.h"

#include <async.pb.h>

namespace async {

std::vector<char> encodeFrame(const com::vornhale::async::Packet& packet)
{
    // ByteSizeLong also caches the sizes that SerializeWithCachedSizesToArray relies on, so it
    // must come first, with the packet unchanged in between.
    const std::size_t size = packet.ByteSizeLong();
    std::vector<char> frame(size + 4);
    frame[0] = static_cast<char>((size >> 24) & 0xff);
    frame[1] = static_cast<char>((size >> 16) & 0xff);
    frame[2] = static_cast<char>((size >> 8) & 0xff);
    frame[3] = static_cast<char>(size & 0xff);
    packet.SerializeWithCachedSizesToArray(reinterpret_cast<std::uint8_t*>(frame.data() + 4));
    return frame;
}

std::uint32_t frameLength(const unsigned char* header)
{
    return (std::uint32_t(header[0]) << 24) | (std::uint32_t(header[1]) << 16) | (std::uint32_t(header[2]) << 8) |
           std::uint32_t(header[3]);
}

} // namespace async
