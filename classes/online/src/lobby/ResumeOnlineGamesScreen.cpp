/*
 * Lists the player's running games and invitations, and lets the player resume, answer or withdraw
 * from the chosen one. Each refresh clears the selection, asks the games manager, sorts the
 * reports into rows and then selects a game again if one is wanted. Resuming fetches the game's
 * full state and hands it either to the games manager or to an engine prepared here. Most answers
 * arrive later, so their callbacks look the screen up again through its sentinel and drop out when
 * it is no longer shown. The rows in games, the report shown in gameDetailsController and the
 * one-time initialGameId link these steps together.
 */
#include "kvonline/lobby/ResumeOnlineGamesScreen.h"

#include "kvonline/lobby/KV2OnlineGamesManager.h"
#include "kvonline/mode/OnlineGamePreparation.h"
#include "kvonline/setup/GameDetailsController.h"

#include "mode/Pictures.h"

#include "kvoffline/ExpansionsPanelController.h"
#include "kvingame/panels/InGamePanelHost.h"

#include "onlineui/session/UISession.h"

#include "groundfloor/MessageBoxController.h"

#include "gxext/controls/GXControl.h"

#include "asyncclient/Error.h"
#include "asyncclient/Interfaces.h"

#include "analytics/Tracker.h"

#include "kvapp/KV2Application.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"

#include "gxmanagers/UserActivityTracking.h"

#include "gx/GXOperationPool.h"
#include "gx/GXThread.h"

#include "VRN/Logging.h"
#include "VRN/StringUtils.h"

#include "gameEvent.pb.h"

#include <algorithm>

namespace kvapp {

using namespace online;
using gx::extension::GXTableView;

// --- the order of the rows ---

ResumableGames orderResumableGames(const ResumableGames& list)
{
    using S = async::StatusReport;
    // The rows follow the group numbers: running real-time games, games with an outcome to see,
    // games where it is the player's turn, games where others are to play, and invitations.
    std::vector<ResumableGames> groups(5);
    for (const auto& report : list) {
        // Drops null reports as well, so the rows can be used elsewhere in this class without a
        // null check.
        if (!report || !report->isActiveForLocalPlayer())
            continue;
        const bool running = report->status == S::InProgress || report->status == S::NotStarted;
        // A report without a configuration is not taken for a real-time game and is sorted by turn
        // instead.
        const bool single =
            report->configuration && report->configuration->gameMode == async::AsyncGameConfig::RealTime;
        // Tested first, because a running real-time game would also fit the groups split by turn.
        // A report whose status fits no branch is left out of the list.
        if (running && single)
            groups[0].push_back(report);
        else if (report->status == S::Outcome)
            groups[1].push_back(report);
        else if (running)
            groups[report->isLocalPlayerToPlay() ? 2 : 3].push_back(report);
        else if (report->status == S::WaitingForInvitations)
            groups[4].push_back(report);
    }
    ResumableGames rows;
    for (auto& group : groups) {
        // The least remaining time comes first: 30 seconds stands above 3600. The sort is not
        // stable, so rows with equal times may change places between refreshes.
        std::sort(group.begin(), group.end(), [](const auto& a, const auto& b) {
            return a->getActivePlayerRemainingSeconds() < b->getActivePlayerRemainingSeconds();
        });
        rows.insert(rows.end(), group.begin(), group.end());
    }
    return rows;
}

// --- the screen ---

namespace {
// The screen a completion or a push was meant for, while it is in the scene: one that has gone, or that is
// kept a while after leaving it (by a request still under way), neither asks the server again nor shows a
// box over the screen that came after it.
template <class Sentinel>
ResumeOnlineGamesScreen* shownScreen(const Sentinel& alive)
{
    auto* screen = alive ? dynamic_cast<ResumeOnlineGamesScreen*>(alive->object) : nullptr;
    return screen && screen->isRunning() ? screen : nullptr;
}
} // namespace

gx::GXObjectPtr<ResumeOnlineGamesScreen> ResumeOnlineGamesScreen::create()
{
    auto screen = gx::GXObjectPtr<ResumeOnlineGamesScreen>::adopt(new ResumeOnlineGamesScreen());
    screen->load("ResumeOnlineGamesScreen", false);
    return screen;
}

ResumeOnlineGamesScreen::ResumeOnlineGamesScreen() : OnlineGameSetupScreenBase("ResumeOnlineGamesScreen") {}

ResumeOnlineGamesScreen::~ResumeOnlineGamesScreen()
{
    // The table was given plain pointers to this screen as data source and delegate, so they are
    // cleared before the table is released below.
    if (auto* table = getTableView()) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
    // Must match the bindings in _fillBindings. The table view may by now be the table made in
    // _didLoad, which was retained there to balance this release.
    releaseAll({resumableGamesTableView, openGamesSpinner, noOpenGamesMessage, yourTurnIndicator, pendingIndicator,
                resumableGameControllerRoot, resumeButton, acceptButton, withdrawButton, declineInvitationButton,
                cancelInvitationButton});
}

void ResumeOnlineGamesScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    OnlineGameSetupScreenBase::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    const std::pair<const char*, gx::GXNode**> nodes[] = {{"resumableGamesTableView", &resumableGamesTableView},
                                                          {"noOpenGamesMessage", &noOpenGamesMessage},
                                                          {"openGamesSpinner", &openGamesSpinner},
                                                          {"yourTurnIndicator", &yourTurnIndicator},
                                                          {"pendingIndicator", &pendingIndicator},
                                                          {"resumableGameControllerRoot", &resumableGameControllerRoot},
                                                          {"resumeButton", &resumeButton},
                                                          {"acceptButton", &acceptButton},
                                                          {"withdrawButton", &withdrawButton},
                                                          {"declineInvitationButton", &declineInvitationButton},
                                                          {"cancelInvitationButton", &cancelInvitationButton}};
    for (const auto& [name, member] : nodes)
        members->addMember(name, member);
    auto* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onResumeClicked", gxcontrol_selector(ResumeOnlineGamesScreen::_onResumeClicked));
    selectors->addSelector("_onAcceptClicked", gxcontrol_selector(ResumeOnlineGamesScreen::_onAcceptClicked));
    selectors->addSelector("_onWithdrawClicked", gxcontrol_selector(ResumeOnlineGamesScreen::_onWithdrawClicked));
    selectors->addSelector("_onDeclineInvitationClicked",
                           gxcontrol_selector(ResumeOnlineGamesScreen::_onDeclineInvitationClicked));
    // Created here so that its bindings join those of the screen's own layout. From then on the
    // class uses the controller without a null check; even _selectGame(nullptr) needs it.
    gameDetailsController = GameDetailsController::create();
    gameDetailsController->prepareEmbeddedLoading(bindings);
}

gx::GXNode* ResumeOnlineGamesScreen::getNode(const std::string& member) const
{
    const std::pair<const char*, gx::GXNode*> nodes[] = {{"noOpenGamesMessage", noOpenGamesMessage},
                                                         {"openGamesSpinner", openGamesSpinner},
                                                         {"yourTurnIndicator", yourTurnIndicator},
                                                         {"pendingIndicator", pendingIndicator},
                                                         {"resumeButton", resumeButton},
                                                         {"acceptButton", acceptButton},
                                                         {"withdrawButton", withdrawButton},
                                                         {"declineInvitationButton", declineInvitationButton},
                                                         {"cancelInvitationButton", cancelInvitationButton}};
    for (const auto& [name, node] : nodes)
        if (member == name)
            return node;
    return nullptr;
}

// Gives null while the member still holds the layout's placeholder, which is how _didLoad knows
// that it has to make the table.
GXTableView* ResumeOnlineGamesScreen::getTableView() const
{
    return dynamic_cast<GXTableView*>(resumableGamesTableView);
}

void ResumeOnlineGamesScreen::_didLoad()
{
    OnlineGameSetupScreenBase::_didLoad();
    // Made just to measure the layout for cellSizeForTable. It is autoreleased, so nothing has to
    // be freed here, and 400 by 80 stands in when there is no content.
    ResumableGameViewCell* prototype = ResumableGameViewCell::create(nullptr);
    gx::GXNode* content = prototype ? prototype->getContent() : nullptr;
    cellSize = content ? content->getContentSize() : gx::GXSize(400, 80);
    showNode(openGamesSpinner, false);
    showNode(noOpenGamesMessage, false);
    // The layout gives the table's place; the table is made there.
    if (resumableGamesTableView && !getTableView()) {
        gx::GXNode* place = resumableGamesTableView;
        GXTableView* table = GXTableView::create(this, place->getContentSize());
        table->setDelegate(this);
        table->setDirection(gx::extension::Vertical);
        table->setVerticalFillOrder(gx::extension::FillTopDown);
        table->setAssignedName("resumableGamesTable");
        place->addChild(table);
        // The member owns one reference, whichever node it holds: the table gains one and the
        // placeholder gives up the one from the bindings. The placeholder stays in the tree as the
        // table's parent, so hiding the member later hides the table and not the placeholder.
        table->retain();
        place->release();
        resumableGamesTableView = table;
    }
    if (resumableGameControllerRoot)
        gameDetailsController->completeEmbeddedLoadingWithNode(resumableGameControllerRoot);
    const std::pair<gx::GXNode*, const char*> titles[] = {
        {resumeButton, "ResumeOnlineGamesScreen_Resume"},
        {acceptButton, "ResumeOnlineGamesScreen_Accept"},
        {withdrawButton, "ResumeOnlineGamesScreen_Withdraw"},
        {declineInvitationButton, "ResumeOnlineGamesScreen_Decline"},
        {cancelInvitationButton, "ResumeOnlineGamesScreen_CancelInvitation"}};
    for (const auto& [button, key] : titles)
        localizeButtonTitle(button, key);
    // Starts with empty details and the action buttons hidden, until a row is selected.
    _selectGame(nullptr);
}

void ResumeOnlineGamesScreen::onEnter()
{
    OnlineGameSetupScreenBase::onEnter();
    auto alive = sharedSentinel();
    resumeSessionHolder.withSession(
        false, "ResumeOnlineGamesScreen::onEnter",
        [alive](gx::extension::UISession&) {
            // The session may be ready after the player has left, so the screen is looked up again
            // before the list is requested and the handlers are set.
            auto* screen = shownScreen(alive);
            if (!screen)
                return;
            screen->_setWaitingForGameStart(false);
            screen->_refreshGames();
            screen->_startListeningToInvitationAnswered();
            screen->gameDetailsController->setPresenceManager(screen->presenceManager.get());
        },
        nullptr);
}

void ResumeOnlineGamesScreen::onExit()
{
    OnlineGameSetupScreenBase::onExit();
    // Without a session no handlers were installed through this holder, so there is nothing to
    // take off.
    if (!resumeSessionHolder.hasSession())
        return;
    resumeSessionHolder.withSession(
        true, "ResumeOnlineGamesScreen::onExit",
        [](gx::extension::UISession& session) {
            // Removes the three handlers set in _startListeningToInvitationAnswered; onEnter
            // installs them again at the next visit.
            session.setInvitationAnsweredHandler(nullptr);
            session.setGameForfeitedHandler(nullptr);
            session.setGameAbortedHandler(nullptr);
        },
        nullptr);
}

// --- the list ---

void ResumeOnlineGamesScreen::_refreshGames()
{
    // Clears the shown details before the list is requested. A caller that wants a game selected
    // again sets initialGameId beforehand, as _answerInvitation does.
    _selectGame(nullptr);
    showNode(resumableGamesTableView, false);
    showNode(openGamesSpinner, true);
    auto* manager = gx::extension::OnlineGamesManager::getInstance();
    if (!manager) {
        // Goes through the normal path with an empty list, so the spinner gives way to the
        // message.
        _setGames({});
        return;
    }
    // A counted reference, not a sentinel: the screen stays alive until the answer comes. It may
    // have left the scene by then, which _setGames checks.
    gx::GXObjectPtr<ResumeOnlineGamesScreen> self(this);
    manager->retrieveGamesInfo(
        [self](const std::shared_ptr<const gx::extension::OnlineGamesManager::GamesInfo>& info) {
            ResumableGames list;
            // No info is shown as an empty list, not as an error.
            if (info)
                list.assign(info->games.begin(), info->games.end());
            self->_setGames(list);
        },
        getGameInterface());
}

void ResumeOnlineGamesScreen::_setGames(const ResumableGames& list)
{
    // Ignores an answer that arrives after the screen was left. A screen that has not been entered
    // yet still passes, since it has not exited.
    if (hasExited() && !isRunning())
        return;
    // Must be in place before the reload below, because the table reads its count and its cells
    // from games.
    games = orderResumableGames(list);
    showNode(openGamesSpinner, false);
    _reloadAndSelect();
    showNode(resumableGamesTableView, !games.empty());
    showNode(noOpenGamesMessage, games.empty());
}

void ResumeOnlineGamesScreen::_reloadAndSelect()
{
    GXTableView* table = getTableView();
    if (table)
        table->reloadData(false);
    std::int64_t wanted = 0;
    if (initialGameId > 0) {
        wanted = initialGameId;
        // Used once, so that later refreshes do not jump back to the same game. 0 means that no
        // game is wanted.
        initialGameId = 0;
    } else if (auto shown = gameDetailsController->getGameDetails()) {
        wanted = shown->gameId;
    }
    int index = -1;
    // The loop body is skipped when nothing is wanted. Should an id occur twice, the later row
    // wins.
    for (std::size_t i = 0; i < games.size() && wanted != 0; ++i)
        if (games[i]->gameId == wanted)
            index = static_cast<int>(i);
    // A wanted game that is no longer in the list clears the details and the buttons.
    _selectGame(index >= 0 ? games[static_cast<std::size_t>(index)] : nullptr);
    // After the reload, since the cells are made anew or refilled there and each starts
    // unselected.
    if (index >= 0 && table)
        table->selectCellAtIndex(index, false);
}

gx::GXSize ResumeOnlineGamesScreen::cellSizeForTable(GXTableView*) { return cellSize; }

unsigned int ResumeOnlineGamesScreen::numberOfCellsInTableView(GXTableView*)
{
    return static_cast<unsigned int>(games.size());
}

gx::extension::GXTableViewCell* ResumeOnlineGamesScreen::tableCellAtIndex(GXTableView* table, unsigned int idx)
{
    // An index past the end gets no cell; this also covers an empty list.
    if (idx >= games.size())
        return nullptr;
    auto* cell = dynamic_cast<ResumableGameViewCell*>(table ? table->dequeueCell() : nullptr);
    if (cell)
        cell->setRow(games[idx]);
    else
        cell = ResumableGameViewCell::create(games[idx]);
    // A reused cell may still be marked as selected from its former row. The reset runs without
    // animation, so scrolling causes no pulse.
    cell->setSelected(false, false);
    return cell;
}

void ResumeOnlineGamesScreen::tableCellTouched(GXTableView* table, gx::extension::GXTableViewCell* cell)
{
    auto* row = dynamic_cast<ResumableGameViewCell*>(cell);
    if (!row)
        return;
    // Takes the report from the cell itself, so the details match what was touched.
    _selectGame(row->getRow());
    if (table)
        table->selectCellAtIndex(static_cast<int>(row->getIdx()), true);
}

// --- the selected row ---

void ResumeOnlineGamesScreen::_selectGame(const std::shared_ptr<const async::StatusReport>& row)
{
    // With no row the details are emptied and the indicators and action buttons hidden, so no
    // button is left that would act on a game.
    if (!row) {
        gameDetailsController->setGameDetails(nullptr);
        for (gx::GXNode* node : {yourTurnIndicator, pendingIndicator, resumeButton, acceptButton, withdrawButton,
                                 declineInvitationButton, cancelInvitationButton})
            showNode(node, false);
        return;
    }
    if (row->status == async::StatusReport::WaitingForInvitations) {
        // Answers are kept by seat, so the local player's id is first turned into a seat. If seat
        // 2 has an entry, accept and decline disappear, whether that answer was yes or no.
        const int seat = row->getPlayerIndex(row->localPlayerId);
        // A report without invitation details counts as unanswered.
        const bool answered = row->invitation && row->invitation->answers.count(seat) != 0;
        showNode(resumeButton, false);
        showNode(acceptButton, !answered);
        showNode(declineInvitationButton, !answered);
        showNode(yourTurnIndicator, false);
        showNode(pendingIndicator, true);
        showNode(withdrawButton, false);
        // Shown to the player who sent the invitation. Without invitation details the sender is
        // unknown and the button stays hidden.
        showNode(cancelInvitationButton, row->invitation && seat == row->invitation->inviterIndex);
    } else {
        showNode(resumeButton, true);
        // The button stays visible but is disabled when the game is not active for the local
        // player.
        if (auto* control = dynamic_cast<gx::extension::GXControl*>(resumeButton))
            control->setEnabled(row->isActiveForLocalPlayer());
        showNode(acceptButton, false);
        showNode(yourTurnIndicator, row->isLocalPlayerToPlay());
        showNode(pendingIndicator, false);
        showNode(withdrawButton, true);
        showNode(declineInvitationButton, false);
        showNode(cancelInvitationButton, false);
    }
    gameDetailsController->setGameDetails(row);
}

// Finds the row for the game in the details by its id, not by comparing pointers, because a
// refresh replaces the report objects. Null means that nothing is shown or that the game has left
// the list, and the click handlers then do nothing.
std::shared_ptr<const async::StatusReport> ResumeOnlineGamesScreen::_shownRow() const
{
    auto shown = gameDetailsController->getGameDetails();
    if (!shown || shown->gameId <= 0)
        return nullptr;
    for (const auto& row : games)
        if (row->gameId == shown->gameId)
            return row;
    return nullptr;
}

// --- resuming ---

void ResumeOnlineGamesScreen::_onResumeClicked(gx::GXObject*, unsigned int)
{
    auto row = _shownRow();
    if (!row)
        return;
    // Both buttons go at once, so a second click cannot start another launch or withdraw from the
    // game meanwhile. A failed launch shows the resume button again.
    showNode(resumeButton, false);
    showNode(withdrawButton, false);
    _launchGame(row);
}

void ResumeOnlineGamesScreen::_launchGame(const std::shared_ptr<const async::StatusReport>& row)
{
    BOOST_LOG_TRIVIAL(info) << "_launchGame " << row->gameId;
    logInfo(textOf() << "ResumeOnlineGamesScreen::_launchGame " << row->gameId);
    // A placeholder until the real game is known. Success replaces it with the manager's current
    // game or the prepared one, and failure resets it.
    game = kvdm::Game::create();
    gameDetails = row;
    auto session = getGameInterface();
    auto online = session ? session->getAsyncSession() : nullptr;
    // Checked from the session inwards; a gap at any level counts as a failed resume.
    if (!online || !online->inGameInterface) {
        _onResumeFailed(async::make_error_code(2));
        return;
    }
    auto alive = sharedSentinel();
    online->inGameInterface->whatsNewRovuvuve(
        row->gameId, [alive, row](const std::error_code& error, const std::shared_ptr<async::StatusReport>& report) {
            // A report that carries no state turns into null here and is handled as a failure in
            // _onStateAnswer.
            auto withState = std::dynamic_pointer_cast<async::StatusReportWithState>(report);
            // The answer is passed on to the main thread, and the screen is looked up there and
            // not in the network callback, so the check and the use happen on the same thread.
            if (auto pool = gx::GXOperationPool::instance())
                pool->executeInMainThread([alive, row, error, withState] {
                    if (auto* screen = shownScreen(alive))
                        screen->_onStateAnswer(row, error, withState);
                });
        });
}

void ResumeOnlineGamesScreen::_onStateAnswer(const std::shared_ptr<const async::StatusReport>& row,
                                             const std::error_code& error,
                                             const std::shared_ptr<async::StatusReportWithState>& report)
{
    // No report, or bytes that do not read: the box, and the button back.
    if (error || !report) {
        _onResumeFailed(error ? error : async::make_error_code(2));
        return;
    }
    pb::AsyncCommitData commit;
    // Empty state is not treated as damage. The message keeps its defaults, has no client replay,
    // and the game goes on to _launchOwnEngine.
    if (!report->state.empty() && !commit.ParseFromString(report->state)) {
        _onResumeFailed(kvdm::make_error_code(kvdm::kGameDataCorrupted));
        return;
    }
    auto* manager = dynamic_cast<KV2OnlineGamesManager*>(gx::extension::OnlineGamesManager::getInstance());
    // The manager can resume a game that is active for this player and whose commit holds a client
    // replay. If one of these is missing, the engine is prepared here.
    if (manager && report->isActiveForLocalPlayer() && commit.has_client_replay()) {
        auto alive = sharedSentinel();
        // The qualified name calls the base class's resumeGame directly, without virtual dispatch.
        // A plain call would run an override in KV2OnlineGamesManager if there is one.
        manager->OnlineGamesManager::resumeGame(
            row->gameId, getGameInterface(), false,
            [alive](const std::error_code& failure) {
                auto* screen = shownScreen(alive);
                // Fetched again rather than captured, since the instance may have changed by the
                // time the callback runs.
                auto* kv2 = dynamic_cast<KV2OnlineGamesManager*>(gx::extension::OnlineGamesManager::getInstance());
                if (!screen)
                    return;
                if (failure || !kv2) {
                    screen->game.reset();
                    showNode(screen->resumeButton, true);
                    return;
                }
                // The game is stored before the screen is told to wait, so the waiting state
                // begins with the real game in place.
                screen->game = kv2->getCurrentGame();
                screen->_setWaitingForGameStart(true);
            },
            nullptr);
        return;
    }
    _launchOwnEngine(report);
}

void ResumeOnlineGamesScreen::_launchOwnEngine(const std::shared_ptr<async::StatusReportWithState>& report)
{
    auto alive = sharedSentinel();
    // The callback holds the report itself, because the local seat is worked out from it after the
    // preparation ends.
    prepareOnlineGame(getGameInterface(), report,
                      [alive, report](const std::error_code& error, const std::shared_ptr<kvdm::Game>& prepared) {
                          auto* screen = shownScreen(alive);
                          if (!screen)
                              return;
                          if (error || !prepared) {
                              screen->_onResumeFailed(error);
                              return;
                          }
                          screen->game = prepared;
                          // Checked against the prepared game's own number of players, so this has
                          // to wait until the game exists.
                          screen->localSeat = checkedLocalSeat(*report, prepared->getGameOptions()->nbrPlayers);
                          screen->_setWaitingForGameStart(true);
                      });
}

void ResumeOnlineGamesScreen::_onResumeFailed(const std::error_code& error)
{
    logInfo(textOf() << "ResumeOnlineGamesScreen::_onResumeFailed " << error.message());
    // Drops the game begun in _launchGame and gives the button back, so the player can try again.
    game.reset();
    showNode(resumeButton, true);
    // Code 2 is what this class reports for a missing connection or report, and it gets the fixed
    // text. Other errors add their own message through the format string.
    const bool plain = gx::extension::isAsyncError(error, 2);
    std::string message = localized("OnlinePlay_CannotResumeMessage");
    if (!plain)
        message = VRN::StringUtils::format(localized("OnlinePlay_CannotResumeMessageWithErrorFormat").c_str(),
                                           error.message());
    auto box = gx::extension::MessageBoxController::create(localized("OnlinePlay_CannotResumeTitle"), message,
                                                           localized("MessageBox_Cancel"));
    box->showInRunningScene(nullptr, false);
}

// --- invitations ---

void ResumeOnlineGamesScreen::_onAcceptClicked(gx::GXObject*, unsigned int) { _answerInvitation(true); }

void ResumeOnlineGamesScreen::_onDeclineInvitationClicked(gx::GXObject*, unsigned int) { _answerInvitation(false); }

void ResumeOnlineGamesScreen::_answerInvitation(bool accept)
{
    auto row = _shownRow();
    if (!row)
        return;
    // Hidden before anything is sent, so that an invitation is answered once and not twice by a
    // quick second click.
    for (gx::GXNode* node : {acceptButton, declineInvitationButton, cancelInvitationButton})
        showNode(node, false);
    auto session = getGameInterface();
    if (!session)
        return;
    session->answerInvitation(row->gameId, accept);
    // The server hears of no one's own answer back: the list is asked again, after the answer on the same
    // connection, so that a cancelled or declined game goes and an accepted one shows its new state.
    initialGameId = row->gameId;
    _refreshGames();
}

void ResumeOnlineGamesScreen::_startListeningToInvitationAnswered()
{
    auto alive = sharedSentinel();
    // Runs the work at once, on the thread that delivers the push, and just when the screen is
    // shown. It does not move the work to another thread itself.
    auto onMain = [alive](std::function<void(ResumeOnlineGamesScreen&)> work) {
        auto* screen = shownScreen(alive);
        if (screen)
            work(*screen);
    };
    resumeSessionHolder.withSession(
        false, "ResumeOnlineGamesScreen::_startListeningToInvitationAnswered",
        [onMain](gx::extension::UISession& session) {
            session.setInvitationAnsweredHandler(
                [onMain](std::shared_ptr<const async::cva::InvitationAnsweredRequest> message) {
                    // A missing message gives 0, so the list is refreshed without a game to
                    // select.
                    const std::int64_t gameId = message ? message->game_id() : 0;
                    onMain([gameId](ResumeOnlineGamesScreen& screen) {
                        screen.initialGameId = gameId;
                        screen._refreshGames();
                    });
                });
            // Forfeited and aborted games refresh the list without naming a game, since the one
            // concerned may no longer be in it.
            session.setGameForfeitedHandler([onMain](std::shared_ptr<const async::cva::GameForfeitedRequest>) {
                onMain([](ResumeOnlineGamesScreen& screen) { screen._refreshGames(); });
            });
            session.setGameAbortedHandler([onMain](std::shared_ptr<const async::cva::GameAbortedRequest>) {
                onMain([](ResumeOnlineGamesScreen& screen) { screen._refreshGames(); });
            });
        },
        nullptr);
}

// --- withdrawing ---

void ResumeOnlineGamesScreen::_fillWithdrawRecord(const async::StatusReport& row)
{
    // Writes into the tracker's shared event record and sends nothing. The active time is added,
    // and the record sent, in _onWithdrawClicked after the server has answered.
    auto& match = Tracking::Tracker::getInstance().events;
    const auto* config = row.configuration.get();
    // Passed by reference and filled by the count below.
    std::int16_t humans = 0, bots = 0;
    async::countHumansAndBots(row.players, humans, bots);
    std::vector<std::string> packs;
    // Options that do not read name no expansion.
    if (auto options = optionsOfListedGame(row))
        for (const VRN::DynObjectClass* pack : options->optionalComponentPacks)
            packs.push_back(ExpansionBoxController::identifierOf(pack));
    match.get<Tracking::Match::match_session_id_field>() = std::to_string(row.gameId);
    match.get<Tracking::Match::mode_field>() = Tracking::Mode::online;
    match.get<Tracking::Match::activated_dlc_field>() = packs;
    match.get<Tracking::Match::player_count_human_field>() = humans;
    match.get<Tracking::Match::player_count_ai_field>() = bots;
    // A report without a configuration gives a clock of 0 here and false for the private, ranked
    // and asynchronous flags.
    match.get<Tracking::Match::player_clock_sec_field>() = config ? config->timeout : 0;
    match.get<Tracking::Match::is_online_field>() = Tracking::toFlag(true);
    match.get<Tracking::Match::is_private_field>() = Tracking::toFlag(config && config->isPrivate);
    match.get<Tracking::Match::is_ranked_field>() = Tracking::toFlag(config && config->rated);
    match.get<Tracking::Match::is_asynchronous_field>() =
        Tracking::toFlag(config && config->gameMode == async::AsyncGameConfig::TurnBased);
    // Withdrawing has one possible outcome, so the reason and the result are fixed here and not
    // read from the report.
    match.get<Tracking::Match::end_reason_field>() = Tracking::EndReason::resign;
    match.get<Tracking::Match::player_result_field>() = Tracking::PlayerResult::defeat;
}

void ResumeOnlineGamesScreen::_onWithdrawClicked(gx::GXObject*, unsigned int)
{
    auto row = _shownRow();
    if (!row)
        return;
    // Filled while the row is at hand, before the player has chosen. After a cancel the values
    // stay in the record, but nothing is sent.
    _fillWithdrawRecord(*row);
    auto box = gx::extension::MessageBoxController::createWithTwoButtons(
        localized("WithdrawGame_Title"), localized("WithdrawGame_Message"), localized("MessageBox_OK"),
        localized("MessageBox_Cancel"));
    auto alive = sharedSentinel();
    // The callbacks carry the id and not the row, as the list may be replaced while the box is
    // open.
    const std::int64_t gameId = row->gameId;
    box->showInNode(
        this,
        [alive, gameId](gx::extension::MessageBoxController*, gx::extension::MessageBoxController::UserChoice choice) {
            // The session is fetched when the choice is made, not when the box opens, so a
            // connection lost in between ends the withdrawal here.
            auto* screen = shownScreen(alive);
            auto session = screen ? screen->getGameInterface() : nullptr;
            if (choice != gx::extension::MessageBoxController::OK || !session)
                return;
            session->forfeitGame(gameId, [alive, gameId](const std::error_code&) {
                // The refresh needs a screen that is still shown, whereas the record below is sent
                // either way: its lambda holds just the game id.
                if (auto* s = shownScreen(alive))
                    s->_refreshGames();
                gx::runInMainThread([gameId] {
                    auto& tracker = Tracking::Tracker::getInstance();
                    KV2Application* app = KV2Application::sharedApplication();
                    gx::UserActivityTracking* activity = app ? app->getUserActivityTracking() : nullptr;
                    // Without an application or activity tracking the time is -1, which marks it
                    // as unknown and cannot be confused with a game of 0 seconds.
                    const std::int64_t active = activity ? activity->getActiveTime(std::to_string(gameId)) : -1;
                    tracker.events.get<Tracking::Match::time_active_sec_field>() = static_cast<float>(active);
                    // Comes last, because the record has to hold the active time as well as the
                    // fields from _fillWithdrawRecord.
                    tracker.sendMatchStop();
                });
            });
        },
        false);
}

} // namespace kvapp
