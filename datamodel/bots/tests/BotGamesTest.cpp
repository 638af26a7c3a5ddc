// Whole games between computer players: every game ends with an outcome, no
// bot action is refused, and a seed always plays the same game.
#include "BotTestSupport.h"

#include "kvbots/BotGame.h"

namespace kvtest {
namespace {

// Plays whole games between bots through playBotGame() and checks the result, the statistics and
// the saved game. A table of cases varies the seats, packs, seeds and turn limits, and separate
// tests cover repeatability, the printed log and refused set-ups. Each test sets its own options
// and quiets the logs first.
struct GameCase {
    std::vector<int> bots;
    bool allPacks;
    uint32_t seed;
    int turns; // 0: the full game
};

std::string describe(const GameCase& c)
{
    std::string s;
    for (int b : c.bots)
        s += botKindName(b) + " ";
    return s + (c.allPacks ? "all packs" : "base game") + " seed " + std::to_string(c.seed);
}

// GoogleTest finds this by argument lookup, so it must stay in the namespace of GameCase; failures
// then show the readable text.
void PrintTo(const GameCase& c, std::ostream* os) { *os << describe(c); }

class BotGames : public ::testing::TestWithParam<GameCase> {
protected:
    void SetUp() override { quietLogs(); }
};

TEST_P(BotGames, EndWithAnOutcomeAndNoRefusedAction)
{
    const GameCase& c = GetParam();
    BotGameOptions o;
    o.bots = c.bots;
    o.seed = c.seed;
    o.maxTurns = c.turns;
    o.timeLimitSeconds = 60;
    // Without this the options keep their default packs.
    if (c.allPacks)
        o.packs = allPackNames();
    BotGameResult r = playBotGame(o);
    EXPECT_TRUE(r.finished) << describe(c);
    EXPECT_TRUE(r.problems.empty()) << describe(c) << ": " << (r.problems.empty() ? "" : r.problems.front());
    // Stops the test here when there are no statistics, because the next lines read through the
    // pointer.
    ASSERT_TRUE(r.stats);
    EXPECT_EQ(r.stats->illegalActions, 0) << describe(c);
    EXPECT_EQ(r.stats->failedDecisions, 0) << describe(c);
    EXPECT_GT(r.actions, 0);
    // The saved game names each seat's personality as it was asked for.
    pb::Game saved;
    ASSERT_TRUE(saved.ParseFromString(r.savedGame));
    const auto& seats = saved.game_options().single_device_game_options().player_attributes();
    // The sizes must agree before the loop below uses the seat number as an index into the
    // requested bots.
    ASSERT_EQ(static_cast<size_t>(seats.size()), c.bots.size());
    for (int i = 0; i < seats.size(); ++i)
        EXPECT_EQ(static_cast<int>(seats.Get(i).bot_descriptor().personality()), c.bots[static_cast<size_t>(i)]);
}

// The cases run from two to five seats. Some play the full game and others stop after two to four
// turns, which keeps the larger mixed tables shorter.
INSTANTIATE_TEST_SUITE_P(Seats, BotGames,
                         ::testing::Values(GameCase{{2, 2}, false, 1, 0}, GameCase{{2, 2, 2}, true, 2, 0},
                                           GameCase{{3, 2}, true, 3, 0}, GameCase{{3, 3}, false, 4, 4},
                                           GameCase{{1, 3, 2}, true, 5, 3}, GameCase{{3, 2, 1, 2}, true, 6, 3},
                                           GameCase{{3, 2, 3, 2, 1}, true, 7, 2}, GameCase{{2, 3, 2, 3, 2}, true, 8, 2},
                                           GameCase{{2, 2, 2, 2, 2}, true, 9, 0}, GameCase{{3, 3, 3}, true, 10, 2}),
                         [](const ::testing::TestParamInfo<GameCase>& info) {
                             std::string name;
                             for (int b : info.param.bots)
                                 name += botKindName(b) + "_";
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores. The seed keeps them apart, so a new case should have a
                             // seed of its own.
                             return name + (info.param.allPacks ? "packs_" : "base_") + "seed" +
                                    std::to_string(info.param.seed);
                         });

TEST(BotGamesTest, TheSameSeedGivesTheSameSavedGame)
{
    quietLogs();
    BotGameOptions o;
    o.bots = {3, 2, 1};
    o.packs = allPackNames();
    o.seed = 11;
    o.maxTurns = 3;
    BotGameResult a = playBotGame(o);
    BotGameResult b = playBotGame(o);
    ASSERT_TRUE(a.finished && b.finished);
    // Compares the saved bytes, so any difference in play or in the order of writing would show.
    EXPECT_EQ(a.savedGame, b.savedGame);
    // Only the seed changes. Without this second half, a game that ignored its seed would pass as
    // well.
    o.seed = 12;
    BotGameResult c = playBotGame(o);
    ASSERT_TRUE(c.finished);
    EXPECT_NE(a.savedGame, c.savedGame);
}

TEST(BotGamesTest, PrintsEveryTurnAndTheOutcome)
{
    quietLogs();
    BotGameOptions o;
    o.bots = {2, 2, 2};
    o.seed = 3;
    o.maxTurns = 2;
    std::vector<std::string> lines;
    // The lambda refers to the local vector, so the options must not be used for a game after
    // lines is gone.
    o.log = [&lines](const std::string& line) { lines.push_back(line); };
    BotGameResult r = playBotGame(o);
    ASSERT_TRUE(r.finished);
    int turnLines = 0, playerLines = 0;
    for (const auto& l : lines) {
        // Each comparison adds 0 or 1, and rfind() from position 0 matches only at the start of
        // the line.
        turnLines += l.rfind("Turn ", 0) == 0;
        playerLines += l.rfind("  Player ", 0) == 0;
    }
    EXPECT_EQ(turnLines, 2);
    // Two turns with three players each make six lines.
    EXPECT_EQ(playerLines, 6);
    EXPECT_EQ(lines.back().rfind("Game over after turn 2:", 0), 0u);
}

TEST(BotGamesTest, BadSetUpIsReportedNotPlayed)
{
    quietLogs();
    BotGameOptions o;
    // A single seat is too few for a game.
    o.bots = {2};
    EXPECT_FALSE(playBotGame(o).problems.empty());
    // The number of seats is right this time, so the problem must come from the bot kind 4.
    o.bots = {2, 4};
    EXPECT_FALSE(playBotGame(o).problems.empty());
    // The seats are valid again, which leaves the pack name as the thing to be reported.
    o.bots = {2, 2};
    o.packs = {"NoSuchPack"};
    BotGameResult r = playBotGame(o);
    EXPECT_FALSE(r.finished);
    ASSERT_FALSE(r.problems.empty());
    // The name as given, and the names that would have been accepted.
    EXPECT_NE(r.problems.front().find("unknown component pack NoSuchPack"), std::string::npos) << r.problems.front();
    EXPECT_NE(r.problems.front().find("Ashgrove, Tamsvel, Dunmarrow, Quillspire, Fenwhisk"), std::string::npos);
}

} // namespace
} // namespace kvtest
