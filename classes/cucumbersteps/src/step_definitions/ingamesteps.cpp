// Steps that play a game on the game screen: wait for the combo picker and
// the player's turn, pick combos, attack, drop and use special tokens,
// redeploy, decline, and set the seed and turn limit of later games.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/StepClock.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/step_definitions/InGameContext.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "kvapp/EngineCommand.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"

#include "gxext/controls/GXControl.h"

#include "VRN/Logging.h"

#include <gtest/gtest.h>

namespace CucumberSteps {

void linkInGameSteps() {}

namespace {

using namespace std::chrono_literals;
using cucumber::ScenarioScope;
using InGameSteps::Context;

// The engine command's own syntax; a value it refuses fails the step, so a
// scenario never plays with a seed or a limit other than the one it named.
void engineCommand(const std::string& args)
{
    const std::string answer = kvapp::EngineCommand::run(args);
    if (answer.rfind("Unsupported argument", 0) == 0)
        throw std::invalid_argument("console engine parse error: " + answer);
}

void setSeedAndTurns(const std::string& seed, const std::string* maxTurn)
{
    engineCommand("clear");
    engineCommand("seed " + seed);
    if (maxTurn)
        engineCommand("maxTurn " + *maxTurn);
}

// Presses the control found under a name within 10 s, checking it as the Part names it.
void pressNamedControl(const std::string& name, const char* nodeCheck, const char* controlCheck)
{
    const NodeRef ref = StepContext::waitForNodeByName(name, StepContext::kNamedTimeoutMs);
    MainThread::run([&] {
        gx::GXNode* node = StepContext::resolve(ref);
        EXPECT_TRUE(node != NULL) << nodeCheck;
        EXPECT_TRUE(dynamic_cast<gx::extension::GXControl*>(node) != NULL) << controlCheck;
    });
    StepContext::pressButton(ref);
}

bool isMyTurnState(kvdm::EPlayerState s)
{
    using S = kvdm::EPlayerState;
    return s == S::PickCombo || s == S::ConquerOrDeclineOrAbandon || s == S::ConquerOrAbandon ||
           s == S::DefeatedRedeploy || s == S::RollOrDecline;
}

InGameSteps::LocationLookup numberedLocation(int number)
{
    if (number <= 0)
        return [] { return kvdm::Location::makePlayerHand(Context::getGameState().activePlayer()); };
    return [number] { return kvdm::Location::makeRegion(Context::getRegionAtIndex(number)); };
}

InGameSteps::LocationLookup namedLocation(const std::string& name)
{
    return [name] { return Context::getLocation(name); };
}

} // namespace

KV_CUKE_STEP(InGameSteps1, "^(?:I wait until )?(?:I|[A-E]Player) must choose combo$")
{
    const NodeRef pickerRoot = StepContext::waitForNodeByName("combosListPanel", StepContext::kNamedTimeoutMs);
    MainThread::run([&] { EXPECT_TRUE(StepContext::resolve(pickerRoot) != NULL); });
    MainThread::waitUntil("for the combo picker to show", [&] {
        gx::GXNode* node = StepContext::resolve(pickerRoot);
        return node && node->isVisible();
    });
}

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
        if (position > pile.size())
            throw std::out_of_range("combo " + std::to_string(position) + " is not in the pile of " +
                                    std::to_string(pile.size()));
        chosen = pile[position - 1]->comboId();
        return Context::getGame()->canPickCombo(*pile[position - 1]);
    });
    context->selectCombo(position);
    context->waitUntilReady();
    pressNamedControl("confirmSelectionButton", "confirmSelection != NULL", "confirmSelectionButton != NULL");
    // The pick reaches the game through the screen: the next step must see it made.
    MainThread::waitUntil("until the chosen combo is the player's", [&] {
        const kvdm::Player* player = Context::getGameState().activePlayer();
        return player && player->liveComboById(chosen);
    });
    context->waitUntilReady();
}

KV_CUKE_STEP(InGameSteps4, "^I attack region ([0-9]{1,2}?)$")
{
    const unsigned int index = getInvokeArg<unsigned int>();
    ScenarioScope<Context>()->attackRegion(Context::regionAt(static_cast<int>(index)));
}

KV_CUKE_STEP(InGameSteps5, "^I attack region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$")
{
    const std::string terrain = getInvokeArg<std::string>();
    ScenarioScope<Context>()->attackRegion(Context::regionNamed(terrain + getInvokeArg<std::string>()));
}

KV_CUKE_STEP(InGameSteps6, "^wait until game is ready for action$")
{
    ScenarioScope<Context> context;
    MainThread::waitUntil(
        "until the game is ready for an action",
        [] {
            if (Context::isReadyOrOver())
                return true;
            BOOST_LOG_TRIVIAL(debug) << "waitUntilGameIsReadyForAction : isReadyForAction is not true";
            return false;
        },
        1s);
}

KV_CUKE_STEP(InGameSteps7, "^wait until animation to complete$")
{
    ScenarioScope<Context>()->waitUntilAnimationQueueIsEmpty();
}

KV_CUKE_STEP(InGameSteps8, "^I redeploy from location (-1|[0-9]{1,2}?) to (-1|[0-9]{1,2}?)$")
{
    const int from = getInvokeArg<int>();
    const int to = getInvokeArg<int>();
    ScenarioScope<Context>()->redeployToken(numberedLocation(from), numberedLocation(to));
}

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
    MainThread::run([&] {
        const kvdm::Tokens& tokens = Context::getGameState().activePlayer()->handTokens();
        EXPECT_FALSE(tokens.empty());
        const kvdm::Token* token = tokens.firstOfType("DiplomatToken");
        EXPECT_TRUE(token != NULL);
        EXPECT_TRUE(Context::getGame()->canUseToken(token));
        const kvdm::Location location = kvdm::Location::makePlayer(&Context::getPlayerAt(position));
        EXPECT_TRUE(Context::getGame()->canRedeployToken(token, location));
        Context::getGame()->redeployToken(token, location);
    });
}

KV_CUKE_STEP(InGameSteps16, "^I set the random seed to ([0-9]+)$")
{
    setSeedAndTurns(getInvokeArg<std::string>(), nullptr);
}

KV_CUKE_STEP(InGameSteps17, "^I set the random seed to ([0-9]+) and the max turn to ([0-9]+)$")
{
    const std::string seed = getInvokeArg<std::string>();
    const std::string maxTurn = getInvokeArg<std::string>();
    setSeedAndTurns(seed, &maxTurn);
}

KV_CUKE_STEP(InGameSteps18, "^(?:I wait until )?it's my turn$")
{
    ScenarioScope<Context> context;
    MainThread::waitUntil("until it is a local player's turn", [] {
        kvdm::Game* game = Context::getGame();
        return game->isLocalPlayerTurn() && isMyTurnState(game->getGameState().playerState());
    });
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
            turn = Context::getGameState().turn();
            return turn != last;
        },
        16ms);
    context->lastTurnIndex = turn;
    context->waitUntilAnimationQueueIsEmpty();
}

KV_CUKE_STEP(InGameSteps20, "^I put in decline")
{
    ScenarioScope<Context> context;
    MainThread::waitUntil("until the player can go into decline", [] { return Context::getGame()->canGoInDecline(); });
    pressNamedControl("declineButton", "declineButton != NULL", "declineControlButton != NULL");
    pressNamedControl("rightButton", "rightButton != NULL", "rightControlButton != NULL");
}

} // namespace CucumberSteps
