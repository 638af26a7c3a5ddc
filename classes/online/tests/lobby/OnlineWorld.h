#pragma once
// The world the online program checks and the idle benchmark put the
// program in: Alice's and Bob's accounts on the loopback account service
// (each signed in through its store partner) and on the test game server,
// a two-player game of theirs, and the settings that point a program at
// both services. Needs KV_PROTOC and KV_DM_PROTO_DIR.
//
// Contract: plain values and texts, no test framework; optionsBytes()
// answers an empty string when protoc could not write the options.
#include <async.pb.h>
#include <tests/support/testserver.pb.h>

#include "testsupport/Files.h"
#include "testsupport/Processes.h"

#include <google/protobuf/text_format.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace onlineworld {

namespace cva = com::vornhale::async;

inline constexpr int kAlice = 101, kBob = 102, kCarol = 103;
inline const char* const kAliceSteam = "76561198000000001";
inline const char* const kBobSteam = "76561198000000002";
inline const char* const kCarolSteam = "76561198000000003";

// Options of a two-player online game that ends after one turn each, as
// protoc writes them from their text (kept in `dir`).
inline std::string optionsBytes(const std::string& dir)
{
    testsupport::writeFile(dir + "/options.txt",
                           "game_family_id: \"kv\"\nnbr_players: 2\nseed: 7\nplay_mode: 2\nmax_nbr_turns: 1\n");
    if (testsupport::runCommand(std::string(KV_PROTOC) + " --encode=pb.GameOptions -I " + KV_DM_PROTO_DIR + " " +
                                KV_DM_PROTO_DIR + "/gameObjects.proto < " + dir + "/options.txt > " + dir +
                                "/options.bin") != 0)
        return std::string();
    return testsupport::readFile(dir + "/options.bin");
}

// A turn-based game of Alice and Bob as a creation with friends leaves it
// once both accepted: in progress, Alice to play, no state yet.
inline cva::StatusReport friendsGame(std::int64_t id, const std::string& options)
{
    cva::StatusReport game;
    game.set_game_id(id);
    game.set_status(cva::IN_PROGRESS);
    game.set_turn_id(1);
    game.set_active_player(1);
    game.set_game_created_at(1700000000000);
    const std::pair<int, const char*> players[] = {{kAlice, "Alice"}, {kBob, "Bob"}};
    int seat = 0;
    for (const auto& [account, name] : players) {
        auto* player = game.add_players();
        player->set_name(name);
        player->set_id(++seat);
        player->set_w_w_w_id(account);
        player->set_nb_games(3);
        player->set_karma(70);
    }
    auto* config = game.mutable_configuration();
    config->set_min_players(2);
    config->set_max_players(2);
    config->set_game_mode(cva::GameConfiguration::ASYNCHRONOUS);
    config->set_timeout(86400);
    config->set_rated(true);
    config->set_private_(true);
    config->set_data(options);
    const std::int64_t remaining[] = {5025000, 7200000};
    for (int i = 0; i < 2; ++i) {
        auto* entry = game.add_clock();
        entry->set_player_id(i + 1);
        entry->mutable_clock()->set_started_at(1700000000000);
        entry->mutable_clock()->set_remaining(remaining[i]);
        entry->mutable_clock()->set_armed(false);
    }
    return game;
}

// The account service's state.json: both users (and Carol, for a check of
// three) and their store tickets, then more of its state (JSON members after
// a comma).
inline std::string accountState(const std::string& more = "", bool carol = false)
{
    const std::string third =
        carol ? std::string(",{\"id\": 103, \"login\": \"carol\", \"email\": \"c@example.test\", "
                            "\"password\": \"x\", \"email_valid\": true, \"partners\": [[\"12\", \"") +
                    kCarolSteam + "\"]], \"access_token\": \"tok-carol\"}"
              : std::string();
    const std::string thirdTicket = carol ? std::string(", \"c3c3\": \"") + kCarolSteam + "\"" : std::string();
    return std::string("{\"users\": [") +
           "{\"id\": 101, \"login\": \"alice\", \"email\": \"a@example.test\", \"password\": \"x\", "
           "\"email_valid\": true, \"partners\": [[\"12\", \"" +
           kAliceSteam + "\"]], \"access_token\": \"tok-alice\"}," +
           "{\"id\": 102, \"login\": \"bob\", \"email\": \"b@example.test\", \"password\": \"x\", "
           "\"email_valid\": true, \"partners\": [[\"12\", \"" +
           kBobSteam + "\"]], \"access_token\": \"tok-bob\"}" + third + "], " + "\"tickets\": {\"a1a1\": \"" +
           kAliceSteam + "\", \"b2b2\": \"" + kBobSteam + "\"" + thirdTicket + "}" + more + "}";
}

// The game server's world in protobuf text: the accounts with their buddies, the games, the turns' time-out
// (0: none).
inline std::string worldText(const std::vector<cva::StatusReport>& games, int turnTimeoutMs = 0,
                             const std::map<int, std::vector<int>>& buddiesOf = {})
{
    asyncclient::test::World world;
    const std::tuple<int, const char*, const char*> people[] = {
        {kAlice, "Alice", "tok-alice"}, {kBob, "Bob", "tok-bob"}, {kCarol, "Carol", "tok-carol"}};
    for (const auto& [id, name, token] : people) {
        auto* account = world.add_account();
        account->set_id(id);
        account->set_name(name);
        account->set_token(token);
        if (const auto buddies = buddiesOf.find(id); buddies != buddiesOf.end())
            for (int buddy : buddies->second)
                account->add_buddy(buddy);
    }
    for (const auto& game : games)
        *world.add_game() = game;
    world.set_turn_timeout_ms(turnTimeoutMs);
    std::string text;
    google::protobuf::TextFormat::PrintToString(world, &text);
    return text;
}

// A program's UserDefault.xml: its store identity and ticket, the account service's host, the trust store,
// the game server on localhost, the debug console's port (none when 0) and more settings (XML lines).
inline std::string userDefaults(const char* steamId, const char* ticket, const std::string& accountsHost,
                                const std::string& caFile, unsigned short gamePort, int consolePort = 0,
                                const std::string& extraSettings = "")
{
    const std::string console =
        consolePort > 0 ? "    <consolePort>" + std::to_string(consolePort) + "</consolePort>\n" : std::string();
    return std::string("<?xml version=\"1.0\"?>\n<userDefaultRoot>\n") + "    <steamId>" + steamId +
           "</steamId>\n    <steamTicket>" + ticket + "</steamTicket>\n    <accountApiHost>" + accountsHost +
           "</accountApiHost>\n    <oauthClientSecret>test-secret</oauthClientSecret>\n" + console +
           "    <caFilePath>" + caFile + "</caFilePath>\n    <asyncServerName>localhost:" + std::to_string(gamePort) +
           "</asyncServerName>\n" + extraSettings + "</userDefaultRoot>\n";
}

} // namespace onlineworld
