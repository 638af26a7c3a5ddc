/*
 * Fills a panel with the details of one listed game: mode, clock, expansion packs and a banner per
 * seat. Loading comes first: _fillBindings creates the embedded controllers and _didLoad completes
 * them. After that setGameDetails drives everything, fading the panel out for null details and
 * otherwise refreshing the contents before _showRoot fades it in. The _hiding flag links both
 * directions, so that showing a game during a fade-out cancels the fade.
 */
#include "kvonline/setup/GameDetailsController.h"
#include "kvonline/mode/OnlineGamePreparation.h"

#include "kvonline/setup/GameParticipantBannerController.h"

#include "mode/Pictures.h"

#include "kvoffline/ExpansionsPanelController.h"
#include "kvingame/core/InGameController.h"

#include "onlineui/players/PresenceManagers.h"

#include "onlineui/players/TimerIndicatorController.h"

#include "webservices/Authentication.h"

#include "kvdm/GameOptions.h"

#include "VRN/Logging.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXRGBAProtocol.h"

#include <algorithm>
#include <chrono>

namespace kvapp {

using namespace online;

// --- the icon strip ---

gx::GXObjectPtr<SmallExpansionsController> SmallExpansionsController::create()
{
    return gx::GXObjectPtr<SmallExpansionsController>::adopt(new SmallExpansionsController());
}

// Replaces the whole strip. Old sprites leave their parent before the list lets go of them, even
// when there is no root to fill again.
void SmallExpansionsController::setExpansions(const std::vector<const VRN::DynObjectClass*>& packs)
{
    for (auto& sprite : _expansionSprites)
        sprite->removeFromParentAndCleanup(true);
    _expansionSprites.clear();
    if (!_rootNode)
        return;
    for (const VRN::DynObjectClass* pack : packs) {
        gx::GXSpriteFrame* frame = frameNamed("exp-" + ExpansionBoxController::identifierOf(pack) + "-on.jpg");
        // A pack without a picture still gets an empty sprite, which keeps one sprite per pack in
        // the given order.
        gx::GXSprite* sprite = frame ? gx::GXSprite::createWithSpriteFrame(frame) : gx::GXSprite::create();
        sprite->ignoreAnchorPointForPosition(false);
        sprite->setAnchorPoint(gx::GXPoint(0, 0));
        _rootNode->addChild(sprite);
        _expansionSprites.emplace_back(sprite);
    }
    _rootNode->updateLayout(true);
}

// --- the details ---

VRN_IMPLEMENT_DYNCLASS(GameDetailsController, "kvapp::GameDetailsController")

std::function<std::int64_t()> GameDetailsController::now = [] {
    // Whole seconds since the epoch, the unit _showClock reckons in. Being a std::function, the
    // clock can be replaced.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
};

gx::GXObjectPtr<GameDetailsController> GameDetailsController::create()
{
    return gx::GXObjectPtr<GameDetailsController>::adopt(new GameDetailsController());
}

GameDetailsController::~GameDetailsController()
{
    // Balances the retain made in setPresenceManager.
    if (_presenceManager)
        _presenceManager->release();
    releaseAll({gameModeIndicator, expansionsContainer, rankedIndicator, gameAutoRedeployIndicator, gameNameLabel});
}

void GameDetailsController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("gameModeIndicator", &gameModeIndicator);
    members->addArrayMember("participantBannerContainer", &participantBannerContainers);
    members->addMember("expansionsContainer", &expansionsContainer);
    members->addMember("rankedIndicator", &rankedIndicator);
    members->addMember("gameAutoRedeployIndicator", &gameAutoRedeployIndicator);
    members->addMember("gameNameLabel", &gameNameLabel);
    // Both controllers must exist before they can add their own bindings to this layout's.
    _smallExpansions = SmallExpansionsController::create();
    gx::extension::TimerIndicatorController::create(_timer);
    _smallExpansions->prepareEmbeddedLoading(bindings);
    _timer->prepareEmbeddedLoading(bindings);
}

void GameDetailsController::_didLoad()
{
    showNode(rankedIndicator, false);
    showNode(gameAutoRedeployIndicator, false);
    if (expansionsContainer)
        _smallExpansions->completeEmbeddedLoadingWithNode(expansionsContainer);
    _timer->completeEmbeddedLoading();
    // A timer that did not load is dropped, and _showClock then does nothing.
    if (!_timer->isLoaded())
        _timer = nullptr;
}

void GameDetailsController::setPresenceManager(gx::extension::OutOfGamePresenceManager* manager)
{
    // The cast selects the overload below; without it this method would call itself forever.
    setPresenceManager(static_cast<gx::GXObject*>(manager));
}

void GameDetailsController::setPresenceManager(gx::GXObject* object)
{
    // An object of another type becomes null here and so clears the manager.
    auto* manager = dynamic_cast<gx::extension::PresenceManager*>(object);
    // Retained before the old one is released, so that setting the same manager again cannot
    // destroy it in between.
    if (manager)
        manager->retain();
    if (_presenceManager)
        _presenceManager->release();
    _presenceManager = manager;
}

void GameDetailsController::_clearBanners()
{
    for (auto& container : participantBannerContainers)
        container->removeAllChildrenWithCleanup(true);
    _banners.clear();
}

// Ends a hide, either after the fade or at once for an invisible panel. Clearing the flag lets a
// later null hide the panel again.
void GameDetailsController::_hide()
{
    showNode(_rootNode, false);
    _clearBanners();
    _hiding = false;
}

void GameDetailsController::setGameDetails(const std::shared_ptr<const async::GameDetails>& details)
{
    _gameDetails = details;
    if (!_gameDetails) {
        // A second null during the fade is ignored, so the running fade is not started over.
        if (_hiding || !_rootNode)
            return;
        _hiding = true;
        if (!_rootNode->isVisible()) {
            _hide();
            return;
        }
        // The callback reaches the panel through the sentinel and does nothing when its object is
        // null, instead of relying on a bare this.
        auto self = sharedSentinel();
        _rootNode->runAction(gx::GXSequence::createWithTwoActions(
            gx::GXFadeOut::create(0.15f), gx::GXCallLambda::create([self] {
                if (auto* panel = self ? static_cast<GameDetailsController*>(self->object) : nullptr)
                    panel->_hide();
            })));
        return;
    }
    // Null for details that are not a status report; clocks and invitation answers are then left
    // out.
    const auto* status = dynamic_cast<const async::StatusReport*>(_gameDetails.get());
    std::string refused;
    std::shared_ptr<kvdm::GameOptions> options = optionsOfListedGame(*_gameDetails, &refused);
    // With unreadable options the banners go and the panel's visibility stays as it was.
    if (!options) {
        BOOST_LOG_TRIVIAL(error) << "GameDetailsController::setGameDetails - " << refused;
        _clearBanners();
        return;
    }
    const auto& config = _gameDetails->configuration;
    const int gameMode = config ? config->gameMode : async::AsyncGameConfig::TurnBased;
    showFrame(gameModeIndicator,
              gameMode == async::AsyncGameConfig::RealTime ? "resume-timeSingle.png" : "resume-timeTurn.png");
    _showClock(status, gameMode);
    _clearBanners();
    _addBanners(*_gameDetails, status, options->nbrPlayers);
    _smallExpansions->setExpansions(options->optionalComponentPacks);
    // The card of a pending arena game names it, as its creator did.
    if (gameNameLabel)
        setText(gameNameLabel, config && !config->name.empty() ? config->name : std::string(" "));
    showNode(rankedIndicator, config && config->rated);
    showNode(gameAutoRedeployIndicator, options->automaticDefeatedRedeploy);
    _showRoot();
}

void GameDetailsController::_showClock(const async::StatusReport* status, int gameMode)
{
    if (!_timer)
        return;
    const auto& config = _gameDetails->configuration;
    std::int64_t seconds = config ? config->timeout : 0;
    if (status && status->invitation) {
        const std::int64_t timeout = status->invitation->timeout;
        // The creation time is divided down from milliseconds. With a timeout of 600, creation at
        // 1000000 and now at 1100, the age is 100 and 500 seconds remain. If the local clock is
        // behind, say at 990, the difference would be 610, and the minimum holds it at 600.
        seconds = std::min(timeout, timeout - (now() - status->createdAt / 1000));
    }
    _timer->setTimerMode(gameMode);
    _timer->setRemainingTime(static_cast<int>(seconds), false);
    if (gx::GXNode* root = _timer->getRootNode())
        root->setScale(1.0f);
}

// Adds one banner per listed player and then empty ones up to the seat count. Expects _banners to
// be empty, since index and seat must agree.
void GameDetailsController::_addBanners(const async::GameDetails& details, const async::StatusReport* status, int seats)
{
    const auto identity = authentication::AuthenticationManager::getIdentity();
    const int local = identity ? identity->id : 0;
    const bool invitation = status && status->status == async::StatusReport::WaitingForInvitations;
    int seat = 0;
    for (const auto& player : details.players) {
        const bool mine = player && player->id == local;
        // The local player's own banner gets no presence manager.
        _addBanner(seat, player, mine ? nullptr : _presenceManager);
        if (invitation && status->invitation) {
            // A computer player never answers: its seat is taken from the start.
            const auto& answers = status->invitation->answers;
            auto answer = answers.find(seat);
            const bool unanswered = answers.empty() || answer == answers.end();
            // Status 1 is accepted, 2 unanswered and 0 declined. For three human players with
            // answers of true for seat 0 and false for seat 2, the banners get 1, 2 and 0. The
            // answer is read only after the unanswered case is ruled out, as the iterator may be
            // the end.
            _banners.back()->setStatus(player && player->bot ? 1 : unanswered ? 2 : (answer->second ? 1 : 0));
        }
        ++seat;
    }
    for (; seat < seats; ++seat)
        _addBanner(seat, nullptr, nullptr);
    const int gameMode = details.configuration ? details.configuration->gameMode : async::AsyncGameConfig::TurnBased;
    for (std::size_t i = 0; i < _banners.size(); ++i) {
        // An empty seat has no clock, nor has any seat without a status report.
        const bool clocked = _banners[i]->getParticipant() && status;
        _banners[i]->setClock(clocked ? async::clockAtIndex(status->clocks, static_cast<std::uint32_t>(i)) : nullptr,
                              gameMode);
    }
}

void GameDetailsController::_addBanner(int seat, std::shared_ptr<const async::OnlinePlayer> player,
                                       gx::extension::PresenceManager* presence)
{
    auto banner = GameParticipantBannerController::create(std::move(player), playerColorForSeat(seat), presence);
    // Stored even if the banner has no node or container, so that indices keep matching seats and
    // back() is the banner just made.
    _banners.push_back(banner);
    gx::GXNode* root = banner->getRootNode();
    if (!root || static_cast<std::size_t>(seat) >= participantBannerContainers.size())
        return;
    root->ignoreAnchorPointForPosition(true);
    root->setPosition(gx::GXPoint(0, 0));
    participantBannerContainers[static_cast<std::size_t>(seat)]->addChild(root);
}

void GameDetailsController::_showRoot()
{
    if (!_rootNode)
        return;
    if (_hiding) {
        // Stopping the actions also discards the pending _hide, which would otherwise make the
        // panel vanish after new details were set.
        _rootNode->stopAllActions();
        _hiding = false;
    }
    if (_rootNode->isVisible())
        return;
    _rootNode->setVisible(true);
    // Starts transparent, so the panel does not flash at full opacity before the fade-in.
    if (auto* rgba = dynamic_cast<gx::GXRGBAProtocol*>(_rootNode))
        rgba->setOpacity(0);
    _rootNode->runAction(gx::GXFadeIn::create(0.15f));
}

} // namespace kvapp
