/*
 * Checks the frame that encodeFrame builds, a four-byte length before the serialized packet, and
 * that frameLength reads such a length back. Frames are compared as hex text, so a failed test
 * prints both in readable form.
 */
#include "asyncclient/Framing.h"

#include <async.pb.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string hex(const std::vector<char>& bytes)
{
    std::string text;
    char buffer[4];
    for (char c : bytes) {
        // Without the cast a negative char would print as eight digits and be cut off by the
        // four-byte buffer.
        std::snprintf(buffer, sizeof buffer, "%s%02X", text.empty() ? "" : " ", static_cast<unsigned char>(c));
        text += buffer;
    }
    return text;
}

com::vornhale::async::Packet enterLobbyPacket(int senderIndex)
{
    com::vornhale::async::Packet packet;
    packet.set_id(senderIndex);
    auto* envelope = packet.mutable_payload();
    envelope->set_request_number(600);
    envelope->MutableExtension(com::vornhale::async::EnterLobbyRequest::enter_lobby_request);
    return packet;
}

} // namespace

TEST(Framing, EnterLobbyWithSenderIndexFive)
{
    // The prefix 10 counts the bytes after it. 08 05 is the id, 1A 06 opens a payload of six
    // bytes, 08 D8 04 is 600 as a varint (0x58 + 4 * 128), and C2 25 00 is the empty extension
    // with tag 600 * 8 + 2 = 4802.
    EXPECT_EQ(hex(async::encodeFrame(enterLobbyPacket(5))), "00 00 00 0A 08 05 1A 06 08 D8 04 C2 25 00");
}

TEST(Framing, LengthIsBigEndianAndCountsOnlyTheBody)
{
    com::vornhale::async::Packet packet;
    packet.set_id(1);
    auto* chat =
        packet.mutable_payload()->MutableExtension(com::vornhale::async::MulticastChatRequest::multicast_chat_request);
    packet.mutable_payload()->set_request_number(524);
    // Lengths from 128 to 16383 take two bytes, so one more x adds exactly one byte and the size
    // cannot jump over 300.
    for (std::size_t n = 250; packet.ByteSizeLong() < 300; ++n)
        chat->set_text(std::string(n, 'x'));
    ASSERT_EQ(packet.ByteSizeLong(), 300u);
    auto frame = async::encodeFrame(packet);
    ASSERT_EQ(frame.size(), 304u);
    EXPECT_EQ(hex(std::vector<char>(frame.begin(), frame.begin() + 4)), "00 00 01 2C");
    const unsigned char header[4] = {0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(async::frameLength(header), 0x01020304u);
}
