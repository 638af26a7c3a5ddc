// Checks the schemas' descriptors against the reference tables: files,
// packages and imports, the request extension numbers, required fields and
// declared defaults.
#include <achievement.pb.h>
#include <common.pb.h>
#include <game.pb.h>
#include <leaderboard.pb.h>
#include <localGame.pb.h>
#include <push.pb.h>
#include <request.pb.h>
#include <steam.pb.h>
#include <VRNML.pb.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace pb = google::protobuf;

namespace {

const pb::DescriptorPool* pool()
{
    return pb::DescriptorPool::generated_pool();
}

const pb::FileDescriptor* file(const std::string& name)
{
    // Touch every file so that it is linked and registered.
    (void)com::vornhale::Player::descriptor();
    (void)com::vornhale::mm::Message::descriptor();
    (void)com::vornhale::game::push::DeviceType::descriptor();
    (void)com::vornhale::async::SteamPlayer::descriptor();
    (void)com::vornhale::async::PartnerToken::descriptor();
    (void)com::vornhale::vrnml::VRNMLPage::descriptor();
    (void)com::vornhale::local::LocalQuery::descriptor();
    (void)com::vornhale::Leaderboard::descriptor();
    (void)com::vornhale::AchievementsCache::descriptor();
    return pool()->FindFileByName(name);
}

// The schema's files, each found in the pool, and every message they
// declare, each before the ones nested in it.
void schema(std::vector<const pb::Descriptor*>* messages, std::vector<const pb::FileDescriptor*>* files = nullptr)
{
    std::vector<const pb::Descriptor*> todo;
    for (const char* name : {"game.proto", "request.proto", "push.proto", "steam.proto", "common.proto", "VRNML.proto",
                             "localGame.proto", "leaderboard.proto", "achievement.proto"}) {
        const auto* f = file(name);
        ASSERT_NE(f, nullptr) << name;
        if (files)
            files->push_back(f);
        for (int i = 0; i < f->message_type_count(); ++i)
            todo.push_back(f->message_type(i));
    }
    while (!todo.empty()) {
        const auto* m = todo.back();
        todo.pop_back();
        messages->push_back(m);
        for (int i = 0; i < m->nested_type_count(); ++i)
            todo.push_back(m->nested_type(i));
    }
}

std::vector<std::string> imports(const pb::FileDescriptor* f)
{
    std::vector<std::string> out;
    for (int i = 0; i < f->dependency_count(); ++i)
        out.push_back(f->dependency(i)->name());
    return out;
}

} // namespace

TEST(SchemaTables, FilesPackagesImportsAndOptions)
{
    struct Row {
        const char* name;
        const char* package;
        std::vector<std::string> imports;
        const char* javaPackage;
        const char* javaOuter;
    };
    const Row rows[] = {
        {"game.proto", "com.vornhale", {}, "com.vornhale.game.pb", "PBGame"},
        {"request.proto", "com.vornhale.mm", {"game.proto"}, "com.vornhale.game.pb", "PBRequest"},
        {"push.proto", "com.vornhale.game.push", {"game.proto", "steam.proto"}, "com.vornhale.game.push", "PBPush"},
        {"steam.proto", "com.vornhale.async", {"game.proto"}, "com.vornhale.game.async.pb", "PBSteam"},
        {"common.proto", "com.vornhale.async", {"game.proto"}, "com.vornhale.game.async.pb", "PBAsyncCommon"},
        {"VRNML.proto", "com.vornhale.vrnml", {}, "", ""},
        {"localGame.proto", "com.vornhale.local", {}, "", ""},
        {"leaderboard.proto", "com.vornhale", {}, "com.vornhale.game.pb", "PBGame"},
        {"achievement.proto", "com.vornhale", {}, "com.vornhale.game.pb", "PBGame"},
    };
    for (const auto& row : rows) {
        const auto* f = file(row.name);
        ASSERT_NE(f, nullptr) << row.name;
        EXPECT_EQ(f->syntax(), pb::FileDescriptor::SYNTAX_PROTO2) << row.name;
        EXPECT_EQ(f->package(), row.package) << row.name;
        EXPECT_EQ(imports(f), row.imports) << row.name;
        EXPECT_EQ(f->options().java_package(), row.javaPackage) << row.name;
        EXPECT_EQ(f->options().java_outer_classname(), row.javaOuter) << row.name;
        EXPECT_EQ(f->options().optimize_for(), pb::FileOptions::SPEED) << row.name;
    }
}

TEST(SchemaTables, MessagesInDeclarationOrder)
{
    const std::map<std::string, std::vector<std::string>> order = {
        {"game.proto",
         {"PartnerUser", "Player", "GameData", "PlayerPreferences", "Table", "Client", "Buddy", "BuddyList",
          "Avatar", "Rank", "PlayerRankingUpdate", "RankingUpdate", "FinalScore", "GameRankingInfo",
          "GameOutcome", "PlayerAchievement", "Achievement", "PlayerAchievementUpdate", "AchievementUpdate",
          "Invitation", "RematchData"}},
        {"request.proto",
         {"Message", "TableRequest", "ChatRequest", "AuthRequest", "DisconnectRequest", "TableListRequest",
          "ErrorRequest", "LurkRequest", "PlayerInfoRequest", "FindInfoRequest", "StartGameRequest",
          "CompressedTableList", "CompressedTableListRequest", "BuddyListRequest", "YourTurnRequest",
          "OKRequest", "EndMatchRequest", "NewPlayerRequest", "LeaveGameRequest", "ChangeVisibilityRequest",
          "InitiateInvitationRequest", "InvitationRequest", "InvitationCancelledRequest",
          "InvitationDeniedRequest", "InvitationAcceptedRequest", "RematchAcceptRequest",
          "RematchAcceptedRequest", "RematchInvitationRequest", "UserAgentRequest", "LobbyContentRequest",
          "HotswapTableRequest", "KickRequest", "PlayerInfoChangedRequest", "PingRequest"}},
        {"push.proto",
         {"Devices", "Device", "DeviceType", "Notification", "PushToDevice", "Error", "RegisterPushObject",
          "PushObjectRegistration", "UnregisterPushObject", "PushObjectUnregistered", "EnablePushNotification",
          "PushRegistration", "PushContext", "SteamPushRegistration", "SteamPushContext", "TokenMessage",
          "InvalidTokenMessage", "TokenChangedMessage"}},
        {"common.proto",
         {"PlayerSession", "PartnerToken", "Credentials", "Address", "EmbeddedPayload", "ContactList",
          "ContactLists"}},
        {"steam.proto", {"SteamPlayer"}},
        {"VRNML.proto",
         {"VRNMLColor", "VRNMLPosition", "VRNMLSize", "VRNMLTextAttributes", "VRNMLText", "VRNMLImage",
          "VRNMLLayout", "VRNMLStyle", "VRNMLElement", "VRNMLExtraProperties", "VRNMLPage"}},
        {"localGame.proto",
         {"HelloEvent", "OutgameMessagesEvent", "ToServerAction", "WelcomeEvent", "KickOut", "FromServerAction",
          "GameStartedEvent", "GameUpdatedEvent", "ConnectedPlayersEvent", "LocalQuery", "LocalResponse",
          "LocalGameGenericConnect", "LocalService"}},
        {"leaderboard.proto", {"Highscore", "Leaderboard"}},
        {"achievement.proto",
         {"AchievementProperties", "AchievementObject", "AchievementsCache", "AchievementsReporter"}},
    };
    for (const auto& [name, messages] : order) {
        const auto* f = file(name);
        ASSERT_NE(f, nullptr) << name;
        std::vector<std::string> actual;
        for (int i = 0; i < f->message_type_count(); ++i)
            actual.push_back(f->message_type(i)->name());
        EXPECT_EQ(actual, messages) << name;
    }
}

TEST(SchemaTables, RequestExtensionsOfTheEnvelope)
{
    // number -> full name of the extension
    const std::map<int, std::string> table = {
        {100, "AuthRequest.auth_request"},
        {101, "TableRequest.table_request"},
        {103, "DisconnectRequest.disconnect_request"},
        {104, "TableListRequest.table_list_request"},
        {105, "ChatRequest.chat_request"},
        {106, "LurkRequest.lurk_request"},
        {107, "PlayerInfoRequest.player_info_request"},
        {108, "FindInfoRequest.find_info_request"},
        {109, "StartGameRequest.start_game_request"},
        {110, "CompressedTableListRequest.compressed_table_list_request"},
        {111, "BuddyListRequest.buddy_list_request"},
        {200, "YourTurnRequest.your_turn_request"},
        {201, "OKRequest.ok_request"},
        {202, "EndMatchRequest.end_match_request"},
        {203, "NewPlayerRequest.new_player_request"},
        {204, "ErrorRequest.error_request"},
        {205, "LeaveGameRequest.leave_game_request"},
        {206, "ChangeVisibilityRequest.change_visibility_request"},
        {207, "InitiateInvitationRequest.initiate_invitation_request"},
        {208, "InvitationRequest.invitation_request"},
        {209, "InvitationCancelledRequest.invitation_cancelled_request"},
        {210, "InvitationDeniedRequest.invitation_denied_request"},
        {211, "InvitationAcceptedRequest.invitation_accepted_request"},
        {212, "RematchAcceptRequest.rematch_accept_request"},
        {213, "RematchAcceptedRequest.rematch_accepted_request"},
        {214, "RematchInvitationRequest.rematch_invitation_request"},
        {215, "UserAgentRequest.user_agent_request"},
        {216, "LobbyContentRequest.lobby_content_request"},
        {217, "HotswapTableRequest.hotswap_table_request"},
        {218, "KickRequest.kick_request"},
        {220, "PlayerInfoChangedRequest.player_info_changed_request"},
        {777, "PingRequest.ping_request"},
    };
    const auto* f = file("request.proto");
    ASSERT_NE(f, nullptr);
    const auto* envelope = com::vornhale::mm::Message::descriptor();
    std::map<int, std::string> declared;
    for (int i = 0; i < f->message_type_count(); ++i) {
        const auto* m = f->message_type(i);
        for (int e = 0; e < m->extension_count(); ++e) {
            const auto* ext = m->extension(e);
            EXPECT_EQ(ext->containing_type(), envelope) << ext->full_name();
            EXPECT_EQ(ext->message_type(), m) << ext->full_name();
            EXPECT_EQ(ext->label(), pb::FieldDescriptor::LABEL_OPTIONAL) << ext->full_name();
            declared[ext->number()] = m->name() + "." + ext->name();
        }
    }
    EXPECT_EQ(declared, table);

    ASSERT_EQ(envelope->extension_range_count(), 1);
    EXPECT_EQ(envelope->extension_range(0)->start, 100);
    EXPECT_EQ(envelope->extension_range(0)->end, 536870912); // exclusive
    ASSERT_EQ(envelope->field_count(), 2);
    EXPECT_EQ(envelope->field(0)->number(), 1);
    EXPECT_EQ(envelope->field(1)->number(), 2);
}

TEST(SchemaTables, RequiredFields)
{
    const std::map<std::string, std::set<std::string>> required = {
        {"com.vornhale.Player", {"name", "id", "w_w_w_id"}},
        {"com.vornhale.Table",
         {"id", "private", "name", "max_score", "accept_players", "lurkable", "rated", "max_players",
          "min_karma"}},
        {"com.vornhale.Client", {"id"}},
        {"com.vornhale.Buddy", {"id", "buddy_id"}},
        {"com.vornhale.PlayerRankingUpdate", {"player_id"}},
        {"com.vornhale.Achievement", {"id"}},
        {"com.vornhale.PlayerAchievement", {"achievement"}},
        {"com.vornhale.mm.AuthRequest", {"name", "pass"}},
        {"com.vornhale.mm.TableRequest", {"type"}},
        {"com.vornhale.mm.DisconnectRequest", {"table_death"}},
        {"com.vornhale.mm.ErrorRequest", {"error"}},
        {"com.vornhale.mm.LurkRequest", {"table_id"}},
        {"com.vornhale.mm.CompressedTableListRequest", {"compressed", "nb_tables", "open"}},
        {"com.vornhale.mm.YourTurnRequest", {"player_id"}},
        {"com.vornhale.mm.PingRequest", {"timestamp"}},
        {"com.vornhale.game.push.Device", {"token"}},
        {"com.vornhale.game.push.DeviceType", {"token", "type"}},
        {"com.vornhale.game.push.TokenMessage", {"request_id"}},
        {"com.vornhale.async.EmbeddedPayload", {"serializerId", "payload"}},
        {"com.vornhale.Highscore", {"score"}},
        {"com.vornhale.AchievementProperties.Property", {"key"}},
    };
    // Every required field of these files is in the table above.
    std::map<std::string, std::set<std::string>> found;
    std::vector<const pb::Descriptor*> messages;
    ASSERT_NO_FATAL_FAILURE(schema(&messages));
    for (const auto* m : messages) {
        for (int i = 0; i < m->field_count(); ++i)
            if (m->field(i)->is_required())
                found[m->full_name()].insert(m->field(i)->name());
    }
    EXPECT_EQ(found, required);
}

TEST(SchemaTables, DeclaredDefaults)
{
    // "message.field" -> default as text; every declared default is listed.
    const std::map<std::string, std::string> defaults = {
        {"com.vornhale.Rank.rank", "1"},
        {"com.vornhale.Rank.rank_score", "1500"},
        {"com.vornhale.Rank.nb_games", "0"},
        {"com.vornhale.GameRankingInfo.rated", "false"},
        {"com.vornhale.GameRankingInfo.condition", "NO_FORFEITER"},
        {"com.vornhale.Achievement.unicity", "ALL"},
        {"com.vornhale.mm.Message.request_number", "0"},
        {"com.vornhale.mm.Message.id", "0"},
        {"com.vornhale.mm.TableRequest.type", "CREATE"},
        {"com.vornhale.mm.TableRequest.res_table_id", ""},
        {"com.vornhale.mm.TableRequest.GameDetail.pass", ""},
        {"com.vornhale.mm.ChatRequest.player_id", "-1"},
        {"com.vornhale.mm.ChatRequest.message", "-1"},
        {"com.vornhale.mm.ChatRequest.whisper_id", "-1"},
        {"com.vornhale.mm.ChatRequest.message_string", ""},
        {"com.vornhale.mm.ChatRequest.name", ""},
        {"com.vornhale.mm.ChatRequest.game", ""},
        {"com.vornhale.mm.ChatRequest.insanity", "false"},
        {"com.vornhale.mm.ChatRequest.blocked", "false"},
        {"com.vornhale.mm.DisconnectRequest.player_id", "-1"},
        {"com.vornhale.mm.LurkRequest.player_id", "-1"},
        {"com.vornhale.mm.PlayerInfoRequest.player_id", "-1"},
        {"com.vornhale.mm.PlayerInfoRequest.ring", "false"},
        {"com.vornhale.mm.StartGameRequest.ready", "true"},
        {"com.vornhale.mm.BuddyListRequest.action", "NONE"},
        {"com.vornhale.mm.BuddyListRequest.list", "Kind_BUDDY"},
        {"com.vornhale.mm.OKRequest.resumable_game", "false"},
        {"com.vornhale.mm.OKRequest.can_create_table", "false"},
        {"com.vornhale.mm.OKRequest.protocol_version", "0"},
        {"com.vornhale.mm.LeaveGameRequest.table_death", "false"},
        {"com.vornhale.mm.LeaveGameRequest.player_id", "-1"},
        {"com.vornhale.vrnml.VRNMLColor.alpha", "1"},
        {"com.vornhale.vrnml.VRNMLTextAttributes.size", "12"},
        {"com.vornhale.vrnml.VRNMLTextAttributes.alignment", "ALIGN_NEAR"},
        {"com.vornhale.vrnml.VRNMLTextAttributes.vertical_alignment", "ALIGN_CENTER"},
        {"com.vornhale.vrnml.VRNMLLayout.orientation", "TOP_TO_BOTTOM"},
        {"com.vornhale.vrnml.VRNMLLayout.secondary_alignment", "ALIGN_CENTER"},
        {"com.vornhale.vrnml.VRNMLLayout.fit_content_width", "true"},
        {"com.vornhale.vrnml.VRNMLLayout.fit_content_height", "true"},
        {"com.vornhale.vrnml.VRNMLLayout.weight", "-1"},
        {"com.vornhale.vrnml.VRNMLElement.scale_x", "1"},
        {"com.vornhale.vrnml.VRNMLElement.scale_y", "1"},
        {"com.vornhale.vrnml.VRNMLElement.scale", "1"},
        {"com.vornhale.Leaderboard.nb_max_entries", "100"},
    };
    std::map<std::string, std::string> found;
    std::vector<const pb::Descriptor*> messages;
    ASSERT_NO_FATAL_FAILURE(schema(&messages));
    for (const auto* m : messages) {
        for (int i = 0; i < m->field_count(); ++i) {
            const auto* fd = m->field(i);
            if (!fd->has_default_value())
                continue;
            pb::FieldDescriptorProto proto;
            fd->CopyTo(&proto);
            found[fd->full_name()] = proto.default_value();
        }
    }
    EXPECT_EQ(found, defaults);
}

TEST(SchemaTables, EnumsWithTheirNumbers)
{
    const std::map<std::string, std::map<std::string, int>> enums = {
        {"com.vornhale.GameRankingInfo.RankingUpdateCondition", {{"NO_FORFEITER", 0}, {"ALWAYS", 1}}},
        {"com.vornhale.Achievement.Status", {{"NEW", 0}, {"ACTIVE", 1}, {"RETIRED", 2}}},
        {"com.vornhale.Achievement.Type", {{"NORMAL", 0}, {"OFFICER", 1}, {"EVENT", 3}, {"COMMUNITY", 4}}},
        {"com.vornhale.Achievement.Unicity", {{"ALL", 0}, {"FIRST", 1}, {"FLOAT", 2}}},
        {"com.vornhale.mm.TableRequest.Type", {{"CREATE", 0}, {"JOIN", 1}, {"RESURRECT", 2}, {"JOIN_OR_CREATE", 3}}},
        {"com.vornhale.mm.ErrorRequest.ErrorType",
         {{"ERROR_GENERAL", 0}, {"ACCESS_DENIED", 1}, {"TABLE_ERROR", 2}, {"BAD_KARMA", 3}, {"LURK_ERROR", 4},
          {"SERVERFULL_ERROR", 10}, {"TABLE_CREATION_ERROR", 11}, {"MAINTENANCE_MODE", 12}}},
        {"com.vornhale.mm.BuddyListRequest.Action",
         {{"NONE", 0}, {"SUBSCRIBE", 1}, {"UNSUBSCRIBE", 2}, {"ADD", 3}, {"REMOVE", 4}}},
        {"com.vornhale.mm.BuddyListRequest.Kind", {{"Kind_BUDDY", 0}, {"Kind_IGNORE", 1}}},
        {"com.vornhale.game.push.Devices.Type",
         {{"IOS", 1}, {"GCM", 2}, {"AMZN", 3}, {"IOS_SANDBOX", 4}, {"STEAM", 5}, {"IOS_US_VESKA", 6},
          {"IOS_EU_VESKA", 7}, {"IOS_US_VESKA_SANDBOX", 8}, {"IOS_EU_VESKA_SANDBOX", 9}, {"OSX", 10},
          {"OSX_SANDBOX", 11}, {"FCM", 12}}},
        {"com.vornhale.vrnml.VRNMLOrientation",
         {{"LEFT_TO_RIGHT", 1}, {"RIGHT_TO_LEFT", 2}, {"TOP_TO_BOTTOM", 3}, {"BOTTOM_TO_TOP", 4}}},
        {"com.vornhale.vrnml.VRNMLAlignment",
         {{"ALIGN_NEAR", 1}, {"ALIGN_CENTER", 2}, {"ALIGN_FAR", 3}, {"ALIGN_FILL", 4}}},
        {"com.vornhale.local.WelcomeEvent.Error", {{"OK", 0}, {"UNKNOW", 1}, {"NO_MORE_SEAT", 2}}},
    };
    std::map<std::string, std::map<std::string, int>> found;
    std::vector<const pb::Descriptor*> messages;
    std::vector<const pb::FileDescriptor*> files;
    ASSERT_NO_FATAL_FAILURE(schema(&messages, &files));
    for (const auto* f : files)
        for (int i = 0; i < f->enum_type_count(); ++i)
            for (int v = 0; v < f->enum_type(i)->value_count(); ++v)
                found[f->enum_type(i)->full_name()][f->enum_type(i)->value(v)->name()] =
                    f->enum_type(i)->value(v)->number();
    for (const auto* m : messages) {
        for (int i = 0; i < m->enum_type_count(); ++i)
            for (int v = 0; v < m->enum_type(i)->value_count(); ++v)
                found[m->enum_type(i)->full_name()][m->enum_type(i)->value(v)->name()] =
                    m->enum_type(i)->value(v)->number();
    }
    EXPECT_EQ(found, enums);
}

TEST(SchemaTables, ExtensionRangesOfExtendableMessages)
{
    const std::map<std::string, std::pair<int, int>> ranges = {
        {"com.vornhale.Player", {100, 199}},
        {"com.vornhale.GameData", {100, 199}},
        {"com.vornhale.PlayerPreferences", {100, 199}},
        {"com.vornhale.Client", {100, 199}},
        {"com.vornhale.GameOutcome", {100, 199}},
        {"com.vornhale.RematchData", {100, 199}},
        {"com.vornhale.mm.Message", {100, 536870911}},
        {"com.vornhale.mm.YourTurnRequest", {11, 19}},
        {"com.vornhale.game.push.EnablePushNotification", {100, 120}},
        {"com.vornhale.game.push.PushRegistration", {100, 120}},
        {"com.vornhale.game.push.PushContext", {100, 199}},
        {"com.vornhale.game.push.TokenMessage", {100, 536870911}},
    };
    std::map<std::string, std::pair<int, int>> found;
    std::vector<const pb::Descriptor*> messages;
    ASSERT_NO_FATAL_FAILURE(schema(&messages));
    for (const auto* m : messages) {
        ASSERT_LE(m->extension_range_count(), 1) << m->full_name();
        if (m->extension_range_count() == 1)
            found[m->full_name()] = {m->extension_range(0)->start, m->extension_range(0)->end - 1};
    }
    EXPECT_EQ(found, ranges);
}
