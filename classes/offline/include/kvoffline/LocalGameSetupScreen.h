#pragma once
// The set-up screen of a game on the local network: host a game, join one
// another machine offers, or bring back a saved one. It talks to the
// application's one VRN::LocalService; the service calls the screen's
// handlers on its own thread and each handler only copies its arguments to
// the main thread (through the operation pool), where all the screen's work
// happens. Once the game starts it builds the client game with the local
// game engine and turns the page to the game screen when a player is active.
//
// Contract:
// - create() loads "LocalGameSetupScreen"; the screen name is the same.
// - Peer data is bounded: at most 5 seats and 64 listed games are read,
//   names are shown as valid UTF-8 and never read as option settings.
// - The joinable games are those the service reports, in its order,
//   without those in state 3.
// - Any failure (an error from the service, options or a saved state that
//   do not decode, a join that finds no host) shows "LocalGameError_Title"
//   with "LocalGameError_MessageFormat" (the code and its text), resets the
//   service (so a host stops advertising) and returns to Idle. One box at a
//   time: failures while it is shown are only logged. When the list of
//   games cannot be had (no network) its OK leaves the screen.
// - Start with fewer than two connected players closes the host's panel
//   and starts nothing: the screen stays Hosting with both buttons hidden
//   and the service goes on hosting until Back, which stops it. A joining
//   player needs a rules version at least as new as the host's ("Bad
//   version" otherwise).
// - Analytics: hosting writes the launch "create", joining "join"; the
//   switch to the game writes the local match (mode local, the options'
//   players all people, their expansions, offline, no online flags).
// - The resume flag is written by the play screen before the screen shows;
//   a resumed host starts from its saved state (Resume without one reports
//   and returns to Idle), a resumed player from the state the host gives
//   in its welcome (its own save only when the host has none).
// - The error box is laid over the waiting panels; the failure is logged
//   as a warning.
// - Typing "aa=…", "dwrite=…" or "supersampling=<ratio>" as the name
//   switches the display settings; the ratio is kept within 0.25 to 4.
#include "kvoffline/ExpansionsPanelController.h"
#include "kvoffline/LocalPlayWaitingPanel.h"
#include "kvoffline/OfflineSupport.h"
#include "kvoffline/SetupAvatarController.h"

#include "groundfloor/MessageBoxController.h"
#include "gxext/scroll/GXTableView.h"

#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace VRN {
class LocalService;
class LocalServerInfo;
class LocalGamePlayer;
} // namespace VRN

namespace kvdm {
class Game;
class GameBox;
class GameOptions;
} // namespace kvdm

namespace kvapp {

class LocalGameSetupScreen : public OfflineScreenBase,
                             public SetupAvatarControllerDelegate,
                             public gx::extension::GXTableViewDataSource,
                             public gx::extension::GXTableViewDelegate {
public:
    enum State { Idle = 0, Hosting = 1, JoiningNewGame = 2, JoiningResumedGame = 4 };
    using Games = std::vector<std::shared_ptr<const VRN::LocalServerInfo>>;
    using Players = std::vector<std::shared_ptr<const VRN::LocalGamePlayer>>;

    static constexpr std::size_t kMaxSeats = 5;
    static constexpr std::size_t kMaxListedGames = 64;

    static gx::GXObjectPtr<LocalGameSetupScreen> create();
    ~LocalGameSetupScreen() override;

    static std::string getLocalPlayerName();

    bool resumeFlag = false;

    State getState() const { return _state; }
    const Games& getJoinableGames() const { return _joinableGames; }
    const std::shared_ptr<const VRN::LocalServerInfo>& getSelectedGame() const { return _selectedGame; }
    LocalPlayWaitingPanel* getWaitingPanel() const { return _waitingPanel.get(); }

    void onEnter() override;
    void onExitTransitionDidStart() override;
    void update(float dt) override;

    void onCreateGameClicked(gx::GXObject* sender, unsigned int event);
    void onJoinGameClicked(gx::GXObject* sender, unsigned int event);

    void avatarControllerNameChanged(SetupAvatarController* controller, const std::string& name) override;
    int avatarControllerNextState(SetupAvatarController*) override { return Human; }
    void avatarControllerStateChanged(SetupAvatarController*, int) override {}
    void avatarControllerFirstToPlayClicked(SetupAvatarController*) override {}

    gx::GXSize cellSizeForTable(gx::extension::GXTableView* table) override;
    gx::extension::GXTableViewCell* tableCellAtIndex(gx::extension::GXTableView* table, unsigned int idx) override;
    unsigned int numberOfCellsInTableView(gx::extension::GXTableView* table) override;
    bool tableCellShouldSelect(gx::extension::GXTableView*, gx::extension::GXTableViewCell*, unsigned int) override
    {
        return true;
    }
    void tableCellTouched(gx::extension::GXTableView* table, gx::extension::GXTableViewCell* cell) override;

    // Main-thread reactions to the service (public for the handlers and tests).
    void _onAvailableGamesChanged(const Games& games);
    void _onPlayersChanged(const Players& players);
    void _onResumePlayersChanged(const Players& players, const std::error_code& error);
    void _onReadyToStart(const Players& players);
    void _onReadyToResume(const Players& players);
    void _onError(const std::error_code& error, const std::string& detail = std::string());
    void _onBrowsingError(const std::error_code& error);

    void _setAntiAliasing(int mode);
    void _setDirectWrite(bool enabled);
    void _setTextSuperSamplingRatio(float ratio);

protected:
    LocalGameSetupScreen();
    void _performBack(const std::error_code& error) override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _onNodeLoaded(gx::GXNode* root) override;

private:
    void _makeTable();
    void _listenToService();
    void _updateButtons();
    void _onSeatEmptied(LocalPlayWaitingPanel* panel, std::shared_ptr<const VRN::LocalGamePlayer> player,
                        unsigned int seat);
    void _onHostPanelFinished(LocalPlayWaitingPanel* panel, LocalPlayWaitingPanel::EFinishState state);
    void _onJoinPanelFinished(LocalPlayWaitingPanel* panel, LocalPlayWaitingPanel::EFinishState state);
    void _onResumePanelFinished(LocalPlayWaitingPanel* panel, LocalPlayWaitingPanel::EFinishState state);
    void _backToIdle();
    void _startGame(const Players& players, bool resuming);
    void _switchToInGame();
    void _runOnMain(std::function<void(LocalGameSetupScreen*)> work);
    void _showFailure(const std::string& text);

    gx::GXObjectPtr<SetupAvatarController> _localSeat;
    gx::GXNode* createButton = nullptr;
    gx::GXNode* joinButton = nullptr;
    gx::GXNode* openGamesPanel = nullptr;
    gx::GXNode* joinableGamesTableView = nullptr;
    gx::GXNode* noOpenGamesMessage = nullptr;
    Games _joinableGames;
    std::shared_ptr<const VRN::LocalServerInfo> _selectedGame;
    gx::GXNode* expansionsPanelControllerContainer = nullptr;
    gx::GXObjectPtr<ExpansionsPanelController> _expansionsPanel;
    gx::GXObjectPtr<LocalPlayWaitingPanel> _waitingPanel;
    std::shared_ptr<kvdm::Game> _game;
    Players _players;
    VRN::LocalService* _service = nullptr;
    gx::GXObjectPtr<LocalPlayWaitingPanel> _resumeWaitingPanel;
    Players _savedSeats;
    std::shared_ptr<kvdm::GameOptions> _options;
    std::shared_ptr<kvdm::GameBox> _gameBox;
    State _state = Idle;
    bool _switched = false;
    gx::GXObjectPtr<gx::extension::MessageBoxController> _errorBox;
    bool _leaveAfterError = false;
};

// Once per process: the local game engine bound to the application's
// service (so a saved local game can be rebuilt) and the waiting room of
// local game screens.
void prepareLocalPlay();

} // namespace kvapp
