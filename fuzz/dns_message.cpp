// Multicast DNS datagrams as the discovery socket receives them from any
// device on the network: read, printed, and written back.
#include "FuzzTarget.h"

#include "vrnlocal/mdns/DnsMessage.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const mdns::Message message = mdns::Message::fromBinary(data, size);
    (void)message.toString();
    try {
        (void)message.toBinary();
    } catch (const std::out_of_range&) {
    } catch (const std::length_error&) {
        // Both documented refusals of the writer.
    }
    return 0;
}
