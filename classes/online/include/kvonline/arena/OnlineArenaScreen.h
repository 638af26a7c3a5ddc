#pragma once
// The online arena: the game server's lobby while the screen is shown. A
// table of the lobby's players (the local player first, then the buddies,
// then the others, each group in the lobby's order) filtered by the search
// field, the selected player's details, the create or join panel on the
// front of a card that turns over to the pending game once the player's
// game is open, and the lobby chat. When the lobby game has all its players
// the screen sets it up and the base opens its game screen.
//
// Contract:
// - The first game list decides the first panel (empty: create, else join);
//   later lists only refresh the join panel's games.
// - An empty player list, a failed lobby entry or a failed buddy list
//   change nothing (the failures are logged); an answer without buddies
//   keeps the earlier buddy set.
// - The pending game shows after the player's open game is created, and
//   from the first list on for any game of the lobby's list that seats
//   the local player (a creation whose answer never came, a game joined,
//   one joined again after leaving it), except a game left from this arena
//   while the lists still seat him; while a join is under way it waits for
//   the join's answer, which may come after the list. While it shows,
//   neither Create nor Join is offered. The player has one open game:
//   another listed game seating him (a creation that timed out, made
//   besides the one made again) is left. The local player is the lobby
//   session's, known before the screen's own sign-in ends. The game's
//   start reaches the arena through the current panel's game-created
//   listener. Leaving (button, background, exit, sign-in lost) tells the
//   server and turns back; without a session it only turns back.
// - A server that stopped answering is told in the screen's one box (a
//   creation's own no-answer box goes).
// - A lobby game refused by the server is told in a box; nothing else
//   changes.
// - Answers that arrive once the screen is gone or has exited do nothing.
// - Main thread only (the panels' callbacks reach it there).
#include "kvonline/arena/OnlineArenaPanel.h"
#include "kvonline/buddies/BuddiesEditBox.h"
#include "kvonline/setup/OnlineGameSetupScreenBase.h"

#include "groundfloor/GXLoadableTableViewCell.h"

#include "gxext/scroll/GXTableView.h"

#include "asyncclient/ValueTypes.h"

#include <memory>
#include <set>
#include <vector>

namespace VRN {
class ChatEngine;
}
namespace gx {
class GXDoubleSidedLayer;
namespace extension {
class PlayerInLobbyInfoController;
}
} // namespace gx

namespace kvapp {

class ChatSystemController_OnlineArena;
class GameDetailsController;

// One player of the lobby ("PlayerInLobbyCell"): the name, the selection
// frame with the selected name, the buddy mark.
class PlayerInLobbyCell : public gx::extension::GXLoadableTableViewCell {
public:
    static PlayerInLobbyCell* create();
    ~PlayerInLobbyCell() override;

    void setPlayer(std::shared_ptr<VRN::GUIPlayer> player, gx::extension::GXTableView* table);
    const std::shared_ptr<VRN::GUIPlayer>& getPlayer() const { return _player; }
    void setName(const std::string& name) { _name = name; }
    void setBuddy(bool buddy);
    void onSelectionChanged(bool animated) override;
    gx::GXNode* getNode(const std::string& member) const;

protected:
    PlayerInLobbyCell() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void onLayoutLoaded(gx::GXNode* root) override;

private:
    gx::extension::GXTableView* _table = nullptr;
    std::shared_ptr<VRN::GUIPlayer> _player;
    std::string _name;
    gx::GXNode* playerNameLabel = nullptr;
    gx::GXNode* selectedPlayerNameLabel = nullptr;
    gx::GXNode* selectionFrame = nullptr;
    gx::GXNode* buddyStateIndicator = nullptr;
};

class OnlineArenaScreen : public OnlineGameSetupScreenBase,
                          public gx::extension::GXTableViewDataSource,
                          public gx::extension::GXTableViewDelegate,
                          public OnlineArenaPanelDelegate {
public:
    using OpenGames = std::vector<std::shared_ptr<const async::GameDetails>>;

    static gx::GXObjectPtr<OnlineArenaScreen> create();
    ~OnlineArenaScreen() override;
    std::string getType() const override { return "OnlineArenaScreen"; }

    void onEnter() override;
    void onExit() override;

    // The lobby chat's engine and places.
    std::shared_ptr<VRN::ChatEngine> getChatEngine() const { return chatEngine; }
    gx::GXNode* getChatLayer() const { return chatLayer; }
    gx::GXNode* getChatSupportLayer() const { return chatSupportLayer; }
    gx::GXPoint getChatAnchorPosition() const;
    gx::GXPoint getChatSupportAnchorPosition() const;
    ChatSystemController_OnlineArena* getChatSystem() const { return chatSystem.get(); }

    // Table view.
    gx::GXSize cellSizeForTable(gx::extension::GXTableView* table) override;
    gx::extension::GXTableViewCell* tableCellAtIndex(gx::extension::GXTableView* table, unsigned int idx) override;
    unsigned int numberOfCellsInTableView(gx::extension::GXTableView* table) override;
    void tableCellTouched(gx::extension::GXTableView* table, gx::extension::GXTableViewCell* cell) override;

    // What the panels ask.
    void switchPanel(OnlineArenaPanel* panel) override;
    std::shared_ptr<VRN::GUIPlayer> getLocalPlayer() override { return localEntry; }
    void lobbyGameCreated(OnlineArenaPanel* panel, std::error_code error, Details details) override;
    void openGameCreated(OnlineArenaPanel* panel, std::error_code error, Details details) override;
    void prepareGame(Details details) override;
    void updatePreparedGame(Details details) override;
    void joinAnswered(OnlineArenaPanel* panel) override;

    // What tests and the program's checks read and drive.
    OnlineArenaPanel* getCurrentPanel() const { return currentPanel.get(); }
    const std::shared_ptr<VRN::GUIPlayers>& getDisplayedPlayers() const { return displayedPlayers; }
    const std::set<int32_t>& getBuddies() const { return *buddies; }
    const OpenGames& getOpenGames() const { return openGames; }
    unsigned getSelectedPlayerId() const { return selectedPlayerId; }
    bool isPendingGameShown() const { return pendingGameShown; }
    BuddiesEditBox& getSearchField() { return searchField; }
    gx::extension::GXTableView* getTableView() const;
    gx::extension::PlayerInLobbyInfoController* getPlayerInfo() const { return playerInfo.get(); }
    GameDetailsController* getPendingGameController() const { return pendingGameController.get(); }
    gx::GXNode* getNode(const std::string& member) const;
    void _onPlayerListReceived(const std::vector<async::SmallPlayer>& players);
    void _onGameListReceived(const OpenGames& games);
    void _setBuddies(std::set<int32_t> ids);
    void _leavePendingGame(gx::GXObject* sender = nullptr, unsigned int event = 0);

protected:
    OnlineArenaScreen();
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _onNodeLoaded(gx::GXNode* root) override;
    void _didLoad() override;
    void _didAuthenticateOnline() override;
    void _onApplicationDidEnterBackground() override;
    void _onOnlineServerDidNotRespond(const std::error_code& error) override;

private:
    void _onLobbyEntered(gx::extension::UISession& session);
    void _updateBuddies();
    void _updatePlayersInLobby();
    void _onLobbyNewPlayer(const std::shared_ptr<const async::GameDetails>& details);
    void _showCreatePanel();
    void _showJoinPanel();
    void _setCurrentPanel(gx::GXObjectPtr<OnlineArenaPanel> panel);
    void _showPendingGame(bool shown);
    void _showAsPending(const Details& details);
    void _showSeatedGameAsPending();
    void _lookAtSeatedGames();
    bool _leaveGame(std::int64_t gameId, bool pending);
    void _forgetFreedSeats();
    void _leaveExtraSeatedGames();
    std::int32_t _localPlayerId();
    void _updateSelectedPlayerInfo();
    bool _isBuddy(int32_t id) const { return buddies->count(id) != 0; }
    void _showGameError(const std::error_code& error);
    void _startLobbyGame(const Details& details);
    void _onStartState(const std::error_code& error, const std::shared_ptr<async::StatusReportWithState>& report);

    gx::extension::UISessionHolder lobbySessionHolder;
    std::shared_ptr<std::set<int32_t>> buddies = std::make_shared<std::set<int32_t>>();
    std::shared_ptr<VRN::GUIPlayers> lobbyPlayers;
    std::shared_ptr<VRN::GUIPlayer> localEntry;
    std::shared_ptr<VRN::GUIPlayers> displayedPlayers;
    unsigned selectedPlayerId = 0;
    gx::GXSize cellSize;
    BuddiesEditBox searchField;
    std::shared_ptr<VRN::ChatEngine> chatEngine;
    std::shared_ptr<ChatSystemController_OnlineArena> chatSystem;
    OpenGames openGames;
    gx::GXObjectPtr<OnlineArenaPanel> currentPanel;
    gx::GXNode* frontFace = nullptr;
    gx::GXNode* backFace = nullptr;
    bool pendingGameShown = false;
    std::set<std::int64_t> leftGames; // left from this arena, while the lists still seat the player

    gx::GXNode* gamePanelContainer = nullptr;
    gx::GXNode* loadingLobbySpinner = nullptr;
    gx::GXNode* playersInLobbyTableView = nullptr;
    gx::GXNode* playerInLobbyInfoControllerRoot = nullptr;
    gx::GXNode* pendingGameControllerRoot = nullptr;
    gx::GXNode* leaveGameButton = nullptr;
    gx::GXNode* chatSupportLayer = nullptr;
    gx::GXNode* chatSupportAnchor = nullptr;
    gx::GXNode* chatLayer = nullptr;
    gx::GXNode* chatAnchor = nullptr;
    gx::GXObjectPtr<gx::extension::PlayerInLobbyInfoController> playerInfo;
    gx::GXObjectPtr<GameDetailsController> pendingGameController;
};

} // namespace kvapp
