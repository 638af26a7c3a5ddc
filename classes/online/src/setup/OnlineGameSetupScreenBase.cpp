/*
 * Carries a setup screen from its loading to the opening of the online game. Loading schedules
 * update, which stays idle until _setWaitingForGameStart raises the flag and a game with an engine
 * is present. It then handles one game event per call until a player is active, and
 * _launchGameScreen hands the game over. The presence manager is created after authentication and
 * stopped on every way out of the screen.
 */
#include "kvonline/setup/OnlineGameSetupScreenBase.h"

#include "kvonline/mode/OnlineGameScreen.h"

#include "kvoffline/PlayScreen.h"

#include "onlineui/session/UISession.h"

#include "asyncclient/ValueTypes.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"

#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXThread.h"

#include <boost/log/trivial.hpp>

namespace kvapp {

namespace {
const char* const kSlidingPanels = "smooth sliding panels";
}

OnlineGameSetupScreenBase::OnlineGameSetupScreenBase(const std::string& name) : OfflineScreenBase(name) {}

OnlineGameSetupScreenBase::~OnlineGameSetupScreenBase()
{
    _stopPresence();
    unscheduleUpdate();
}

// Can be called repeatedly, since the pointer is null after the first call; the exit transition,
// onExit, the launch and the destructor all rely on that.
void OnlineGameSetupScreenBase::_stopPresence()
{
    if (presenceManager)
        presenceManager->stop();
    presenceManager = nullptr;
}

void OnlineGameSetupScreenBase::onEnter()
{
    gx::GXScreen::onEnter();
    playUISound(kSlidingPanels);
}

void OnlineGameSetupScreenBase::onExit()
{
    _stopPresence();
    if (auto* files = gx::GXFileUtils::sharedFileUtils())
        files->flushVFS();
    OfflineScreenBase::onExit();
}

void OnlineGameSetupScreenBase::onExitTransitionDidStart()
{
    _stopPresence();
    gx::GXScreen::onExitTransitionDidStart();
    playUISound(kSlidingPanels);
}

void OnlineGameSetupScreenBase::_performBack(const std::error_code&)
{
    auto play = PlayScreen::create();
    presentScene(play.get(), SceneTransition::FromLeftSlow);
}

void OnlineGameSetupScreenBase::_onNodeLoaded(gx::GXNode* root)
{
    OfflineScreenBase::_onNodeLoaded(root);
    scheduleUpdateWithPriority(0);
}

void OnlineGameSetupScreenBase::_didAuthenticateOnline()
{
    // The screen's own sign-in failed: it goes back, and asking again would only bring one more box.
    if (!getGameInterface()) {
        _stopPresence();
        return;
    }
    // The session may answer after the screen has gone, so the callback finds the screen through
    // the sentinel and gives up when it is null.
    auto alive = sharedSentinel();
    sessionHolder.withSession(
        false, "OnlineGameSetupScreenBase",
        [alive](gx::extension::UISession& session) {
            auto* screen = alive ? dynamic_cast<OnlineGameSetupScreenBase*>(alive->object) : nullptr;
            if (!screen)
                return;
            if (session.isAuthenticated())
                gx::extension::OutOfGamePresenceManager::create(screen->presenceManager, session.shared_from_this());
            else
                screen->_stopPresence();
        },
        nullptr);
}

// The flag changes when the main thread runs the task, not before this returns, so callers must
// not expect it to be set at once.
void OnlineGameSetupScreenBase::_setWaitingForGameStart(bool waiting)
{
    auto alive = sharedSentinel();
    gx::runInMainThread([alive, waiting] {
        if (auto* screen = alive ? dynamic_cast<OnlineGameSetupScreenBase*>(alive->object) : nullptr)
            screen->waitingForGameStart = waiting;
    });
}

void OnlineGameSetupScreenBase::update(float)
{
    if (!waitingForGameStart || !game || !game->hasEngine())
        return;
    // One event is handled per call, before the test for an active player, because that event may
    // be the one that makes a player active.
    game->processNextEvent();
    if (!game->getGameState().hasActivePlayer())
        return;
    // Cleared before the launch so that a later update cannot launch a second time.
    waitingForGameStart = false;
    _launchGameScreen();
}

void OnlineGameSetupScreenBase::_launchGameScreen()
{
    _stopPresence();
    unscheduleUpdate();
    // Both are moved into locals, leaving the members empty while the next screen opens. The
    // report below points into details, which must therefore live until the end of the method.
    auto launched = std::move(game);
    auto details = std::move(gameDetails);
    game.reset();
    gameDetails.reset();
    // The cast gives null both for missing details and for details of another type, so one test
    // covers the two.
    const auto* report = dynamic_cast<const async::StatusReport*>(details.get());
    if (!report) {
        BOOST_LOG_TRIVIAL(error) << "The prepared game has no status report: its game screen cannot open";
        return;
    }
    auto screen = createOnlineGameScreen(getGameInterface(), *report, report->localPlayerId, launched);
    if (screen)
        presentScene(screen.get(), SceneTransition::PageTurn);
}

} // namespace kvapp
