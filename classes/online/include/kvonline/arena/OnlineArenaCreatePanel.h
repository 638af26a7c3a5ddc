#pragma once
// The arena's create panel ("OnlineArenaCreatePanel"): the options of a new
// open game, each kept in the user defaults the moment the player changes
// it, and the create button that opens the game in the server's lobby.
//
// | Key                                          | Default                        |
// | "onlineGameMode" (1 single session, 2 turns) | 1                              |
// | "automaticDefeatedRedeployEnabled_<word>"    | false in mode 1, true in 2     |
// | "<word>turnTimeout" (choice 0, 1, 2)         | 0                              |
// | "<word>customTimeout" (seconds)              | 0 (none yet)                   |
// | "OnlineArenaCreate_NbPlayers"                | 2                              |
// | "OnlineArenaCreate_FirstPlayer"              | 1                              |
// | "OnlineArenaCreate_MinKarma"                 | lowest karma tag, at most 100  |
// | "OnlineArenaCreate_Ranked", "privateGame"    | false                          |
// | "OnlineArenaCreate_GameName"                 | empty: the default name        |
// <word> is "singleSession" in mode 1, "turnBased" otherwise. Time-outs:
// choice 0 600 s / 1800 s, 1 900 s / 1296000 s, 2 the mode's custom one
// (bounds 240-3600 s / 600-1296000 s).
//
// Contract:
// - The game's password is kept in the user-only lobby store
//   (LobbySecrets), never in the user defaults, and sent only for a private
//   game.
// - Create: the button is disabled until the answer; a sign-in that fails
//   or a creation refused shows a box and gives the button back. A creation
//   whose answer never came is no refusal (the game may be made): one that
//   timed out says the server did not answer; one cut off with the
//   connection shows nothing of its own, the screen telling of the lost
//   server. Either way the button is the player's again.
// - The custom time-out box opens once at a time: touching the custom
//   choice again while its box waits for an answer opens no second one.
// - The game-created listener (installed at create, or when the arena
//   shows a listed game pending; removed by detach) ignores games that come
//   from an invitation.
// - Main thread only.
#include "kvonline/arena/OnlineArenaPanel.h"
#include "kvonline/setup/UnansweredCreation.h"

#include "groundfloor/MessageBoxSlot.h"

#include "gxext/controls/GXEditBox.h"

#include <asyncclient/ValueTypes.h>

namespace gx::extension {
class ControlSwitchController;
class EditBoxController;
class GXControl;
class GXControlButton;
class GXPopupRadioButtonGroup;
class GXRadioButtonGroup;
class MessageBoxController;
class UISession;
} // namespace gx::extension
namespace kvdm {
class GameOptions;
}

namespace kvapp {

class ExpansionsPanelController;

class OnlineArenaCreatePanel : public OnlineArenaPanel, public gx::extension::GXEditBoxDelegate {
public:
    static gx::GXObjectPtr<OnlineArenaCreatePanel> create();

    void detach() override;
    void updateLocalPlayerOptions();

    static std::string modeWord(int mode);
    static int timeoutSeconds(int mode, int choice, int custom);
    int getGameMode() const;
    std::string getGameName();
    std::string getDefaultGameName();
    std::string getGamePassword() const;
    bool isAutomaticDefeatedRedeployEnabled() const;
    int getMinKarma();
    int getTimeoutChoice(int mode) const;
    int getCustomTimeout(int mode) const;
    // The configuration the create button sends, from the settings.
    async::AsyncGameConfig buildConfiguration();

    gx::extension::GXRadioButtonGroup* getGameModeGroup() const;
    gx::extension::GXRadioButtonGroup* getTimeoutGroup(int mode) const;
    gx::extension::GXPopupRadioButtonGroup* getPlayersPopup() const { return _players; }
    gx::extension::GXPopupRadioButtonGroup* getFirstPlayerPopup() const { return _firstPlayer; }
    gx::extension::GXPopupRadioButtonGroup* getMinKarmaPopup() const { return _minKarma; }
    gx::extension::GXPopupRadioButtonGroup* getRankedPopup() const { return _ranked; }
    gx::extension::ControlSwitchController* getPrivateSwitch() const { return _privateSwitch.get(); }
    gx::extension::ControlSwitchController* getAutoRedeploySwitch() const { return _autoRedeploySwitch.get(); }
    gx::extension::GXControlButton* getCreateButton() const;
    gx::GXNode* getPasswordLabel() const { return gamePasswordLabel; }
    gx::extension::GXEditBox* getGameNameEditBox() const;
    ExpansionsPanelController* getExpansions() const { return _expansions.get(); }

    // Handlers (the layout's controls call them).
    void _onCreateClicked(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _showDefinePasswordMessageBox(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _onTimeoutSelected(int mode, int tag, bool changed);
    void _onCustomTimeoutEntered(int mode, int seconds);
    void _installGameCreatedListener() override;
    // Closes the box that told of a creation without an answer (the screen tells of the server instead).
    void dropNoAnswerBox();

    void _onPrivateSwitchChanged(bool on);
    void _onAutoRedeploySwitchChanged(bool on);
    void editBoxDidBeginEditing(gx::extension::GXEditBox* box) override;
    void editBoxDidEndEditing(gx::extension::GXEditBox* box) override;

protected:
    OnlineArenaCreatePanel() = default;
    ~OnlineArenaCreatePanel() override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _makePopups();
    void _updateGameMode();
    void _updateAutomaticDefeatedRedeploy();
    void _updatePrivateGame();
    void _updateFirstPlayerButtons();
    void _updateMinKarmaButtons();
    void _updateGameName();
    void _setTimeoutButtonTitle(gx::extension::GXControl* button, int mode, int tag);
    void _refreshTimeoutTitles(int mode);
    void _setSwitch(gx::extension::ControlSwitchController* control, bool on);
    void _createGame(const std::shared_ptr<gx::extension::UISession>& session);
    void _onGameCreated(const std::error_code& error, const std::shared_ptr<const async::GameDetails>& result);
    void _failed(const std::error_code& error);

    gx::GXObjectPtr<ExpansionsPanelController> _expansions;
    gx::GXObjectPtr<gx::extension::ControlSwitchController> _autoRedeploySwitch;
    gx::GXObjectPtr<gx::extension::ControlSwitchController> _privateSwitch;
    gx::GXObjectPtr<gx::extension::EditBoxController> _gameName;
    gx::extension::MessageBoxSlot _customTimeoutBox;
    UnansweredCreation _unanswered;
    gx::extension::GXPopupRadioButtonGroup* _players = nullptr;
    gx::extension::GXPopupRadioButtonGroup* _firstPlayer = nullptr;
    gx::extension::GXPopupRadioButtonGroup* _minKarma = nullptr;
    gx::extension::GXPopupRadioButtonGroup* _ranked = nullptr;
    bool _editing = false;
    bool _settingSwitch = false;

    gx::GXNode* expansionsControllerHost = nullptr;
    gx::GXNode* autoRedeployIndicator = nullptr;
    gx::GXNode* privateGameIndicator = nullptr;
    gx::GXNode* gamePasswordLabel = nullptr;
    gx::GXNode* gamePasswordButton = nullptr;
    gx::GXNode* gameModeIndicator = nullptr;
    gx::GXNode* gameModeRadioButtonGroup = nullptr;
    gx::GXNode* singleSessionTimeoutButtons = nullptr;
    gx::GXNode* turnBasedTimeoutButtons = nullptr;
    gx::GXNode* settingsSupport = nullptr;
    gx::GXNode* nbPlayersTriggerButton = nullptr;
    gx::GXNode* firstPlayerTriggerButton = nullptr;
    gx::GXNode* minKarmaTriggerButton = nullptr;
    gx::GXNode* rankedTriggerButton = nullptr;
    gx::GXNode* createButton = nullptr;
};

} // namespace kvapp
