/*
 * Runs the arena lobby screen: the searchable player table, the selected player's details, the
 * chat and the create or join game panel. Entering opens a lobby session whose handlers deliver
 * player and game lists; these are stored, filtered and pushed to the table and the current panel.
 * Asynchronous callbacks capture a sentinel instead of the screen and look the screen up again
 * when they run. Loading comes first, since the session handlers use nodes and controllers
 * prepared there, and leaving takes the chat apart before the base class finishes its exit.
 */
#include "kvonline/arena/OnlineArenaScreen.h"

#include "kvonline/arena/ArenaChat.h"
#include "kvonline/arena/OnlineArenaCreatePanel.h"
#include "kvonline/arena/OnlineArenaJoinPanel.h"
#include "kvonline/setup/GameDetailsController.h"

#include "mode/Pictures.h"

#include "onlineui/chat/ChatEngine.h"
#include "onlineui/games/OnlineGamesManager.h"
#include "onlineui/players/PlayerInLobbyInfoController.h"
#include "onlineui/session/UISession.h"

#include "groundfloor/GXDoubleSidedLayer.h"

#include "asyncclient/Interfaces.h"

#include "gx/GXOperationPool.h"

#include <utf8.h>

#include <algorithm>
#include <iterator>

namespace kvapp {

using namespace online;
using gx::extension::GXTableView;
using gx::extension::UISession;

namespace {

// The lobby may hold many players; the table never holds more than this.
constexpr std::size_t kMaxLobbyPlayers = 10000;

// Valid text is returned unchanged; otherwise the invalid UTF-8 sequences are replaced, so names
// stored for the table are well formed.
std::string validName(const std::string& text)
{
    if (utf8::find_invalid(text.begin(), text.end()) == text.end())
        return text;
    std::string repaired;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(repaired));
    return repaired;
}

// Converts the lobby's compact entries into the list the screen filters and displays. Order is
// kept and entries past the cap are dropped: with 12000 players, space for 10000 is reserved and
// the loop stops before converting number 10001.
std::shared_ptr<VRN::GUIPlayers> playersOf(const std::vector<async::SmallPlayer>& list)
{
    std::vector<VRN::OnlinePlayerInfo> infos;
    infos.reserve(std::min(list.size(), kMaxLobbyPlayers));
    for (const auto& small : list) {
        if (infos.size() >= kMaxLobbyPlayers)
            break;
        VRN::OnlinePlayerInfo info;
        info.id = small.id;
        info.name = validName(small.name);
        info.karma = small.karma;
        info.rankScore = small.rankScore;
        info.rank = small.rank;
        info.games = small.gamesPlayed;
        info.language = small.language;
        infos.push_back(std::move(info));
    }
    return VRN::GUIPlayers::create(infos);
}

// Builds a fresh player object for the info panel from a table entry, copying field by field, so
// changes to the result do not reach the entry in the lobby list.
std::shared_ptr<async::OnlinePlayer> onlinePlayerOf(const VRN::GUIPlayer& entry)
{
    auto player = std::make_shared<async::OnlinePlayer>();
    player->id = entry.id;
    player->name = entry.name;
    player->karma = entry.karma;
    player->rankScore = entry.rankScore;
    player->rank = entry.rank;
    player->gamesPlayed = entry.games;
    player->language = entry.language;
    player->bot = entry.computerPlayer;
    return player;
}

// Turns a sentinel back into the screen. The result is null when the sentinel is null, its object
// pointer is null, or the object is of another type, so callers must test it before use.
template <class Screen, class Alive>
Screen* arenaScreenOf(const Alive& alive)
{
    return alive ? dynamic_cast<Screen*>(alive->object) : nullptr;
}

// Hands the work to the operation pool for the main thread. Without a pool the work is dropped
// silently, so nothing may depend on it having run.
void arenaInMainThread(std::function<void()> work)
{
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThread(std::move(work));
}

// The deferred variant, for work that must not run inside the caller's own stack, such as
// replacing a panel that is still handling its touch. It too drops the work when there is no pool.
void inMainThreadLater(std::function<void()> work)
{
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThreadLater(std::move(work));
}

} // namespace

gx::GXObjectPtr<OnlineArenaScreen> OnlineArenaScreen::create()
{
    auto screen = gx::GXObjectPtr<OnlineArenaScreen>::adopt(new OnlineArenaScreen());
    screen->load("OnlineArenaScreen", false);
    return screen;
}

OnlineArenaScreen::OnlineArenaScreen() : OnlineGameSetupScreenBase("OnlineArenaScreen")
{
    lobbySessionHolder.enableAutoReconnection(true);
}

OnlineArenaScreen::~OnlineArenaScreen()
{
    // The table was given this screen as data source and delegate, so both are cleared before the
    // screen's members go away.
    if (auto* table = getTableView()) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
    if (currentPanel)
        currentPanel->detach();
    if (chatSystem)
        chatSystem->disconnectFromChatEngine();
    // Includes the two faces, which are not bound by name but retained by hand in _didLoad; the
    // retain there and the release here must stay paired.
    releaseAll({gamePanelContainer, loadingLobbySpinner, playersInLobbyTableView, playerInLobbyInfoControllerRoot,
                pendingGameControllerRoot, leaveGameButton, chatSupportLayer, chatSupportAnchor, chatLayer, chatAnchor,
                frontFace, backFace});
}

// --- loading ---

void OnlineArenaScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    OnlineGameSetupScreenBase::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    // The names are the keys by which the loader finds the members, so renaming one here must go
    // together with the layout. The two card faces are absent because they are taken from
    // gamePanelContainer after loading.
    const std::pair<const char*, gx::GXNode**> nodes[] = {
        {"gamePanelContainer", &gamePanelContainer},
        {"loadingLobbySpinner", &loadingLobbySpinner},
        {"playersInLobbyTableView", &playersInLobbyTableView},
        {"playerInLobbyInfoControllerRoot", &playerInLobbyInfoControllerRoot},
        {"pendingGameControllerRoot", &pendingGameControllerRoot},
        {"leaveGameButton", &leaveGameButton},
        {"chatSupportLayer", &chatSupportLayer},
        {"chatSupportAnchor", &chatSupportAnchor},
        {"chatLayer", &chatLayer},
        {"chatAnchor", &chatAnchor}};
    for (const auto& [name, member] : nodes)
        members->addMember(name, member);
    searchField.bindMembers(bindings);
    bindings.getSelectorResolver()->addSelector("_leavePendingGame",
                                                gxcontrol_selector(OnlineArenaScreen::_leavePendingGame));
    // Embedded controllers load in two steps: they add their own bindings here, while the layout
    // is still to be read, and are completed in _didLoad with their root nodes. Both must
    // therefore exist before loading goes on.
    gx::extension::PlayerInLobbyInfoController::create(playerInfo);
    playerInfo->prepareEmbeddedLoading(bindings);
    pendingGameController = GameDetailsController::create();
    pendingGameController->prepareEmbeddedLoading(bindings);
}

void OnlineArenaScreen::_onNodeLoaded(gx::GXNode* root)
{
    OnlineGameSetupScreenBase::_onNodeLoaded(root);
    chatEngine = VRN::ChatEngine::create();
    // The engine is created first because the chat system is connected to it on the next line.
    chatSystem = makeChatSystem<ChatSystemController_OnlineArena>(this);
    chatSystem->connectToChatEngine();
}

void OnlineArenaScreen::_didLoad()
{
    OnlineGameSetupScreenBase::_didLoad();
    // One throwaway cell is built just to measure its content. All rows share that size, or 280 by
    // 44 when the cell or its content is not available.
    gx::GXObjectPtr<PlayerInLobbyCell> prototype(PlayerInLobbyCell::create());
    gx::GXNode* content = prototype ? prototype->getContent() : nullptr;
    cellSize = content ? content->getContentSize() : gx::GXSize(280, 44);
    if (GXTableView* table = getTableView()) {
        table->setVerticalFillOrder(gx::extension::FillTopDown);
        table->setDataSource(this);
        table->setDelegate(this);
    }
    showNode(loadingLobbySpinner, false);
    if (playerInLobbyInfoControllerRoot)
        playerInfo->completeEmbeddedLoadingWithNode(playerInLobbyInfoControllerRoot);
    auto alive = sharedSentinel();
    // A change in the search field filters the list already held; the server is not asked again.
    searchField.setup(
        [alive](BuddiesEditBox*, BuddiesEditBox::Change) {
            if (auto* screen = arenaScreenOf<OnlineArenaScreen>(alive))
                screen->_updatePlayersInLobby();
        },
        nullptr);
    if (pendingGameControllerRoot)
        pendingGameController->completeEmbeddedLoadingWithNode(pendingGameControllerRoot);
    if (auto* card = dynamic_cast<gx::GXDoubleSidedLayer*>(gamePanelContainer)) {
        frontFace = card->getFrontNode();
        backFace = card->getBackNode();
        // The screen keeps its own reference to each face, because _setCurrentPanel adds panels to
        // frontFace later and the destructor releases both.
        for (gx::GXNode* face : {frontFace, backFace})
            if (face)
                face->retain();
    }
    showNode(frontFace, true);
    showNode(backFace, false);
    _updateSelectedPlayerInfo();
}

// Null when the node was not bound or is not a table view, so callers check the result.
GXTableView* OnlineArenaScreen::getTableView() const { return dynamic_cast<GXTableView*>(playersInLobbyTableView); }

// Looks up a node by its member name. Only the names in this table are known; any other gives
// null, as does a known name whose node was not loaded.
gx::GXNode* OnlineArenaScreen::getNode(const std::string& member) const
{
    const std::pair<const char*, gx::GXNode*> nodes[] = {{"gamePanelContainer", gamePanelContainer},
                                                         {"loadingLobbySpinner", loadingLobbySpinner},
                                                         {"pendingGameControllerRoot", pendingGameControllerRoot},
                                                         {"leaveGameButton", leaveGameButton},
                                                         {"frontFace", frontFace},
                                                         {"backFace", backFace}};
    for (const auto& [name, node] : nodes)
        if (member == name)
            return node;
    return nullptr;
}

// --- chat places ---

namespace {
// Expresses the anchor's position in the layer's coordinates, going through world space. Without
// scaling or rotation, an anchor at (10, 20) in a parent at (100, 50) is at (110, 70) in the
// world, which is (50, 30) for a layer at (60, 40). A missing node or a parentless anchor gives
// the default point.
gx::GXPoint anchorIn(gx::GXNode* anchor, gx::GXNode* layer)
{
    if (!anchor || !layer || !anchor->getParent())
        return gx::GXPoint();
    return layer->convertToNodeSpace(anchor->getParent()->convertToWorldSpace(anchor->getPosition()));
}
} // namespace

gx::GXPoint OnlineArenaScreen::getChatAnchorPosition() const { return anchorIn(chatAnchor, chatLayer); }

gx::GXPoint OnlineArenaScreen::getChatSupportAnchorPosition() const
{
    return anchorIn(chatSupportAnchor, chatSupportLayer);
}

// --- entering and leaving the lobby ---

void OnlineArenaScreen::onEnter()
{
    OnlineGameSetupScreenBase::onEnter();
    auto alive = sharedSentinel();
    lobbySessionHolder.withSession(
        false, "OnlineArenaScreen::onEnter",
        [alive](UISession& session) {
            if (!arenaScreenOf<OnlineArenaScreen>(alive))
                return;
            // Both list handlers are installed before enterLobby is called, so lists sent right
            // after entry find a receiver.
            session.setLobbyPlayerListHandler([alive](const std::vector<async::SmallPlayer>& players) {
                if (auto* screen = arenaScreenOf<OnlineArenaScreen>(alive))
                    screen->_onPlayerListReceived(players);
            });
            session.setLobbyGameListHandler([alive](const OpenGames& games) {
                if (auto* screen = arenaScreenOf<OnlineArenaScreen>(alive))
                    screen->_onGameListReceived(games);
            });
            session.enterLobby([alive](const std::error_code& error) {
                auto* screen = arenaScreenOf<OnlineArenaScreen>(alive);
                if (!screen)
                    return;
                // A failed entry is only logged; _onLobbyEntered is not reached, so the chat
                // engine gets no session from here.
                if (error) {
                    logInfo(textOf() << "OnlineArenaScreen::onEnter...enterLobby err:" << error.message());
                    return;
                }
                // The session is requested from the holder again rather than captured, since the
                // reference passed to the outer callback need not outlive it.
                screen->lobbySessionHolder.withSession(
                    false, "OnlineArenaScreen::_onLobbyEntered",
                    [alive](UISession& entered) {
                        if (auto* shown = arenaScreenOf<OnlineArenaScreen>(alive))
                            shown->_onLobbyEntered(entered);
                    },
                    nullptr);
            });
        },
        [] {});
}

void OnlineArenaScreen::_onLobbyEntered(UISession& session)
{
    // The answer may arrive after onExit, which resets chatEngine, so both conditions are checked
    // before the engine is touched.
    if (hasExited() || !chatEngine)
        return;
    // The engine must have its session before history is requested through it.
    chatEngine->setChatInterface(std::static_pointer_cast<UISession>(session.shared_from_this()), 0);
    chatEngine->requestHistory();
}

void OnlineArenaScreen::onExit()
{
    // A copy of the shared pointer: the member is reset below, while the release callback still
    // needs the engine to detach it from the session.
    auto engine = chatEngine;
    auto alive = sharedSentinel();
    // The seat handlers go first so that no more news arrives during the teardown, then the chat
    // is detached and the pending game left, and exitLobby comes last while the session is still
    // available.
    lobbySessionHolder.releaseSession([alive, engine](UISession& session) {
        session.setLobbyNewPlayerHandler(nullptr);
        session.setLobbyPlayerLeftGameHandler(nullptr);
        if (engine)
            engine->detach();
        if (auto* screen = arenaScreenOf<OnlineArenaScreen>(alive))
            screen->_leavePendingGame();
        session.exitLobby([](const std::error_code&) {});
    });
    // The panels let go of the engine before it goes.
    if (chatSystem)
        chatSystem->disconnectFromChatEngine();
    chatSystem.reset();
    chatEngine.reset();
    if (currentPanel)
        currentPanel->detach();
    OnlineGameSetupScreenBase::onExit();
}

// Only the pending game is given up here; this method does not release the lobby session or clear
// its handlers.
void OnlineArenaScreen::_onApplicationDidEnterBackground() { _leavePendingGame(); }

void OnlineArenaScreen::_didAuthenticateOnline()
{
    OnlineGameSetupScreenBase::_didAuthenticateOnline();
    if (!getGameInterface())
        return;
    auto alive = sharedSentinel();
    lobbySessionHolder.withSession(
        false, "OnlineGameSetupPanel::_onPlayerListRequest",
        [alive](UISession& session) {
            auto* screen = arenaScreenOf<OnlineArenaScreen>(alive);
            if (!screen)
                return;
            if (!session.isAuthenticated()) {
                screen->_leavePendingGame();
                return;
            }
            // The spinner shows only while there are no players to display; with a list already
            // present, a refresh happens without it. _onPlayerListReceived hides it again.
            if (!screen->lobbyPlayers || screen->lobbyPlayers->size() == 0)
                showNode(screen->loadingLobbySpinner, true);
            session.setLobbyNewPlayerHandler([alive](std::shared_ptr<const async::cva::LobbyNewPlayerRequest> news) {
                if (!news)
                    return;
                // Building the details from the request may throw std::out_of_range. It is caught
                // here so the exception does not escape into the session's callback.
                try {
                    auto details = std::make_shared<const async::GameDetails>(news->game());
                    if (auto* shown = arenaScreenOf<OnlineArenaScreen>(alive))
                        shown->_onLobbyNewPlayer(details);
                } catch (const std::out_of_range&) {
                    // Seats that do not fit the players: nothing to show.
                }
            });
            // A departure takes the same path as an arrival: both pass the game's current details
            // to _onLobbyNewPlayer, and the player who left is ignored.
            session.setLobbyPlayerLeftGameHandler([alive](const std::shared_ptr<const async::GameDetails>& details,
                                                          const std::shared_ptr<async::OnlinePlayer>&) {
                if (auto* shown = arenaScreenOf<OnlineArenaScreen>(alive))
                    shown->_onLobbyNewPlayer(details);
            });
            screen->_updateBuddies();
        },
        nullptr);
}

// --- players ---

void OnlineArenaScreen::_updateBuddies()
{
    auto alive = sharedSentinel();
    lobbySessionHolder.withSession(
        false, "OnlineArenaScreen::_updateBuddies",
        [alive](UISession& session) {
            session.getBuddyList(1, [alive](std::error_code error, std::shared_ptr<async::Buddies> answer) {
                auto* screen = arenaScreenOf<OnlineArenaScreen>(alive);
                if (!screen || screen->hasExited())
                    return;
                if (error) {
                    logInfo(textOf() << "OnlineArenaScreen::_updateBuddies...buddies err:" << error.message());
                    return;
                }
                // No list or an empty one keeps what was known.
                if (!answer || answer->players.empty())
                    return;
                // Ids go into a set, so duplicates collapse and null entries are skipped.
                std::set<int32_t> ids;
                for (const auto& player : answer->players)
                    if (player)
                        ids.insert(player->id);
                // The answer is applied on the main thread because it ends in a table reload. The
                // screen and its exit state are checked a second time, as either may have changed
                // in between.
                arenaInMainThread([alive, ids] {
                    if (auto* shown = arenaScreenOf<OnlineArenaScreen>(alive))
                        if (!shown->hasExited())
                            shown->_setBuddies(ids);
                });
            });
        },
        nullptr);
}

void OnlineArenaScreen::_setBuddies(std::set<int32_t> ids)
{
    // A new set replaces the old one as a whole, then the list is rebuilt because the filter and
    // the buddy marks depend on it.
    buddies = std::make_shared<std::set<int32_t>>(std::move(ids));
    _updatePlayersInLobby();
}

void OnlineArenaScreen::_onPlayerListReceived(const std::vector<async::SmallPlayer>& players)
{
    // An empty list is ignored: the players already shown stay, and on a first load the spinner
    // keeps turning.
    if (players.empty())
        return;
    lobbyPlayers = playersOf(players);
    showNode(loadingLobbySpinner, false);
    _updatePlayersInLobby();
}

// The lists come through the lobby's own session from the start; the screen's session comes only once its
// entrance has finished, so the local player is known from the lobby's.
std::int32_t OnlineArenaScreen::_localPlayerId()
{
    std::int32_t id = 0;
    if (lobbySessionHolder.hasSession())
        lobbySessionHolder.withSession(
            false, "OnlineArenaScreen::_localPlayerId", [&id](UISession& session) { id = session.getLocalPlayerId(); },
            nullptr);
    else if (auto session = getGameInterface())
        id = session->getLocalPlayerId();
    // Zero stands for an unknown local player; negative ids are folded into it, so callers need a
    // single test.
    return id > 0 ? id : 0;
}

// Rebuilds everything derived from the lobby list, and is called whenever the players, the buddies
// or the search text change. The local entry is found first because both the create panel's
// options and the filter use it.
void OnlineArenaScreen::_updatePlayersInLobby()
{
    const int32_t me = _localPlayerId();
    localEntry = lobbyPlayers && me ? lobbyPlayers->findByPlayer(me) : nullptr;
    if (auto* create = dynamic_cast<OnlineArenaCreatePanel*>(currentPanel.get()))
        create->updateLocalPlayerOptions();
    displayedPlayers = lobbyPlayers ? lobbyPlayers->filter(searchField.getText(), buddies.get(), localEntry) : nullptr;
    GXTableView* table = getTableView();
    if (table)
        table->reloadData(true);
    // The selection is remembered by player id, since filtering moves rows: player 42 may go from
    // row 5 to row 2 and is selected again there. If the player is filtered out or has left, the
    // index is -1 and the selection is cleared.
    const int index = displayedPlayers && selectedPlayerId ? displayedPlayers->indexOfPlayer(selectedPlayerId) : -1;
    if (index >= 0 && table)
        table->selectCellAtIndex(index, false);
    else
        selectedPlayerId = 0;
    _updateSelectedPlayerInfo();
}

gx::GXSize OnlineArenaScreen::cellSizeForTable(GXTableView*) { return cellSize; }

unsigned int OnlineArenaScreen::numberOfCellsInTableView(GXTableView*)
{
    // Zero before the first list arrives. This count and tableCellAtIndex read the same
    // displayedPlayers, so the table must be reloaded whenever that list is replaced.
    return displayedPlayers ? static_cast<unsigned int>(displayedPlayers->size()) : 0u;
}

gx::extension::GXTableViewCell* OnlineArenaScreen::tableCellAtIndex(GXTableView* table, unsigned int idx)
{
    if (!displayedPlayers || idx >= displayedPlayers->size())
        return nullptr;
    // A cell that scrolled out of view is reused when there is one; a new cell is created only if
    // none is waiting or it has another type.
    auto* cell = dynamic_cast<PlayerInLobbyCell*>(table ? table->dequeueCell() : nullptr);
    if (!cell)
        cell = PlayerInLobbyCell::create();
    const auto& player = displayedPlayers->getPlayers()[idx];
    cell->setPlayer(player, table);
    cell->setName(player ? player->getDisplayName() : std::string());
    // A reused cell may still carry the highlight of its former player, so it is cleared.
    // _updatePlayersInLobby selects the right row again after the reload.
    cell->setSelected(false, false);
    cell->onSelectionChanged(false);
    cell->setBuddy(player && _isBuddy(player->id));
    return cell;
}

void OnlineArenaScreen::tableCellTouched(GXTableView* table, gx::extension::GXTableViewCell* cell)
{
    auto* row = dynamic_cast<PlayerInLobbyCell*>(cell);
    if (!row || !row->getPlayer())
        return;
    // The id is stored before the row is selected and the info panel updated, because
    // _updateSelectedPlayerInfo looks the player up by it.
    selectedPlayerId = static_cast<unsigned>(row->getPlayer()->id);
    if (table)
        table->selectCellAtIndex(static_cast<int>(row->getIdx()), true);
    _updateSelectedPlayerInfo();
}

void OnlineArenaScreen::_updateSelectedPlayerInfo()
{
    if (!playerInfo)
        return;
    // Searches the displayed list rather than the whole lobby, so a player hidden by the search is
    // not shown in the panel; a null entry empties it.
    auto entry = displayedPlayers && selectedPlayerId ? displayedPlayers->findByPlayer(selectedPlayerId) : nullptr;
    using Info = gx::extension::PlayerInLobbyInfoController;
    // The local player is tested first, so their own entry gives NoRelation even if their id is
    // among the buddies.
    int relation = Info::Other;
    if (entry && entry == localEntry)
        relation = Info::NoRelation;
    else if (entry && _isBuddy(entry->id))
        relation = Info::Buddy;
    auto alive = sharedSentinel();
    // A buddy added from the panel: the list and its marks are asked again.
    playerInfo->setPlayer(
        entry ? onlinePlayerOf(*entry) : nullptr, relation,
        [alive](int) {
            if (auto* screen = arenaScreenOf<OnlineArenaScreen>(alive))
                screen->_authenticateOnline(false, false);
        },
        nullptr, nullptr);
}

// --- the game panels ---

void OnlineArenaScreen::_onGameListReceived(const OpenGames& games)
{
    // Stored even when no join panel is showing, because _showJoinPanel hands this copy to the
    // panel it creates.
    openGames = games;
    // Only the first list chooses the panel: no open games leads to creating one, at least one
    // leads to joining. Later lists update a join panel but do not switch, so a player filling in
    // the create panel is not interrupted.
    if (!currentPanel) {
        if (openGames.empty())
            _showCreatePanel();
        else
            _showJoinPanel();
    }
    if (auto* join = dynamic_cast<OnlineArenaJoinPanel*>(currentPanel.get()))
        join->setOpenGames(openGames);
    _lookAtSeatedGames();
}

void OnlineArenaScreen::_showCreatePanel()
{
    auto panel = OnlineArenaCreatePanel::create();
    _setCurrentPanel(gx::GXObjectPtr<OnlineArenaPanel>(panel.get()));
}

void OnlineArenaScreen::_showJoinPanel()
{
    // Going to the join panel drops the game held so far; _showCreatePanel leaves it alone.
    game.reset();
    auto panel = OnlineArenaJoinPanel::create();
    if (panel)
        panel->setOpenGames(openGames);
    _setCurrentPanel(gx::GXObjectPtr<OnlineArenaPanel>(panel.get()));
}

// Replaces the panel in front. The old one is detached before its node is removed, so it can no
// longer call this screen. A null panel leaves none, and the next game list then chooses one
// afresh.
void OnlineArenaScreen::_setCurrentPanel(gx::GXObjectPtr<OnlineArenaPanel> panel)
{
    if (currentPanel) {
        currentPanel->detach();
        if (gx::GXNode* root = currentPanel->getRootNode())
            root->removeFromParentAndCleanup(true);
    }
    currentPanel = std::move(panel);
    if (!currentPanel)
        return;
    // Without a front face the panel still becomes current and receives updates, but its node is
    // not added to the scene.
    currentPanel->setDelegate(this);
    if (gx::GXNode* root = currentPanel->getRootNode())
        if (frontFace)
            frontFace->addChild(root);
}

void OnlineArenaScreen::switchPanel(OnlineArenaPanel* panel)
{
    // The panel asks from its own button: it is replaced once that has returned.
    const bool fromCreate = dynamic_cast<OnlineArenaCreatePanel*>(panel) != nullptr;
    auto alive = sharedSentinel();
    // Only the flag is captured, not the panel pointer, since the panel may be gone when this
    // runs. The screen may have exited by then too, in which case the request is dropped.
    inMainThreadLater([alive, fromCreate] {
        auto* screen = arenaScreenOf<OnlineArenaScreen>(alive);
        if (!screen || screen->hasExited())
            return;
        if (fromCreate)
            screen->_showJoinPanel();
        else
            screen->_showCreatePanel();
    });
}

} // namespace kvapp
