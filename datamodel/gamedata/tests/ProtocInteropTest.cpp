// Our generated classes and protoc itself must agree on every byte: what we
// write decodes with protoc against our schemas, and what protoc encodes from
// text parses in our code to the same values.
#include "gameEvent.pb.h"
#include "gameObjects.pb.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using google::protobuf::Message;

// Given to protoc as the import path, so the schema files can be named without a directory in
// runProtoc.
const std::string kProtoDir = std::string(KV_SOURCE_ROOT) + "/datamodel/datamodelprotos";

// A fresh directory that lives as long as the object. The destructor deletes it with everything in
// it, so anything needed from it must be read before the object goes out of scope, and only one
// object should hold a given path.
struct TempDir {
    std::string path;
    TempDir()
    {
        // A writable array, since mkdtemp replaces the X characters in place with the unique part.
        char tmpl[] = "/tmp/kvprotoc.XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

std::string readProtocOutput(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The stream is flushed and closed when it goes out of scope, so the data is on disk before the
// shell command starts. Writing a std::string keeps embedded zero bytes, which encoded messages
// contain.
void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
}

// Runs protoc --encode/--decode with stdin and stdout redirected to files.
bool runProtoc(const std::string& mode, const std::string& type, const std::string& in, std::string* out)
{
    // Holds the in, out and err files of one run. It is destroyed on return, after the output has
    // been copied into strings.
    TempDir dir;
    writeFile(dir.path + "/in", in);
    // Both schema files are listed so that message types and extensions declared in either can be
    // resolved by name, such as the bracketed extension in the AttackEvent text.
    const std::string cmd = std::string(KV_PROTOC) + " --" + mode + "=" + type + " -I'" + kProtoDir +
                            "' gameObjects.proto gameEvent.proto < '" + dir.path + "/in' > '" + dir.path +
                            "/out' 2> '" + dir.path + "/err'";
    const int rc = std::system(cmd.c_str());
    *out = readProtocOutput(dir.path + "/out");
    // protoc's own error text goes into the test log here, because the directory holding it is
    // about to vanish. The false result then makes the ASSERT_TRUE in the caller end the test.
    if (rc != 0)
        ADD_FAILURE() << "protoc failed: " << readProtocOutput(dir.path + "/err");
    return rc == 0;
}

// One message described twice: build makes it through the generated classes and text gives the
// same content in protobuf text format. The type is the full name that protoc expects. A change to
// one side needs the same change on the other.
struct Case {
    const char* name;
    const char* type;
    std::function<std::unique_ptr<Message>()> build;
    // Null means that caseText puts the text together from other cases.
    const char* text;
};

std::unique_ptr<Message> attackEvent()
{
    auto ev = std::make_unique<pb::GameEvent>();
    ev->set_eventid(107);
    // MutableExtension creates the extension and marks it as set. It does not touch eventID, which
    // is why the id is set separately above.
    auto* attack = ev->MutableExtension(pb::AttackRegionEvent::extensionID);
    attack->mutable_main_token_id()->set_index(5);
    attack->mutable_main_token_id()->set_token_type_id(12);
    attack->set_region_index(17);
    attack->mutable_attack_modifier()->set_nbr_coins(2);
    return ev;
}

// Fills a message owned by the caller, so that gameState and savedGame can share the same content.
// Every field set here must also appear in the GameState text in kCases, zeros included.
void fillGameState(pb::GameState* gs)
{
    auto* combo = gs->add_available_combo();
    combo->mutable_combo_id()->set_race_class_id(3);
    combo->mutable_combo_id()->set_power_class_id(9);
    combo->set_nbrcoins(2);
    auto* region = gs->add_region_states();
    region->set_region_index(0);
    // Touching the sub-message without adding to it makes it present but empty, which the text
    // writes as "tokens {}". Without this call the field would be unset and the comparison would
    // fail.
    region->mutable_tokens();
    region = gs->add_region_states();
    region->set_region_index(1);
    auto* tok = region->mutable_tokens()->add_token();
    tok->set_index(0);
    tok->set_token_type_id(41);
    gs->set_active_player_id(1);
    auto* player = gs->add_players();
    player->set_local_id(0);
    player->set_coins_count(5);
    player->mutable_tokens_in_hand();
    player = gs->add_players();
    player->set_local_id(1);
    // A negative count, so that the encoding of the sign is compared as well.
    player->set_coins_count(-2);
    auto* live = player->add_live_combo();
    live->mutable_id()->set_race_class_id(7);
    live->mutable_id()->set_power_class_id(1);
    live->set_in_decline(1);
    live->set_turn_became_active(2);
    player->mutable_tokens_in_hand();
    gs->set_turn(2);
    // Setting a zero explicitly still marks the field as present, so it is written out and the
    // text needs "die_value: 0".
    gs->set_die_value(0);
    gs->mutable_state()->set_state(6);
    gs->add_race_pile_id(4);
    gs->add_race_pile_id(11);
    gs->add_power_pile_id(20);
    gs->add_component_pack_id(1);
    gs->set_current_player_id(1);
    gs->set_first_player_id(0);
}

std::unique_ptr<Message> gameState()
{
    auto gs = std::make_unique<pb::GameState>();
    fillGameState(gs.get());
    return gs;
}

void fillOptions(pb::GameOptions* o)
{
    o->set_game_family_id("kv");
    o->add_optional_component_pack_ids("kvdm::AshgroveComponentPack");
    auto* seat = o->mutable_single_device_game_options()->add_player_attributes();
    seat->set_name("Ada");
    seat->set_player_color(2);
    seat = o->mutable_single_device_game_options()->add_player_attributes();
    // This seat has only a bot descriptor. Its name and colour stay unset, unlike those of the
    // first seat.
    seat->mutable_bot_descriptor()->set_personality(pb::BotDescriptor::SIMPLE_BOT);
    o->set_automatic_defeated_redeploy(false);
    auto* rv = o->mutable_rules_version();
    rv->set_fix4050(true);
    rv->set_fix4265(true);
    o->set_nbr_players(2);
    o->set_seed(0);
    o->set_first_player(0);
    o->set_play_mode(1);
    o->set_match_id("18446744073709551615");
}

std::unique_ptr<Message> options()
{
    auto o = std::make_unique<pb::GameOptions>();
    fillOptions(o.get());
    return o;
}

std::unique_ptr<Message> savedGame()
{
    auto g = std::make_unique<pb::Game>();
    fillGameState(g->mutable_game_state());
    fillOptions(g->mutable_game_options());
    // The length has to be given: the literal starts with a zero byte, and without the 3 the
    // string would end there and be empty.
    g->set_opaque_local(std::string("\x00\x01\xff", 3));
    g->set_player_id(1);
    g->set_file_version(1);
    return g;
}

std::unique_ptr<Message> localCommit()
{
    auto p = std::make_unique<pb::KV2LocalPacket>();
    auto* c = p->mutable_commit();
    c->set_next_reaction_index(4);
    c->set_next_player(1);
    auto* replay = c->mutable_client_replay();
    // The value is 4294967295, too large for a signed 32-bit number, so a seed narrowed to one on
    // the way would no longer match.
    replay->set_seed(0xFFFFFFFFull);
    auto* action = replay->add_action();
    action->mutable_server_event()->set_eventid(110);
    action->set_index(0);
    action->set_player_id(0);
    replay->add_player_last_action_index(1);
    replay->add_player_last_action_index(0);
    return p;
}

// The order matters, because caseText takes GameState from index 1 and Options from index 2. Add
// new cases at the end or adjust those indexes.
const Case kCases[] = {
    {"AttackEvent", "pb.GameEvent", attackEvent,
     "eventID: 107\n"
     "[pb.AttackRegionEvent.extensionID] {\n"
     "  main_token_id { index: 5 token_type_id: 12 }\n"
     "  region_index: 17\n"
     "  attack_modifier { nbr_coins: 2 }\n"
     "}\n"},
    {"GameState", "pb.GameState", gameState,
     "available_combo { combo_id { race_class_id: 3 power_class_id: 9 } nbrCoins: 2 }\n"
     "region_states { region_index: 0 tokens {} }\n"
     "region_states { region_index: 1 tokens { token { index: 0 token_type_id: 41 } } }\n"
     "active_player_id: 1\n"
     "players { local_id: 0 tokens_in_hand {} coins_count: 5 }\n"
     "players { local_id: 1 live_combo { id { race_class_id: 7 power_class_id: 1 } in_decline: 1 "
     "turn_became_active: 2 } tokens_in_hand {} coins_count: -2 }\n"
     "turn: 2\n"
     "die_value: 0\n"
     "state { state: 6 }\n"
     "race_pile_id: 4 race_pile_id: 11\n"
     "power_pile_id: 20\n"
     "component_pack_id: 1\n"
     "current_player_id: 1\n"
     "first_player_id: 0\n"},
    {"Options", "pb.GameOptions", options,
     "game_family_id: \"kv\"\n"
     "optional_component_pack_ids: \"kvdm::AshgroveComponentPack\"\n"
     "single_device_game_options {\n"
     "  player_attributes { name: \"Ada\" player_color: 2 }\n"
     "  player_attributes { bot_descriptor { personality: SIMPLE_BOT } }\n"
     "}\n"
     "automatic_defeated_redeploy: false\n"
     "rules_version { fix4050: true fix4265: true }\n"
     "nbr_players: 2 seed: 0 first_player: 0 play_mode: 1\n"
     "match_id: \"18446744073709551615\"\n"},
    {"SavedGame", "pb.Game", savedGame, nullptr}, // text built from the two above
    {"LocalCommit", "pb.KV2LocalPacket", localCommit,
     "commit {\n"
     "  next_reaction_index: 4 next_player: 1\n"
     "  client_replay {\n"
     "    action { server_event { eventID: 110 } index: 0 player_id: 0 }\n"
     "    player_last_action_index: 1 player_last_action_index: 0\n"
     "    seed: 4294967295\n"
     "  }\n"
     "}\n"},
};

std::string caseText(const Case& c)
{
    if (c.text)
        return c.text;
    // Wraps the two texts in the fields of pb.Game and appends the remaining values set in
    // savedGame. The doubled backslashes leave octal escapes for protoc to read: \377 is 255, the
    // 0xff byte of opaque_local.
    return std::string("game_state {\n") + kCases[1].text + "}\ngame_options {\n" + kCases[2].text +
           "}\nopaque_local: \"\\000\\001\\377\"\nplayer_id: 1\nfile_version: 1\n";
}

// gtest finds this through argument-dependent lookup, so it has to stay in the same namespace as
// Case. Without it a failing test would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each TEST_P below runs once for every entry of kCases.
class ProtocInterop : public ::testing::TestWithParam<Case> {};

TEST_P(ProtocInterop, OurBytesDecodeWithProtoc)
{
    const Case& c = GetParam();
    auto ours = c.build();
    std::string decoded;
    ASSERT_TRUE(runProtoc("decode", c.type, ours->SerializeAsString(), &decoded));
    // The test knows only the base class Message, so New() supplies an empty message of the same
    // concrete type. The caller owns it, hence the unique_ptr.
    std::unique_ptr<Message> back(ours->New());
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(decoded, back.get())) << decoded;
    // Equals also compares presence: a field set to zero is not equal to an unset one.
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*ours, *back)) << decoded;
}

// The opposite direction: protoc encodes the text and the generated code parses it.
// ParseFromString also fails if a required field is missing.
TEST_P(ProtocInterop, ProtocBytesParseToTheSameValues)
{
    const Case& c = GetParam();
    auto ours = c.build();
    std::string encoded;
    ASSERT_TRUE(runProtoc("encode", c.type, caseText(c), &encoded));
    std::unique_ptr<Message> parsed(ours->New());
    ASSERT_TRUE(parsed->ParseFromString(encoded));
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*ours, *parsed))
        << "ours:\n"
        << ours->DebugString() << "protoc:\n"
        << parsed->DebugString();
    // Stricter than the check above, since equal values could still be written in a different
    // field order or form.
    EXPECT_EQ(ours->SerializeAsString(), encoded);
}

// The case name becomes the end of the test name, as in
// Messages/ProtocInterop.OurBytesDecodeWithProtoc/GameState. gtest requires these names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Messages, ProtocInterop, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
