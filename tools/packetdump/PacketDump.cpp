#include "PacketDump.h"

#include <async.pb.h>
#include <request.pb.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <set>
#include <type_traits>
#include <vector>

namespace packetdump {

namespace {

namespace pb = google::protobuf;
using com::vornhale::async::Packet;
using com::vornhale::mm::Message;

bool isSecretField(const pb::FieldDescriptor* field)
{
    static const std::set<std::string> names = {"pass", "password", "sessionToken", "hmac"};
    return field->type() == pb::FieldDescriptor::TYPE_STRING && names.count(field->name()) != 0;
}

// Replaces every set secret text, at any depth, by "...".
void maskSecrets(pb::Message& message)
{
    const auto* reflection = message.GetReflection();
    std::vector<const pb::FieldDescriptor*> fields;
    reflection->ListFields(message, &fields);
    for (const auto* field : fields) {
        if (isSecretField(field)) {
            if (field->is_repeated()) {
                for (int i = 0; i < reflection->FieldSize(message, field); ++i)
                    reflection->SetRepeatedString(&message, field, i, "...");
            } else {
                reflection->SetString(&message, field, "...");
            }
        } else if (field->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
            if (field->is_repeated()) {
                for (int i = 0; i < reflection->FieldSize(message, field); ++i)
                    maskSecrets(*reflection->MutableRepeatedMessage(&message, field, i));
            } else {
                maskSecrets(*reflection->MutableMessage(&message, field));
            }
        }
    }
}

std::string requestName(const Message& envelope)
{
    if (!envelope.has_request_number())
        return "no request number";
    const int number = envelope.request_number();
    const auto* ext = pb::DescriptorPool::generated_pool()->FindExtensionByNumber(Message::descriptor(), number);
    if (!ext)
        return "request " + std::to_string(number) + " (unknown)";
    return "request " + std::to_string(number) + " " + ext->name();
}

std::string toText(pb::Message& message, const DumpOptions& options)
{
    if (!options.showSecrets)
        maskSecrets(message);
    std::string text;
    pb::TextFormat::PrintToString(message, &text);
    return text;
}

std::string hexOf(const std::string& data)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        if (i)
            out += (i % 16 == 0) ? '\n' : ' ';
        auto b = static_cast<unsigned char>(data[i]);
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// Prints one message; returns false when its bytes cannot be read.
template <typename T>
bool dumpOne(const std::string& label, const std::string& data, const DumpOptions& options, std::ostream& out,
             std::ostream& err)
{
    T message;
    if (!message.ParsePartialFromString(data)) {
        err << label << ": malformed (" << data.size() << " bytes)\n";
        out << "# " << label << ": " << data.size() << " bytes, malformed\n" << hexOf(data) << "\n";
        return false;
    }
    out << "# " << label << ": " << data.size() << " bytes";
    if constexpr (std::is_same_v<T, Packet>) {
        out << ", id " << message.id();
        if (message.has_payload())
            out << ", " << requestName(message.payload());
        else
            out << ", no payload";
    } else {
        out << ", " << requestName(message);
    }
    if (!message.IsInitialized())
        out << ", incomplete: missing " << message.InitializationErrorString();
    out << "\n" << toText(message, options);
    return true;
}

} // namespace

bool dump(const std::string& data, const DumpOptions& options, std::ostream& out, std::ostream& err)
{
    switch (options.kind) {
    case InputKind::Packet:
        return dumpOne<Packet>("packet", data, options, out, err);
    case InputKind::Envelope:
        return dumpOne<Message>("envelope", data, options, out, err);
    case InputKind::Framed:
        break;
    }

    bool ok = true;
    size_t offset = 0;
    int index = 0;
    while (offset < data.size()) {
        ++index;
        if (data.size() - offset < 4) {
            err << "frame " << index << " at offset " << offset << ": truncated length ("
                << data.size() - offset << " bytes left)\n";
            return false;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(data.data() + offset);
        const uint32_t length = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
        offset += 4;
        if (length > kMaxFrameSize) {
            err << "frame " << index << " at offset " << offset - 4 << ": length " << length
                << " is over the limit of " << kMaxFrameSize << " bytes\n";
            return false;
        }
        if (length > data.size() - offset) {
            err << "frame " << index << " at offset " << offset - 4 << ": needs " << length << " bytes, "
                << data.size() - offset << " left\n";
            return false;
        }
        ok = dumpOne<Packet>("packet " + std::to_string(index), data.substr(offset, length), options, out, err)
            && ok;
        offset += length;
    }
    return ok;
}

bool decodeHex(const std::string& text, std::string& bytes, std::string& error)
{
    bytes.clear();
    int high = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            continue;
        }
        if (!std::isxdigit(c)) {
            error = "not a hexadecimal digit at offset " + std::to_string(i);
            return false;
        }
        const int value = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) {
            high = value;
        } else {
            bytes += static_cast<char>((high << 4) | value);
            high = -1;
        }
    }
    if (high >= 0) {
        error = "odd number of hexadecimal digits";
        return false;
    }
    return true;
}

} // namespace packetdump
