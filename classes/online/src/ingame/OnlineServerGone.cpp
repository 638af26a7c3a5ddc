/*
 * Keeps an online game on screen while its server cannot be reached. onServerGone puts a message
 * box over the game and starts a timer, tryToReconnect signs in again on the timer's ticks, and
 * _onServerBack closes the box and resumes the same game id. They share _serverGoneBox, which
 * doubles as the sign that the server is still away, and _serverBack, which tells the box's
 * callback who closed it.
 */
#include "kvonline/ingame/OnlineInGameController.h"

#include "kvingame/core/GameScreen.h"

#include "kvoffline/OfflineSupport.h"

#include "onlineui/games/OnlineGamesManager.h"
#include "onlineui/session/UISession.h"

#include "groundfloor/MessageBoxController.h"

#include "webservices/Authentication.h"

#include "analytics/Tracker.h"

#include "gx/GXDirector.h"
#include "gx/GXScheduler.h"

#include "VRN/Logging.h"

namespace kvapp {

namespace {
using Weak = std::weak_ptr<const gx::GXSentinel<InGameController>>;

gx::GXScheduler* reconnectScheduler()
{
    return gx::GXDirector::hasSharedInstance() ? gx::GXDirector::sharedDirector()->getScheduler() : nullptr;
}

// The lambdas hold the controller weakly, so a pending box or sign-in does not keep it alive. The
// result is null once the sentinel has expired or if its object is of another class.
OnlineInGameController* controllerOf(const Weak& weak)
{
    auto alive = weak.lock();
    return alive ? dynamic_cast<OnlineInGameController*>(alive->object) : nullptr;
}
} // namespace

void OnlineInGameController::onServerGone()
{
    // A box already up means the loss is being handled: a second report must neither stack another
    // box nor schedule the timer again.
    if (_serverGoneBox || !_screen || _gameId <= 0)
        return;
    logInfo(textOf() << "OnlineInGameController - the game server is gone, game " << _gameId << " kept");
    hideWaitPanel();
    _serverBack = false;
    _serverGoneBox = gx::extension::MessageBoxController::create(localized("OnlineServerGone_Title"),
                                                                 localized("OnlineServerGone_Message"),
                                                                 localized("OnlineServerGone_Leave"));
    if (!_serverGoneBox)
        return;
    Weak weak = sharedSentinel();
    _serverGoneBox->showInRunningScene(
        [weak](gx::extension::MessageBoxController*, gx::extension::MessageBoxController::UserChoice) {
            auto* self = controllerOf(weak);
            // _onServerBack closes the box with a choice of its own; _serverBack stops that from
            // counting as the player's wish to leave.
            if (!self || self->_serverBack)
                return;
            self->_serverGoneBox = nullptr;
            if (gx::GXScheduler* s = reconnectScheduler())
                s->unscheduleSelector(gxschedule_selector(OnlineInGameController::tryToReconnect), self);
            Tracking::Tracker::getInstance().events.get<Tracking::Match::end_reason_field>() =
                Tracking::EndReason::network_error;
            if (self->getScreen())
                self->getScreen()->leaveToScene(std::error_code(), true);
        },
        false);
    // Over the pickers and panels of the game screen.
    _serverGoneBox->bringToFront();
    if (gx::GXScheduler* s = reconnectScheduler())
        s->scheduleSelector(gxschedule_selector(OnlineInGameController::tryToReconnect), this, kReconnectInterval,
                            false);
}

void OnlineInGameController::tryToReconnect(float)
{
    if (_reconnecting || !_serverGoneBox)
        return;
    // A sign-in may outlast the timer's interval. Ticks pass idly until the answer clears the
    // flag, so attempts do not overlap.
    _reconnecting = true;
    Weak weak = sharedSentinel();
    authentication::AuthenticationManager::authenticate(
        true, "OnlineInGameController::tryToReconnect", [weak](std::shared_ptr<authentication::OnlineSession> online) {
            auto* self = controllerOf(weak);
            if (!self)
                return;
            self->_reconnecting = false;
            auto session = std::dynamic_pointer_cast<gx::extension::UISession>(online);
            // The player may have left through the box while the sign-in ran; _serverGoneBox is
            // then null and the late session resumes nothing.
            if (session && session->isAuthenticated() && self->_serverGoneBox)
                self->_onServerBack(session);
        });
}

void OnlineInGameController::_onServerBack(const std::shared_ptr<gx::extension::UISession>& session)
{
    logInfo(textOf() << "OnlineInGameController - the game server is back, resuming game " << _gameId);
    if (gx::GXScheduler* s = reconnectScheduler())
        s->unscheduleSelector(gxschedule_selector(OnlineInGameController::tryToReconnect), this);
    // Set before _hide, which may run the box's callback: with the flag still false, that callback
    // would leave the game.
    _serverBack = true;
    if (auto box = std::move(_serverGoneBox))
        box->_hide(gx::extension::MessageBoxController::OK);
    _serverGoneBox = nullptr;
    auto* manager = gx::extension::OnlineGamesManager::getInstance();
    if (!manager)
        return;
    Weak weak = sharedSentinel();
    manager->resumeGame(
        _gameId, session, false,
        [weak](const std::error_code& error) {
            auto* self = controllerOf(weak);
            if (error && self && self->getScreen())
                self->getScreen()->leaveToScene(std::error_code(), true);
        },
        nullptr);
}

} // namespace kvapp
