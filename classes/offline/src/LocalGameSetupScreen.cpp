/*
 * Prepares a game on the local network by hosting one, joining one from the list or resuming a
 * saved one, then hands it to the game screen. The service's handlers run on its own thread, so
 * they copy their data and post it to the main thread, where the work is dropped if the screen is
 * gone. _state steers the buttons and what a change of seats means, while resumeFlag selects the
 * resume path. New and resumed games meet in _startGame, which sets up the engine; update() then
 * feeds events to the game until a player is active, and switches scenes once. A failed setup
 * resets the service and shows one box, whose closing makes the screen idle again or leaves it.
 */
#include "kvoffline/LocalGameSetupScreen.h"

#include "TableInPlace.h"
#include "kvoffline/OfflineSupport.h"

#include "kvoffline/JoinableGameCell.h"
#include "kvoffline/PlayScreen.h"

#include "kvapp/ApplicationBase.h"
#include "kvapp/EngineCommand.h"
#include "kvapp/KV2Application.h"
#include "kvdm/DataModelLib.h"
#include "kvdm/ErrorCodes.h"
#include "kvdm/Game.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvingame/core/GameModeData.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/screens/GameScreenFlow.h"
#include "kvlocalengine/LocalGameEngine.h"

#include "analytics/Tracker.h"
#include "gx/GXDirector.h"
#include "gx/GXOperationPool.h"
#include "gx/GXThread.h"
#include "gxext/controls/GXControlButton.h"
#include "groundfloor/MessageBoxController.h"

#include <VRN/Exception.h>
#include <VRN/StringUtils.h>
#include <vrnlocal/LocalService.h>

#include "gx/GXLog.h"

#include <sstream>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>

namespace kvapp {
namespace {

using gx::extension::GXControl;
using gx::extension::GXTableView;
using Sentinel = gx::GXEnableSentinel<gx::GXNode>::WeakSentinel;

constexpr float kCellHeight = 76;
// Above the waiting panels (laid at 100).
constexpr int kErrorBoxZOrder = 200;
constexpr int kSeatsOffered = 5;
// A typed ratio is clamped to this range: 10 becomes 4 and 0.1 becomes 0.25.
constexpr float kMinSuperSampling = 0.25f;
constexpr float kMaxSuperSampling = 4.0f;

VRN::ApplicationBaseSettings* settings() { return VRN::ApplicationBaseSettings::sharedSettings(); }

void showNode(gx::GXNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

// The cast gives null for a null node and for one that is no control; both are left alone.
void enableNode(gx::GXNode* node, bool enabled)
{
    if (auto* control = dynamic_cast<GXControl*>(node))
        control->setEnabled(enabled);
}

// A seat list from the service, cut to the seats a game can have.
LocalGameSetupScreen::Players boundedSeats(const VRN::LocalSeatList& seats)
{
    // Only the tail is cut, so an index into the copy is still the seat's number.
    const std::size_t kept = std::min(seats.size(), LocalGameSetupScreen::kMaxSeats);
    return LocalGameSetupScreen::Players(seats.begin(), seats.begin() + static_cast<std::ptrdiff_t>(kept));
}

// Empty seats stay in the service's list as empty entries.
int playerCount(const LocalGameSetupScreen::Players& players)
{
    return static_cast<int>(std::count_if(players.begin(), players.end(), [](const auto& p) { return p != nullptr; }));
}

// A seat that is taken but has lost its connection does not count: for one connected player, one
// empty seat and one disconnected player this gives 1, where playerCount gives 2.
int connectedCount(const LocalGameSetupScreen::Players& players)
{
    return static_cast<int>(
        std::count_if(players.begin(), players.end(), [](const auto& p) { return p && p->isConnected(); }));
}

void showBox(const std::string& title, const std::string& message)
{
    auto box = gx::extension::MessageBoxController::create(title, message, "OK");
    box->showInRunningScene(nullptr, false);
}

std::error_code corruptData() { return kvdm::make_error_code(kvdm::kGameDataCorrupted); }

// What a step on the game's data from the host or a save refused (nothing
// when it ran): a std::exception, or the rules' own refusal such as an
// expansion this program lacks, which is no std::exception.
template <typename Step>
std::optional<std::string> refusalOf(Step step)
{
    // What the step did before it threw stays done, so the caller must drop half-built state, as
    // _showFailure does. Exceptions of other types pass through.
    try {
        step();
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (const VRN::Exception& e) {
        return e.message();
    }
    return std::nullopt;
}

// Without a pool the work is dropped without a word, so callers cannot count on it having run.
void postToMain(std::function<void()> work)
{
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThread(std::move(work));
}

void trackLaunch(std::int32_t method)
{
    Tracking::Tracker::getInstance().events.get<Tracking::Match::launch_method_field>() = method;
}

// The names the option's expansions give themselves, in the options' order.
std::vector<std::string> packNamesOf(const kvdm::GameOptions& options)
{
    std::vector<std::string> names;
    for (const VRN::DynObjectClass* pack : options.optionalComponentPacks) {
        // The instance exists just to be asked for its id and is destroyed at the end of the pass.
        // Null classes and classes that are no ComponentPack are skipped, so the result can be
        // shorter than the option's list.
        std::unique_ptr<VRN::DynObject> instance(pack ? pack->createInstance() : nullptr);
        if (auto* componentPack = dynamic_cast<kvdm::ComponentPack*>(instance.get()))
            names.push_back(componentPack->packId());
    }
    return names;
}

// The local match as the options say: every seat a person.
void trackLocalMatch(const kvdm::GameOptions* options)
{
    Tracking::Tracker& tracker = Tracking::Tracker::getInstance();
    auto& match = tracker.events;
    match.get<Tracking::Match::activated_dlc_field>() = options ? packNamesOf(*options) : std::vector<std::string>();
    match.get<Tracking::Match::player_count_human_field>() =
        static_cast<std::int16_t>(options ? options->nbrPlayers : 0);
    match.get<Tracking::Match::mode_field>() = Tracking::Mode::local;
    match.get<Tracking::Match::player_count_ai_field>() = 0;
    match.get<Tracking::Match::is_online_field>() = Tracking::toFlag(false);
    tracker.clearOnlineMatchFlags();
}

} // namespace

void prepareLocalPlay()
{
    // The flag is set only once both the application and its service exist. A call that comes too
    // early changes nothing, and the next screen tries again.
    static bool prepared = false;
    KV2Application* app = KV2Application::sharedApplication();
    if (prepared || !app || !app->getLocalService())
        return;
    prepared = true;
    kvdm::registerLocalGameEngine(*app->getLocalService());
    installLocalWaitingRoom();
}

LocalGameSetupScreen::LocalGameSetupScreen() : OfflineScreenBase("LocalGameSetupScreen")
{
    prepareLocalPlay();
    if (auto* app = KV2Application::sharedApplication())
        _service = app->getLocalService();
    // A copy from the time of construction: _onResumePlayersChanged compares later seat lists with
    // it to find who has not come back yet.
    if (_service)
        _savedSeats = boundedSeats(_service->getSeatPlayers());
}

gx::GXObjectPtr<LocalGameSetupScreen> LocalGameSetupScreen::create()
{
    auto screen = gx::GXObjectPtr<LocalGameSetupScreen>::adopt(new LocalGameSetupScreen());
    screen->load("LocalGameSetupScreen", false);
    return screen;
}

LocalGameSetupScreen::~LocalGameSetupScreen()
{
    // The table has this screen as data source and delegate. Both links are cut first, because a
    // table that outlives the screen would call into a destroyed object.
    if (auto* table = dynamic_cast<GXTableView*>(joinableGamesTableView)) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
    unscheduleUpdate();
    for (gx::GXNode* node : {createButton, joinButton, openGamesPanel, joinableGamesTableView, noOpenGamesMessage,
                             expansionsPanelControllerContainer})
        if (node)
            node->release();
}

std::string LocalGameSetupScreen::getLocalPlayerName()
{
    auto* s = settings();
    return s ? s->getStringForKey("localPlayerName", "Local Player Name") : std::string("Local Player Name");
}

void LocalGameSetupScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    OfflineScreenBase::_fillBindings(bindings);
    auto* selectors = bindings.getSelectorResolver();
    selectors->addSelector("onCreateGameClicked", gxcontrol_selector(LocalGameSetupScreen::onCreateGameClicked));
    selectors->addSelector("onJoinGameClicked", gxcontrol_selector(LocalGameSetupScreen::onJoinGameClicked));
    // Made here and not in _onNodeLoaded, because the loader needs the address of its host slot
    // when the members are registered below.
    if (!_localSeat)
        _localSeat = SetupAvatarController::create(
            gx::extension::AvatarProfile::create(0, settings() ? settings()->getPlayerColor() : nullptr, true, ""));
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("localPlayerAvatarControllerHost", _localSeat->hostSlot());
    members->addMember("expansionsPanelControllerContainer", &expansionsPanelControllerContainer);
    members->addMember("openGamesPanel", &openGamesPanel);
    members->addMember("joinableGamesTableView", &joinableGamesTableView);
    members->addMember("noOpenGamesMessage", &noOpenGamesMessage);
    members->addMember("createButton", &createButton);
    members->addMember("joinButton", &joinButton);
}

void LocalGameSetupScreen::_onNodeLoaded(gx::GXNode* root)
{
    OfflineScreenBase::_onNodeLoaded(root);
    _expansionsPanel = ExpansionsPanelController::create(3);
    _expansionsPanel->setTitleImage("titles-gameCreation.png");
    if (expansionsPanelControllerContainer && _expansionsPanel->getRootNode())
        expansionsPanelControllerContainer->addChild(_expansionsPanel->getRootNode());
    // This seat stands for the person at this device, so it is set to Human and its state button
    // is locked.
    _localSeat->setup(this, getLocalPlayerName(), false);
    _localSeat->setState(Human);
    _localSeat->setStateButtonEnabled(false);
    _makeTable();
    // The screen opens as if no game were found; the first list from the service corrects this.
    showNode(openGamesPanel, false);
    showNode(noOpenGamesMessage, true);
    // The update runs from now on but returns at once until there is a _game.
    scheduleUpdate();
    _updateButtons();
}

// The layout gives the list its place; the table itself is made here.
void LocalGameSetupScreen::_makeTable() { makeTableInPlace(joinableGamesTableView, this, this, "joinableGamesTable"); }

// The listeners are set on entering, not on loading, so a screen that is built but not shown
// leaves those of the service untouched.
void LocalGameSetupScreen::onEnter()
{
    OfflineScreenBase::onEnter();
    _listenToService();
    playUISound("smooth sliding panels");
}

void LocalGameSetupScreen::onExitTransitionDidStart()
{
    OfflineScreenBase::onExitTransitionDidStart();
    playUISound("smooth sliding panels");
}

// Hands work to the main thread; it runs only while this screen exists.
void LocalGameSetupScreen::_runOnMain(std::function<void(LocalGameSetupScreen*)> work)
{
    // The sentinel does not keep the screen alive. Once the node is gone the cast gives null and
    // the work is skipped.
    Sentinel sentinel = sharedSentinel();
    postToMain([sentinel, work] {
        if (auto* screen = dynamic_cast<LocalGameSetupScreen*>(sentinel ? sentinel->object : nullptr))
            work(screen);
    });
}

void LocalGameSetupScreen::_listenToService()
{
    if (!_service)
        return;
    // The handlers run on the service's thread: they only copy and post.
    Sentinel sentinel = sharedSentinel();
    // Does the same as _runOnMain, but with a sentinel taken here in advance, so that the handlers
    // never touch the screen itself from the service's thread.
    auto post = [sentinel](std::function<void(LocalGameSetupScreen*)> work) {
        postToMain([sentinel, work] {
            if (auto* screen = dynamic_cast<LocalGameSetupScreen*>(sentinel ? sentinel->object : nullptr))
                work(screen);
        });
    };
    // A resumed game needs no list of games, so just the seats are listened to and no browsing
    // starts. The error travels with the seats, since _onResumePlayersChanged decides what to do
    // with both.
    if (resumeFlag) {
        _service->setSeatAssignmentListener(
            [post](const VRN::LocalSeatList& seats, int16_t, const std::error_code& error) {
                Players copy = boundedSeats(seats);
                post([copy, error](LocalGameSetupScreen* s) { s->_onResumePlayersChanged(copy, error); });
            });
        return;
    }
    _service->setPlayerName(getLocalPlayerName());
    _service->setAvailableServersListener([post](VRN::LocalServerList games, const std::error_code& error) {
        // Cut before the list is captured, so an overlong one is neither copied nor posted in
        // full.
        if (games.size() > kMaxListedGames)
            games.resize(kMaxListedGames);
        post([games, error](LocalGameSetupScreen* s) {
            error ? s->_onBrowsingError(error) : s->_onAvailableGamesChanged(games);
        });
    });
    _service->setSeatAssignmentListener([post](const VRN::LocalSeatList& seats, int16_t, const std::error_code& error) {
        Players copy = boundedSeats(seats);
        post([copy, error](LocalGameSetupScreen* s) { error ? s->_onError(error) : s->_onPlayersChanged(copy); });
    });
    // The host's own start comes this way too: _onHostPanelFinished commits the setup and leaves
    // the call of _startGame to this handler.
    _service->setSetupCommitedListener([post](const VRN::LocalSeatList& seats) {
        Players copy = boundedSeats(seats);
        post([copy](LocalGameSetupScreen* s) { s->_onReadyToStart(copy); });
    });
    _service->setConnectionEventListener([post](VRN::LocalService::ConnectionEvent event) {
        post([event](LocalGameSetupScreen*) {
            if (event == VRN::LocalService::kConnectionClosed)
                logInfo(textOf() << "LocalGameSetupScreen::_onCleanDisconnect: ");
        });
    });
    logInfo(textOf() << "LocalGameSetupScreen: browsing");
    // Comes last, so that the first games found already meet their listener.
    _service->startBrowsing();
}

// Must be called after each change of _state or of the list of games, since nothing else refreshes
// the buttons. Joining needs at least one listed game besides the idle state.
void LocalGameSetupScreen::_updateButtons()
{
    const bool idle = _state == Idle;
    showNode(createButton, idle);
    enableNode(createButton, idle);
    const bool canJoin = idle && !_joinableGames.empty();
    showNode(joinButton, canJoin);
    enableNode(joinButton, canJoin);
}

// --- the list of games ---

void LocalGameSetupScreen::_onAvailableGamesChanged(const Games& games)
{
    logInfo(textOf() << "LocalGameSetupScreen::_onAvailableGamesChanged: " << games.size());
    // The selection is remembered by uuid, not by position or object, because a new list can bring
    // the same game as another object in another row.
    const std::string previous = _selectedGame ? _selectedGame->getUuid() : std::string();
    _joinableGames.clear();
    // Games with status 3 are not offered.
    for (const auto& game : games)
        if (game && game->getGameStatus() != 3 && _joinableGames.size() < kMaxListedGames)
            _joinableGames.push_back(game);
    // With C selected out of A, B, C, a new list C, D gives index 0 and keeps C. If the new list
    // were A, D, the search would leave -1 and the first game, A, would be taken. For an empty
    // list -1 also goes to the table.
    int index = -1;
    for (std::size_t i = 0; !previous.empty() && i < _joinableGames.size() && index < 0; ++i)
        if (_joinableGames[i]->getUuid() == previous)
            index = static_cast<int>(i);
    if (index >= 0) {
        _selectedGame = _joinableGames[static_cast<std::size_t>(index)];
    } else if (!_joinableGames.empty()) {
        _selectedGame = _joinableGames.front();
        index = 0;
    }
    if (auto* table = dynamic_cast<GXTableView*>(joinableGamesTableView)) {
        // The reload comes before the selection, as the index counts rows of the new list.
        table->reloadData(false);
        table->selectCellAtIndex(index, false);
    }
    showNode(openGamesPanel, !_joinableGames.empty());
    showNode(noOpenGamesMessage, _joinableGames.empty());
    _updateButtons();
}

gx::GXSize LocalGameSetupScreen::cellSizeForTable(GXTableView* table)
{
    return gx::GXSize(table ? table->getViewSize().width : 0, kCellHeight);
}

gx::extension::GXTableViewCell* LocalGameSetupScreen::tableCellAtIndex(GXTableView* table, unsigned int idx)
{
    // The table may still ask for a row of a longer, earlier list.
    if (idx >= _joinableGames.size())
        return nullptr;
    // A reused cell brings its old game and highlight along, so both are set anew. If there is
    // none to reuse, or it is of another type, a new cell is made.
    if (auto* cell = dynamic_cast<JoinableGameCell*>(table ? table->dequeueCell() : nullptr)) {
        cell->setPeer(_joinableGames[idx]);
        cell->setSelected(false, false);
        return cell;
    }
    return JoinableGameCell::create(_joinableGames[idx]);
}

unsigned int LocalGameSetupScreen::numberOfCellsInTableView(GXTableView*)
{
    return static_cast<unsigned int>(_joinableGames.size());
}

void LocalGameSetupScreen::tableCellTouched(GXTableView*, gx::extension::GXTableViewCell* cell)
{
    // A null cell or one of another type leaves the selection as it is.
    if (auto* game = dynamic_cast<JoinableGameCell*>(cell))
        _selectedGame = game->getGame();
    _updateButtons();
}

// --- hosting ---

void LocalGameSetupScreen::onCreateGameClicked(gx::GXObject*, unsigned int)
{
    if (_state != Idle || !_service)
        return;
    // Set before anything else, so that a second click finds the screen busy and returns above.
    _state = Hosting;
    _updateButtons();
    const VRN::PlayerColor* color = settings() ? settings()->getPlayerColor() : nullptr;
    gx::GXObjectPtr<LocalGameSetupScreen> self(this);
    // The callback holds the screen and the screen holds the panel. This circle is opened when
    // _waitingPanel is set to null, in the finish handlers or when the error box closes.
    _waitingPanel = LocalPlayWaitingPanel::create(
        true, color, [self](LocalPlayWaitingPanel* p, auto state) { self->_onHostPanelFinished(p, state); }, this);
    _waitingPanel->seatRemovalCallback = [self](LocalPlayWaitingPanel* p, auto player, unsigned int seat) {
        self->_onSeatEmptied(p, player, seat);
    };
    _waitingPanel->setPlayers(_players, true);
    _options = kvdm::GameOptions::create(kvdm::gameFamilyId());
    _options->playMode = 3;
    _options->automaticDefeatedRedeploy = false;
    _options->firstPlayer = 1;
    // Only this player's own typing may carry option settings.
    _options->parsePlayerName(0, getLocalPlayerName());
    // The mask clears the top bit so that the seed fits a signed number and is not negative:
    // 0x80000005 becomes 5, and 0xffffffff becomes 2147483647.
    _options->seed = static_cast<int32_t>(std::random_device{}() & 0x7fffffff);
    _expansionsPanel->applySelection(*_options);
    EngineCommand::applyMaxTurn(_options);
    _game = kvdm::Game::create();
    // Serialized after the expansions and the turn limit are in. The number of players is not
    // settled yet; _onHostPanelFinished sends the options again once it is.
    const std::vector<uint8_t> options = _options->serialize();
    _service->setPlatformSpecific(false);
    _service->startServer(options, {}, color, kSeatsOffered);
    trackLaunch(Tracking::LobbyAction::create);
}

void LocalGameSetupScreen::_onSeatEmptied(LocalPlayWaitingPanel*, std::shared_ptr<const VRN::LocalGamePlayer>,
                                          unsigned int seat)
{
    // Seat 0 cannot be emptied here: it is the one onCreateGameClicked parses the local player's
    // own name for. The upper bound also keeps the cast below in range.
    if (_service && seat > 0 && seat < kMaxSeats)
        _service->setSeatPlayer(static_cast<uint16_t>(seat), "");
}

void LocalGameSetupScreen::_onHostPanelFinished(LocalPlayWaitingPanel*, LocalPlayWaitingPanel::EFinishState state)
{
    _waitingPanel = nullptr;
    if (state == LocalPlayWaitingPanel::Cancel) {
        _backToIdle();
        return;
    }
    const int connected = connectedCount(_players);
    if (connected < 2) {
        // Nothing starts: the screen goes on hosting, its buttons hidden; Back leaves.
        logInfo(textOf() << "LocalGameSetupScreen: Start with " << connected << " connected player(s)");
        return;
    }
    // The order matters. The player count goes in before the options are sent and the box is
    // built, and the commit comes last, because its listener leads to _startGame, which reuses
    // these options and this box. With 5 seats offered and 3 connected, the game is made for 3.
    if (auto refused = refusalOf([&] {
            _options->nbrPlayers = connected;
            _service->updateOpaqueOptionsAndSummary(_options->serialize(), {});
            _gameBox = kvdm::GameBox::create(_options);
            _service->commitSetup();
        }))
        _onError(corruptData(), *refused);
}

// The common way back when a waiting panel is cancelled, by a host or by a joining player. The
// list of games and the selection are kept, so the join button can return at once.
void LocalGameSetupScreen::_backToIdle()
{
    if (_service)
        _service->resetService();
    _game.reset();
    _options.reset();
    _gameBox.reset();
    _players.clear();
    _state = Idle;
    _updateButtons();
    // On the resume path no browsing was started, so none is taken up again.
    if (_service && !resumeFlag)
        _service->startBrowsing();
}

// --- joining ---

void LocalGameSetupScreen::onJoinGameClicked(gx::GXObject*, unsigned int)
{
    if (_state != Idle || !_service || !_selectedGame || _selectedGame->getUuid().empty())
        return;
    // Checked before any state changes, so a refusal has no connection to undo. With rules version
    // 5 a game of version 6 is refused, while 5 and 4 pass.
    if (kvdm::getRulesVersion() < _selectedGame->getVersion()) {
        _onError(kvdm::make_error_code(kvdm::kBadVersion));
        return;
    }
    // Status 1 is a new game, and other listed statuses count as resumed. The difference decides
    // what starts the game: a new one waits for the host's commit, a resumed one for enough
    // connected seats in _onPlayersChanged.
    _state = _selectedGame->getGameStatus() == 1 ? JoiningNewGame : JoiningResumedGame;
    _updateButtons();
    gx::GXObjectPtr<LocalGameSetupScreen> self(this);
    _waitingPanel = LocalPlayWaitingPanel::create(
        false, settings() ? settings()->getPlayerColor() : nullptr,
        [self](LocalPlayWaitingPanel* p, auto state) { self->_onJoinPanelFinished(p, state); }, this);
    trackLaunch(Tracking::LobbyAction::join);
    _game = kvdm::Game::create();
    // Connecting comes last, because the seat changes it brings are handled with the state, panel
    // and game set above.
    _service->connectToServer(_selectedGame);
}

// Finish states other than Cancel just let go of the panel; the connection stays and the start
// comes from the service.
void LocalGameSetupScreen::_onJoinPanelFinished(LocalPlayWaitingPanel*, LocalPlayWaitingPanel::EFinishState state)
{
    _waitingPanel = nullptr;
    if (state == LocalPlayWaitingPanel::Cancel)
        _backToIdle();
}

void LocalGameSetupScreen::_onPlayersChanged(const Players& players)
{
    // Kept for a host as well: _onHostPanelFinished counts the connected players from this copy.
    _players = boundedSeats(players);
    if (_waitingPanel)
        _waitingPanel->setPlayers(_players, true);
    if (_state != JoiningResumedGame || !_service)
        return;
    // The options are read afresh at each change of seats. They come from the host, so data that
    // cannot be parsed ends in an error box instead of an exception on the main loop.
    if (auto refused =
            refusalOf([&] { _options = kvdm::GameOptions::createFromSerialized(_service->getOpaqueOptions()); })) {
        _onError(corruptData(), *refused);
        return;
    }
    // The resumed game goes on when its full number is connected: with 3 players in the options, 2
    // connected seats still wait and the third one starts it.
    if (_options && _options->nbrPlayers == connectedCount(_players)) {
        // The start is posted, not called, and gets its own copy of the seats, since _players can
        // change before the work runs.
        Players copy = _players;
        _runOnMain([copy](LocalGameSetupScreen* s) { s->_onReadyToResume(copy); });
    }
}

// --- resuming a saved game ---

void LocalGameSetupScreen::_onResumePlayersChanged(const Players& players, const std::error_code& error)
{
    // An error on the resume path leaves the screen directly, without a box.
    if (error) {
        _performBack(error);
        return;
    }
    // Looks for the first person of the save who is not back. Empty seats and bots are skipped.
    // With a person, a bot and a person saved, and the last one disconnected, the loop stops at
    // seat 2 and goes on waiting.
    for (std::size_t i = 0; i < _savedSeats.size(); ++i) {
        const auto& saved = _savedSeats[i];
        if (!saved || !saved->getBotType().empty())
            continue;
        // The current list can be shorter than the saved one; a seat beyond its end counts as
        // absent.
        const auto& now = i < players.size() ? players[i] : nullptr;
        if (now && now->getBotType().empty() && now->isConnected())
            continue;
        // Made for the first absence and reused for later changes, so a seat that comes or goes
        // does not open another panel.
        if (!_resumeWaitingPanel) {
            gx::GXObjectPtr<LocalGameSetupScreen> self(this);
            _resumeWaitingPanel = LocalPlayWaitingPanel::create(
                false, settings() ? settings()->getPlayerColor() : nullptr,
                [self](LocalPlayWaitingPanel* p, auto s) { self->_onResumePanelFinished(p, s); }, this);
        }
        // All presences are cleared first, so that a seat which has vanished from the list does
        // not keep an old mark.
        _resumeWaitingPanel->setAllPresences(false);
        _resumeWaitingPanel->setPlayers(_savedSeats, false);
        for (std::size_t k = 0; k < players.size() && k < kMaxSeats; ++k)
            if (players[k] && players[k]->getBotType().empty())
                _resumeWaitingPanel->setPresence(static_cast<unsigned>(k), players[k]->isConnected());
        // One missing person is enough to wait, and the panel already shows the state of all
        // seats.
        return;
    }
    // Reached when every person of the save is connected, at once or after some waiting.
    if (_resumeWaitingPanel) {
        _resumeWaitingPanel->close();
        _resumeWaitingPanel = nullptr;
    }
    _game = kvdm::Game::create();
    _onReadyToResume(players);
}

// Any way of finishing this panel leaves the screen. The service is reset here because
// _performBack does that only while hosting.
void LocalGameSetupScreen::_onResumePanelFinished(LocalPlayWaitingPanel*, LocalPlayWaitingPanel::EFinishState)
{
    _resumeWaitingPanel = nullptr;
    if (_service)
        _service->resetService();
    _performBack({});
}

// --- the start ---

void LocalGameSetupScreen::_onReadyToStart(const Players& players)
{
    logInfo(textOf() << "_onReadyToStart: " << playerCount(players));
    _startGame(players, false);
}

void LocalGameSetupScreen::_onReadyToResume(const Players& players)
{
    logInfo(textOf() << "_onReadyToResume: " << playerCount(players));
    _startGame(players, true);
}

void LocalGameSetupScreen::_startGame(const Players& players, bool resuming)
{
    // After the switch the service belongs to the game screen, so a late start must not build a
    // second engine on it.
    if (!_service || _switched)
        return;
    if (!_game)
        _game = kvdm::Game::create();
    std::shared_ptr<kvdm::LocalGameEngine> engine;
    if (auto refused = refusalOf([&] {
            // A host brings its own options from onCreateGameClicked, while a player joining a new
            // game has none yet and takes them from the service.
            if (!_options)
                _options = kvdm::GameOptions::createFromSerialized(_service->getOpaqueOptions());
            // Options without a player count get the number of connected seats.
            if (_options->nbrPlayers == 0)
                _options->nbrPlayers = connectedCount(players);
            // A host has already built its box before the commit, and that one is kept.
            if (!_gameBox)
                _gameBox = kvdm::GameBox::create(_options);
            engine = kvdm::LocalGameEngine::create(_service);
        })) {
        _onError(corruptData(), *refused);
        return;
    }
    // The seats are read from the service and not from the argument. The first local one becomes
    // the engine's seat: for remote, local, local this is seat 1.
    const VRN::LocalSeatList seats = _service->getSeatPlayers();
    for (std::size_t i = 0; i < seats.size() && i < kMaxSeats; ++i)
        if (seats[i] && seats[i]->isLocal()) {
            engine->setLocalSeat(static_cast<int>(i));
            break;
        }
    // The game gets this engine below, and the engine keeps this listener. A strong pointer here
    // would close a circle and keep both alive for good.
    std::weak_ptr<kvdm::Game> weakGame = _game;
    engine->setEventListener([weakGame](std::unique_ptr<kvdm::GameEventToClient> event) {
        if (auto game = weakGame.lock())
            game->enqueueServerEvent(std::move(event));
    });
    const bool host = _service->isServer();
    // True only on a device that resumes from its own save. Someone who joined a resumed game from
    // the list has resuming set but not restore.
    const bool restore = resuming && resumeFlag;
    auto game = _game;
    auto box = _gameBox;
    auto options = _options;
    VRN::LocalService* service = _service;
    Sentinel sentinel = sharedSentinel();
    // The captured pointers keep game, engine, box and options alive until this runs, even if
    // _showFailure resets the members first. The screen itself is held weakly: without it the
    // setup still runs, but errors are not shown.
    gx::runInMainThread([sentinel, game, engine, box, options, host, resuming, restore, service] {
        auto* screen = dynamic_cast<LocalGameSetupScreen*>(sentinel ? sentinel->object : nullptr);
        auto refused = refusalOf([&] {
            game->setEngine(engine);
            game->setGameBox(box);
            game->setup(options);
            // Role and flags decide where the first state comes from: the host of a new game
            // starts it, a restoring host loads its own save, and the others ask for it.
            if (restore && !host) {
                // The host holds the game's last commit and gives it in its welcome;
                // this device's own save can be older (it left in the middle of a turn).
                engine->requestInitialState(service->getSavedOpaqueState());
            } else if (restore) {
                const std::vector<uint8_t> state = service->getSavedOpaqueState();
                // Without a saved state there is nothing to go on from. The return leaves just
                // this step, so no refusal is reported on top of the error shown here.
                if (state.empty()) {
                    if (screen)
                        screen->_onError(kvdm::make_error_code(kvdm::kGameCorrupted),
                                         localized("LocalGameError_NoSavedState"));
                    return;
                }
                // The state is loaded before the engine listens, so that messages from other
                // devices meet a game already in place.
                engine->loadCommittedState(state);
                engine->listenToService();
            } else if (host && !resuming) {
                game->start();
            } else {
                engine->requestInitialState();
            }
        });
        if (refused && screen)
            screen->_onError(corruptData(), *refused);
    });
}

void LocalGameSetupScreen::update(float)
{
    if (!_game || _switched)
        return;
    // Takes one event per frame, so a long series of events is spread over several frames.
    _game->processNextEvent();
    // Not while the way into this screen still plays: the end of that
    // transition would put this screen back over the game's.
    const bool shown =
        !gx::GXDirector::hasSharedInstance() || gx::GXDirector::sharedDirector()->getRunningScene() == this;
    // The engine is set later than _game, by the work _startGame posts, so it is checked before
    // the state is asked for an active player.
    if (shown && _game->hasEngine() && _game->getGameState().hasActivePlayer())
        _switchToInGame();
}

void LocalGameSetupScreen::_switchToInGame()
{
    logInfo(textOf() << "_switchToInGame: ");
    // Set first, since it blocks update(), _startGame and the service reset in _performBack from
    // here on.
    _switched = true;
    unscheduleUpdate();
    // The game screen takes the service over: the list of games is no business of a game.
    if (_service) {
        _service->setAvailableServersListener({});
        _service->setConnectionEventListener({});
    }
    // Must be read before _game is moved away below. It serves the log alone.
    if (_state == JoiningResumedGame || resumeFlag)
        if (auto* engine = dynamic_cast<kvdm::LocalGameEngine*>(_game ? _game->getEngine() : nullptr)) {
            const auto at = engine->snapshot();
            logInfo(textOf() << "LocalGameSetupScreen: the game goes on at turn " << at.turn << ", seat "
                             << at.actingSeat << " to play, after " << at.replayActions << " actions ("
                             << at.commitActions << " committed)");
        }
    // The game passes to the game screen and _game becomes null, so this screen takes no more
    // events from it.
    std::shared_ptr<kvdm::Game> game = std::move(_game);
    auto screen = GameScreenFlow::createForGame(game, std::make_shared<GameModeData>(3));
    if (screen)
        presentScene(screen.get(), SceneTransition::PageTurn);
    // _options was not handed over with the game, so the match can still be described from it.
    trackLocalMatch(_options.get());
}

// --- errors ---

void LocalGameSetupScreen::_onError(const std::error_code& error, const std::string& detail)
{
    // A given detail replaces the error's own message in the log and in the box, while the number
    // still comes from the error.
    const std::string message = detail.empty() ? error.message() : detail;
    logInfo(textOf() << "LocalGameSetupScreen::_onError: " << error.value() << " : " << message);
    // Getting the key itself back is taken to mean that there is no translation. The plain format
    // then gives, for value 12 and message "x", "Error 12: x".
    std::string format = localized("LocalGameError_MessageFormat");
    if (format == "LocalGameError_MessageFormat")
        format = "Error %d: %s";
    _showFailure(VRN::StringUtils::format(format.c_str(), error.value(), message));
}

// Without the list of games (no network) the screen has nothing to offer: its box leaves it.
void LocalGameSetupScreen::_onBrowsingError(const std::error_code& error)
{
    // The box's handler reads this flag when the box is closed, and then leaves instead of going
    // back to idle.
    _leaveAfterError = true;
    _onError(error);
}

void LocalGameSetupScreen::_showFailure(const std::string& text)
{
    // Game, options and box go at once, while the waiting panels, the seats and _state stay until
    // the error box is closed.
    _game.reset();
    _options.reset();
    _gameBox.reset();
    // A failed game is over on the network too: a host stops advertising.
    if (_service)
        _service->resetService();
    // With the flag cleared, _listenToService takes the browsing path after the box: a failed
    // resume ends in the ordinary list of games.
    resumeFlag = false;
    // One box at a time: failures that follow while it is shown are only logged.
    if (_errorBox)
        return;
    _errorBox = gx::extension::MessageBoxController::create(localized("LocalGameError_Title"), text,
                                                            localized("MessageBox_OK"));
    // The handler sets _errorBox to null, so this local pointer keeps the box alive for the calls
    // below.
    auto box = _errorBox;
    gx::GXObjectPtr<LocalGameSetupScreen> self(this);
    box->showInNode(
        this,
        [self](gx::extension::MessageBoxController*, gx::extension::MessageBoxController::UserChoice) {
            // Cleared first, so that a failure caused by the steps below can show a box of its
            // own.
            self->_errorBox = nullptr;
            if (self->_leaveAfterError) {
                self->_performBack({});
                return;
            }
            // The callbacks of both panels hold the screen, so letting go of the panels also frees
            // those references.
            for (auto* panel : {&self->_waitingPanel, &self->_resumeWaitingPanel})
                if (*panel) {
                    (*panel)->close();
                    *panel = nullptr;
                }
            self->_players.clear();
            self->_state = Idle;
            self->_updateButtons();
            // The listeners are set again and browsing restarts after the reset, with the screen
            // already idle when the first list arrives.
            self->_listenToService();
        },
        false);
    // Over the waiting panels, which would hide it until they are closed.
    if (gx::GXNode* root = box->getRootNode())
        reorderChild(root, kErrorBoxZOrder);
}

// Ways out other than the start of a game lead here and on to PlayScreen. The error is not shown.
// After the switch the service is left alone, because the game screen uses it.
void LocalGameSetupScreen::_performBack(const std::error_code&)
{
    // A game left while hosting is taken off the network: nobody could ever start it.
    if (_state == Hosting && _service && !_switched)
        _service->resetService();
    auto screen = PlayScreen::create();
    presentScene(screen.get(), SceneTransition::FromLeftSlow);
}

// --- the name field and the display settings ---

void LocalGameSetupScreen::avatarControllerNameChanged(SetupAvatarController* controller, const std::string& name)
{
    // Some texts typed as a player name act as display switches. They must match exactly, case
    // included: "AA=none" is just a name.
    static const std::pair<const char*, std::function<void(LocalGameSetupScreen*)>> switches[] = {
        {"aa=mipmap", [](LocalGameSetupScreen* s) { s->_setAntiAliasing(1); }},
        {"aa=screenspace", [](LocalGameSetupScreen* s) { s->_setAntiAliasing(2); }},
        {"aa=none", [](LocalGameSetupScreen* s) { s->_setAntiAliasing(0); }},
        {"dwrite=1", [](LocalGameSetupScreen* s) { s->_setDirectWrite(true); }},
        {"dwrite=0", [](LocalGameSetupScreen* s) { s->_setDirectWrite(false); }},
    };
    bool matched = false;
    for (const auto& each : switches)
        if (name == each.first) {
            each.second(this);
            matched = true;
            break;
        }
    static const std::string prefix = "supersampling=";
    // Only the first 14 characters are lowered and compared, so "SuperSampling=2" matches and
    // leaves "2" to be read as the value.
    std::string head = name.substr(0, std::min(name.size(), prefix.size()));
    // Taken as unsigned char, because std::tolower is undefined for negative values, which the
    // bytes of a non-ASCII name can have.
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!matched && head == prefix) {
        const float value = VRN::StringUtils::toFloat(name.substr(prefix.size()));
        // Zero, negative and infinite values are ignored, and so is NaN, for which the comparison
        // is false.
        if (value > 0 && std::isfinite(value))
            _setTextSuperSamplingRatio(value);
    }
    // The controller's name counts, which need not be the text just typed; the text serves only
    // when there is no controller.
    const std::string shown = controller ? controller->getPlayerName() : name;
    if (_service)
        _service->setPlayerName(shown);
    if (settings())
        settings()->setStringForKey("localPlayerName", shown);
}

// Choosing the mode already set does nothing, so no box appears. For the box, modes other than 1
// and 2 read as deactivated.
void LocalGameSetupScreen::_setAntiAliasing(int mode)
{
    if (!settings() || settings()->getAntiAliasing() == mode)
        return;
    settings()->setAntiAliasing(mode);
    showBox("Antialiasing", mode == 1   ? "Mipmaps activated"
                            : mode == 2 ? "Screen space antialiasing activated"
                                        : "AntiAliasing deactivated");
}

void LocalGameSetupScreen::_setDirectWrite(bool enabled)
{
    if (!settings() || settings()->isDirectWriteEnabled() == enabled)
        return;
    settings()->setDirectWriteEnabled(enabled);
    showBox("DirectWrite", enabled ? "DirectWrite Enabled" : "DirectWrite Disabled");
}

void LocalGameSetupScreen::_setTextSuperSamplingRatio(float ratio)
{
    // A huge ratio would ask for textures no card can hold.
    ratio = std::clamp(ratio, kMinSuperSampling, kMaxSuperSampling);
    // Compared after clamping: typing 10 and then 20 gives 4 both times, and the second one
    // changes nothing.
    if (!settings() || settings()->getTextSuperSamplingRatio() == ratio)
        return;
    settings()->setTextSuperSamplingRatio(ratio);
    char message[64];
    // The clamp keeps the text short: the largest ratio prints as "SuperSamplingRatio=4.000000",
    // 27 characters, well within the buffer.
    std::snprintf(message, sizeof message, "SuperSamplingRatio=%f", ratio);
    showBox("Text SuperSampling", message);
}

} // namespace kvapp
