// Steps that check a game on the game screen: controls enabled or not, the
// players' combos, tokens in hands and on regions, scores, the active
// player and the end of the game.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/step_definitions/InGameContext.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Tokens.h"

#include "gxext/controls/GXControl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace CucumberSteps {

// Takes the names and numbers captured from a scenario sentence, reads the matching value from the
// game's data model or from a control inside a MainThread block, and compares the two with
// GoogleTest expectations. Steps draw their captures left to right through getInvokeArg, and those
// on hands, regions, combos and controls pass them to helpers they share. ScenarioScope hands the
// steps of one scenario the same Context, whose waits come before the reads where the screen has
// to settle first. The empty function does no work itself; naming it elsewhere lets a linker keep
// this object when it sits in a static library.
void linkInGameChecks() {}

namespace {

using cucumber::ScenarioScope;
using InGameSteps::Context;
using ::testing::Eq;

// W3 of the checks: the screen transition, then animations and readiness.
void waitForSettledScreen(Context& context)
{
    // Callers run this between their MainThread blocks, not inside one, so the model is read after
    // both waits have returned.
    context.waitUntilScreenTransitionIsComplete();
    context.waitUntilReady();
}

// The player's combo of that race and power; null when it has none.
const kvdm::RacePowerCombo* findCombo(int player, const std::string& race, const std::string& power)
{
    // Scenarios give bare names, and the class names are built around them: race X and power Y are
    // looked up as kvdm::XRace and kvdm::YPower. The comparison is exact, including case.
    const std::string raceClass = "kvdm::" + race + "Race";
    const std::string powerClass = "kvdm::" + power + "Power";
    for (const auto& combo : Context::getPlayerAt(player).liveCombos()) {
        const kvdm::RacePowerComboID id = combo->comboId();
        // Both halves must match on one combo: race X in one and power Y in another does not
        // count. The pointer returned is borrowed, so use it within the same main-thread block.
        if (kvdm::raceClassNameOf(id.raceId) == raceClass && kvdm::powerClassNameOf(id.powerId) == powerClass)
            return combo.get();
    }
    return nullptr;
}

void checkControlEnabled(const std::string& name, bool enabled)
{
    const NodeRef ref = StepContext::waitForNodeByName(name, StepContext::kNamedTimeoutMs);
    MainThread::run([&] {
        // The node is resolved again here because it was found before this block began. The cast
        // gives null both for a missing node and for one that is not a control.
        auto* control = dynamic_cast<gx::extension::GXControl*>(StepContext::resolve(ref));
        EXPECT_TRUE(control != NULL);
        if (enabled) {
            EXPECT_TRUE(control->isEnabled());
        } else {
            EXPECT_FALSE(control->isEnabled());
        }
    });
}

using TokenCounter = int (*)(const kvdm::Tokens&);

// The counter decides which tokens are counted; `what` only picks the variable name GoogleTest
// prints on failure. In that message the step's number appears as the actual value and the game's
// count as the one to equal.
void checkHandCount(int player, short nbr, TokenCounter count, const char* what)
{
    ScenarioScope<Context>()->waitUntilReady();
    MainThread::run([&] {
        const int counted = count(Context::getPlayerAt(player).handTokens());
        if (std::string(what) == "race") {
            const short nbrRaceTokens = nbr;
            EXPECT_THAT(nbrRaceTokens, Eq(counted));
        } else {
            const short nbrPowerTokens = nbr;
            EXPECT_THAT(nbrPowerTokens, Eq(counted));
        }
    });
}

int raceTokens(const kvdm::Tokens& tokens) { return tokens.countRaceTokens(); }
int powerTokens(const kvdm::Tokens& tokens) { return tokens.countOtherTokens(); }

void checkRegionCount(short nbr, const std::string& regionName, TokenCounter count, bool race)
{
    ScenarioScope<Context>()->waitUntilReady();
    MainThread::run([&] {
        const kvdm::Region* region = Context::getRegionByName(regionName);
        EXPECT_TRUE(region != NULL) << "no region " << regionName << " on the board";
        const kvdm::Tokens tokens = Context::getGameState().regionTokens(region);
        // Zero is checked on the whole set before the counter is used, so it asks for a region
        // holding neither race nor other tokens.
        if (nbr == 0) {
            EXPECT_TRUE(tokens.empty());
            return;
        }
        EXPECT_FALSE(tokens.empty());
        const short nbrRaceTokens = nbr, nbrPowerTokens = nbr;
        if (race) {
            // With 2 asked and a region of 2 race tokens and 1 other, the race counter gives 2 and
            // the step passes.
            EXPECT_THAT(nbrRaceTokens, Eq(count(tokens)));
        } else {
            EXPECT_THAT(nbrPowerTokens, Eq(count(tokens)));
        }
    });
}

} // namespace

// The leading "the " is required but not captured: "the declineButton is disabled" looks for a
// node named declineButton.
KV_CUKE_STEP(InGameChecks1, "^(?:the )(.+) is disabled$") { checkControlEnabled(getInvokeArg<std::string>(), false); }

KV_CUKE_STEP(InGameChecks2, "^(?:the )(.+) is enabled$") { checkControlEnabled(getInvokeArg<std::string>(), true); }

KV_CUKE_STEP(InGameChecks3, "^player (0|1|2|3|4|5) have combo (.*)-(.*)$")
{
    const int player = getInvokeArg<int>();
    const std::string race = getInvokeArg<std::string>();
    const std::string power = getInvokeArg<std::string>();
    ScenarioScope<Context> context;
    waitForSettledScreen(*context);
    bool haveCombo = false;
    // The model is looked at up to three times, with a settling wait after each look, even a
    // successful one. A combo that never appears therefore costs three looks and four waits,
    // counting the one before the loop.
    for (int pass = 0; pass < 3 && !haveCombo; ++pass) {
        haveCombo = MainThread::call([&] { return findCombo(player, race, power) != nullptr; });
        waitForSettledScreen(*context);
    }
    EXPECT_TRUE(haveCombo);
}

KV_CUKE_STEP(InGameChecks4, "^player (0|1|2|3|4|5) have decline combo (.*)-(.*)$")
{
    const int player = getInvokeArg<int>();
    const std::string race = getInvokeArg<std::string>();
    const std::string power = getInvokeArg<std::string>();
    ScenarioScope<Context> context;
    waitForSettledScreen(*context);
    MainThread::run([&] {
        const kvdm::RacePowerCombo* combo = findCombo(player, race, power);
        const bool haveCombo = combo != nullptr;
        EXPECT_TRUE(haveCombo);
        // Either of these two state values counts as declined; a combo in another state fails even
        // when race and power match.
        const bool isInDecline = combo->state() == 2 || combo->state() == 4;
        EXPECT_TRUE(isInDecline);
    });
}

KV_CUKE_STEP(InGameChecks5, "^player (0|1|2|3|4|5) have ([0-9]+) race tokens in hand$")
{
    const int player = getInvokeArg<int>();
    checkHandCount(player, getInvokeArg<short>(), raceTokens, "race");
}

KV_CUKE_STEP(InGameChecks6, "^player (0|1|2|3|4|5) have ([0-9]+) power tokens in hand$")
{
    const int player = getInvokeArg<int>();
    checkHandCount(player, getInvokeArg<short>(), powerTokens, "power");
}

KV_CUKE_STEP(InGameChecks7, "^current score of player (0|1|2|3|4|5) is ([0-9]+)$")
{
    const int player = getInvokeArg<int>();
    const int expected = getInvokeArg<int>();
    ScenarioScope<Context>()->waitUntilReady();
    MainThread::run([&] {
        const int score = Context::getPlayerAt(player).getCoins();
        EXPECT_THAT(score, Eq(expected));
    });
}

KV_CUKE_STEP(InGameChecks8, "^active player is player (0|1|2|3|4|5)$")
{
    const int playerId = getInvokeArg<int>();
    ScenarioScope<Context> context;
    MainThread::run([&] {
        const kvdm::Player& wanted = Context::getPlayerAt(playerId);
        const kvdm::Player* active = Context::getGameState().activePlayer();
        // Players are compared by seat, and having no active player is a failure. The step itself
        // does no waiting, so the state is judged as it stands.
        EXPECT_TRUE(active && active->seat() == wanted.seat());
    });
}

KV_CUKE_STEP(InGameChecks9, "^there are ([0-9]+) race tokens in region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$")
{
    const short nbr = getInvokeArg<short>();
    // Terrain is taken in its own statement because C++ does not fix the order in which the
    // operands of + are evaluated, and captures must be drawn in order. "forest" and "3" then join
    // into "forest3".
    const std::string terrain = getInvokeArg<std::string>();
    checkRegionCount(nbr, terrain + getInvokeArg<std::string>(), raceTokens, true);
}

KV_CUKE_STEP(InGameChecks10,
             "^there are ([0-9]+) power tokens in region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$")
{
    const short nbr = getInvokeArg<short>();
    const std::string terrain = getInvokeArg<std::string>();
    checkRegionCount(nbr, terrain + getInvokeArg<std::string>(), powerTokens, false);
}

KV_CUKE_STEP(InGameChecks11,
             "^there are ([0-9]+) ([^?!race|power].*) tokens in region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$")
{
    const short nbr = getInvokeArg<short>();
    // The captured word becomes a token type name by adding a suffix, so X is looked up as XToken.
    const std::string typeName = getInvokeArg<std::string>() + "Token";
    const std::string terrain = getInvokeArg<std::string>();
    const std::string regionName = terrain + getInvokeArg<std::string>();
    ScenarioScope<Context>()->waitUntilReady();
    MainThread::run([&] {
        const kvdm::Region* region = Context::getRegionByName(regionName);
        EXPECT_TRUE(region != NULL) << "no region " << regionName << " on the board";
        const kvdm::Tokens tokens = Context::getGameState().regionTokensOfType(region, typeName);
        if (nbr == 0) {
            EXPECT_TRUE(tokens.empty());
            return;
        }
        EXPECT_FALSE(tokens.empty());
        const short nbrRaceTokens = nbr;
        // The set already holds one type, so its size is the count and no TokenCounter is needed.
        // The cast avoids comparing a signed number with an unsigned one.
        EXPECT_THAT(nbrRaceTokens, Eq(static_cast<int>(tokens.size())));
    });
}

KV_CUKE_STEP(InGameChecks12, "^the game ends$")
{
    ScenarioScope<Context> context;
    context->waitUntilReady();
    context->waitUntilScreenTransitionIsComplete();
    MainThread::run([&] {
        const int state = static_cast<int>(Context::getGameState().playerState());
        // The enum is cast to int so that it can be matched with a number; renumbering
        // EPlayerState would change what this accepts.
        EXPECT_THAT(state, Eq(2)) << "context->getGameState().activePlayerState()";
    });
}

KV_CUKE_STEP(InGameChecks13, "^my final score is (-?[0-9]+)$")
{
    const int expected = getInvokeArg<int>();
    ScenarioScope<Context> context;
    MainThread::run([&] {
        // "My" means the player at index 0, whoever is active at the time. The pattern also
        // accepts a negative score.
        const int myScore = Context::getPlayerAt(0).getCoins();
        EXPECT_THAT(myScore, Eq(expected));
    });
}

} // namespace CucumberSteps
