// The rows of the resume screen as a table of the server's reports: which
// games are listed, in which of the five groups, and in which order inside
// a group; and the turn counter of a row in progress.
#include "OnlineScreensTestSupport.h"

#include "kvonline/lobby/ResumeOnlineGamesScreen.h"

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

} // namespace
} // namespace onlinescreens
