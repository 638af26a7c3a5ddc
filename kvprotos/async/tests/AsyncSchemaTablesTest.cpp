// Checks the protocol schema's descriptor against the reference tables:
// file, enums, required fields, declared defaults and deprecated fields.
#include <async.pb.h>

#include <google/protobuf/descriptor.pb.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace pb = google::protobuf;

namespace {

// Walks the message tree of async.proto with an explicit stack instead of recursion: the top-level
// messages are seeded, then each popped message is recorded and its nested types are pushed.
// AutomatchGameData.Requirement is reached this way, through its parent. Messages of imported
// files are not visited. The result comes out in last-in, first-out order, so callers gather what
// they find into sets and maps, where order has no effect.
std::vector<const pb::Descriptor*> allMessages()
{
    const auto* f = com::vornhale::async::Packet::descriptor()->file();
    std::vector<const pb::Descriptor*> todo;
    std::vector<const pb::Descriptor*> out;
    for (int i = 0; i < f->message_type_count(); ++i)
        todo.push_back(f->message_type(i));
    while (!todo.empty()) {
        const auto* m = todo.back();
        todo.pop_back();
        out.push_back(m);
        for (int i = 0; i < m->nested_type_count(); ++i)
            todo.push_back(m->nested_type(i));
    }
    return out;
}

} // namespace

TEST(AsyncSchemaTables, FileImportsAndOptions)
{
    // Packet only serves as a handle here: a generated class leads to its descriptor, and that to
    // the file it was declared in.
    const auto* f = com::vornhale::async::Packet::descriptor()->file();
    EXPECT_EQ(f->name(), "async.proto");
    EXPECT_EQ(f->package(), "com.vornhale.async");
    EXPECT_EQ(f->syntax(), pb::FileDescriptor::SYNTAX_PROTO2);
    // Kept as a vector, not a set, so the order of the import statements is compared as well as
    // their names.
    std::vector<std::string> imports;
    for (int i = 0; i < f->dependency_count(); ++i)
        imports.push_back(f->dependency(i)->name());
    EXPECT_EQ(imports, (std::vector<std::string>{"game.proto", "request.proto", "push.proto", "common.proto"}));
    EXPECT_EQ(f->options().java_package(), "com.vornhale.game.async.pb");
    EXPECT_EQ(f->options().java_outer_classname(), "PBAsync");
    EXPECT_EQ(f->options().optimize_for(), pb::FileOptions::SPEED);

    const auto* packet = com::vornhale::async::Packet::descriptor();
    // Two fields in total, with numbers 1 and 3 both looked up below, leave no room for any other;
    // number 2 is a gap in the schema.
    ASSERT_EQ(packet->field_count(), 2);
    EXPECT_EQ(packet->FindFieldByNumber(1)->type(), pb::FieldDescriptor::TYPE_INT64);
    EXPECT_EQ(packet->FindFieldByNumber(2), nullptr);
    // Comparing pointers is enough, because the generated pool holds a single descriptor per
    // message type.
    EXPECT_EQ(packet->FindFieldByNumber(3)->message_type(), com::vornhale::mm::Message::descriptor());
}

TEST(AsyncSchemaTables, OnlyOneRequiredField)
{
    // A proto2 message that lacks a required field fails to parse, so a new required field breaks
    // peers that do not send it. Comparing the whole set catches an added one as well as a removed
    // one.
    std::set<std::string> required;
    for (const auto* m : allMessages())
        for (int i = 0; i < m->field_count(); ++i)
            if (m->field(i)->is_required())
                required.insert(m->field(i)->full_name());
    EXPECT_EQ(required,
              (std::set<std::string>{"com.vornhale.async.WaitingMessagesRequest.DO_NOT_USE_DEPRECATED"}));
}

TEST(AsyncSchemaTables, DeclaredDefaults)
{
    std::map<std::string, std::string> found;
    for (const auto* m : allMessages())
        for (int i = 0; i < m->field_count(); ++i)
            if (m->field(i)->has_default_value()) {
                // The proto form gives the default as text whatever the field's type: an enum
                // default appears as its value name, "KV", and a bool as "false".
                // has_default_value() is true only for a default written in the schema, so an
                // explicit "false" is told apart from a bool that merely reads false when unset.
                pb::FieldDescriptorProto proto;
                m->field(i)->CopyTo(&proto);
                found[m->field(i)->full_name()] = proto.default_value();
            }
    EXPECT_EQ(found, (std::map<std::string, std::string>{
                         {"com.vornhale.async.AsyncAuthRequest.game_type", "KV"},
                         {"com.vornhale.async.GameOverRequest.is_ranked", "false"},
                         {"com.vornhale.async.GameAbortRequest.is_ranked", "false"},
                     }));
}

TEST(AsyncSchemaTables, DeprecatedFields)
{
    // Keys use the short message name, not the full one, so nested messages that share a short
    // name and a field name would fall together into one entry.
    std::set<std::string> found;
    for (const auto* m : allMessages())
        for (int i = 0; i < m->field_count(); ++i)
            if (m->field(i)->options().deprecated())
                found.insert(m->name() + "." + m->field(i)->name());
    EXPECT_EQ(found, (std::set<std::string>{
                         "StatusReport.turn_timeout", "StatusReport.start_turn_time", "GameDetails.data",
                         "ServerStatisticsRequest.quickplay_connected_players",
                         "EngageGameWithFriendsRequest.turn_timeout", "GameCreatedRequest.game_id",
                         "GameCreatedRequest.players", "GameCreatedRequest.automatch_data",
                         "GameCreatedRequest.automatch_originals", "ActionRequiredRequest.turn_timeout",
                         "ActionRequiredRequest.start_turn_time", "WaitingMessagesRequest.messages",
                         "GameOverRequest.scores", "GameOverRequest.lowerIsBetter", "GameForfeitRequest.abort",
                         "GameForfeitRequest.next_state", "GameForfeitRequest.next_player_ids",
                         "AsyncBuddyListRequest.subscribe", "AsyncBuddyListContentRequest.subscribed",
                         "LobbyCreateGameRequest.data"}));
}

// Descriptors list fields in the order of declaration, while serialization goes by number, so the
// two can differ without any change on the wire.
TEST(AsyncSchemaTables, FieldsDeclaredOutOfNumberOrder)
{
    auto numbers = [](const pb::Descriptor* d) {
        std::vector<int> out;
        for (int i = 0; i < d->field_count(); ++i)
            out.push_back(d->field(i)->number());
        return out;
    };
    using namespace com::vornhale::async;
    // Field 5 is declared before field 4 here, and likewise in GameAbortedRequest below.
    EXPECT_EQ(numbers(GameOutcomeRequest::descriptor()), (std::vector<int>{1, 2, 3, 5, 4, 6}));
    EXPECT_EQ(numbers(GameAbortedRequest::descriptor()), (std::vector<int>{1, 2, 3, 5, 4}));
    EXPECT_EQ(numbers(WaitingMessagesRequest::descriptor()), (std::vector<int>{2, 1}));
    // This list and the next one ascend but skip number 3; reusing that number would show up as an
    // extra entry.
    EXPECT_EQ(numbers(ClientChatBlockedRequest::descriptor()), (std::vector<int>{1, 2, 4, 5, 6}));
    EXPECT_EQ(numbers(AutomatchGameData::descriptor()), (std::vector<int>{1, 2, 4, 5}));
}

TEST(AsyncSchemaTables, EnumsWithTheirNumbers)
{
    // Grouped by enum because value names repeat across enums with different numbers: SERVER_ERROR
    // is 6 in ConnectionError but 1 in JoinError.
    std::map<std::string, std::map<std::string, int>> found;
    const auto* f = com::vornhale::async::Packet::descriptor()->file();
    // Strips the package from the full name, so "com.vornhale.async.GameConfiguration.GameMode" is
    // stored as "GameConfiguration.GameMode". The cut is by length alone, which works because the
    // enums passed in all come from async.proto and so share its package.
    auto add = [&](const pb::EnumDescriptor* e) {
        for (int v = 0; v < e->value_count(); ++v)
            found[e->full_name().substr(std::string("com.vornhale.async.").size())][e->value(v)->name()] =
                e->value(v)->number();
    };
    // Enums declared at file level hang off the file and nested ones off their message, so both
    // places must be searched to get the full list.
    for (int i = 0; i < f->enum_type_count(); ++i)
        add(f->enum_type(i));
    for (const auto* m : allMessages())
        for (int i = 0; i < m->enum_type_count(); ++i)
            add(m->enum_type(i));

    // Only names and numbers are compared; the maps sort by name, so the declaration order, which
    // decides a proto2 enum's implicit default, is not recorded.
    const std::map<std::string, std::map<std::string, int>> expected = {
        {"GameStatus",
         {{"IN_PROGRESS", 1}, {"OVER", 2}, {"NOT_STARTED", 3}, {"ABORTED", 4}, {"OUTCOME", 5},
          {"PLAYER_TIMEOUT", 6}, {"ABORTING", 7}, {"WAITING_INVITATION", 8}, {"FIRST_USER_DATA_ROUND", 9}}},
        {"ErrorCode",
         {{"NOT_YOUR_TURN", 1}, {"UNKNOWN_PLAYER", 2}, {"UNKNOWN_GAME", 3}, {"MAINTENANCE_MODE", 4},
          {"TOO_MANY_OFFERS", 5}, {"UNKNOWN_DEVICE_TOKEN", 6}, {"YOU_FORFEITED", 7}, {"YOU_RAN_OUT_OF_TIME", 8},
          {"YOU_LEFT", 9}, {"PLAYER_ALREADY_IN_LOBBY", 10}, {"NOT_YOUR_INVITATION", 11},
          {"CURRENT_PLAYER_IS_BOT", 12}, {"INVITATION_DENIED", 13}, {"BAD_REQUEST", 14}, {"WRONG_STATE", 15},
          {"DUPLICATE_SESSION", 16}, {"PLAYER_NOT_IN_LOBBY", 17}}},
        {"AutomatchGameData.Requirement.Function",
         {{"NOT_EQUAL", 1}, {"EQUAL", 2}, {"GREATER_OR_EQUAL", 3}, {"LESS_OR_EQUAL", 4}, {"GREATER_THAN", 5},
          {"LESS_THAN", 6}, {"CONTAINS", 7}, {"NOT_CONTAINS", 8}}},
        {"AutomatchGameData.Requirement.Type", {{"INT", 1}, {"FLOAT", 2}, {"STRING", 3}}},
        {"GameConfiguration.GameMode", {{"SYNCHRONOUS", 1}, {"ASYNCHRONOUS", 2}}},
        {"GameConfiguration.Observers", {{"ALL", 1}, {"BUDDIES", 2}, {"TOURNAMENT", 3}}},
        {"GameNotification.Event",
         {{"YOUR_TURN", 1}, {"GAME_OVER", 2}, {"YOUR_TURN_INVITE", 3}, {"YOUR_TURN_ROBOT", 4},
          {"CONFIRM_INVITATION", 5}}},
        {"AsyncConnectionErrorRequest.ConnectionError",
         {{"UNKNOWN", 0}, {"ACCESS_DENIED", 1}, {"SERVERFULL_ERROR", 2}, {"MAINTENANCE_MODE", 3},
          {"NEED_AUTHENTICATION", 4}, {"UNKNOWN_GAME_TYPE", 5}, {"SERVER_ERROR", 6}, {"BANNED", 7}}},
        {"PlayerTimeoutRequest.PlayerStatus", {{"TIMEOUT", 1}, {"FORFEIT", 2}, {"LEFT", 3}, {"ROBOT", 4}}},
        {"AsyncBuddyManagementRequest.Operation", {{"ADD", 1}, {"REMOVE", 2}}},
        {"AsyncIgnoreManagementRequest.Operation", {{"ADD", 1}, {"REMOVE", 2}}},
        {"LobbyJoinDeniedRequest.JoinError",
         {{"SERVER_ERROR", 1}, {"NOT_ENOUGH_KARMA", 2}, {"TOO_MANY_GAMES", 3}, {"GAME_FULL", 4}, {"IGNORED", 5},
          {"PASSWORD_MISMATCH", 6}, {"UNKNOWN_GAME", 7}, {"PLAYER_DUPLICATE", 8}, {"ACCESS_DENIED", 9},
          {"NOT_ENOUGH_RANKSCORE", 10}, {"NOT_ENOUGH_RANKED_GAMES_PLAYED", 11}}},
        {"GameObservedRequest.Status",
         {{"OK", 1}, {"IN_GAME_ERROR", 2}, {"NO_SUCH_GAME_ERROR", 3}, {"FORBIDDEN_ERROR", 4},
          {"GAME_NOT_STARTED", 5}, {"GAME_OVER", 6}, {"NOT_IN_LOBBY", 7}}},
    };
    // Equality of the whole map fails on an extra enum or value as well as on a missing or
    // renumbered one.
    EXPECT_EQ(found, expected);
}
