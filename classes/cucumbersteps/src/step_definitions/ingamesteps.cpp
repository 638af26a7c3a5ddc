// Steps that play a game on the game screen: wait for the combo picker and
// the player's turn, pick combos, attack, drop and use special tokens,
// redeploy, decline, and set the seed and turn limit of later games; then
// the checks of what the game shows and holds: controls enabled or not, the
// players' combos, tokens in hands and on regions, scores, the active player
// and the end of the game.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Checks.h"
#include "cucumbersteps/kit/StepClock.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/step_definitions/InGameContext.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "kvingame/endofgame/EndOfGameScreen.h"
#include "kvapp/EngineCommand.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Tokens.h"

#include "gxext/controls/GXControl.h"

#include "VRN/Logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace CucumberSteps {

// Turns scenario sentences into moves and checks on a running game: captures become region,
// location or token lookups, which Context carries out, while a few steps press named buttons or
// call the game directly. ScenarioScope shares one Context among a scenario's steps, and its
// lastTurnIndex carries the turn seen by one step to a later one. Conditions that take time are
// polled through MainThread::waitUntil, and models and nodes are read in main-thread blocks, with
// references rather than node pointers kept between blocks. Seed and turn limit go through the
// engine command instead of the Context. The checks settle the screen where needed, then compare
// the model with the sentence.
void linkInGameSteps() {}

namespace {

using namespace std::chrono_literals;
using cucumber::ScenarioScope;
using InGameSteps::Context;
using ::testing::Eq;

// The engine command's own syntax; a value it refuses fails the step, so a
// scenario never plays with a seed or a limit other than the one it named.
void engineCommand(const std::string& args)
{
    // The answer is the only sign of a refusal, so it has to be looked at after each command.
    const std::string answer = kvapp::EngineCommand::run(args);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The same words later in an answer do not count as a refusal.
    if (answer.rfind("Unsupported argument", 0) == 0)
        throw std::invalid_argument("console engine parse error: " + answer);
}

// A null maxTurn means no limit command is sent. Seed 42 with limit 3 sends "clear", "seed 42" and
// "maxTurn 3" in that order; a refused command throws, so the ones after it are not sent.
void setSeedAndTurns(const std::string& seed, const std::string* maxTurn)
{
    engineCommand("clear");
    engineCommand("seed " + seed);
    if (maxTurn)
        engineCommand("maxTurn " + *maxTurn);
}

using ControlCheck = std::function<void(gx::GXNode*)>;

// Presses the control found under a name within 10 s, after the step's own checks of the node found.
void pressNamedControl(const std::string& name, const ControlCheck& check)
{
    const NodeRef ref = StepContext::waitForNodeByName(name, StepContext::kNamedTimeoutMs);
    // The check runs before the press so that a missing node or one of the wrong type is reported
    // by the step's own expectation. The press then works from the reference, as the node pointer
    // must not outlive this block.
    MainThread::run([&] { check(StepContext::resolve(ref)); });
    StepContext::pressButton(ref);
}

// A dynamic_cast of null is null, so a missing node and a node that is no control both come back
// as null.
gx::extension::GXControl* asControl(gx::GXNode* node) { return dynamic_cast<gx::extension::GXControl*>(node); }

// Lists the states in which the player has a turn decision to make. The step that waits for "my
// turn" relies on it, so a new state of that kind has to be added here or the wait will not end on
// it.
bool isMyTurnState(kvdm::EPlayerState s)
{
    using S = kvdm::EPlayerState;
    return s == S::PickCombo || s == S::ConquerOrDeclineOrAbandon || s == S::ConquerOrAbandon ||
           s == S::DefeatedRedeploy || s == S::RollOrDecline;
}

InGameSteps::LocationLookup numberedLocation(int number)
{
    // Numbers of 0 and below stand for the active player's hand, so -1 and 0 mean the same. A
    // function is returned instead of a location: who is active is read when the lookup is called,
    // not when the step is parsed.
    if (number <= 0)
        return [] { return kvdm::Location::makePlayerHand(Context::getGameState().activePlayer()); };
    // The number is captured by value because the lookup outlives this call. It is passed on as it
    // is: 5 asks for the region at index 5.
    return [number] { return kvdm::Location::makeRegion(Context::getRegionAtIndex(number)); };
}

InGameSteps::LocationLookup namedLocation(const std::string& name)
{
    // The name is copied into the lookup, since the caller's string may be gone by the time it is
    // called.
    return [name] { return Context::getLocation(name); };
}

// W3 of the checks: the screen transition, then animations and readiness.
void waitForSettledScreen(Context& context)
{
    // Run this between MainThread blocks, as the steps below do, so that the reads that follow see
    // the state after both waits.
    context.waitUntilScreenTransitionIsComplete();
    context.waitUntilReady();
}

// The player's combo of that race and power; null when it has none.
const kvdm::RacePowerCombo* findCombo(int player, const std::string& race, const std::string& power)
{
    // The sentence holds bare names; race X and power Y become kvdm::XRace and kvdm::YPower, and
    // must match the class names exactly.
    const std::string raceClass = "kvdm::" + race + "Race";
    const std::string powerClass = "kvdm::" + power + "Power";
    for (const auto& combo : Context::getPlayerAt(player).liveCombos()) {
        const kvdm::RacePowerComboID id = combo->comboId();
        // Race and power have to belong to the same combo. The raw pointer returned owns nothing
        // and is meant for use inside the main-thread block that asked for it.
        if (kvdm::raceClassNameOf(id.raceId) == raceClass && kvdm::powerClassNameOf(id.powerId) == powerClass)
            return combo.get();
    }
    return nullptr;
}

void checkControlEnabled(const std::string& name, bool enabled)
{
    const NodeRef ref = StepContext::waitForNodeByName(name, StepContext::kNamedTimeoutMs);
    MainThread::run([&] {
        // Resolving again inside the block gives the node as it is now, and the cast turns a node
        // that is not a control into null.
        auto* control = dynamic_cast<gx::extension::GXControl*>(StepContext::resolve(ref));
        KV_EXPECT_TRUE(control != NULL);
        if (enabled) {
            KV_EXPECT_TRUE(control->isEnabled());
        } else {
            KV_EXPECT_FALSE(control->isEnabled());
        }
    });
}

using TokenCounter = int (*)(const kvdm::Tokens&);

// `count` selects the kind of token, while `what` affects only the variable name shown in a
// failure message. GoogleTest prints the step's number as the actual value and the hand's count as
// the expected one.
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
        KV_EXPECT_TRUE(region != NULL) << "no region " << regionName << " on the board";
        const kvdm::Tokens tokens = Context::getGameState().regionTokens(region);
        // Zero is settled on the unfiltered set, so the region must hold no tokens of either kind,
        // whichever counter was passed.
        if (nbr == 0) {
            KV_EXPECT_TRUE(tokens.empty());
            return;
        }
        KV_EXPECT_FALSE(tokens.empty());
        const short nbrRaceTokens = nbr, nbrPowerTokens = nbr;
        if (race) {
            // For 3 race tokens asked and a region with 3 race tokens and 1 other, the counter
            // returns 3 and the check passes.
            EXPECT_THAT(nbrRaceTokens, Eq(count(tokens)));
        } else {
            EXPECT_THAT(nbrPowerTokens, Eq(count(tokens)));
        }
    });
}

} // namespace

KV_CUKE_STEP(InGameSteps1, "^(?:I wait until )?(?:I|[A-E]Player) must choose combo$")
{
    const NodeRef picker = StepContext::waitForNodeByName("combosListPanel", StepContext::kNamedTimeoutMs);
    MainThread::run([&] {
        gx::GXNode* pickerRoot = StepContext::resolve(picker);
        KV_EXPECT_TRUE(pickerRoot != NULL);
    });
    // Finding the panel is not enough, as it can exist while hidden. It is resolved on each poll,
    // and a null node counts as not showing yet.
    MainThread::waitUntil("for the combo picker to show", [&] {
        gx::GXNode* node = StepContext::resolve(picker);
        return node && node->isVisible();
    });
}

// Selects without confirming; the step that says "choose" goes on to press the confirm button and
// wait for the result.
KV_CUKE_STEP(InGameSteps2, "^I select the combo (1|2|3|4|5|6)$")
{
    const unsigned int position = getInvokeArg<unsigned int>();
    ScenarioScope<Context>()->selectCombo(position);
}

KV_CUKE_STEP(InGameSteps3, "^I choose the combo (1|2|3|4|5|6)$")
{
    const unsigned int position = getInvokeArg<unsigned int>();
    ScenarioScope<Context> context;
    kvdm::RacePowerComboID chosen;
    MainThread::waitUntil("until combo " + std::to_string(position) + " can be picked", [&] {
        const kvdm::ComboList& pile = Context::getGameState().pile();
        // Positions count from 1, so position 3 reads pile[2]. A position beyond the pile, such as
        // 6 with 5 combos, throws at once, which also keeps the index below in range.
        if (position > pile.size())
            throw std::out_of_range("combo " + std::to_string(position) + " is not in the pile of " +
                                    std::to_string(pile.size()));
        // The id is kept because the pile may have changed once the pick is made; the final wait
        // looks for this id and not for a position.
        chosen = pile[position - 1]->comboId();
        return Context::getGame()->canPickCombo(*pile[position - 1]);
    });
    // The order is select, wait for readiness, then confirm: the confirm button acts on the
    // selection made here.
    context->selectCombo(position);
    context->waitUntilReady();
    pressNamedControl("confirmSelectionButton", [](gx::GXNode* confirmSelection) {
        KV_EXPECT_TRUE(confirmSelection != NULL);
        gx::extension::GXControl* confirmSelectionButton = asControl(confirmSelection);
        KV_EXPECT_TRUE(confirmSelectionButton != NULL);
    });
    // The pick reaches the game through the screen: the next step must see it made.
    MainThread::waitUntil("until the chosen combo is the player's", [&] {
        // With no active player the poll counts as not done yet, so the pointer is tested before
        // the combo is looked up.
        const kvdm::Player* player = Context::getGameState().activePlayer();
        return player && player->liveComboById(chosen);
    });
    context->waitUntilReady();
}

// The lazy {1,2}? still takes both digits of 12, because the pattern must reach the end of the
// sentence. The number goes to regionAt unchanged.
KV_CUKE_STEP(InGameSteps4, "^I attack region ([0-9]{1,2}?)$")
{
    const unsigned int index = getInvokeArg<unsigned int>();
    ScenarioScope<Context>()->attackRegion(Context::regionAt(static_cast<int>(index)));
}

KV_CUKE_STEP(InGameSteps5, "^I attack region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$")
{
    // Captures must be drawn in sentence order, and C++ leaves the evaluation order of the
    // operands of + open, so the terrain gets its own statement. "hill" and "2" give the region
    // name "hill2".
    const std::string terrain = getInvokeArg<std::string>();
    ScenarioScope<Context>()->attackRegion(Context::regionNamed(terrain + getInvokeArg<std::string>()));
}

KV_CUKE_STEP(InGameSteps6, "^wait until game is ready for action$")
{
    ScenarioScope<Context> context;
    MainThread::waitUntil(
        "until the game is ready for an action",
        [] {
            // A finished game also ends the wait, since it would otherwise keep waiting for an
            // action that can no longer come.
            if (Context::isReadyOrOver())
                return true;
            BOOST_LOG_TRIVIAL(debug) << "waitUntilGameIsReadyForAction : isReadyForAction is not true";
            return false;
        },
        1s);
}

// Waits for the animation queue alone; it does not ask whether the game is ready for the next
// action.
KV_CUKE_STEP(InGameSteps7, "^wait until animation to complete$")
{
    ScenarioScope<Context>()->waitUntilAnimationQueueIsEmpty();
}

// "From location -1 to 5" moves a token from the active player's hand to the region at index 5.
// Both ends are passed as lookups, to be evaluated when the redeploy needs them.
KV_CUKE_STEP(InGameSteps8, "^I redeploy from location (-1|[0-9]{1,2}?) to (-1|[0-9]{1,2}?)$")
{
    const int from = getInvokeArg<int>();
    const int to = getInvokeArg<int>();
    ScenarioScope<Context>()->redeployToken(numberedLocation(from), numberedLocation(to));
}

// Here both ends are names that Context::getLocation understands, in place of region numbers.
KV_CUKE_STEP(InGameSteps9, "^I redeploy from location (.*) to (.*)$")
{
    const std::string from = getInvokeArg<std::string>();
    const std::string to = getInvokeArg<std::string>();
    ScenarioScope<Context>()->redeployToken(namedLocation(from), namedLocation(to));
}

KV_CUKE_STEP(InGameSteps10, "^I drop power token on region ([0-9]{1,2}?)$")
{
    const int index = getInvokeArg<int>();
    ScenarioScope<Context>()->dropPowerToken(Context::regionAt(index));
}

KV_CUKE_STEP(InGameSteps11, "^I drop power token on region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$")
{
    const std::string terrain = getInvokeArg<std::string>();
    ScenarioScope<Context>()->dropPowerToken(Context::regionNamed(terrain + getInvokeArg<std::string>()));
}

KV_CUKE_STEP(InGameSteps12, "^I use Sword token on region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$")
{
    const std::string terrain = getInvokeArg<std::string>();
    ScenarioScope<Context>()->useSwordToken(Context::regionNamed(terrain + getInvokeArg<std::string>()));
}

// Shares its path with the HordesOf step below; the two differ only in the token type name handed
// to attackWithTokenOfType.
KV_CUKE_STEP(InGameSteps13, "^I use MagicWand token on region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$")
{
    const std::string terrain = getInvokeArg<std::string>();
    ScenarioScope<Context>()->attackWithTokenOfType("MagicWandToken",
                                                    Context::regionNamed(terrain + getInvokeArg<std::string>()));
}

KV_CUKE_STEP(InGameSteps14, "^I drop HordesOf token on region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$")
{
    const std::string terrain = getInvokeArg<std::string>();
    ScenarioScope<Context>()->attackWithTokenOfType("HordesOfToken",
                                                    Context::regionNamed(terrain + getInvokeArg<std::string>()));
}

KV_CUKE_STEP(InGameSteps15, "^I use Diplomat token on player ([1-6]{1}?)$")
{
    const int position = std::stoi(getInvokeArg<std::string>());
    ScenarioScope<Context> context;
    context->waitUntilReady();
    // The token is found, checked and moved in a single main-thread block, so no other main-thread
    // work can change the hand between the checks and the move.
    MainThread::run([&] {
        const kvdm::Tokens& tokens = Context::getGameState().activePlayer()->handTokens();
        KV_EXPECT_FALSE(tokens.empty());
        const kvdm::Token* token = tokens.firstOfType("DiplomatToken");
        KV_EXPECT_TRUE(token != NULL);
        // Two separate questions are asked of the game: whether the token may be used at all, and
        // then whether it may go to this target, which is a player and not a region.
        KV_EXPECT_TRUE(Context::getGame()->canUseToken(token));
        const kvdm::Location location = kvdm::Location::makePlayer(&Context::getPlayerAt(position));
        KV_EXPECT_TRUE(Context::getGame()->canRedeployToken(token, location));
        Context::getGame()->redeployToken(token, location);
    });
}

KV_CUKE_STEP(InGameSteps16, "^I set the random seed to ([0-9]+)$")
{
    // The digits stay text from the sentence to the engine command, so no integer type limits the
    // seed here.
    setSeedAndTurns(getInvokeArg<std::string>(), nullptr);
}

KV_CUKE_STEP(InGameSteps17, "^I set the random seed to ([0-9]+) and the max turn to ([0-9]+)$")
{
    // The seed is drawn before the limit because captures come in sentence order. The limit needs
    // a named variable, as its address is passed.
    const std::string seed = getInvokeArg<std::string>();
    const std::string maxTurn = getInvokeArg<std::string>();
    setSeedAndTurns(seed, &maxTurn);
}

KV_CUKE_STEP(InGameSteps18, "^(?:I wait until )?it's my turn$")
{
    ScenarioScope<Context> context;
    MainThread::waitUntil("until it is a local player's turn", [] {
        // A local player's turn alone is not enough: the state must also be one that isMyTurnState
        // accepts.
        kvdm::Game* game = Context::getGame();
        return game->isLocalPlayerTurn() && isMyTurnState(game->getGameState().playerState());
    });
    // This turn is the starting point for the step that waits for the next turn index.
    context->lastTurnIndex = MainThread::call([] { return Context::getGameState().turn(); });
}

KV_CUKE_STEP(InGameSteps19, "^I wait for the next turn index$")
{
    ScenarioScope<Context> context;
    const int last = context->lastTurnIndex;
    int turn = last;
    MainThread::waitUntil(
        "for a turn after turn " + std::to_string(last),
        [&] {
            // Any difference ends the wait, not only the next number. If turn 4 was remembered and
            // the game is already at 6, the wait ends at once and 6 is remembered.
            turn = Context::getGameState().turn();
            return turn != last;
        },
        16ms);
    // Storing the turn just seen lets this step be repeated, each time waiting for a change from
    // the previous one.
    context->lastTurnIndex = turn;
    context->waitUntilAnimationQueueIsEmpty();
}

KV_CUKE_STEP(InGameSteps20, "^I put in decline")
{
    ScenarioScope<Context> context;
    // The rules are asked first, so the button is not pressed while declining is still refused.
    MainThread::waitUntil("until the player can go into decline", [] { return Context::getGame()->canGoInDecline(); });
    pressNamedControl("declineButton", [](gx::GXNode* declineButton) {
        KV_EXPECT_TRUE(declineButton != NULL);
        gx::extension::GXControl* declineControlButton = asControl(declineButton);
        KV_EXPECT_TRUE(declineControlButton != NULL);
    });
    // The second button is searched for after the first press, so it may be one that appears only
    // as a result of that press.
    pressNamedControl("rightButton", [](gx::GXNode* rightButton) {
        KV_EXPECT_TRUE(rightButton != NULL);
        gx::extension::GXControl* rightControlButton = asControl(rightButton);
        KV_EXPECT_TRUE(rightControlButton != NULL);
    });
}

KV_CUKE_STEP(InGameSteps21, "^(?:the )(.+) is disabled$") { checkControlEnabled(getInvokeArg<std::string>(), false); }

KV_CUKE_STEP(InGameSteps22, "^(?:the )(.+) is enabled$") { checkControlEnabled(getInvokeArg<std::string>(), true); }

KV_CUKE_STEP(InGameSteps23, "^player (0|1|2|3|4|5) have combo (.*)-(.*)$")
{
    const int player = getInvokeArg<int>();
    const std::string race = getInvokeArg<std::string>();
    const std::string power = getInvokeArg<std::string>();
    ScenarioScope<Context> context;
    waitForSettledScreen(*context);
    bool haveCombo = false;
    // Up to three looks are taken, each followed by a settling wait, so a combo that reaches the
    // model late can still be found. If it was there on the first look, the loop ends after one
    // pass.
    for (int pass = 0; pass < 3 && !haveCombo; ++pass) {
        haveCombo = MainThread::call([&] { return findCombo(player, race, power) != nullptr; });
        waitForSettledScreen(*context);
    }
    KV_EXPECT_TRUE(haveCombo);
}

KV_CUKE_STEP(InGameSteps24, "^player (0|1|2|3|4|5) have decline combo (.*)-(.*)$")
{
    const int player = getInvokeArg<int>();
    const std::string race = getInvokeArg<std::string>();
    const std::string power = getInvokeArg<std::string>();
    ScenarioScope<Context> context;
    waitForSettledScreen(*context);
    MainThread::run([&] {
        const kvdm::RacePowerCombo* combo = findCombo(player, race, power);
        const bool haveCombo = combo != nullptr;
        KV_EXPECT_TRUE(haveCombo);
        // Two state values count as declined, so both must be kept when this test is changed.
        const bool isInDecline = combo->state() == 2 || combo->state() == 4;
        KV_EXPECT_TRUE(isInDecline);
    });
}

KV_CUKE_STEP(InGameSteps25, "^player (0|1|2|3|4|5) have ([0-9]+) race tokens in hand$")
{
    const int player = getInvokeArg<int>();
    checkHandCount(player, getInvokeArg<short>(), raceTokens, "race");
}

KV_CUKE_STEP(InGameSteps26, "^player (0|1|2|3|4|5) have ([0-9]+) power tokens in hand$")
{
    const int player = getInvokeArg<int>();
    checkHandCount(player, getInvokeArg<short>(), powerTokens, "power");
}

KV_CUKE_STEP(InGameSteps27, "^current score of player (0|1|2|3|4|5) is ([0-9]+)$")
{
    const int player = getInvokeArg<int>();
    const int expected = getInvokeArg<int>();
    ScenarioScope<Context>()->waitUntilReady();
    MainThread::run([&] {
        const int score = Context::getPlayerAt(player).getCoins();
        EXPECT_THAT(score, Eq(expected));
    });
}

KV_CUKE_STEP(InGameSteps28, "^active player is player (0|1|2|3|4|5)$")
{
    const int playerId = getInvokeArg<int>();
    ScenarioScope<Context> context;
    MainThread::run([&] {
        const kvdm::Player& wanted = Context::getPlayerAt(playerId);
        const kvdm::Player* active = Context::getGameState().activePlayer();
        // Seats are compared rather than addresses, and a missing active player fails the step.
        // There is no wait here, so an earlier step has to bring the game to the right moment.
        KV_EXPECT_TRUE(active && active->seat() == wanted.seat());
    });
}

KV_CUKE_STEP(InGameSteps29, "^there are ([0-9]+) race tokens in region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$")
{
    const short nbr = getInvokeArg<short>();
    const std::string terrain = getInvokeArg<std::string>();
    checkRegionCount(nbr, terrain + getInvokeArg<std::string>(), raceTokens, true);
}

KV_CUKE_STEP(InGameSteps30, "^there are ([0-9]+) power tokens in region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$")
{
    const short nbr = getInvokeArg<short>();
    const std::string terrain = getInvokeArg<std::string>();
    checkRegionCount(nbr, terrain + getInvokeArg<std::string>(), powerTokens, false);
}

KV_CUKE_STEP(InGameSteps31,
             "^there are ([0-9]+) ([^?!race|power].*) tokens in region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$")
{
    const short nbr = getInvokeArg<short>();
    // The word in the sentence lacks the suffix of the type name: X is looked up as XToken.
    const std::string typeName = getInvokeArg<std::string>() + "Token";
    const std::string terrain = getInvokeArg<std::string>();
    const std::string regionName = terrain + getInvokeArg<std::string>();
    ScenarioScope<Context>()->waitUntilReady();
    MainThread::run([&] {
        const kvdm::Region* region = Context::getRegionByName(regionName);
        KV_EXPECT_TRUE(region != NULL) << "no region " << regionName << " on the board";
        const kvdm::Tokens tokens = Context::getGameState().regionTokensOfType(region, typeName);
        if (nbr == 0) {
            KV_EXPECT_TRUE(tokens.empty());
            return;
        }
        KV_EXPECT_FALSE(tokens.empty());
        const short nbrRaceTokens = nbr;
        // The tokens were already filtered by type, so their number is the count. The cast keeps
        // the comparison between signed values.
        EXPECT_THAT(nbrRaceTokens, Eq(static_cast<int>(tokens.size())));
    });
}

KV_CUKE_STEP(InGameSteps32, "^the game ends$")
{
    ScenarioScope<Context> context;
    context->waitUntilReady();
    // The rules' last events reach the screen once the animations before them
    // have played, and the end-of-game screen follows once they all have: the
    // state is read from it, not from a game screen on its way out.
    MainThread::waitUntil("until the end-of-game screen shows the ended game", [] {
        // The tests run left to right: no screen switch under way, then the running scene really
        // being the end screen, then the model's state. A missing scene or one of another type
        // casts to null and keeps the wait going.
        return !Context::isSwitchingScreens() && dynamic_cast<kvapp::EndOfGameScreen*>(Context::runningScene()) &&
               Context::getGameState().playerState() == kvdm::EPlayerState::AfterEnd;
    });
    context->waitUntilScreenTransitionIsComplete();
    MainThread::run([&] {
        const int state = static_cast<int>(Context::getGameState().playerState());
        // The wait above has already seen AfterEnd, so this number has to stay equal to that
        // enumerator's value if EPlayerState is ever renumbered.
        EXPECT_THAT(state, Eq(2)) << "context->getGameState().activePlayerState()";
    });
}

KV_CUKE_STEP(InGameSteps33, "^my final score is (-?[0-9]+)$")
{
    const int expected = getInvokeArg<int>();
    ScenarioScope<Context> context;
    MainThread::run([&] {
        // The score read is that of the player at index 0, not of the active player, and negative
        // values can be asked for. The model is read as it stands, without waiting for the end
        // screen.
        const int myScore = Context::getPlayerAt(0).getCoins();
        EXPECT_THAT(myScore, Eq(expected));
    });
}

} // namespace CucumberSteps
