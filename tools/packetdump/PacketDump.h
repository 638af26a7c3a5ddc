// Turns captured online-protocol bytes into protobuf text: streams of framed
// packets (4-byte big-endian length + serialised Packet), single packets or
// single raw envelopes.
#pragma once

#include <iosfwd>
#include <string>

namespace packetdump {

enum class InputKind {
    Framed,   // length-prefixed packets, one after another
    Packet,   // one serialised Packet, no length prefix
    Envelope, // one serialised com.vornhale.mm.Message
};

struct DumpOptions {
    InputKind kind = InputKind::Framed;
    // Passwords and session tokens print as "..." unless this is set.
    bool showSecrets = false;
};

// Largest frame accepted, the protobuf runtime's own limit for one parse.
constexpr size_t kMaxFrameSize = 64u * 1024u * 1024u;

// Writes the text of every packet or envelope in `data` to `out`, and a
// description of each fault to `err`. Returns false when the input is not
// well framed or a message cannot be read at all; complete framing with
// messages that merely lack required fields still returns true.
bool dump(const std::string& data, const DumpOptions& options, std::ostream& out, std::ostream& err);

// Reads hexadecimal text ("08 01 1a ..."): whitespace between digits is
// ignored, anything else is an error.
bool decodeHex(const std::string& text, std::string& bytes, std::string& error);

} // namespace packetdump
