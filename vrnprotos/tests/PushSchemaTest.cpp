#include "ProtoTestSupport.h"

#include <game.pb.h>
#include <push.pb.h>
#include <steam.pb.h>

#include <gtest/gtest.h>

#include <cstdint>

using namespace com::vornhale::game::push;
using prototest::bytes;
using prototest::hex;
using prototest::serialized;

TEST(PushSchema, SteamDeviceTokenIsDecimalDigitsThenType)
{
    const uint64_t steamId = 76561197960287930ULL;
    DeviceType device;
    device.set_token(std::to_string(steamId));
    device.set_type(Devices::STEAM);

    EXPECT_EQ(hex(serialized(device)),
              hex(bytes("0A 11") + "76561197960287930" + bytes("10 05")));

    DeviceType back;
    ASSERT_TRUE(back.ParseFromString(serialized(device)));
    EXPECT_EQ(back.token(), "76561197960287930");
    EXPECT_EQ(back.type(), Devices::STEAM);
}

TEST(PushSchema, EmptyDevicesReadsIosWithoutTypeSet)
{
    Devices devices;
    EXPECT_FALSE(devices.has_type());
    EXPECT_EQ(devices.type(), Devices::IOS);
    EXPECT_EQ(serialized(devices), "");
}

TEST(PushSchema, DeviceTypeNeedsTokenAndType)
{
    DeviceType onlyToken;
    onlyToken.set_token("abc");
    EXPECT_FALSE(onlyToken.IsInitialized());

    DeviceType parsed;
    EXPECT_FALSE(parsed.ParseFromString(serialized(onlyToken)));
    EXPECT_TRUE(parsed.ParsePartialFromString(serialized(onlyToken)));
    EXPECT_EQ(parsed.token(), "abc");
}

TEST(PushSchema, UndeclaredDeviceKindIsKeptAsUnknownField)
{
    // token "x", type 13 (not a kind)
    const std::string wire = bytes("0A 01 78 10 0D");
    DeviceType device;
    ASSERT_TRUE(device.ParsePartialFromString(wire));
    EXPECT_FALSE(device.has_type());
    EXPECT_EQ(device.type(), Devices::IOS);
    EXPECT_EQ(device.GetReflection()->GetUnknownFields(device).field_count(), 1);
    EXPECT_EQ(hex(serialized(device)), hex(wire));
}

TEST(PushSchema, SteamContextExtensionSurvivesParseAndSerialise)
{
    PushContext context;
    auto* steam = context.MutableExtension(SteamPushContext::steam);
    steam->mutable_session_id()->set_session_id("session-1");
    steam->set_context(42);
    auto* player = steam->add_players();
    player->set_name("ann");
    player->set_id(1);
    player->set_w_w_w_id(900);

    PushContext back;
    ASSERT_TRUE(back.ParseFromString(serialized(context)));
    ASSERT_TRUE(back.HasExtension(SteamPushContext::steam));
    const auto& s = back.GetExtension(SteamPushContext::steam);
    EXPECT_EQ(s.session_id().session_id(), "session-1");
    EXPECT_EQ(s.context(), 42);
    ASSERT_EQ(s.players_size(), 1);
    EXPECT_EQ(s.players(0).w_w_w_id(), 900);
    EXPECT_EQ(serialized(back), serialized(context));
}

TEST(PushSchema, SteamContextNeedsPlayersRequiredFields)
{
    PushContext context;
    auto* player = context.MutableExtension(SteamPushContext::steam)->add_players();
    player->set_name("ann");
    player->set_id(1);
    EXPECT_FALSE(context.IsInitialized());
    player->set_w_w_w_id(2);
    EXPECT_TRUE(context.IsInitialized());
}

TEST(PushSchema, TokenMessageWithInvalidTokensParsesInOrder)
{
    TokenMessage report;
    report.set_request_id(3);
    auto* invalid = report.MutableExtension(InvalidTokenMessage::invalid_token_message);
    for (const char* token : {"first", "second"}) {
        auto* d = invalid->add_token();
        d->set_token(token);
        d->set_type(Devices::GCM);
    }

    TokenMessage back;
    ASSERT_TRUE(back.ParseFromString(serialized(report)));
    EXPECT_EQ(back.request_id(), 3);
    const auto& tokens = back.GetExtension(InvalidTokenMessage::invalid_token_message).token();
    ASSERT_EQ(tokens.size(), 2);
    EXPECT_EQ(tokens[0].token(), "first");
    EXPECT_EQ(tokens[1].token(), "second");

    report.clear_request_id();
    EXPECT_FALSE(back.ParseFromString(serialized(report)));
}

TEST(PushSchema, NotificationReadsTheOnlineNotificationRecordsBytes)
{
    // action_key/localized_key/localized_arg/payload use the same numbers.
    Notification n;
    n.set_actionkey("open");
    n.set_key("YourTurn");
    n.add_values("ann");
    n.add_values("3");
    n.set_payload(bytes("00 FF"));
    EXPECT_EQ(hex(serialized(n)),
              hex(bytes("0A 04") + "open" + bytes("12 08") + "YourTurn" + bytes("1A 03") + "ann"
                  + bytes("1A 01") + "3" + bytes("22 02 00 FF")));
}

TEST(PushSchema, ExtensionsAreRegisteredWithTheirExtendees)
{
    const auto* pool = google::protobuf::DescriptorPool::generated_pool();
    struct Row {
        const char* extendee;
        int number;
        const char* name;
    };
    const Row rows[] = {
        {"com.vornhale.game.push.PushRegistration", 100, "com.vornhale.game.push.SteamPushRegistration.steam"},
        {"com.vornhale.game.push.PushContext", 100, "com.vornhale.game.push.SteamPushContext.steam"},
        {"com.vornhale.game.push.TokenMessage", 100, "com.vornhale.game.push.InvalidTokenMessage.invalid_token_message"},
        {"com.vornhale.game.push.TokenMessage", 101, "com.vornhale.game.push.TokenChangedMessage.token_changed_message"},
    };
    for (const auto& row : rows) {
        const auto* extendee = pool->FindMessageTypeByName(row.extendee);
        ASSERT_NE(extendee, nullptr) << row.extendee;
        const auto* ext = pool->FindExtensionByNumber(extendee, row.number);
        ASSERT_NE(ext, nullptr) << row.extendee << " " << row.number;
        EXPECT_EQ(ext->full_name(), row.name);
        EXPECT_EQ(ext->label(), google::protobuf::FieldDescriptor::LABEL_OPTIONAL);
        EXPECT_EQ(ext->type(), google::protobuf::FieldDescriptor::TYPE_MESSAGE);
    }
    // Importing the push schema registers the Steam player extension too.
    EXPECT_NE(pool->FindExtensionByNumber(com::vornhale::Player::descriptor(), 100), nullptr);
}
