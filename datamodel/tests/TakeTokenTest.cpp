// Taking tokens: a redeploy is legal only when the player may take the token
// now and may place it there. Another player's tokens and a declined combo's
// stay where they are, whether the move is asked of the game object or sent
// straight to the single-device engine.
#include "testsupport/RandomPlayDriver.h"
#include "testsupport/RulesFixture.h"
#include "testsupport/Waiting.h"

#include "kvdm/ClientActionEncoding.h"
#include "kvdm/ErrorCodes.h"
#include "kvdm/Game.h"
#include "kvdm/SingleDeviceGameEngine.h"

#include <VRN/Exception.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>

#include "gameObjects.pb.h"

using namespace kvdm;
using namespace std::chrono_literals;

namespace {

const char* const kIllegalRedeploy =
    "Redploying this token to this region is is an illegal action. Please check canRedeployToken first.";

struct MoveCase {
    const char* what;
    int ratmenSeat; // seat 0 acts with Orcs; this seat holds Ratmen
    bool ratmenDeclined;
    EPlayerState state;
    bool moveOrc; // else a Ratmen token moves
    bool legal;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.what; }

class RedeployLegality : public testing::TestWithParam<MoveCase> {};

} // namespace

// Every move below goes into seat 0's hand and passes the destination test.
TEST_P(RedeployLegality, NeedsTheTakeTestAndTheDestinationTest)
{
    const MoveCase& c = GetParam();
    kvtest::Fixture f(3);
    RacePowerCombo* orcs = f.give(0, "Orc", "Wealthy");
    RacePowerCombo* ratmen = f.give(c.ratmenSeat, "Ratmen", "Flying");
    if (c.ratmenDeclined)
        f.state->moveComboToDecline(ratmen);
    f.place(orcs, f.region("forest1"), 3);
    f.place(ratmen, f.region("hill1"), 3);
    f.activate(0, orcs, c.state);

    const Location hand = Location::makePlayerHand(f.state->player(0));
    const Token* token = f.state->raceTokenInRegion(f.region(c.moveOrc ? "forest1" : "hill1"));
    ASSERT_NE(token, nullptr);
    EXPECT_TRUE(f.state->canRedeployToken(token, hand)) << "the destination test alone";
    EXPECT_EQ(f.state->canTakeToken(token), c.legal);
    EXPECT_EQ(isRedeployLegal(*f.state, token, hand), c.legal);

    // The same answer through the action legality of the server and the bots.
    std::unique_ptr<GameEventToServer> event;
    ActionEncoder::redeployToken([&event](std::unique_ptr<GameEventToServer> e, unsigned) { event = std::move(e); },
                                 *token, hand, 0);
    ASSERT_TRUE(event);
    EXPECT_EQ(isClientActionLegal(*f.state, *event), c.legal);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, RedeployLegality,
    testing::Values(MoveCase{"own token back to the hand in Redeploy", 1, false, EPlayerState::Redeploy, true, true},
                    MoveCase{"another seat's token in Redeploy", 1, false, EPlayerState::Redeploy, false, false},
                    MoveCase{"another seat's token while conquering", 1, false, EPlayerState::ConquerOrDeclineOrAbandon,
                             false, false},
                    MoveCase{"another seat's declined token", 1, true, EPlayerState::Redeploy, false, false},
                    MoveCase{"own declined token while conquering", 0, true, EPlayerState::ConquerOrDeclineOrAbandon,
                             false, false}),
    [](const testing::TestParamInfo<MoveCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });

namespace {

struct GameCase {
    int players;
    uint32_t seed;
    bool fixes;
};

std::string caseName(const testing::TestParamInfo<GameCase>& info)
{
    return std::to_string(info.param.players) + "players_seed" + std::to_string(info.param.seed) +
           (info.param.fixes ? "_fixes" : "_nofixes");
}

// A game on the single-device engine, played by the random driver.
struct Table {
    std::shared_ptr<Game> game = Game::create();
    std::shared_ptr<SingleDeviceGameEngine> engine = std::make_shared<SingleDeviceGameEngine>(game);
    testsupport::Events<std::error_code> errors;

    explicit Table(const GameCase& c)
    {
        RandomPlayOptions o;
        o.players = c.players;
        o.seed = c.seed;
        o.allFixes = c.fixes;
        game->setEngine(engine);
        game->setup(RandomPlayDriver::makeOptions(o));
        engine->setRandomSeed(static_cast<int>(c.seed));
        game->setErrorHandler([this](std::error_code code) { errors.push(code); });
        game->start();
    }

    // Every action answered and every event applied.
    bool quiet()
    {
        return testsupport::waitFor(
            [this] {
                while (game->processNextEvent()) {}
                return engine->isIdle() && game->queuedEventCount() == 0;
            },
            30000ms);
    }

    std::string serverExport()
    {
        pb::GameState m;
        engine->exportGameState(&m);
        return comparableExport(m);
    }
};

std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const VRN::Exception& e) {
        return e.message();
    }
    return "";
}

void expectRefused(Table& t, const ForbiddenTake& take)
{
    GameState& g = t.game->getGameState();
    const unsigned seat = static_cast<unsigned>(g.currentPlayer()->seat());
    const std::string before = t.serverExport();
    EXPECT_FALSE(t.game->canRedeployToken(take.token, take.to));
    EXPECT_EQ(messageOf([&] { t.game->redeployToken(take.token, take.to); }), kIllegalRedeploy);

    // Sent straight to the engine, as a modified client would.
    std::unique_ptr<GameEventToServer> event;
    ActionEncoder::redeployToken([&event](std::unique_ptr<GameEventToServer> e, unsigned) { event = std::move(e); },
                                 *take.token, take.to, seat);
    const size_t errorsBefore = t.errors.size();
    t.engine->sendEventToServer(std::move(event), seat);
    ASSERT_TRUE(t.errors.waitSize(errorsBefore + 1, 30000ms));
    EXPECT_EQ(t.errors.items().back(), make_error_code(kIgnored));
    ASSERT_TRUE(t.quiet());
    EXPECT_EQ(t.serverExport(), before) << "nothing changes";
    EXPECT_EQ(comparableExport(t.game->getGameState()), before);
    // The player was told again, so the game goes on.
    EXPECT_TRUE(t.game->isReadyForAction());
}

class ForbiddenTakesInGames : public testing::TestWithParam<GameCase> {};

} // namespace

// The seeds of the reported thefts. Whenever the current player could have
// moved another seat's token, or a declined one, into the hand under the
// destination test alone, both ways of asking are refused.
TEST_P(ForbiddenTakesInGames, AreRefusedAndChangeNothing)
{
    Table t(GetParam());
    VRN::LCGRandomGenerator random(GetParam().seed);
    bool othersTried = false;
    bool declinedTried = false;
    for (int actions = 0; actions < 5000 && !(othersTried && declinedTried); ++actions) {
        ASSERT_TRUE(t.quiet());
        GameState& g = t.game->getGameState();
        if (g.playerState() == EPlayerState::AfterEnd)
            break;
        for (const ForbiddenTake& take : forbiddenTakes(g)) {
            const bool others = take.ownerSeat != g.currentPlayer()->seat();
            bool& tried = others ? othersTried : declinedTried;
            if (tried)
                continue;
            tried = true;
            SCOPED_TRACE(take.token->typeName() + " of seat " + std::to_string(take.ownerSeat) + " at action " +
                         std::to_string(actions));
            expectRefused(t, take);
        }
        ASSERT_TRUE(RandomPlayDriver::playOneAction(*t.game, random)) << "at action " << actions;
    }
    EXPECT_TRUE(othersTried) << "no move of another seat's token came up";
    EXPECT_TRUE(declinedTried) << "no move of a declined token came up";
}

INSTANTIATE_TEST_SUITE_P(Seeds, ForbiddenTakesInGames,
                         testing::Values(GameCase{3, 3014, true}, GameCase{3, 3008, false}), caseName);

// The whole games check ownership at every quiet point; here the check is
// shown a hand holding what it must not.
TEST(OwnershipInvariantTest, NamesTokensInTheWrongHand)
{
    kvtest::Fixture f(3);
    RacePowerCombo* orcs = f.give(0, "Orc", "Wealthy");
    RacePowerCombo* ratmen = f.give(1, "Ratmen", "Flying");
    f.place(orcs, f.region("forest1"), 2);
    f.place(ratmen, f.region("hill1"), 2);
    f.activate(0, orcs, EPlayerState::Redeploy);
    EXPECT_EQ(checkStateInvariants(*f.state), "");

    const Location hand0 = Location::makePlayerHand(f.state->player(0));
    const Token* theirs = f.state->raceTokenInRegion(f.region("hill1"));
    f.state->moveToken(theirs, hand0);
    EXPECT_NE(checkStateInvariants(*f.state).find("belongs to a combo of seat 1"), std::string::npos)
        << checkStateInvariants(*f.state);
    f.state->moveToken(theirs, Location::makeRegion(f.region("hill1")));

    // Ratmen do not act in decline: their tokens never go back to a hand.
    f.handSize(ratmen, 0);
    f.state->moveComboToDecline(ratmen);
    f.state->moveToken(theirs, Location::makePlayerHand(f.state->player(1)));
    EXPECT_NE(checkStateInvariants(*f.state).find("declined combo back in the hand of seat 1"), std::string::npos)
        << checkStateInvariants(*f.state);
    f.state->moveToken(theirs, Location::makeRegion(f.region("hill1")));
    EXPECT_EQ(checkStateInvariants(*f.state), "");

    // Two combos on one region.
    f.state->moveToken(f.state->raceTokenInRegion(f.region("forest1")), Location::makeRegion(f.region("hill1")));
    EXPECT_NE(checkStateInvariants(*f.state).find("race tokens of two combos"), std::string::npos)
        << checkStateInvariants(*f.state);
}
