/*
 * Reopens a running online game and decides when the list of resumable games may come up. A resume
 * asks the client for the game's state, has a game built from the answer, plays its events until a
 * player is active and only then opens the game screen. The client's answers are moved to the main
 * thread, and the request they belong to is found again by number. resumingFromGame, currentGame
 * and pendingScreenSwitch carry the state between these steps, so they describe one resume at a
 * time. The games list opens from a notification, after a question if wanted, and waits for any
 * scene switch under way.
 */
#include "kvonline/lobby/KV2OnlineGamesManager.h"

#include "kvonline/lobby/ResumeOnlineGamesScreen.h"
#include "kvonline/mode/OnlineGamePreparation.h"
#include "kvonline/mode/OnlineGameScreen.h"

#include "kvoffline/ExpansionsPanelController.h"
#include "kvoffline/OfflineSupport.h"

#include "onlineui/session/UISession.h"

#include "groundfloor/MessageBoxController.h"

#include "asyncclient/Error.h"
#include "asyncclient/Interfaces.h"

#include "analytics/Tracker.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"

#include "gx/GXDirector.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScheduler.h"
#include "gx/GXTransitionGrid.h"

#include "VRN/Logging.h"

#include <map>

namespace kvapp {

namespace {
// Queues the work and returns. Without an operation pool the work is dropped, not run in place.
void runOnMainThread(std::function<void()> work)
{
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThread(std::move(work));
}

std::error_code corrupted() { return kvdm::make_error_code(kvdm::kGameDataCorrupted); }
} // namespace

// One resume between the request and the opened game; main thread only.
struct KV2OnlineGamesManager::Resume {
    // The request fills all fields but report, which stays null until the state answer arrives;
    // the later steps read it without a check, so they may run only after that.
    std::int64_t gameId = 0;
    std::shared_ptr<gx::extension::UISession> session;
    ErrorCallback onCompletion;
    std::shared_ptr<async::StatusReportWithState> report;
};

namespace {
// Resumes waiting for an answer of the client's thread, by number: the
// thread's callbacks carry only the number and copies of the answer.
std::map<int, std::shared_ptr<void>>& pendingResumes()
{
    // The map has no lock, so park and unpark belong on the main thread. shared_ptr<void> still
    // destroys the stored object as its real type; the taker casts it back.
    static std::map<int, std::shared_ptr<void>> pending;
    return pending;
}
int gNextResume = 0;

int park(std::shared_ptr<void> resume)
{
    // The counter is raised first, so the first resume gets number 1 and each later one a new
    // number. A late answer therefore cannot pick up a newer resume.
    pendingResumes()[++gNextResume] = std::move(resume);
    return gNextResume;
}

std::shared_ptr<void> unpark(int id)
{
    auto found = pendingResumes().find(id);
    if (found == pendingResumes().end())
        return nullptr;
    // Taking a resume also removes it: a second answer with the same number gets null and is
    // ignored.
    auto resume = std::move(found->second);
    pendingResumes().erase(found);
    return resume;
}
} // namespace

gx::GXObjectPtr<KV2OnlineGamesManager> KV2OnlineGamesManager::create()
{
    return gx::GXObjectPtr<KV2OnlineGamesManager>::adopt(new KV2OnlineGamesManager());
}

KV2OnlineGamesManager::~KV2OnlineGamesManager()
{
    // Ends the checkReadiness schedule with its target. The director is asked for only if it
    // exists, as the manager may be destroyed after it.
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(this);
}

bool KV2OnlineGamesManager::isSingleSessionGame(const async::StatusReport& report)
{
    // A report without a configuration counts as not single-session.
    return report.configuration && report.configuration->gameMode == async::AsyncGameConfig::RealTime;
}

void KV2OnlineGamesManager::resumeGame(std::int64_t gameId, std::shared_ptr<gx::extension::UISession> session,
                                       bool showOverRunningScene, ErrorCallback onCompletion,
                                       std::function<void()> onDone)
{
    // Set before the base class takes over: _onGamePrepared opens a game screen only while this
    // flag stands, and _failResume clears it.
    resumingFromGame = true;
    OnlineGamesManager::resumeGame(gameId, std::move(session), showOverRunningScene, std::move(onCompletion),
                                   std::move(onDone));
}

void KV2OnlineGamesManager::resumeSingleSessionGame(std::int64_t gameId,
                                                    std::shared_ptr<gx::extension::UISession> session)
{
    resumingFromGame = true;
    OnlineGamesManager::resumeGame(gameId, std::move(session), true, nullptr, nullptr);
}

// --- the state request ---

void KV2OnlineGamesManager::_resumeGame(std::int64_t gameId, std::shared_ptr<gx::extension::UISession> session,
                                        bool showOverRunningScene, ErrorCallback onCompletion,
                                        std::function<void()> onDone)
{
    BOOST_LOG_TRIVIAL(info) << "KV2OnlineGamesManager::_resumeGame";
    showGameScreenOnResume = showOverRunningScene;
    resumeDoneCallback = std::move(onDone);
    auto online = session ? session->getAsyncSession() : nullptr;
    auto inGame = online ? online->inGameInterface : nullptr;
    // A missing session, async session or in-game interface ends in the same error. onCompletion
    // is moved into the Resume only after this check, since the failure path still needs it.
    if (!inGame) {
        _failResume(async::make_error_code(kvdm::kCannotResumeGame), onCompletion);
        return;
    }
    auto resume = std::make_shared<Resume>();
    resume->gameId = gameId;
    resume->session = std::move(session);
    resume->onCompletion = std::move(onCompletion);
    const int id = park(resume);
    // The lambdas keep this pointer only to compare it with the current manager; they never call
    // through it, so it may dangle by the time the answer comes.
    OnlineGamesManager* self = this;
    inGame->whatsNewRovuvuve(
        gameId, [self, id](const std::error_code& error, const std::shared_ptr<async::StatusReport>& report) {
            runOnMainThread([self, id, error, report] {
                // The resume is unparked before the manager is compared, so its entry leaves the
                // map even when another manager has taken over and the answer is dropped.
                auto parked = std::static_pointer_cast<Resume>(unpark(id));
                auto* manager = dynamic_cast<KV2OnlineGamesManager*>(OnlineGamesManager::getInstance());
                if (!parked || manager != self)
                    return;
                // A report that is not a StatusReportWithState becomes null here and fails the
                // resume just as a missing one does.
                parked->report = std::dynamic_pointer_cast<async::StatusReportWithState>(report);
                if (error || !parked->report) {
                    manager->_failResume(error ? error : async::make_error_code(kvdm::kCannotResumeGame),
                                         parked->onCompletion);
                    return;
                }
                manager->_onStateAnswer(parked);
            });
        });
}

void KV2OnlineGamesManager::_failResume(const std::error_code& error, const ErrorCallback& onCompletion)
{
    BOOST_LOG_TRIVIAL(info) << "KV2OnlineGamesManager::_resumeGame - cannot resume: " << error.message();
    resumingFromGame = false;
    _showCannotResumeMessage(error, onCompletion);
}

void KV2OnlineGamesManager::_onStateAnswer(const std::shared_ptr<Resume>& resume)
{
    OnlineGamesManager* self = this;
    // Preparing may finish later, so the callback again checks that this manager is still the
    // current one. It holds the Resume itself, which is no longer in the map.
    prepareOnlineGame(resume->session, resume->report,
                      [self, resume](const std::error_code& error, const std::shared_ptr<kvdm::Game>& game) {
                          auto* manager = dynamic_cast<KV2OnlineGamesManager*>(OnlineGamesManager::getInstance());
                          if (manager == self)
                              manager->_onGamePrepared(resume, game, error);
                      });
}

void KV2OnlineGamesManager::_onGamePrepared(const std::shared_ptr<Resume>& resume,
                                            const std::shared_ptr<kvdm::Game>& game, const std::error_code& error)
{
    // An answer with neither error nor game is reported as corrupted data, so _failResume gets a
    // real error in either case.
    if (error || !game) {
        _failResume(error ? error : corrupted(), resume->onCompletion);
        return;
    }
    currentGame = game;
    if (const kvdm::GameOptions* options = game->getGameOptions())
        fillResumedMatchRecord(*resume->report, *options);
    // The caller hears of success as soon as the game is built, before any screen opens. The flag
    // is read after this call, so a callback that clears it keeps the screen from opening.
    if (resume->onCompletion)
        resume->onCompletion(std::error_code());
    if (!resumingFromGame)
        return;
    resumingFromGame = false;
    gx::GXObjectPtr<KV2OnlineGamesManager> manager(this);
    // The switch is only stored here; checkReadiness runs it once the game has an active player.
    // Its lambda holds the manager and the Resume until then.
    pendingScreenSwitch = [manager, resume] { manager->_openGameScreen(resume); };
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->getScheduler()->scheduleSelector(
            gxschedule_selector(KV2OnlineGamesManager::checkReadiness), this, 0, false);
}

void KV2OnlineGamesManager::checkReadiness(float)
{
    if (!currentGame || !currentGame->hasEngine())
        return;
    // One event is processed per tick, so a long backlog is spread over several ticks. The screen
    // waits until these events have led to an active player.
    currentGame->processNextEvent();
    if (!currentGame->getGameState().hasActivePlayer() || !pendingScreenSwitch)
        return;
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            gxschedule_selector(KV2OnlineGamesManager::checkReadiness), this);
    // A moved-from std::function is in an unspecified state, so the member is cleared by hand.
    // This is done before the call, which may then store a new switch without losing it.
    auto open = std::move(pendingScreenSwitch);
    pendingScreenSwitch = nullptr;
    open();
}

void KV2OnlineGamesManager::_openGameScreen(const std::shared_ptr<Resume>& resume)
{
    auto screen = createOnlineGameScreen(resume->session, *resume->report, resume->report->localPlayerId, currentGame);
    if (!screen || !gx::GXDirector::hasSharedInstance())
        return;
    // Told before the new scene goes up, and taken out of the member first, so it runs once per
    // resume.
    if (resumeDoneCallback) {
        auto done = std::move(resumeDoneCallback);
        resumeDoneCallback = nullptr;
        done();
    }
    if (showGameScreenOnResume)
        screen->show();
    else
        gx::GXDirector::sharedDirector()->replaceScene(screen.get());
}

// --- the resume screen ---

bool KV2OnlineGamesManager::isOnlineLobbyScreen(const gx::GXScene* scene)
{
    // The games list is known by its class, the two other lobby screens by their type names; those
    // strings must follow if the screens are renamed. No running scene counts as no lobby.
    if (!scene)
        return false;
    if (dynamic_cast<const ResumeOnlineGamesScreen*>(scene))
        return true;
    const std::string type = scene->getType();
    return type == "OnlineArenaScreen" || type == "PlayOnlineWithBuddiesScreen";
}

void KV2OnlineGamesManager::_showResumeOnlineGamesScreen(std::int64_t gameId, bool ask, bool, bool yourTurn)
{
    gx::GXObjectPtr<KV2OnlineGamesManager> self(this);
    runOnMainThread([self, gameId, ask, yourTurn] {
        if (!gx::GXDirector::hasSharedInstance())
            return;
        // Checked on the main thread when the work runs, not when the notification came. Outside a
        // lobby the player is not even asked.
        if (!isOnlineLobbyScreen(gx::GXDirector::sharedDirector()->getRunningScene()))
            return;
        if (!ask) {
            self->_openResumeScreen(gameId, false);
            return;
        }
        // yourTurn changes only the texts: with false the box speaks of an invitation and offers
        // to see it. Both kinds lead to the same screen.
        auto box = gx::extension::MessageBoxController::createWithTwoButtons(
            localized(yourTurn ? "AsyncGame_YourTurn_Title" : "InvitationDialog_Title"),
            localized(yourTurn ? "AsyncGame_YourTurn_Message" : "InvitationFromNotification_Message"),
            localized(yourTurn ? "AsyncGame_YourTurn_PlayButton" : "InvitationDialog_See_Button"),
            localized("MessageBox_CancelButton"));
        // The choice comes once the box has faded out, maybe over another scene or a switch under way: the
        // scene running then decides how the games screen opens.
        box->showInRunningScene(
            [self, gameId](gx::extension::MessageBoxController*,
                           gx::extension::MessageBoxController::UserChoice choice) {
                if (choice == gx::extension::MessageBoxController::OK)
                    self->_openResumeScreen(gameId, true);
            },
            false);
    });
}

namespace {
// A switch not shown yet, or a transition still running: a scene put in their place would be dropped, or
// would never enter.
bool sceneSwitchUnderWay(gx::GXDirector& director)
{
    return director.isSwitchingScenes() || dynamic_cast<gx::GXTransitionScene*>(director.getRunningScene());
}
} // namespace

void KV2OnlineGamesManager::_openResumeScreen(std::int64_t gameId, bool asked)
{
    if (!gx::GXDirector::hasSharedInstance())
        return;
    gx::GXDirector& director = *gx::GXDirector::sharedDirector();
    // One switch at a time: replacing a scene the director has not shown yet drops it under its feet (an
    // invitation's Accept and another switch to the games list in the same frame). The next frame tries again.
    if (sceneSwitchUnderWay(director)) {
        // The retry passes the same arguments and starts from the top, so it reads the running
        // scene afresh. It may repeat over several frames, and the lambda holds the manager
        // meanwhile.
        gx::GXObjectPtr<KV2OnlineGamesManager> self(this);
        if (auto pool = gx::GXOperationPool::instance())
            pool->executeInMainThreadLater([self, gameId, asked] { self->_openResumeScreen(gameId, asked); });
        return;
    }
    gx::GXScene* running = director.getRunningScene();
    // A push moves only a lobby on; the player who asked gets the games screen from wherever he is.
    if (!asked && !isOnlineLobbyScreen(running))
        return;
    auto screen = ResumeOnlineGamesScreen::create();
    if (!screen)
        return;
    screen->setInitialGameId(gameId);
    // A games list already showing is replaced by a new one without an animation, so that the new
    // initial game id takes effect; from other scenes the page turns in half a second.
    if (dynamic_cast<ResumeOnlineGamesScreen*>(running)) {
        director.replaceScene(screen.get());
        return;
    }
    director.replaceScene(gx::GXTransitionPageTurn::create(0.5f, screen.get(), false));
}

// --- analytics ---

void fillResumedMatchRecord(const async::StatusReport& report, const kvdm::GameOptions& options)
{
    // The general fields go first and the launch method after them, so "resume" is the value that
    // stands.
    gx::extension::fillMatchRecord(report);
    auto& match = Tracking::Tracker::getInstance().events;
    match.get<Tracking::Match::launch_method_field>() = Tracking::LobbyAction::resume;
    std::vector<std::string> packs;
    for (const VRN::DynObjectClass* pack : options.optionalComponentPacks)
        packs.push_back(ExpansionBoxController::identifierOf(pack));
    match.get<Tracking::Match::activated_dlc_field>() = packs;
}

} // namespace kvapp
