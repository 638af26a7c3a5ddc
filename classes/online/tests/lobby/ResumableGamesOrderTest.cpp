// The rows of the resume screen as a table of the server's reports: which
// games are listed, in which of the five groups, and in which order inside
// a group; and the turn counter of a row in progress.
#include "OnlineScreensTestSupport.h"

#include "kvonline/lobby/ResumeOnlineGamesScreen.h"

#include "kvingame/pieces/RacePowerComboLayer.h"
#include "kvdm/RacePowerCombo.h"

#include "gameEvent.pb.h"

#include <gtest/gtest.h>

namespace onlinescreens {
namespace {

struct Row {
    std::int64_t id;
    cva::GameStatus status;
    cva::GameConfiguration::GameMode mode;
    int turnSeat;           // 1-based seat to play
    std::int64_t remaining; // seconds left to the seat to play
    bool outcomeUnseen = false;
    bool forfeited = false;
};

std::shared_ptr<const async::StatusReport> report(const Row& row)
{
    cva::StatusReport game = worldGame(row.id, {kMe, kBob}, row.turnSeat, row.mode);
    game.set_status(row.status);
    addClock(game, row.turnSeat, row.remaining * 1000, false);
    if (row.outcomeUnseen)
        game.add_outcome_not_seen(1);
    if (row.forfeited)
        game.add_forfeiters(1);
    return std::make_shared<async::StatusReport>(game, kMe);
}

TEST(ResumableGamesOrder, FiveGroupsEachByTheTimeLeftToItsPlayerToAct)
{
    using M = cva::GameConfiguration;
    const Row rows[] = {
        {1, cva::IN_PROGRESS, M::ASYNCHRONOUS, 1, 500},       // group 3: my turn
        {2, cva::IN_PROGRESS, M::ASYNCHRONOUS, 1, 100},       // group 3, less time: first of it
        {3, cva::IN_PROGRESS, M::ASYNCHRONOUS, 2, 50},        // group 4: the other's turn, whatever its clock
        {4, cva::IN_PROGRESS, M::SYNCHRONOUS, 2, 999},        // group 1: single session
        {5, cva::OUTCOME, M::ASYNCHRONOUS, 1, 0, true},       // group 2: outcome not seen
        {6, cva::OUTCOME, M::ASYNCHRONOUS, 1, 0},             // seen: not listed
        {7, cva::WAITING_INVITATION, M::ASYNCHRONOUS, 1, 10}, // group 5
        {8, cva::OVER, M::ASYNCHRONOUS, 1, 0},
        {9, cva::ABORTED, M::ASYNCHRONOUS, 1, 0},
        {10, cva::PLAYER_TIMEOUT, M::ASYNCHRONOUS, 1, 0},
        {11, cva::FIRST_USER_DATA_ROUND, M::ASYNCHRONOUS, 1, 0},
        {12, cva::ABORTING, M::ASYNCHRONOUS, 1, 0},
        {13, cva::IN_PROGRESS, M::ASYNCHRONOUS, 1, 1, false, true}, // forfeited: no longer mine
        {14, cva::NOT_STARTED, M::ASYNCHRONOUS, 2, 70},             // group 4 with game 3, after it
    };
    kvapp::ResumableGames list;
    for (const Row& row : rows)
        list.push_back(report(row));
    std::vector<std::int64_t> ids;
    for (const auto& shown : kvapp::orderResumableGames(list))
        ids.push_back(shown->gameId);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{4, 5, 2, 1, 3, 14, 7}));
}

TEST(ResumableGamesOrder, TheTurnCounterCountsTheGamesOwnTurns)
{
    // A game with its own number of turns counts those; before the first summary it is in turn 1, as it shows.
    const struct {
        int players;
        int turn;
        const char* shown;
        int maxTurns = 0;
    } cases[] = {{2, 1, "1/10"},   {3, 10, "10/10"},  {4, 3, "3/9"}, {5, 8, "8/8"},
                 {2, 2, "2/3", 3}, {3, -1, "1/3", 3}, {2, 0, "1/10"}};
    for (const auto& c : cases) {
        std::vector<int> accounts;
        for (int i = 0; i < c.players; ++i)
            accounts.push_back(kMe + i);
        cva::StatusReport game = worldGame(1, accounts, 1, cva::GameConfiguration::ASYNCHRONOUS, c.maxTurns);
        pb::AsyncSummaryData summary;
        if (c.turn >= 0) {
            summary.set_current_turn(static_cast<std::uint32_t>(c.turn));
            game.set_summary_data(summary.SerializeAsString());
        }
        EXPECT_EQ(kvapp::turnCounterText(async::StatusReport(game, kMe)), c.shown) << c.players << " players";
    }
}

TEST(ResumableGamesOrder, ARowSaysTheGamesNameItsComboAndTheOtherPlayers)
{
    const struct {
        const char* what;
        const char* name;
        int combo; // -1: none yet
        int shownSeat;
        const char* shown;
    } cases[] = {
        {"a game of buddies before any combo", "", -1, 0, "Bob, Carol"},
        {"a named game", "Evening game", -1, 1, "Evening game \u00b7 Me, Carol"},
        {"nobody shown", "", -1, -1, "Me, Bob, Carol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cva::StatusReport game = worldGame(1, {kMe, kBob, kCarol}, 1);
        game.mutable_configuration()->set_name(c.name);
        EXPECT_EQ(kvapp::rowDetailsText(async::StatusReport(game, kMe), c.shownSeat), c.shown);
    }
    // With a combo, the combo's name stands between the game's and the players.
    cva::StatusReport game = worldGame(1, {kMe, kBob}, 1);
    game.mutable_configuration()->set_name("Rematch");
    pb::AsyncSummaryData summary;
    summary.set_current_turn(2);
    summary.mutable_current_combo_id()->set_race_class_id(3);
    summary.mutable_current_combo_id()->set_power_class_id(3);
    game.set_summary_data(summary.SerializeAsString());
    const std::string text = kvapp::rowDetailsText(async::StatusReport(game, kMe), 0);
    const std::string combo =
        kvapp::RacePowerComboLayer::getComboIdName(kvdm::RacePowerComboID(summary.current_combo_id()));
    ASSERT_FALSE(combo.empty());
    EXPECT_EQ(text, "Rematch \u00b7 " + combo + " \u00b7 Bob");
}

} // namespace
} // namespace onlinescreens
