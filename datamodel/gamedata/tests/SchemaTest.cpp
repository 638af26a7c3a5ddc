/*
 * Pins the wire bytes, default values and descriptors of the generated pb messages with
 * GoogleTest. Most tests build or parse one message and compare it with hand-written bytes, so a
 * renumbered field or a changed type shows up as a difference in bytes. The later tests walk the
 * descriptors and compare type names, extension numbers and a total count with fixed lists, so
 * adding a message to a schema means updating both its list and the count. The tests share helpers
 * but no state, and can run in whatever order.
 */
#include "dataModel.pb.h"
#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes unsigned char so that values above 0x7F, such as 0x81, can be listed without a narrowing
// error. The iterator pair keeps zero bytes, where a C string would end at the first one.
std::string bytes(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }

TEST(GameSchemas, PayloadlessKindsAreEventIdAlone)
{
    // 0x08 is the tag of field 1 as a varint (1 * 8 + 0). Kinds up to 127 fit in one byte, so 125
    // is 0x7D. 129 needs two: its low seven bits are 1, which with the continuation bit gives
    // 0x81, and the second byte 0x01 stands for 1 * 128.
    const struct { int kind; std::string wire; } cases[] = {
        {110, bytes({0x08, 0x6E})},       {116, bytes({0x08, 0x74})},
        {125, bytes({0x08, 0x7D})},       {126, bytes({0x08, 0x7E})},
        {129, bytes({0x08, 0x81, 0x01})}, {131, bytes({0x08, 0x83, 0x01})},
    };
    for (const auto& c : cases) {
        pb::GameEvent ev;
        ev.set_eventid(c.kind);
        EXPECT_EQ(ev.SerializeAsString(), c.wire) << c.kind;
        pb::GameEvent back;
        ASSERT_TRUE(back.ParseFromString(c.wire));
        EXPECT_EQ(back.eventid(), c.kind);
        // The id does not make a payload present. An event of kind 126 can arrive with its
        // extension unset, so a reader has to go by eventid and not by HasExtension.
        EXPECT_FALSE(back.HasExtension(pb::EndRedeployEvent::extensionID));
        EXPECT_FALSE(back.HasExtension(pb::EndConquerPhaseEvent::extensionID));
        EXPECT_FALSE(back.HasExtension(pb::EndCopyPhaseEvent::extensionID));
    }
}

TEST(GameSchemas, ExtensionsCarryTheirKindNumbers)
{
    // Nothing in protobuf ties an event id to an extension number. The tests set eventid 109, 120
    // and 126 next to the extension of the same number, and these constants hold the two in step.
    EXPECT_EQ(pb::PlayersAddedEvent::kExtensionIDFieldNumber, 101);
    EXPECT_EQ(pb::BonusEvent::kExtensionIDFieldNumber, 111);
    EXPECT_EQ(pb::RedeployTokenEvent::kExtensionIDFieldNumber, 113);
    EXPECT_EQ(pb::ShuffleLootEvent::kExtensionIDFieldNumber, 120);
    EXPECT_EQ(pb::EndOfGameOutcomeEvent::kExtensionIDFieldNumber, 123);
    EXPECT_EQ(pb::EndCopyPhaseEvent::kExtensionIDFieldNumber, 131);
    // 126 and 131 are EndRedeployEvent on the wire.
    pb::GameEvent ev;
    ev.set_eventid(126);
    // MutableExtension marks the extension present though nothing is set in it, so a tag and a
    // zero length are written. The HasExtension check at the end depends on that.
    ev.MutableExtension(pb::EndConquerPhaseEvent::extensionID);
    pb::GameEvent back;
    ASSERT_TRUE(back.ParseFromString(ev.SerializeAsString()));
    // The reference binds only if the extension's payload type is EndRedeployEvent, so the
    // compiler checks the type before the test runs.
    const pb::EndRedeployEvent& payload = back.GetExtension(pb::EndConquerPhaseEvent::extensionID);
    EXPECT_EQ(payload.ByteSizeLong(), 0u);
    EXPECT_TRUE(back.HasExtension(pb::EndConquerPhaseEvent::extensionID));
}

TEST(GameSchemas, UndeclaredExtensionIsKeptAndWrittenBack)
{
    // eventID 112, field 112 length-delimited with one byte.
    const std::string wire = bytes({0x08, 0x70, 0x82, 0x07, 0x01, 0x00});
    // The tag 0x82 0x07 decodes to 2 + 7 * 128 = 898, which is 112 * 8 + 2: field 112, wire type
    // 2. With no extension declared under 112 the parser files it among the unknown fields and
    // still succeeds.
    pb::GameEvent ev;
    ASSERT_TRUE(ev.ParseFromString(wire));
    EXPECT_EQ(ev.eventid(), 112);
    // Unknown fields are written after the known ones, so the bytes match because field 112
    // already came last in the input.
    EXPECT_EQ(ev.SerializeAsString(), wire);
}

TEST(GameSchemas, IncompleteExtensionFailsTheEnvelope)
{
    pb::GameEvent ev;
    ev.set_eventid(109);
    auto* attacked = ev.MutableExtension(pb::RegionAttackedEvent::extensionID);
    attacked->set_player_id(0);
    attacked->set_region_index(3);
    // The check descends into extensions, so a required field missing in the payload makes the
    // whole event incomplete, although eventid is set.
    EXPECT_FALSE(ev.IsInitialized());
    // The partial form skips the required-field check, which lets the incomplete event reach the
    // parsers below.
    const std::string wire = ev.SerializePartialAsString();
    pb::GameEvent back;
    // The bytes themselves are well formed; the parse fails at its closing check for required
    // fields. The partial parse of the same bytes therefore succeeds and yields region_index.
    EXPECT_FALSE(back.ParseFromString(wire));
    ASSERT_TRUE(back.ParsePartialFromString(wire));
    EXPECT_EQ(back.GetExtension(pb::RegionAttackedEvent::extensionID).region_index(), 3u);

    // eventid is required as well, so an empty envelope is already incomplete.
    pb::GameEvent noId;
    EXPECT_FALSE(noId.IsInitialized());
}

TEST(GameSchemas, UndeclaredEnumValueStaysUnknown)
{
    // region_id "a", terrain 11.
    const std::string wire = bytes({0x0A, 0x01, 'a', 0x10, 0x0B});
    pb::Region r;
    // 0x10 is the tag of field 2 as a varint. Its value 11 is not a declared terrain, so it goes
    // to the unknown fields and the required terrain stays unset. That gap, not the odd value,
    // makes the parse return false.
    EXPECT_FALSE(r.ParseFromString(wire));
    EXPECT_FALSE(r.has_terrain());
    // The getter falls back to the default, so an unset terrain looks like a farm by value; only
    // has_terrain tells the two apart.
    EXPECT_EQ(r.terrain(), pb::Region::FARM);
    EXPECT_EQ(r.region_id(), "a");
    ASSERT_EQ(r.unknown_fields().field_count(), 1);
    EXPECT_EQ(r.unknown_fields().field(0).number(), 2);
    EXPECT_EQ(r.unknown_fields().field(0).varint(), 11u);
    EXPECT_EQ(r.SerializePartialAsString(), wire);
}

TEST(GameSchemas, DeclaredDefaults)
{
    pb::GameState gs;
    EXPECT_EQ(gs.active_player_id(), -1);
    EXPECT_EQ(gs.current_player_id(), -1);
    EXPECT_EQ(gs.first_player_id(), 0u);
    // Unset fields are not written, and the reads above did not set them.
    EXPECT_EQ(gs.SerializeAsString(), "");
    // Setting a field to its own default still makes it present in proto2, so it costs bytes from
    // here on.
    gs.set_current_player_id(-1);
    EXPECT_TRUE(gs.has_current_player_id());
    // A negative int32 is sign-extended to 64 bits before encoding, and 64 bits in groups of seven
    // take ten bytes.
    EXPECT_EQ(gs.SerializeAsString().size(), 12u);  // tag(2 bytes) + 10-byte varint
    gs.Clear();
    EXPECT_FALSE(gs.has_current_player_id());

    pb::GameOptions opts;
    EXPECT_TRUE(opts.automatic_defeated_redeploy());
    pb::SingleDeviceGameOptions::PlayerAttributes attrs;
    EXPECT_EQ(attrs.player_color(), -1);
    pb::BotDescriptor bot;
    EXPECT_EQ(bot.personality(), pb::BotDescriptor::DEFAULT_BOT);
    pb::RiverBorderState rbs;
    EXPECT_EQ(rbs.state(), pb::RiverBorderState::TOP);

    // Unset sub-messages read as default instances, never null, and set nothing.
    EXPECT_EQ(&gs.state(), &pb::PlayerState::default_instance());
    // The chained read passes through the default instance, so it needs no null check; a size of 0
    // converts to false.
    EXPECT_FALSE(gs.end_of_game_outcome().player_outcomes_size());
    EXPECT_FALSE(gs.has_state());
}

TEST(GameSchemas, NegativeShuffleValueRoundTrips)
{
    pb::GameEvent ev;
    ev.set_eventid(120);
    // 0x80000001 is above the int32 maximum, so it travels as the negative number with the same
    // bits, -2147483647. The cast back to uint32_t restores it.
    ev.MutableExtension(pb::ShuffleLootEvent::extensionID)->set_shuffle_rand(static_cast<int32_t>(0x80000001u));
    const std::string wire = ev.SerializeAsString();
    pb::GameEvent back;
    ASSERT_TRUE(back.ParseFromString(wire));
    EXPECT_EQ(static_cast<uint32_t>(back.GetExtension(pb::ShuffleLootEvent::extensionID).shuffle_rand()), 0x80000001u);
}

TEST(GameSchemas, RepeatedIntsAreUnpackedAndPackedIsAccepted)
{
    pb::GameState gs;
    gs.add_race_pile_id(3);
    gs.add_race_pile_id(7);
    // Field 18 as a varint has the tag 18 * 8 = 144, written 0x90 0x01. In the unpacked form the
    // tag is repeated before each value.
    EXPECT_EQ(gs.SerializeAsString(), bytes({0x90, 0x01, 0x03, 0x90, 0x01, 0x07}));
    pb::GameState packed;
    // 0x92 0x01 is 146 = 18 * 8 + 2, the length-delimited form, followed by a length of 2 and both
    // values. Protobuf parsers take either form, whichever one the schema declares.
    ASSERT_TRUE(packed.ParseFromString(bytes({0x92, 0x01, 0x02, 0x03, 0x07})));
    ASSERT_EQ(packed.race_pile_id_size(), 2);
    EXPECT_EQ(packed.race_pile_id(1), 7);
}

}  // namespace

#include "gameBoxUIConfig.pb.h"

#include <google/protobuf/descriptor.h>

namespace {

// Message types of a file in file order, each nested type right after its parent.
void collect(const google::protobuf::Descriptor* d, std::vector<std::string>* out)
{
    // name() is the short name, so SingleDeviceGameOptions::PlayerAttributes is listed as plain
    // "PlayerAttributes".
    out->push_back(d->name());
    for (int i = 0; i < d->nested_type_count(); ++i)
        collect(d->nested_type(i), out);
}

std::vector<std::string> typesOf(const google::protobuf::FileDescriptor* file)
{
    std::vector<std::string> out;
    // Only top-level messages are visited here, since collect descends into the nested ones
    // itself.
    for (int i = 0; i < file->message_type_count(); ++i)
        collect(file->message_type(i), &out);
    return out;
}

TEST(GameSchemas, FilesHoldTheirTypesInOrder)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(typesOf(pb::GameState::descriptor()->file()),
              (V{"PlayerState", "TokenID", "Tokens", "ComboID", "Combo", "Player", "Adjacence", "RegionState",
                 "AvailableCombo", "ComboStatistics", "PlayerStatistics", "GameStatistics", "GameState", "Bonus",
                 "Location", "PlayerOutcome", "EndOfGameOutcome", "MoveTokens", "MoveToken", "TokenState",
                 "BotDescriptor", "SingleDeviceGameOptions", "PlayerAttributes", "GameOptions",
                 "KestrevaleSpecificGameConfiguration", "OnlineUserData", "Game", "AttackModifier", "PlayerVersion",
                 "RulesVersion"}));
    EXPECT_EQ(typesOf(pb::GameEvent::descriptor()->file()),
              (V{"GameEvent", "PlayersAddedEvent", "PlayerInfo", "GameStateEvent", "StartTurnEvent",
                 "PlayerStateChangedEvent", "PickComboEvent", "ComboPickedEvent", "AttackRegionEvent",
                 "AttackingRegionEvent", "RegionAttackedEvent", "FinishCurrentStateEvent", "BonusEvent",
                 "RedeployTokenEvent", "RedeployingTokenEvent", "TokenRedeployedEvent", "PutInDeclineEvent",
                 "WentIntoDeclineEvent", "WaitingForPlayerEvent", "DiceEvent", "ShuffleLootEvent",
                 "EndOfGameOutcomeEvent", "StateChangedToDefeatedRedeployEvent", "EndRedeployEvent",
                 "EndConquerPhaseEvent", "PayCoinEvent", "CoinsPayedEvent", "RollDieEvent", "CopyPowerEvent",
                 "EndCopyPhaseEvent", "ReplayEvents", "BatchEvents", "AsyncMulticastData", "ClientReplay", "Action",
                 "AsyncCommitData", "AsyncSummaryData", "AsyncUserData", "KV2Multicast", "KV2Commit",
                 "KV2LocalPacket"}));
    EXPECT_EQ(typesOf(pb::Board::descriptor()->file()),
              (V{"Region", "RiverBorder", "Board", "BoardDescriptor", "GameBox", "Tile", "Subtile", "RealmBox",
                 "SubtileState", "RiverBorderState", "TileState", "RealmState"}));
    EXPECT_EQ(typesOf(pb::BoardUIConfig::descriptor()->file()),
              (V{"Point", "RegionUIConfig", "BoardUIConfig", "TokenUIConfig", "StandAloneConfig", "TokenUIConfigs"}));
    EXPECT_EQ(pb::GameEvent::descriptor()->file()->dependency(0)->name(), "gameObjects.proto");
    EXPECT_EQ(pb::Board::descriptor()->file()->dependency_count(), 0);
}

TEST(GameSchemas, ExtensionsOfGameEvent)
{
    const auto* range = pb::GameEvent::descriptor()->extension_range(0);
    EXPECT_EQ(range->start, 100);
    // Field numbers have 29 bits, and 536870912 is 2 to the power of 29.
    EXPECT_EQ(range->end, 536870912);  // exclusive: 536870911 is the last
    const auto* file = pb::GameEvent::descriptor()->file();
    std::vector<int> numbers;
    for (int i = 0; i < file->message_type_count(); ++i) {
        const auto* d = file->message_type(i);
        for (int e = 0; e < d->extension_count(); ++e) {
            const auto* ext = d->extension(e);
            EXPECT_EQ(ext->name(), "extensionID");
            EXPECT_EQ(ext->containing_type(), pb::GameEvent::descriptor());
            EXPECT_FALSE(ext->is_required());
            // An extension normally carries the message that declares it. For 125, 126 and 131 the
            // payload has to be EndRedeployEvent, whatever message declares them.
            const bool endType = ext->number() == 125 || ext->number() == 126 || ext->number() == 131;
            EXPECT_EQ(ext->message_type()->name(), endType ? std::string("EndRedeployEvent") : d->name());
            // Numbers are kept in declaration order and not sorted, so the comparison below also
            // requires the schema to declare its extensions in rising order.
            numbers.push_back(ext->number());
        }
    }
    std::vector<int> expected;
    // 101 to 131 are 31 numbers; without 112, 121 and 122 the list holds 28. Declaring an
    // extension under one of those three fails the test.
    for (int n = 101; n <= 131; ++n)
        if (n != 112 && n != 121 && n != 122)
            expected.push_back(n);
    EXPECT_EQ(numbers, expected);
}

TEST(GameSchemas, EveryTypeIsReachableByName)
{
    const auto* pool = google::protobuf::DescriptorPool::generated_pool();
    auto* factory = google::protobuf::MessageFactory::generated_factory();
    int count = 0;
    for (const auto* file : {pb::GameState::descriptor()->file(), pb::GameEvent::descriptor()->file(),
                             pb::Board::descriptor()->file(), pb::BoardUIConfig::descriptor()->file()}) {
        EXPECT_EQ(file->package(), "pb");
        // A stack replaces recursion here; the visiting order does not matter because types are
        // only looked up and counted.
        std::vector<const google::protobuf::Descriptor*> todo;
        for (int i = 0; i < file->message_type_count(); ++i)
            todo.push_back(file->message_type(i));
        while (!todo.empty()) {
            const auto* d = todo.back();
            todo.pop_back();
            for (int i = 0; i < d->nested_type_count(); ++i)
                todo.push_back(d->nested_type(i));
            const auto* found = pool->FindMessageTypeByName(d->full_name());
            // A pool holds one descriptor per type, so the lookup must return the very same
            // pointer. ASSERT stops the test before a null result could reach GetPrototype.
            ASSERT_EQ(found, d) << d->full_name();
            EXPECT_NE(factory->GetPrototype(found), nullptr);
            ++count;
        }
    }
    // The sum of the four files: 30 + 41 + 12 + 6, the lengths of the lists in
    // FilesHoldTheirTypesInOrder.
    EXPECT_EQ(count, 89);
}

TEST(GameSchemas, RequiredFieldsAreCheckedOnParseNotOnWrite)
{
    pb::BoardDescriptor descriptor;
    descriptor.set_filename("board");
    std::string wire;
    ASSERT_TRUE(descriptor.SerializePartialToString(&wire));
    EXPECT_FALSE(wire.empty());
    pb::BoardDescriptor back;
    EXPECT_FALSE(back.ParseFromString(wire));
    EXPECT_EQ(back.filename(), "board");  // what was read stays
    // The string names the required fields that are still missing, so filename is absent from it.
    EXPECT_EQ(back.InitializationErrorString(), "nbPlayers");

    pb::Board board;
    board.add_region()->set_region_id("a");
    // The path leads through the repeated field with its index, which points to the exact region
    // at fault.
    EXPECT_EQ(board.InitializationErrorString(), "region[0].terrain");
}

TEST(GameSchemas, CopyOntoItselfChangesNothing)
{
    pb::ComboID id;
    id.set_race_class_id(4);
    // CopyFrom clears its target before merging, so without its test for the same object this call
    // would wipe the id.
    id.CopyFrom(id);
    EXPECT_EQ(id.race_class_id(), 4);
    EXPECT_TRUE(id.has_race_class_id());
}

}  // namespace
