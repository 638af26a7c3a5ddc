#include "PacketDump.h"

#include <async.pb.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace com::vornhale::async;
using packetdump::DumpOptions;
using packetdump::InputKind;

namespace {

std::string bytesOf(const std::string& hex)
{
    std::string out;
    std::string error;
    if (!packetdump::decodeHex(hex, out, error))
        throw std::invalid_argument(error);
    return out;
}

std::string frame(const std::string& packet)
{
    const auto n = static_cast<uint32_t>(packet.size());
    std::string out;
    out += static_cast<char>(n >> 24);
    out += static_cast<char>(n >> 16);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n);
    return out + packet;
}

struct Result {
    bool ok;
    std::string out;
    std::string err;
};

Result run(const std::string& data, DumpOptions options = {})
{
    std::ostringstream out;
    std::ostringstream err;
    bool ok = packetdump::dump(data, options, out, err);
    return {ok, out.str(), err.str()};
}

const std::string kDisconnect = "08 01 1A 06 08 91 03 8A 19 00";
const std::string kStatistics = "08 02 1A 08 08 98 03 C2 19 02 08 01";

} // namespace

TEST(PacketDump, FramedPacketsPrintInOrderWithTheirRequestNames)
{
    auto r = run(frame(bytesOf(kDisconnect)) + frame(bytesOf(kStatistics)));
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "# packet 1: 10 bytes, id 1, request 401 async_disconnect_request\n"
              "id: 1\n"
              "payload {\n"
              "  request_number: 401\n"
              "  [com.vornhale.async.AsyncDisconnectRequest.async_disconnect_request] {\n"
              "  }\n"
              "}\n"
              "# packet 2: 12 bytes, id 2, request 408 ask_server_statistics_request\n"
              "id: 2\n"
              "payload {\n"
              "  request_number: 408\n"
              "  [com.vornhale.async.AskServerStatisticsRequest.ask_server_statistics_request] {\n"
              "    subscribe: true\n"
              "  }\n"
              "}\n");
}

TEST(PacketDump, RawEnvelopeAndSinglePacket)
{
    auto env = run(bytesOf("08 89 06 CA 30 02 08 05"), {InputKind::Envelope, false});
    ASSERT_TRUE(env.ok);
    EXPECT_EQ(env.out,
              "# envelope: 8 bytes, request 777 ping_request\n"
              "request_number: 777\n"
              "[com.vornhale.mm.PingRequest.ping_request] {\n"
              "  timestamp: 5\n"
              "}\n");

    auto packet = run(bytesOf(kDisconnect), {InputKind::Packet, false});
    ASSERT_TRUE(packet.ok);
    EXPECT_NE(packet.out.find("request 401 async_disconnect_request"), std::string::npos);
}

TEST(PacketDump, BadFramingIsReported)
{
    struct Case {
        const char* name;
        std::string data;
        const char* message;
    };
    const Case cases[] = {
        {"short length", frame(bytesOf(kDisconnect)) + bytesOf("00 00"), "frame 2 at offset 14: truncated length"},
        {"short body", bytesOf("00 00 00 0B") + bytesOf(kDisconnect), "needs 11 bytes, 10 left"},
        {"huge length", bytesOf("7F FF FF FF 00"), "over the limit"},
    };
    for (const auto& c : cases) {
        auto r = run(c.data);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    }
}

TEST(PacketDump, MalformedPacketIsShownInHexAndTheRestStillPrints)
{
    auto r = run(frame(bytesOf("1A 05 08")) + frame(bytesOf(kDisconnect)));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.out.find("# packet 1: 3 bytes, malformed\n1a 05 08\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("# packet 2: 10 bytes, id 1"), std::string::npos) << r.out;
}

TEST(PacketDump, IncompleteAndUnknownContentIsShownAsRead)
{
    ActionRequiredRequest action;
    action.set_game_id(3);
    action.add_players()->set_name("ann");
    Packet packet;
    packet.mutable_payload()->set_request_number(500);
    *packet.mutable_payload()->MutableExtension(ActionRequiredRequest::action_required_request) = action;
    std::string wire;
    packet.SerializePartialToString(&wire);

    auto r = run(frame(wire) + frame(bytesOf("1A 08 08 FD 03 EA 1F 02 08 01")));
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_NE(r.out.find("id 0, request 500 action_required_request, incomplete: missing "), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("w_w_w_id"), std::string::npos);
    EXPECT_NE(r.out.find("request 509 (unknown)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("509 {\n    1: 1\n  }"), std::string::npos) << r.out;
}

TEST(PacketDump, SecretsAreMaskedUnlessAsked)
{
    Packet packet;
    packet.set_id(1);
    auto* envelope = packet.mutable_payload();
    envelope->set_request_number(400);
    auto* auth = envelope->MutableExtension(AsyncAuthRequest::async_auth_request);
    auth->set_name("ann");
    auth->set_pass("hunter2");
    auth->mutable_partner_token()->set_sessiontoken("ticket-123");
    std::string wire;
    packet.SerializeToString(&wire);

    auto masked = run(frame(wire));
    ASSERT_TRUE(masked.ok);
    EXPECT_EQ(masked.out.find("hunter2"), std::string::npos);
    EXPECT_EQ(masked.out.find("ticket-123"), std::string::npos);
    EXPECT_NE(masked.out.find("pass: \"...\""), std::string::npos) << masked.out;
    EXPECT_NE(masked.out.find("name: \"ann\""), std::string::npos);

    auto shown = run(frame(wire), {InputKind::Framed, true});
    EXPECT_NE(shown.out.find("hunter2"), std::string::npos);
    EXPECT_NE(shown.out.find("ticket-123"), std::string::npos);
}

TEST(PacketDump, HexTextInput)
{
    std::string out;
    std::string error;
    ASSERT_TRUE(packetdump::decodeHex("08 01\n1a 06 08 91 03 8a 19 00\n", out, error));
    EXPECT_EQ(out, bytesOf(kDisconnect));
    EXPECT_FALSE(packetdump::decodeHex("08 0", out, error));
    EXPECT_EQ(error, "odd number of hexadecimal digits");
    EXPECT_FALSE(packetdump::decodeHex("08 zz", out, error));
}

TEST(PacketDumpProgram, ReadsAFileAndExitsWithItsResult)
{
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("packetdump-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const auto good = dir / "good.hex";
    const auto bad = dir / "bad.bin";
    const auto out = dir / "out.txt";
    std::ofstream(good) << "00 00 00 0a " << kDisconnect << "\n";
    std::ofstream(bad, std::ios::binary) << std::string("\x00\x00\x00\x09\x08", 5);

    auto exitCode = [](const std::string& cmd) {
        int status = std::system(cmd.c_str());
        return (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    };
    const std::string tool = KV_PACKETDUMP;
    EXPECT_EQ(exitCode("'" + tool + "' --hex '" + good.string() + "' > '" + out.string() + "'"), 0);
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("async_disconnect_request"), std::string::npos) << text;
    EXPECT_EQ(exitCode("'" + tool + "' '" + bad.string() + "' > /dev/null 2>&1"), 1);
    EXPECT_EQ(exitCode("'" + tool + "' --nonsense > /dev/null 2>&1"), 2);
    std::filesystem::remove_all(dir);
}
