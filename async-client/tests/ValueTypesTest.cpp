/*
 * Checks how messages from the game server become the client's own value types: players, game
 * details, status reports, clocks, ranking changes and configurations. The helpers build protobuf
 * messages, compressed where the wire format asks for it, and the tests pass them to the types'
 * constructors and create functions. Much of the attention goes to input that breaks a bound,
 * since seats arrive counted from 1 and are turned into vector indexes. Creation functions answer
 * such input with an exception, a null pointer or an empty list, depending on the function.
 */
#include "asyncclient/ValueTypes.h"

#include "asyncclient/Framing.h"

#include <google/protobuf/io/gzip_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>

#include <VRN/PeerName.h>
#include <testsupport/Memory.h>
#include <testsupport/Processes.h>

namespace cva = com::vornhale::async;
using namespace async;

namespace {

// The name is derived from the account, and a missing seat leaves the id field unset so that the
// receiver has to choose the place.
void addPlayer(google::protobuf::RepeatedPtrField<com::vornhale::Player>& players, std::optional<int> seat, int account,
               bool bot = false)
{
    auto* p = players.Add();
    p->set_name("p" + std::to_string(account));
    p->set_w_w_w_id(account);
    if (seat)
        p->set_id(*seat);
    if (bot)
        p->set_is_bot(true);
}

std::string compress(const google::protobuf::MessageLite& message, bool gzip)
{
    std::string out;
    {
        // The inner scope matters: the gzip stream writes its remaining data and trailer when it
        // is destroyed, which must happen before out is returned.
        google::protobuf::io::StringOutputStream raw(&out);
        google::protobuf::io::GzipOutputStream::Options options;
        options.format =
            gzip ? google::protobuf::io::GzipOutputStream::GZIP : google::protobuf::io::GzipOutputStream::ZLIB;
        google::protobuf::io::GzipOutputStream zipped(&raw, options);
        message.SerializeToZeroCopyStream(&zipped);
    }
    return out;
}

// Three seats: account 100 in seat 1, a bot with account 200 in seat 2 and account 300 in seat 3.
// The turn defaults to seat 2, so account 200 is the one to play.
cva::StatusReport report(int status, int local = 2)
{
    cva::StatusReport m;
    m.set_game_id(9);
    m.set_status(static_cast<cva::GameStatus>(status));
    addPlayer(*m.mutable_players(), 1, 100);
    addPlayer(*m.mutable_players(), 2, 200, true);
    addPlayer(*m.mutable_players(), 3, 300);
    m.mutable_configuration()->set_data("cfg");
    m.set_turn_id(local);
    return m;
}

} // namespace

TEST(OnlineValueTypes, PlayersLandAtTheirSeatsOrFollowThePreviousOne)
{
    struct Case {
        std::vector<std::optional<int>> seats;
        std::vector<int> expectedAccounts; // by index
    };
    // In the last row account 0 takes seat 3 (index 2) and account 1 takes seat 1 (index 0).
    // Account 2 has no seat and follows the previous player to index 1, giving 1, 2, 0 by index.
    const std::vector<Case> cases = {
        {{2, 1}, {1, 0}},
        {{std::nullopt, std::nullopt, std::nullopt}, {0, 1, 2}},
        {{3, 1, std::nullopt}, {1, 2, 0}},
    };
    for (const auto& c : cases) {
        google::protobuf::RepeatedPtrField<com::vornhale::Player> players;
        for (std::size_t i = 0; i < c.seats.size(); ++i)
            addPlayer(players, c.seats[i], static_cast<int>(i));
        auto list = OnlinePlayer::createList(players);
        ASSERT_EQ(list.size(), c.expectedAccounts.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i]->id, c.expectedAccounts[i]) << i;
    }
    // A seat beyond the list is refused.
    google::protobuf::RepeatedPtrField<com::vornhale::Player> bad;
    addPlayer(bad, 5, 1);
    EXPECT_THROW(OnlinePlayer::createList(bad), std::out_of_range);
    cva::GameDetails details;
    addPlayer(*details.mutable_players(), 2, 7);
    // The only player claims seat 2 of a one-player game. tryCreate turns the refusal into a null
    // pointer instead of letting the exception out.
    EXPECT_EQ(tryCreate<GameDetails>(details), nullptr);
}

TEST(OnlineValueTypes, StatusReportMapsStatusesAndLocalPredicates)
{
    auto outcome = report(cva::OUTCOME);
    // Seat 2 belongs to account 200, so the finished game stays active for that player until the
    // outcome has been seen.
    outcome.add_outcome_not_seen(2);
    StatusReport seen(outcome, 200);
    EXPECT_EQ(seen.status, StatusReport::Outcome);
    EXPECT_TRUE(seen.isActiveForLocalPlayer());
    outcome.clear_outcome_not_seen();
    EXPECT_FALSE(StatusReport(outcome, 200).isActiveForLocalPlayer());

    auto playing = report(cva::IN_PROGRESS);
    EXPECT_TRUE(StatusReport(playing, 200).isLocalPlayerToPlay());
    playing.clear_turn_id();
    StatusReport noTurn(playing, 200);
    // A missing turn becomes -1, which matches no seat index, so it is nobody's turn.
    EXPECT_EQ(noTurn.turnIndex, -1);
    EXPECT_FALSE(noTurn.isLocalPlayerToPlay());

    auto noData = report(cva::IN_PROGRESS);
    // Without configuration data the game cannot be played, even though it is in progress.
    noData.mutable_configuration()->clear_data();
    EXPECT_FALSE(StatusReport(noData, 200).isPlayableForLocalPlayer());
    EXPECT_TRUE(StatusReport(report(cva::IN_PROGRESS), 200).isPlayableForLocalPlayer());

    auto withLists = report(cva::IN_PROGRESS);
    // Both lists hold seats counted from 1: seat 1 is account 100 at index 0, and seat 3 is
    // account 300 at index 2. Along with the bot at index 1, every seat is then out of play.
    withLists.add_forfeiters(1);
    withLists.add_left_players(3);
    StatusReport lists(withLists, 100);
    EXPECT_TRUE(lists.isForfeited(100));
    EXPECT_FALSE(lists.isPlayableForLocalPlayer());
    EXPECT_TRUE(lists.isSeatOutOfPlay(0));
    EXPECT_TRUE(lists.isSeatOutOfPlay(1)); // bot
    EXPECT_TRUE(lists.isSeatOutOfPlay(2));
    EXPECT_THROW(lists.isSeatOutOfPlay(7), std::out_of_range);

    auto badData = report(cva::FIRST_USER_DATA_ROUND);
    // User data for seat 9 of a three-seat game makes the whole report unusable.
    badData.add_user_data()->set_player_id(9);
    EXPECT_EQ(tryCreate<StatusReport>(badData, 100), nullptr);
}

// A ranking change is whole points within int's range, whatever the server sends.
TEST(OnlineValueTypes, RankingChangesAreHeldToWholePointsInRange)
{
    // Fractions are dropped towards zero, so -3.5 gives -3. Values outside the range stop at its
    // ends and NaN becomes 0, because a plain cast of such a float to int is undefined in C++.
    const struct {
        float sent;
        std::int32_t read;
    } cases[] = {{12.75f, 12},
                 {-3.5f, -3},
                 {7.36e22f, std::numeric_limits<std::int32_t>::max()},
                 {-std::numeric_limits<float>::infinity(), std::numeric_limits<std::int32_t>::min()},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        com::vornhale::PlayerRankingUpdate message;
        message.set_player_id(3);
        message.set_delta(c.sent);
        EXPECT_EQ(RankingUpdate::create(message)->delta, c.read) << c.sent;
    }
}

TEST(OnlineValueTypes, ClocksCountDownFromTheirReceiveTime)
{
    PlayerClock clock;
    // The remaining time is in milliseconds and the receive time in seconds: 90 s less the 30 s
    // since receipt leaves 60. The tolerance covers the clock ticking over during the test.
    clock.remaining = 90000;
    clock.armed = true;
    clock.receivedAt = static_cast<std::int64_t>(std::time(nullptr)) - 30;
    EXPECT_NEAR(clock.getRemainingSeconds(), 60.0f, 1.0f);
    // A clock that is not armed stands still, so the elapsed time is not subtracted.
    clock.armed = false;
    EXPECT_FLOAT_EQ(clock.getRemainingSeconds(), 90.0f);

    auto older = std::make_shared<PlayerClock>(clock);
    older->receivedAt -= 5;
    EXPECT_TRUE(clock.isNewerThan(older));
    EXPECT_TRUE(clock.isNewerThan(nullptr));
    EXPECT_FALSE(older->isNewerThan(std::make_shared<PlayerClock>(clock)));

    // An entry whose seat has no slot is dropped rather than stored out of bounds.
    cva::ClocksStatusRequest message;
    // Four entries make four slots. Seat 2 goes to index 1 and seat 1 to index 0, while 7 is past
    // the end and 0 lies before the start, so slots 2 and 3 stay null.
    for (int seat : {2, 1, 7, 0}) {
        auto* entry = message.add_clock();
        entry->set_player_id(seat);
        entry->mutable_clock()->set_remaining(seat * 1000);
    }
    auto clocks = PlayerClock::createListFromMessage(message);
    ASSERT_EQ(clocks.size(), 4u);
    EXPECT_EQ(clocks[0]->remaining, 1000);
    EXPECT_EQ(clocks[1]->remaining, 2000);
    EXPECT_EQ(clocks[2], nullptr);
    // An index past the end gives null instead of an access out of bounds, so callers can look up
    // a seat that has no clock.
    EXPECT_EQ(clockAtIndex(clocks, 9), nullptr);
}

TEST(OnlineValueTypes, ListsDecodeZlibAndGzipAndKeepWhatPrecedesDamage)
{
    cva::GameList games;
    for (int id : {1, 2, 3}) {
        auto* game = games.add_games();
        game->set_game_id(id);
        // Only the second game has a configuration; the others show that a missing one reads as an
        // empty name.
        if (id == 2)
            game->mutable_configuration()->set_name("two");
    }
    for (bool gzip : {false, true}) {
        auto list = GameDetails::createList(compress(games, gzip));
        ASSERT_EQ(list.size(), 3u) << gzip;
        EXPECT_EQ(list[0]->getName(), "");
        EXPECT_EQ(list[1]->getName(), "two");
    }
    EXPECT_TRUE(GameDetails::createList("").empty());

    cva::LobbyPlayerListRequest players;
    cva::LobbyPlayerListRequest_PlayerList inner;
    inner.add_players()->set_name("a");
    inner.add_players()->set_name("b");
    // The player list travels as compressed bytes inside the request, so the inner message is
    // packed separately.
    players.set_player_list(compress(inner, false));
    auto small = SmallPlayer::createList(players);
    ASSERT_EQ(small.size(), 2u);
    EXPECT_EQ(small[1].name, "b");
}

// A list may inflate to what one frame carries; beyond that a few compressed
// bytes could ask for gigabytes, so the whole list is refused.
TEST(OnlineValueTypes, ListsInflatingBeyondOneFrameAreRefusedWhole)
{
    // The small first game is there to show that it is discarded too when the list is refused
    // because of the second.
    auto games = [](std::size_t nameBytes) {
        cva::GameList list;
        list.add_games()->set_game_id(1);
        auto* big = list.add_games();
        big->set_game_id(2);
        big->mutable_configuration()->set_name(std::string(nameBytes, 'n'));
        return list;
    };
    // The 64 bytes leave room for tags, lengths and ids around the name, so this list stays within
    // the frame length while the next one passes it by its name alone.
    const cva::GameList fits = games(kDefaultMaxFrameLength - 64);
    const cva::GameList over = games(kDefaultMaxFrameLength);
    ASSERT_LE(fits.ByteSizeLong(), kDefaultMaxFrameLength);
    for (bool gzip : {false, true}) {
        const std::string compressed = compress(over, gzip);
        // One repeated letter packs very tightly, so the compressed size gives no hint of how
        // large the list becomes.
        EXPECT_LT(compressed.size(), 64u * 1024) << gzip;
        EXPECT_EQ(GameDetails::createList(compress(fits, gzip)).size(), 2u) << gzip;
        EXPECT_TRUE(GameDetails::createList(compressed).empty()) << gzip;
    }

    cva::LobbyPlayerListRequest players;
    cva::LobbyPlayerListRequest_PlayerList inner;
    inner.add_players()->set_name("a");
    inner.add_players()->set_name(std::string(kDefaultMaxFrameLength, 'b'));
    players.set_player_list(compress(inner, false));
    EXPECT_TRUE(SmallPlayer::createList(players).empty());
}

TEST(OnlineValueTypes, ConfigurationCountsAndDigest)
{
    cva::GameConfiguration message;
    // The count is cut to its low 16 bits, so 0x10003 is read as 3.
    message.set_min_players(0x10003);
    message.set_game_mode(cva::GameConfiguration::SYNCHRONOUS);
    auto config = AsyncGameConfig::create(message);
    EXPECT_EQ(config->minPlayers, 3);
    EXPECT_EQ(config->gameMode, AsyncGameConfig::RealTime);
    EXPECT_FALSE(config->rated); // unset in the message
    // A default-made configuration is rated, whereas one read from a message follows the message,
    // where the unset field means false.
    EXPECT_TRUE(AsyncGameConfig().rated);

    OnlinePlayers players{std::make_shared<OnlinePlayer>(), std::make_shared<OnlinePlayer>(),
                          std::make_shared<OnlinePlayer>()};
    players[1]->bot = true;
    // The counts start at 9 to show that the function overwrites them instead of adding to them.
    std::int16_t humans = 9, bots = 9;
    countHumansAndBots(players, humans, bots);
    EXPECT_EQ(humans, 2);
    EXPECT_EQ(bots, 1);

    // Checked against the openssl tool.
    for (const std::string& text : {std::string(), std::string("kv online")}) {
        const std::string path = ::testing::TempDir() + "md5input";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before openssl reads it.
        std::ofstream(path, std::ios::binary) << text;
        std::string output;
        ASSERT_EQ(testsupport::runCommand("openssl dgst -md5 -r " + path, &output), 0);
        // With -r the digest comes first on the line, and an MD5 digest is 32 hexadecimal digits.
        EXPECT_EQ(md5Hex(text), output.substr(0, 32));
    }
}

// Names from the game server are cleaned as local-network names are: no
// reversed text, invisible characters, line breaks, or a NUL that would cut
// the name where it is shown.
TEST(OnlineValueTypes, NamesFromTheServerAreCleanedAsLocalNetworkNamesAre)
{
    // The first literal is split because a hex escape takes in every hex digit after it, and the c
    // of "cod" would be one. The string with the NUL is given its length, 8, since it would
    // otherwise end at "cut".
    const std::string names[] = {
        "Eve\xE2\x80\xAE"
        "cod.exe",
        "Ad\xE2\x80\x8Bmin",
        "two\nlines",
        std::string("cut\0here", 8),
        std::string(100, 'n'),
        "Zo\xC3\xAB\xFF",
    };
    for (const std::string& raw : names) {
        SCOPED_TRACE(raw);
        const std::string clean = VRN::sanitizePeerName(raw);
        // Each sample must be one that cleaning changes; otherwise the comparisons below would
        // pass for a type that did no cleaning.
        ASSERT_NE(clean, raw);
        com::vornhale::Player player;
        player.set_name(raw);
        player.mutable_partner_user()->set_partner_display_name(raw);
        auto online = OnlinePlayer::create(player);
        EXPECT_EQ(online->name, clean);
        EXPECT_EQ(online->getPartnerDisplayName(), clean);

        cva::LobbyPlayerListRequest_PlayerList inner;
        inner.add_players()->set_name(raw);
        cva::LobbyPlayerListRequest lobby;
        lobby.set_player_list(compress(inner, true));
        auto small = SmallPlayer::createList(lobby);
        ASSERT_EQ(small.size(), 1u);
        EXPECT_EQ(small[0].name, clean);

        cva::GameConfiguration configuration;
        configuration.set_name(raw);
        EXPECT_EQ(AsyncGameConfig::create(configuration)->name, clean);
    }
}

// One entry past its bound refuses a whole list, of seats or of listed players.
TEST(OnlineValueTypes, PlayerListsOverTheirBoundAreRefused)
{
    google::protobuf::RepeatedPtrField<com::vornhale::Player> players;
    for (int i = 0; i < kMaxPlayersOfGame; ++i)
        players.Add()->set_w_w_w_id(i);
    EXPECT_EQ(OnlinePlayer::createList(players).size(), std::size_t(kMaxPlayersOfGame));
    // The list was exactly full, so this single empty player takes it over the bound.
    players.Add();
    EXPECT_THROW(OnlinePlayer::createList(players), std::out_of_range);
    // The bound is an argument with a default: the same list is accepted when the larger limit for
    // listed players is passed.
    EXPECT_EQ(OnlinePlayer::createList(players, kMaxListedPlayers).size(), std::size_t(kMaxPlayersOfGame + 1));

    cva::GameDetails game;
    *game.mutable_players() = players;
    EXPECT_EQ(tryCreate<GameDetails>(game), nullptr);
}

// A few kilobytes that inflate to millions of empty entries (within the
// inflate bound) are refused before any entry is built: memory stays flat.
TEST(OnlineValueTypes, CompressedListsOfMillionsAreRefusedBeforeTheyCostMemory)
{
    // Taking one entry off keeps the total just under the inflate bound, so it is the number of
    // entries that gets the list refused and not its size in bytes.
    const std::size_t entries = kDefaultMaxFrameLength / 2 - 1; // 2 bytes each: tag and empty length
    const std::string empties = [&] {
        std::string bytes;
        bytes.reserve(entries * 2);
        for (std::size_t i = 0; i < entries; ++i)
            bytes += std::string("\x0A\x00", 2);
        return bytes;
    }();
    // Parsing 2000 bytes into 1000 games shows that the input is well formed, so a refusal cannot
    // be put down to a parse error.
    cva::GameList sample; // what protobuf makes of the first thousand
    ASSERT_TRUE(sample.ParseFromString(empties.substr(0, 2000)));
    ASSERT_EQ(sample.games_size(), 1000);

    std::string compressed;
    {
        // The bytes go straight into the gzip stream, since building a message of that many
        // entries would itself use the memory this test is about to measure.
        google::protobuf::io::StringOutputStream raw(&compressed);
        google::protobuf::io::GzipOutputStream zipped(&raw);
        void* chunk = nullptr;
        int size = 0;
        std::size_t written = 0;
        // Next hands out a buffer of the stream's own choosing. The last one is usually filled
        // only in part, and BackUp returns the unused tail so that it is not compressed as data.
        while (written < empties.size() && zipped.Next(&chunk, &size)) {
            const std::size_t n = std::min(empties.size() - written, static_cast<std::size_t>(size));
            std::memcpy(chunk, empties.data() + written, n);
            written += n;
            if (n < static_cast<std::size_t>(size))
                zipped.BackUp(size - static_cast<int>(n));
        }
        zipped.Close();
    }
    ASSERT_LT(compressed.size(), 64u * 1024);

    cva::LobbyPlayerListRequest lobby;
    lobby.set_player_list(compressed);
    // The peak is reset after the large input has been built, so the baseline already includes it
    // and the growth belongs to the two calls below.
    testsupport::resetResidentPeak();
    const std::size_t before = testsupport::residentPeakBytes();
    EXPECT_TRUE(GameDetails::createList(compressed).empty());
    EXPECT_TRUE(SmallPlayer::createList(lobby).empty());
    const std::size_t grown = testsupport::residentPeakBytes() - before;
    EXPECT_LT(grown, 64u * 1024 * 1024) << grown;
}
