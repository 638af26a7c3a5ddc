// packetdump: prints captured online-protocol packets as protobuf text.
#include "PacketDump.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

void usage(std::ostream& out)
{
    out << "usage: packetdump [--framed | --packet | --envelope] [--hex] [--show-secrets] [FILE ...]\n"
           "  --framed        4-byte big-endian length + Packet, repeated (default)\n"
           "  --packet        one Packet without length prefix\n"
           "  --envelope      one raw envelope (com.vornhale.mm.Message)\n"
           "  --hex           the input is hexadecimal text\n"
           "  --show-secrets  print passwords and session tokens as captured\n"
           "Reads standard input when no FILE is given or FILE is \"-\".\n";
}

bool readAll(const std::string& path, std::string& data)
{
    if (path == "-") {
        data.assign(std::istreambuf_iterator<char>(std::cin), {});
        return !std::cin.bad();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

} // namespace

int main(int argc, char** argv)
{
    packetdump::DumpOptions options;
    bool hex = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--framed")
            options.kind = packetdump::InputKind::Framed;
        else if (arg == "--packet")
            options.kind = packetdump::InputKind::Packet;
        else if (arg == "--envelope")
            options.kind = packetdump::InputKind::Envelope;
        else if (arg == "--hex")
            hex = true;
        else if (arg == "--show-secrets")
            options.showSecrets = true;
        else if (arg == "-h" || arg == "--help") {
            usage(std::cout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "packetdump: unknown option " << arg << "\n";
            usage(std::cerr);
            return 2;
        } else
            files.push_back(arg);
    }
    if (files.empty())
        files.push_back("-");

    bool ok = true;
    for (const auto& file : files) {
        std::string data;
        if (!readAll(file, data)) {
            std::cerr << "packetdump: cannot read " << file << "\n";
            ok = false;
            continue;
        }
        if (hex) {
            std::string bytes;
            std::string error;
            if (!packetdump::decodeHex(data, bytes, error)) {
                std::cerr << "packetdump: " << file << ": " << error << "\n";
                ok = false;
                continue;
            }
            data.swap(bytes);
        }
        if (files.size() > 1)
            std::cout << "## " << file << "\n";
        ok = packetdump::dump(data, options, std::cout, std::cerr) && ok;
    }
    return ok ? 0 : 1;
}
