#pragma once
// A turn-based online game set up with buddies: the buddy list (the local
// player's row, the search field, the buddies and one computer player to
// invite), the buddy management panel (recent opponents or players found
// by login, whose pick is added as a buddy) and the game panel (the invited
// players, who plays first, the turn time-out, ranked play, redeployment of
// defeated tokens, the expansions and Play). One panel shows at a time; the
// strip slides between them, and a new window size puts the panel shown
// back over its place. Play asks the server for the game with the
// invited players (computer players as 0) and opens the resume screen on it.
//
// Contract:
// - Settings are kept the moment they change: "buddyTimeout" (0: 1800 s,
//   2: "customBuddyTimeout", other: 1296000 s), "customBuddyTimeout",
//   "PlayWithBuddies_FirstPlayer" (1), and the two switches
//   "automaticDefeatedRedeployEnabledWithBuddies" and
//   "onlineGamesWithBuddiesRanked" (both true when unset). A custom
//   time-out entered also selects and stores button 2.
// - The custom time-out box opens once at a time: touching the custom
//   choice again while its box waits for an answer opens no second one.
// - At most four players are invited, at most three of them computer
//   players; Play is enabled with at least one invited buddy and no game
//   being prepared.
// - A buddy answer with an error or without a list changes nothing; adding
//   oneself or a listed player is refused in a box; a failed add says so.
// - The buddy list's scroll bars: flags 10 with a vertical margin of 100
//   while the list is shown, 2 and 80 while buddies are managed. Its touches
//   are taken over the rows' touch area only (its inset rectangle).
// - A refused creation shows the error box and keeps the screen. A
//   creation whose answer never came (cut off with the connection, or
//   timed out) is no refusal, the game may be made: it is told as the
//   arena tells it (UnansweredCreation), in one box.
// - The created game fills the analytics match record as it is answered
//   (its id, online, players, created here, the turn time-out sent).
// - Answers that arrive once the screen is gone or has exited do nothing.
// - Main thread only.
#include "kvonline/buddies/BuddiesEditBox.h"
#include "kvonline/buddies/BuddyManagementController.h"
#include "kvonline/buddies/BuddyViewCell.h"
#include "kvonline/setup/OnlineGameSetupScreenBase.h"
#include "kvonline/setup/UnansweredCreation.h"

#include "groundfloor/MessageBoxSlot.h"

#include "gxext/scroll/GXTableView.h"

#include "asyncclient/ValueTypes.h"

#include <webservices/GUIPlayers.h>

#include <functional>
#include <memory>
#include <vector>

namespace async {
struct Buddies;
class WithFriendResult;
} // namespace async
namespace gx::extension {
class ControlSwitchController;
class GXRadioButtonGroup;
class OnlineProfileManager;
} // namespace gx::extension

namespace kvapp {

class ExpansionsPanelController;

class PlayOnlineWithBuddiesScreen : public OnlineGameSetupScreenBase,
                                    public gx::extension::GXTableViewDataSource,
                                    public gx::extension::GXTableViewDelegate {
public:
    static constexpr int kMaxInvited = 4;
    static constexpr int kMaxComputerPlayers = 3;

    static gx::GXObjectPtr<PlayOnlineWithBuddiesScreen> create();
    ~PlayOnlineWithBuddiesScreen() override;
    std::string getType() const override { return "PlayOnlineWithBuddiesScreen"; }
    void visit() override;

    // Table views.
    gx::GXSize cellSizeForTable(gx::extension::GXTableView* table) override;
    gx::extension::GXTableViewCell* tableCellAtIndex(gx::extension::GXTableView* table, unsigned int idx) override;
    unsigned int numberOfCellsInTableView(gx::extension::GXTableView* table) override;
    void tableCellTouched(gx::extension::GXTableView* table, gx::extension::GXTableViewCell* cell) override;

    // Layout handlers.
    void _onManageMyBuddiesClicked(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _onSettingsButtonClicked(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _onGoBackToPlayOnlineClicked(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _onPlayClicked(gx::GXObject* sender = nullptr, unsigned int event = 0);

    // What tests and the program's checks read and drive.
    const VRN::GUIPlayers& getShownBuddies() const { return *shownBuddies; }
    const VRN::GUIPlayers& getInvitedPlayers() const { return *invitedPlayers; }
    int getInvitedComputerPlayerCount() const { return invitedComputerPlayerCount; }
    BuddiesEditBox& getSearchField() { return searchField; }
    BuddyManagementController* getBuddyManagementController() const { return buddyManagementController.get(); }
    ExpansionsPanelController* getExpansionsPanel() const { return expansionsPanel.get(); }
    gx::extension::GXTableView* getTable(const std::string& member) const;
    gx::GXNode* getNode(const std::string& member) const;
    gx::extension::GXRadioButtonGroup* getGroup(const std::string& member) const;
    bool isPlayEnabled() const;
    static int turnTimeout();
    void _onBuddyListReceived(const std::shared_ptr<async::Buddies>& buddies);
    void _inviteBuddy(int32_t playerId);
    void _removeInvitedPlayer(int32_t playerId);
    void _addBuddy(const std::shared_ptr<VRN::GUIPlayer>& player);
    void _onTimeoutButtonChosen(int tag, bool changed);
    void _onCustomTimeoutEntered(int seconds);
    void _showBuddyManagementMode(int tag);
    // The creation's answer, on the main thread: a failure is told in one box and no game is current.
    void _finishGameCreation(const std::error_code& error, const std::shared_ptr<async::WithFriendResult>& result);

protected:
    PlayOnlineWithBuddiesScreen();
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _onNodeLoaded(gx::GXNode* root) override;
    void _didLoad() override;
    void _didAuthenticateOnline() override;
    void _onOnlineServerDidNotRespond(const std::error_code& error) override;

private:
    struct ComputerColor {
        const VRN::PlayerColor* color = nullptr;
        bool used = false;
        int id = 0;
    };

    void _loadTables();
    void _loadSettings();
    void _refreshBuddyList(bool showSpinner);
    void _filterBuddyList();
    void _addComputerPlayerEntry();
    void _removeComputerPlayerEntries();
    void _movePlayer(int32_t playerId, VRN::GUIPlayers& from, VRN::GUIPlayers& to, bool sorted);
    void _removeBuddy(int32_t playerId);
    void _showLocalPlayer(gx::extension::UISession& session);
    void _scrollToPanel(gx::GXNode* panel, bool animated, std::function<void()> done);
    float _offsetToPlace(gx::GXNode* panel) const;
    gx::GXNode* _shownPanel = nullptr;
    void _onBuddyListShown();
    void _setBuddyScrollBars(int flags, float verticalMargin);
    void _updateBuddyCellsEditing();
    void _updateFirstPlayerButtons();
    void _updatePlayButton();
    void _updateTimeoutButtonTitle(int tag);
    void _updateIndicators();
    void _engageGameWithBuddies(const std::shared_ptr<gx::extension::UISession>& session);
    void _onEngageGameWithFriendsResult(const std::error_code& error,
                                        const std::shared_ptr<async::WithFriendResult>& result);
    void _tell(const std::string& titleKey, const std::string& text, std::function<void()> closed = nullptr);

    std::shared_ptr<VRN::GUIPlayers> allBuddies;
    std::shared_ptr<VRN::GUIPlayers> shownBuddies;
    std::shared_ptr<VRN::GUIPlayers> invitedPlayers;
    int invitedComputerPlayerCount = 0;
    std::vector<ComputerColor> computerPlayerColors;
    bool editingBuddies = false;
    bool creating = false;
    std::shared_ptr<VRN::GUIPlayer> localPlayer;
    gx::GXObjectPtr<BuddyViewCell> localPlayerCell;
    gx::GXSize existingBuddyCellSize;
    gx::GXSize invitedBuddyCellSize;
    gx::GXObjectPtr<gx::extension::ControlSwitchController> autoRedeploySwitch;
    gx::GXObjectPtr<gx::extension::ControlSwitchController> rankedSwitch;
    gx::GXObjectPtr<ExpansionsPanelController> expansionsPanel;
    gx::GXObjectPtr<BuddyManagementController> buddyManagementController;
    gx::GXObjectPtr<gx::extension::OnlineProfileManager> profileManager;
    gx::extension::UISessionHolder buddiesSessionHolder;
    gx::extension::MessageBoxSlot customTimeoutBox;
    UnansweredCreation unanswered;
    BuddiesEditBox searchField;

    gx::GXNode* scrollableContent = nullptr;
    gx::GXNode* leftPanelPlaceHolder = nullptr;
    gx::GXNode* buddiesListPanel = nullptr;
    gx::GXNode* buddiesTableView = nullptr;
    gx::GXNode* buddiesTableSpinner = nullptr;
    gx::GXNode* noBuddiesMessage = nullptr;
    gx::GXNode* manageBuddiesButton = nullptr;
    gx::GXNode* goToSettingsButton = nullptr;
    gx::GXNode* goBackToBuddyListButton = nullptr;
    gx::GXNode* settingsPanel = nullptr;
    gx::GXNode* buddiesManagementPanel = nullptr;
    gx::GXNode* buddyManagementControllerHost = nullptr;
    gx::GXNode* inviteBuddiesRadioButtonGroup = nullptr;
    gx::GXNode* goBackToPlayOnlineButton = nullptr;
    gx::GXNode* gamePanel = nullptr;
    gx::GXNode* expansionsPanelControllerHost = nullptr;
    gx::GXNode* invitedBuddiesTableView = nullptr;
    gx::GXNode* localPlayerCellHost = nullptr;
    gx::GXNode* playButton = nullptr;
    gx::GXNode* autoRedeployIndicator = nullptr;
    gx::GXNode* rankedIndicator = nullptr;
    gx::GXNode* firstPlayerRadioButtonGroup = nullptr;
    gx::GXNode* timeoutButtons = nullptr;
};

} // namespace kvapp
