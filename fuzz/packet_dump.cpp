// Captured online-protocol bytes as the packet dump tool reads them: the
// first byte picks framed packets, one packet or one envelope, and whether
// the rest is hexadecimal text; the rest is the capture.
#include "FuzzTarget.h"

#include "PacketDump.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    packetdump::DumpOptions options;
    options.kind = static_cast<packetdump::InputKind>(data[0] % 3);
    options.showSecrets = (data[0] & 0x10) != 0;
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 0x20) {
        std::string bytes, error;
        if (!packetdump::decodeHex(input, bytes, error))
            return 0;
        input.swap(bytes);
    }
    std::ostringstream out, err;
    packetdump::dump(input, options, out, err);
    return 0;
}
