/*
 * Looks up which user sits where in an online game, and provides two panels: one for waiting on
 * the server, one that offers the next game. A panel is built through create, which loads it by
 * name; _fillBindings ties its nodes and buttons to members and _didLoad finishes the set-up. The
 * next-game panel stays hidden until update is given information that contains a following game,
 * and the id stored there is what goToNextGame resumes.
 */
#include "kvonline/ingame/OnlineGamePanels.h"

#include "mode/Pictures.h"

#include "kvingame/panels/InGamePanelHost.h"

#include "gxext/controls/GXControl.h"

#include "kvdm/Game.h"

#include "gx/GXActionInterval.h"
#include "gx/GXPropertyActions.h"

#include <stdexcept>

namespace kvapp {

using namespace online;

// --- presence ---

gx::GXObjectPtr<KVInGamePresenceManager> KVInGamePresenceManager::create(std::shared_ptr<kvdm::Game> game,
                                                                         std::int64_t gameId)
{
    return gx::GXObjectPtr<KVInGamePresenceManager>::adopt(new KVInGamePresenceManager(std::move(game), gameId));
}

// Returns -1 without a game. The game takes the user id by address, so a 32-bit copy is made for
// the call.
int KVInGamePresenceManager::getSeatOfUser(int userId) const
{
    if (!_game)
        return -1;
    const std::int32_t id = userId;
    return _game->getSeatOfUser(&id);
}

// Returns 0 for no user: without a game, for a negative or empty seat, or for one the game throws
// out_of_range on. Callers must not take 0 for a user id.
int KVInGamePresenceManager::getUserOfSeat(int seat) const
{
    if (!_game || seat < 0)
        return 0;
    try {
        const void* user = _game->getSeatUser(seat);
        return user ? *static_cast<const std::int32_t*>(user) : 0;
    } catch (const std::out_of_range&) {
        return 0; // a seat the server did not name
    }
}

// --- the wait panel ---

gx::GXObjectPtr<WaitForServerResponseController> WaitForServerResponseController::create()
{
    auto panel = gx::GXObjectPtr<WaitForServerResponseController>::adopt(new WaitForServerResponseController());
    panel->load("WaitForServerResponseController", false);
    return panel;
}

void WaitForServerResponseController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    gx::extension::NodeController::_fillBindings(bindings);
    bindings.getSelectorResolver()->addSelector("_onCancel",
                                                gxcontrol_selector(WaitForServerResponseController::_onCancel));
    bindings.getMemberVariableAssigner()->addMember("cancelButton", &_cancelButton);
}

WaitForServerResponseController::~WaitForServerResponseController() { releaseAll({_cancelButton}); }

void WaitForServerResponseController::_didLoad()
{
    gx::extension::NodeController::_didLoad();
    localizeButtonTitle(_cancelButton, "WaitForServerResponse_Cancel");
}

void WaitForServerResponseController::_onCancel(gx::GXObject*, unsigned int)
{
    // The panel does not hide itself; the handler set by its owner decides what happens.
    if (_cancel)
        _cancel(this);
}

// --- the next game ---

gx::GXObjectPtr<GoToNextOnlineGameController> GoToNextOnlineGameController::create()
{
    auto panel = gx::GXObjectPtr<GoToNextOnlineGameController>::adopt(new GoToNextOnlineGameController());
    panel->load("GoToNextOnlineGameController", false);
    return panel;
}

GoToNextOnlineGameController::~GoToNextOnlineGameController()
{
    releaseAll({slidingContent, goingToNextGameIndicator, badgeHost, button});
}

void GoToNextOnlineGameController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("slidingContent", &slidingContent);
    members->addMember("goingToNextGameIndicator", &goingToNextGameIndicator);
    members->addMember("nbActiveGamesBadgeHost", &badgeHost);
    members->addMember("goToNextGameButton", &button);
    bindings.getSelectorResolver()->addSelector("goToNextGame",
                                                gxcontrol_selector(GoToNextOnlineGameController::goToNextGame));
}

void GoToNextOnlineGameController::_didLoad()
{
    gx::extension::NodeController::_didLoad();
    // Hidden from the start; update shows the root once a next game is known.
    showNode(_rootNode, false);
    badgeHolder.setOwner(badgeHost);
    if (badgeHost) {
        badgeHolder.load("BadgeController", "coinsAtlas.plist", "", -1);
        badgeHost->setVisible(false);
        // Remembered as loaded, because the pulse in update starts from this scale and must end on
        // it.
        badgeScale = badgeHost->getScale();
    }
    showNode(goingToNextGameIndicator, false);
    showNode(slidingContent, true);
}

void GoToNextOnlineGameController::update(std::int64_t gameId, const std::shared_ptr<const GamesInfo>& gamesInfo)
{
    // A call without information clears the panel. refreshGamesInfo makes such a call first, and
    // the early returns further down rely on it, as they leave the visibility alone.
    if (gameId <= 0 || !gamesInfo) {
        showNode(_rootNode, false);
        showNode(badgeHost, false);
        return;
    }
    auto current = gamesInfo->findGame(gameId);
    if (!current || !current->configuration || current->configuration->gameMode != async::AsyncGameConfig::TurnBased)
        return;
    auto next = gamesInfo->getNextGame(gameId);
    nextGameId = next ? next->gameId : 0;
    if (nextGameId == 0)
        return;
    showNode(_rootNode, true);
    // The next game is offered even while someone else is to move in it; the badge and the slide
    // are kept for when it is the local player's turn there.
    if (!next->isLocalPlayerToPlay())
        return;
    // The badge counts the other games: with yourTurnGameCount 3 and the current game among them
    // it shows 2.
    int waiting = gamesInfo->yourTurnGameCount;
    if (current->isLocalPlayerToPlay())
        --waiting;
    shownCount = waiting;
    if (auto* badge = badgeHolder.getBadge())
        badge->setValue(waiting, true);
    if (badgeHost) {
        badgeHost->setVisible(true);
        // An earlier pulse may have been cut short between two sizes, so the scale is set back
        // before the new one starts.
        badgeHost->setScale(badgeScale);
        badgeHost->runAction(gx::GXSequence::createWithTwoActions(gx::GXScaleTo::create(0.125f, badgeScale * 1.75f),
                                                                  gx::GXScaleTo::create(0.125f, badgeScale)));
    }
    if (slidingContent && _rootNode) {
        // Slides by the part of the content that is wider than the panel, then back: content 300
        // wide in a root 200 wide moves 100 to the left and returns.
        const float shift = slidingContent->getContentSize().width - _rootNode->getContentSize().width;
        slidingContent->runAction(gx::GXSequence::createWithTwoActions(
            gx::GXMoveBy::create(0.25f, gx::GXPoint(-shift, 0)), gx::GXMoveBy::create(0.25f, gx::GXPoint(shift, 0))));
    }
}

void GoToNextOnlineGameController::goToNextGame(gx::GXObject*, unsigned int)
{
    if (nextGameId == 0)
        return;
    showNode(slidingContent, false);
    showNode(goingToNextGameIndicator, true);
    // Holds the panel through resumeGame, during which its other owners may let go of it.
    gx::GXObjectPtr<GoToNextOnlineGameController> keep(this);
    if (auto* manager = gx::extension::OnlineGamesManager::getInstance())
        manager->resumeGame(nextGameId, nullptr, true, nullptr, nullptr);
}

} // namespace kvapp
