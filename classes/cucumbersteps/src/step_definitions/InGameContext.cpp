/*
 * Reads the game behind the running screen and plays moves in it for the steps. The readers go
 * from the running scene to the game, then to its board, state and players. An action first waits
 * for the game to settle, then, in a call on the main thread, runs the lookups it was given,
 * checks what they found and makes the move. Regions and locations are passed as lookups rather
 * than pointers, so they are found in the game as it stands after the wait.
 */
#include "cucumbersteps/step_definitions/InGameContext.h"

#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Checks.h"

#include "kvingame/core/GameScreen.h"
#include "kvingame/endofgame/EndOfGameScreen.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Token.h"

#include "gxext/controls/GXControl.h"

#include "gx/GXDirector.h"
#include "gx/GXTransition.h"

#include "VRN/Logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace CucumberSteps {
namespace InGameSteps {

namespace {

const kvdm::Board& board() { return Context::getGame()->getGameBox()->board(); }

const kvdm::Tokens& activeHand() { return Context::getGameState().activePlayer()->handTokens(); }

} // namespace

kvapp::GameScreen* Context::getGameScreen()
{
    auto* screen = dynamic_cast<kvapp::GameScreen*>(runningScene());
    EXPECT_THAT(screen, ::testing::NotNull()) << "The current screen is not the GameScreen";
    return screen;
}

// The end screen is tested first because getGameScreen expects a GameScreen and would report a
// failure.
kvdm::Game* Context::getGame()
{
    // A game that has just ended is shown by the end-of-game screen.
    if (auto* end = dynamic_cast<kvapp::EndOfGameScreen*>(runningScene()))
        return end->getGame().get();
    kvdm::Game* game = getGameScreen()->getGame().get();
    EXPECT_THAT(game, ::testing::NotNull()) << "The GameScreen shows no game";
    return game;
}

kvdm::GameState& Context::getGameState() { return getGame()->getGameState(); }

const kvdm::Region* Context::getRegionAtIndex(int index)
{
    const auto& regions = board().regions();
    // The sign is tested before the cast, which would turn -1 into a huge index. In the message
    // the size becomes an int before 1 is taken off, so an empty board gives -1 and not a wrapped
    // number.
    if (index < 0 || static_cast<std::size_t>(index) >= regions.size())
        throw std::out_of_range("region " + std::to_string(index) + " is not on the board, whose regions are 0 to " +
                                std::to_string(static_cast<int>(regions.size()) - 1));
    return regions[static_cast<std::size_t>(index)];
}

const kvdm::Region* Context::getRegionByName(const std::string& name) { return board().regionByName(name); }

// Any name for which the board returns no region means the active player's hand, so the name need
// not be a fixed word.
kvdm::Location Context::getLocation(const std::string& name)
{
    if (const kvdm::Region* region = getRegionByName(name))
        return kvdm::Location::makeRegion(region);
    return kvdm::Location::makePlayerHand(getGameState().activePlayer());
}

kvdm::Player& Context::getPlayerAt(int position)
{
    const auto& players = getGameState().players();
    // Positions count from 0: with 3 players, 2 is the last one accepted and 3 throws.
    if (position < 0 || static_cast<std::size_t>(position) >= players.size())
        throw std::out_of_range("player " + std::to_string(position) + " is not in the game, whose players are 0 to " +
                                std::to_string(static_cast<int>(players.size()) - 1));
    return *players[static_cast<std::size_t>(position)];
}

bool Context::isSwitchingScreens()
{
    // Two signs count as switching: a transition scene is running, or the director still reports a
    // change of scenes.
    return dynamic_cast<gx::GXTransitionScene*>(runningScene()) ||
           gx::GXDirector::sharedDirector()->isSwitchingScenes();
}

bool Context::isReadyOrOver()
{
    // This comes first because getGame expects a game screen or the end screen, and a running
    // transition scene is neither. AfterEnd is accepted below so that a wait can end on a finished
    // game whatever isReadyForAction returns.
    if (isSwitchingScreens())
        return false;
    kvdm::Game* game = getGame();
    return game->isReadyForAction() || game->getGameState().playerState() == kvdm::EPlayerState::AfterEnd;
}

RegionLookup Context::regionAt(int index)
{
    // The index is captured by value, since the lookup runs after this call has returned.
    return [index] { return getRegionAtIndex(index); };
}

RegionLookup Context::regionNamed(const std::string& name)
{
    return [name] { return getRegionByName(name); };
}

void Context::waitUntilGameIsReadyForAction()
{
    MainThread::waitUntil("until the game is ready for an action", [] {
        if (isReadyOrOver())
            return true;
        BOOST_LOG_TRIVIAL(debug) << "waitUntilGameIsReadyForAction : isReadyForAction is not true";
        return false;
    });
}

void Context::waitUntilAnimationQueueIsEmpty()
{
    waitOneFrame();
    MainThread::waitUntil("until no animation waits in the game screen's queue", [] {
        // The end screen is not a GameScreen whose queue could be asked, so the wait ends there; a
        // game screen without a queue passes as well.
        if (dynamic_cast<kvapp::EndOfGameScreen*>(runningScene()))
            return true;
        if (isSwitchingScreens())
            return false;
        gx::AnimationQueue* queue = getGameScreen()->getAnimationQueue();
        return !queue || queue->pendingCount() == 0;
    });
}

void Context::waitUntilReady()
{
    waitUntilAnimationQueueIsEmpty();
    waitUntilGameIsReadyForAction();
}

void Context::attackRegion(const RegionLookup& region)
{
    // The token type is asked for inside attackWithToken, after its wait, so it comes from the
    // combo active at the time of the attack.
    attackWithToken([](const kvdm::RacePowerCombo& activeCombo) { return activeCombo.raceTokenType(); }, region);
}

void Context::attackWithTokenOfType(const std::string& typeName, const RegionLookup& region)
{
    attackWithToken([typeName](const kvdm::RacePowerCombo&) { return typeName; }, region);
}

void Context::attackWithToken(const std::function<std::string(const kvdm::RacePowerCombo&)>& tokenType,
                              const RegionLookup& lookup)
{
    waitUntilReady();
    // Lookup, checks and attack share one call on the main thread, so the token and region
    // pointers are not kept from one call to the next.
    MainThread::run([&] {
        const kvdm::Region* region = lookup();
        KV_EXPECT_TRUE(region != NULL);
        const kvdm::RacePowerCombo* activeCombo = getGameState().activeCombo();
        KV_EXPECT_TRUE(activeCombo != NULL);
        const kvdm::Tokens& tokens = activeHand();
        KV_EXPECT_FALSE(tokens.empty());
        const kvdm::Token* token = tokens.firstOfType(tokenType(*activeCombo));
        KV_EXPECT_TRUE(token != NULL);
        KV_EXPECT_TRUE(getGame()->canAttackRegion(token, region, nullptr));
        getGame()->attackRegion(token, region, nullptr);
    });
}

namespace {

// The first token of the active hand that is no race token (checked).
const kvdm::Token* firstPowerToken(const kvdm::Tokens& tokens)
{
    KV_EXPECT_FALSE(tokens.empty());
    auto itToken = std::find_if(tokens.begin(), tokens.end(), [](const kvdm::Token* t) { return !t->isRaceToken(); });
    KV_EXPECT_TRUE(itToken != tokens.end());
    const kvdm::Token* token = *itToken;
    KV_EXPECT_TRUE(token != NULL);
    return token;
}

bool redeployState(kvdm::EPlayerState state)
{
    return state == kvdm::EPlayerState::Redeploy || state == kvdm::EPlayerState::DefeatedRedeploy ||
           state == kvdm::EPlayerState::BeforeDecline;
}

} // namespace

void Context::withPowerToken(const RegionLookup& lookup,
                             const std::function<void(const kvdm::Token*, const kvdm::Region*)>& act)
{
    waitUntilReady();
    MainThread::run([&] {
        const kvdm::Region* region = lookup();
        KV_EXPECT_TRUE(region != NULL);
        const kvdm::Tokens tokens = activeHand();
        act(firstPowerToken(tokens), region);
    });
}

void Context::dropPowerToken(const RegionLookup& lookup)
{
    withPowerToken(lookup, [this](const kvdm::Token* token, const kvdm::Region* region) {
        // An attack is tried first; a redeploy is chosen only when the attack is not allowed and
        // redeployState accepts the state. Otherwise the token is not moved and no check fails.
        if (getGame()->canAttackRegion(token, region, nullptr))
            getGame()->attackRegion(token, region, nullptr);
        else if (redeployState(getGameState().playerState()))
            getGame()->redeployToken(token, kvdm::Location::makeRegion(region));
    });
}

void Context::useSwordToken(const RegionLookup& lookup)
{
    withPowerToken(lookup, [this](const kvdm::Token* token, const kvdm::Region* region) {
        kvdm::AttackPlan attackData = getGameState().attackPlan(token, region);
        KV_EXPECT_TRUE(attackData);
        // A cost of 0 or 1 passes and 2 fails; a negative one would wrap to a huge unsigned number
        // and fail as well.
        const unsigned int nbCoins = static_cast<unsigned int>(attackData->costValue);
        KV_EXPECT_TRUE(nbCoins <= 1);
        attackData.reset();
        getGame()->attackRegion(token, region, kvdm::AttackModifier::withCoins(1));
    });
}

void Context::redeployToken(const LocationLookup& fromLookup, const LocationLookup& toLookup)
{
    waitUntilReady();
    MainThread::run([&] {
        const kvdm::Location locationFrom = fromLookup();
        const kvdm::Location locationTo = toLookup();
        kvdm::GameState& state = getGameState();
        // A source that is no region means the current player's hand, whichever player the
        // location names.
        const kvdm::Tokens& tokens = locationFrom.kind() == kvdm::Location::RegionKind
                                         ? state.regionTokens(locationFrom.region())
                                         : state.currentPlayer()->handTokens();
        KV_EXPECT_FALSE(tokens.empty());
        // The token type comes from the combo that is not in decline, so only tokens of that race
        // are moved.
        const kvdm::RacePowerCombo* combo = state.currentPlayer()->liveComboNotInDecline();
        KV_EXPECT_TRUE(combo != NULL) << "the current player has no combo outside decline";
        const kvdm::Token* token = tokens.firstOfType(combo->raceTokenType());
        KV_EXPECT_TRUE(token != NULL);
        KV_EXPECT_TRUE(getGame()->canRedeployToken(token, locationTo));
        getGame()->redeployToken(token, locationTo);
    });
}

void Context::selectCombo(unsigned int position)
{
    waitUntilScreenTransitionIsComplete();
    waitUntilReady();
    const NodeRef combosRef = waitForNodeByName("combosContainer", kNamedTimeoutMs);
    const NodeRef comboNodeRef = MainThread::call([&] {
        gx::GXNode* combos = resolve(combosRef);
        KV_EXPECT_TRUE(combos != NULL);
        // The search counts this copy down, so positions start at 1: with 2, the first container
        // takes it to 1 and the second to 0, which is the match. Position 0 goes to -1 and below,
        // finds nothing and fails the check.
        int counter = static_cast<int>(position);
        gx::GXNode* comboNode = findNthNodeByName("comboLayerContainer", combos, counter);
        KV_EXPECT_TRUE(comboNode != NULL);
        return refOf(comboNode);
    });
    // Searching under the chosen container keeps this from finding the layer of another combo.
    const NodeRef comboLayerRef = waitForNodeByName("comboLayer", kNamedTimeoutMs, comboNodeRef);
    MainThread::run([&] {
        gx::GXNode* comboLayer = resolve(comboLayerRef);
        KV_EXPECT_TRUE(comboLayer != NULL);
        auto* button = dynamic_cast<gx::extension::GXControl*>(comboLayer);
        KV_EXPECT_TRUE(button != NULL);
    });
    pressButton(comboLayerRef);
}

} // namespace InGameSteps
} // namespace CucumberSteps
