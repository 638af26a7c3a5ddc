/*
 * Lets the player set up an arena game and asks the server to create it. The options go into the
 * user defaults as they are chosen, and both the view and buildConfiguration read them back from
 * there, so the stored settings rather than the widgets describe the game; the password is kept
 * through LobbySecrets instead. _fillBindings prepares the embedded controls and _didLoad
 * completes them before handlers and values are set. Create then runs from sign-in through
 * _createGame to _onGameCreated or _failed, and both of these give the button back.
 */
#include "kvonline/arena/OnlineArenaCreatePanel.h"

#include "kvonline/arena/LobbySecrets.h"

#include "kvoffline/ExpansionsPanelController.h"

#include "kvapp/EngineCommand.h"

#include "onlineui/boxes/CustomTimeoutMessageBoxController.h"
#include "onlineui/games/OnlineGamesManager.h"
#include "onlineui/players/Durations.h"
#include "onlineui/session/UISession.h"

#include "analytics/Tracker.h"
#include "groundfloor/ControlSwitchController.h"
#include "groundfloor/EditBoxController.h"
#include "groundfloor/GXRadioButtonGroup.h"
#include "groundfloor/MessageBoxController.h"
#include "gx/GXOperationPool.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXStringPool.h"
#include "gx/GXUserDefault.h"
#include "gxext/controls/GXControlButton.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/GameOptions.h"

#include <webservices/Authentication.h>

#include <VRN/StringUtils.h>

#include <random>

namespace kvapp {

using gx::extension::ControlSwitchController;
using gx::extension::GXControl;
using gx::extension::GXControlButton;
using gx::extension::GXControlEvent;
using gx::extension::GXPopupRadioButtonGroup;
using gx::extension::GXRadioButtonGroup;
using gx::extension::MessageBoxController;

namespace {

// The two modes are stored under "onlineGameMode" as 1 and 2, while the radio buttons carry tags 0
// and 1; the click handler and _updateGameMode translate between them.
constexpr int kSingleSession = 1;
constexpr int kTurnBased = 2;
// Stands in for the player's karma while no local player is known, and is the ceiling from which
// getMinKarma searches for the lowest button.
constexpr int kDefaultKarma = 100;
const char* const kReason = "OnlineArenaCreatePanel::_onCreateClicked";

gx::GXUserDefault* defaults() { return gx::GXUserDefault::sharedUserDefault(); }
std::string createPanelText(const std::string& key) { return gx::GXStringPool::sharedInstance()->stdStringForKey(key); }

int intSetting(const std::string& key, int fallback) { return defaults()->getIntegerForKey(key.c_str(), fallback); }
bool boolSetting(const std::string& key, bool fallback) { return defaults()->getBoolForKey(key.c_str(), fallback); }
// Written the moment the player chooses, so the panel reopens with it.
void store(const std::string& key, int value)
{
    defaults()->setIntegerForKey(key.c_str(), value);
    defaults()->flush();
}
void store(const std::string& key, bool value)
{
    defaults()->setBoolForKey(key.c_str(), value);
    defaults()->flush();
}
void store(const std::string& key, const std::string& value)
{
    defaults()->setStringForKey(key.c_str(), value);
    defaults()->flush();
}

// Leaves the node as it is when it is null, is no sprite or the frame is not found, so a layout
// without the indicator still works.
void showFrame(gx::GXNode* node, const char* frame)
{
    if (auto* sprite = dynamic_cast<gx::GXSprite*>(node))
        if (gx::GXSpriteFrame* picture = gx::GXSpriteFrame::spriteFrameWithName(frame))
            sprite->setDisplayFrame(picture);
}

void setCreateShown(gx::GXNode* node, bool shown)
{
    if (node)
        node->setVisible(shown);
}

// The new popup is retained before the old one is released, so passing the popup already in the
// slot cannot destroy it. A null popup just empties the slot, which is how the destructor uses it.
void retainInto(GXPopupRadioButtonGroup*& slot, GXPopupRadioButtonGroup* popup)
{
    if (popup)
        popup->retain();
    if (slot)
        slot->release();
    slot = popup;
}

} // namespace

gx::GXObjectPtr<OnlineArenaCreatePanel> OnlineArenaCreatePanel::create()
{
    auto panel = gx::GXObjectPtr<OnlineArenaCreatePanel>::adopt(new OnlineArenaCreatePanel());
    panel->load("OnlineArenaCreatePanel", false);
    return panel;
}

OnlineArenaCreatePanel::~OnlineArenaCreatePanel()
{
    // The edit box is told to forget its delegate first, since it may outlive the panel and would
    // otherwise call into a destroyed object.
    if (gx::extension::GXEditBox* box = getGameNameEditBox())
        box->setDelegate(nullptr);
    for (GXPopupRadioButtonGroup** popup : {&_players, &_firstPlayer, &_minKarma, &_ranked})
        retainInto(*popup, nullptr);
    // These are the raw node members bound in _fillBindings, each released once if the layout
    // filled it. A node added there needs its entry here too.
    for (gx::GXNode* node :
         {expansionsControllerHost, autoRedeployIndicator, privateGameIndicator, gamePasswordLabel, gamePasswordButton,
          gameModeIndicator, gameModeRadioButtonGroup, singleSessionTimeoutButtons, turnBasedTimeoutButtons,
          settingsSupport, nbPlayersTriggerButton, firstPlayerTriggerButton, minKarmaTriggerButton, rankedTriggerButton,
          createButton})
        if (node)
            node->release();
}

// ---------------------------------------------------------------- settings

std::string OnlineArenaCreatePanel::modeWord(int mode)
{
    // The word is part of the settings' keys, so changing it would lose the choices players have
    // already stored. Any mode other than 1 counts as turn-based.
    return mode == kSingleSession ? "singleSession" : "turnBased";
}

int OnlineArenaCreatePanel::timeoutSeconds(int mode, int choice, int custom)
{
    // Choices 0 and 1 are fixed times: 10 or 15 minutes in a single session, 30 minutes or 15 days
    // (15 x 86400 = 1296000) turn-based. Any other choice returns the custom time, which is 0
    // while none was entered.
    if (choice == 0)
        return mode == kSingleSession ? 600 : 1800;
    if (choice == 1)
        return mode == kSingleSession ? 900 : 1296000;
    return custom;
}

int OnlineArenaCreatePanel::getGameMode() const { return intSetting("onlineGameMode", kSingleSession); }

std::string OnlineArenaCreatePanel::getGameName()
{
    // An empty stored name stands for the default one, so the name follows the local player until
    // the player types another.
    const std::string name = defaults()->getStringForKey("OnlineArenaCreate_GameName", "");
    return name.empty() ? getDefaultGameName() : name;
}

std::string OnlineArenaCreatePanel::getDefaultGameName()
{
    OnlineArenaPanelDelegate* delegate = getDelegate();
    auto local = delegate ? delegate->getLocalPlayer() : nullptr;
    // Until the delegate knows the local player the default name is empty; _createGame makes up
    // for that with the session's name.
    if (!local)
        return std::string();
    return VRN::StringUtils::format(createPanelText("DefaultGameNameFormat").c_str(), local->getDisplayName().c_str());
}

std::string OnlineArenaCreatePanel::getGamePassword() const { return LobbySecrets::getGamePassword(); }

bool OnlineArenaCreatePanel::isAutomaticDefeatedRedeployEnabled() const
{
    const int mode = getGameMode();
    // Each mode remembers its own switch under its own key. With nothing stored, redeploy is on
    // for turn-based games and off for a single session.
    return boolSetting("automaticDefeatedRedeployEnabled_" + modeWord(mode), mode != kSingleSession);
}

int OnlineArenaCreatePanel::getMinKarma()
{
    // The fallback is the smallest tag among the buttons, never above 100: tags 0, 50 and 90 give
    // 0. Before the popup exists there are no buttons to ask and the fallback is 100. A stored
    // choice wins over both.
    int lowest = kDefaultKarma;
    if (_minKarma)
        _minKarma->visitButtons([&lowest](GXControl* button) {
            lowest = std::min(lowest, button->getTag());
            return false;
        });
    return intSetting("OnlineArenaCreate_MinKarma", lowest);
}

// The mode's word and the suffix are joined without a separator, as in "singleSessionturnTimeout";
// _onTimeoutSelected and _onCustomTimeoutEntered write the same keys and must match.
int OnlineArenaCreatePanel::getTimeoutChoice(int mode) const { return intSetting(modeWord(mode) + "turnTimeout", 0); }
int OnlineArenaCreatePanel::getCustomTimeout(int mode) const { return intSetting(modeWord(mode) + "customTimeout", 0); }

// ---------------------------------------------------------------- loading

void OnlineArenaCreatePanel::_fillBindings(gx::extension::GXBBindings& bindings)
{
    OnlineArenaPanel::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("expansionsControllerHost", &expansionsControllerHost);
    // The handlers keep the sentinel and not the panel: they find it through sentinel->object, do
    // nothing when that is null, and so do not keep the panel alive.
    auto sentinel = sharedSentinel();
    _autoRedeploySwitch = ControlSwitchController::create("AutoRedeploySwitch");
    _autoRedeploySwitch->prepareEmbeddedLoading(bindings);
    _autoRedeploySwitch->onValueChanged = [sentinel](ControlSwitchController* control) {
        // _settingSwitch is true while _setSwitch moves the control itself; without this test,
        // showing a stored value would be handled as a choice of the player.
        if (auto* self = static_cast<OnlineArenaCreatePanel*>(sentinel->object); self && !self->_settingSwitch)
            self->_onAutoRedeploySwitchChanged(control->isOn());
    };
    members->addMember("autoRedeployIndicator", &autoRedeployIndicator);
    _privateSwitch = ControlSwitchController::create("PrivateGameSwitch");
    _privateSwitch->prepareEmbeddedLoading(bindings);
    _privateSwitch->onValueChanged = [sentinel](ControlSwitchController* control) {
        if (auto* self = static_cast<OnlineArenaCreatePanel*>(sentinel->object); self && !self->_settingSwitch)
            self->_onPrivateSwitchChanged(control->isOn());
    };
    const std::pair<const char*, gx::GXNode**> nodes[] = {{"privateGameIndicator", &privateGameIndicator},
                                                          {"gamePasswordLabel", &gamePasswordLabel},
                                                          {"gamePasswordButton", &gamePasswordButton},
                                                          {"gameModeIndicator", &gameModeIndicator},
                                                          {"gameModeRadioButtonGroup", &gameModeRadioButtonGroup},
                                                          {"singleSessionTimeoutButtons", &singleSessionTimeoutButtons},
                                                          {"turnBasedTimeoutButtons", &turnBasedTimeoutButtons},
                                                          {"settingsSupport", &settingsSupport},
                                                          {"nbPlayersTriggerButton", &nbPlayersTriggerButton},
                                                          {"firstPlayerTriggerButton", &firstPlayerTriggerButton},
                                                          {"minKarmaTriggerButton", &minKarmaTriggerButton},
                                                          {"rankedTriggerButton", &rankedTriggerButton}};
    for (const auto& [name, slot] : nodes)
        members->addMember(name, slot);
    _gameName = gx::GXObjectPtr<gx::extension::EditBoxController>::adopt(new gx::extension::EditBoxController());
    _gameName->bindMembersWithPrefix("gameName", bindings);
    members->addMember("createButton", &createButton);
}

void OnlineArenaCreatePanel::_didLoad()
{
    OnlineArenaPanel::_didLoad();
    _expansions = ExpansionsPanelController::create("NakedExpansionsPanelController", 4);
    if (_expansions)
        _expansions->fitInto(expansionsControllerHost);
    // The embedded controls are completed before their values are set, because _setSwitch silently
    // returns as long as there is no control to set.
    _autoRedeploySwitch->completeEmbeddedLoading();
    _updateAutomaticDefeatedRedeploy();
    _privateSwitch->completeEmbeddedLoading();
    _setSwitch(_privateSwitch.get(), boolSetting("privateGame", false));
    if (auto* button = dynamic_cast<GXControl*>(gamePasswordButton))
        button->addTarget(this, gxcontrol_selector(OnlineArenaCreatePanel::_showDefinePasswordMessageBox),
                          GXControlEvent::TouchDown);
    _updatePrivateGame();
    auto sentinel = sharedSentinel();
    if (GXRadioButtonGroup* group = getGameModeGroup())
        group->setButtonClickedHandler([sentinel](GXRadioButtonGroup*, GXControl* button, bool changed) {
            auto* self = static_cast<OnlineArenaCreatePanel*>(sentinel->object);
            // A click on the mode already chosen changes nothing. A real change also refreshes the
            // redeploy switch, since that setting is kept per mode.
            if (!self || !changed)
                return;
            store("onlineGameMode", button->getTag() == 0 ? kSingleSession : kTurnBased);
            self->_updateGameMode();
            self->_updateAutomaticDefeatedRedeploy();
        });
    for (int mode : {kSingleSession, kTurnBased})
        _refreshTimeoutTitles(mode);
    // Both groups are prepared at once, whichever mode is current; _updateGameMode then only shows
    // one and hides the other. Each handler captures its own mode, so a click is stored for the
    // group it came from.
    for (int mode : {kSingleSession, kTurnBased})
        if (GXRadioButtonGroup* group = getTimeoutGroup(mode)) {
            group->setButtonClickedHandler([sentinel, mode](GXRadioButtonGroup*, GXControl* button, bool changed) {
                if (auto* self = static_cast<OnlineArenaCreatePanel*>(sentinel->object))
                    self->_onTimeoutSelected(mode, button->getTag(), changed);
            });
            group->selectButtonByTag(getTimeoutChoice(mode));
        }
    _updateGameMode();
    _makePopups();
    _gameName->completeEmbeddedLoading();
    if (gx::extension::GXEditBox* box = getGameNameEditBox()) {
        // The delegate is set after the box has finished loading, and the destructor takes it
        // back.
        box->setDelegate(this);
        box->setClearButtonMode(3);
    }
    if (GXControlButton* button = getCreateButton())
        button->addTarget(this, gxcontrol_selector(OnlineArenaCreatePanel::_onCreateClicked),
                          GXControlEvent::TouchUpInside);
}

void OnlineArenaCreatePanel::_makePopups()
{
    auto sentinel = sharedSentinel();
    auto make = [this](const char* layout, gx::GXNode* trigger) {
        return GXPopupRadioButtonGroup::createFromLayout(layout, dynamic_cast<GXControlButton*>(trigger),
                                                         settingsSupport);
    };
    // Wraps a popup's action so that it runs only for a panel that still exists and a choice that
    // really changed; the action gets the panel and the tag of the button.
    auto onChoice = [sentinel](std::function<void(OnlineArenaCreatePanel*, int)> apply) {
        return [sentinel, apply](GXRadioButtonGroup*, GXControl* button, bool changed) {
            if (auto* self = static_cast<OnlineArenaCreatePanel*>(sentinel->object); self && changed)
                apply(self, button->getTag());
        };
    };
    retainInto(_players, make("NbPlayers_PopupRadioButtonGroup", nbPlayersTriggerButton));
    if (_players) {
        _players->setButtonClickedHandler(onChoice([](OnlineArenaCreatePanel* self, int tag) {
            store("OnlineArenaCreate_NbPlayers", tag);
            // The number of players decides which first-player buttons may be chosen, so they are
            // refreshed with each change.
            self->_updateFirstPlayerButtons();
        }));
        _players->selectButtonByTag(intSetting("OnlineArenaCreate_NbPlayers", 2));
    }
    retainInto(_firstPlayer, make("FirstPlayer_PopupRadioButtonGroup", firstPlayerTriggerButton));
    if (_firstPlayer) {
        _firstPlayer->setButtonClickedHandler(
            onChoice([](OnlineArenaCreatePanel*, int tag) { store("OnlineArenaCreate_FirstPlayer", tag); }));
        _firstPlayer->selectButtonByTag(intSetting("OnlineArenaCreate_FirstPlayer", 1));
    }
    // Runs once both popups had their chance to be made, because it needs the two of them and
    // returns when either is missing.
    _updateFirstPlayerButtons();
    retainInto(_minKarma, make("MinKarma_PopupRadioButtonGroup", minKarmaTriggerButton));
    if (_minKarma) {
        _minKarma->setButtonClickedHandler(
            onChoice([](OnlineArenaCreatePanel*, int tag) { store("OnlineArenaCreate_MinKarma", tag); }));
        _minKarma->setSelectionHandler([](GXRadioButtonGroup*, GXControl* button, bool selected) {
            button->setSelected(selected);
            button->setScale(selected ? 1.3f : 1.0f);
        });
        // getMinKarma looks through this popup's buttons for its fallback, so _minKarma has to be
        // filled before this call.
        _minKarma->selectButtonByTag(getMinKarma());
    }
    _updateMinKarmaButtons();
    retainInto(_ranked, make("Ranked_PopupRadioButtonGroup", rankedTriggerButton));
    if (_ranked) {
        _ranked->setButtonClickedHandler(
            onChoice([](OnlineArenaCreatePanel*, int tag) { store("OnlineArenaCreate_Ranked", tag == 1); }));
        _ranked->setAnchorRefreshHandler([](GXPopupRadioButtonGroup* popup) {
            GXControlButton* trigger = popup->getAnchorButton();
            GXControl* chosen = popup->getSelectedButton();
            // With no button selected yet the stored setting decides the picture, so the trigger
            // is right from the start.
            const bool ranked = chosen ? chosen->getTag() == 1 : boolSetting("OnlineArenaCreate_Ranked", false);
            gx::GXSpriteFrame* frame = gx::GXSpriteFrame::spriteFrameWithName(ranked ? "advSettings-podium-on.png"
                                                                                     : "advSettings-podium-off.png");
            if (!trigger || !frame)
                return;
            trigger->setBackgroundSpriteFrameForAllStates(frame);
            // The trigger takes the size of the new frame, so the two pictures need not be equally
            // large.
            trigger->setPreferredSize(frame->getRect().size);
        });
        // The setting is a yes or no while the buttons carry tags: 1 for ranked, 0 for unranked.
        // The click handler makes the reverse step with tag == 1.
        _ranked->selectButtonByTag(boolSetting("OnlineArenaCreate_Ranked", false) ? 1 : 0);
        _ranked->refreshAnchorButton();
    }
}

// ---------------------------------------------------------------- option handlers

void OnlineArenaCreatePanel::_setSwitch(ControlSwitchController* control, bool on)
{
    // A switch that is missing or not yet loaded is skipped, so the update methods may call this
    // without checking.
    if (!control || !control->getControlSwitch())
        return;
    // setOn reports a change like a touch: this one is the panel's own.
    _settingSwitch = true;
    control->getControlSwitch()->setOn(on, false);
    // The flag must drop again right after setOn; left standing, it would make both switches deaf
    // to the player's touches.
    _settingSwitch = false;
}

void OnlineArenaCreatePanel::_onAutoRedeploySwitchChanged(bool on)
{
    // Stored under the current mode only, so the other mode keeps its own answer.
    store("automaticDefeatedRedeployEnabled_" + modeWord(getGameMode()), on);
    _updateAutomaticDefeatedRedeploy();
}

void OnlineArenaCreatePanel::_onPrivateSwitchChanged(bool on)
{
    // A private game needs a password. Without one the setting is not stored yet; the box asks for
    // it, and its answer stores the setting and redraws the switch. Turning the switch off keeps
    // the password for the next time.
    if (on && getGamePassword().empty()) {
        _showDefinePasswordMessageBox();
        return;
    }
    store("privateGame", on);
    _updatePrivateGame();
}

void OnlineArenaCreatePanel::_showDefinePasswordMessageBox(gx::GXObject*, unsigned int)
{
    auto sentinel = sharedSentinel();
    _showPasswordMessageBox(
        createPanelText("DefinePassword_Title"), createPanelText("DefinePassword_Message"),
        createPanelText("MessageBox_OK"), createPanelText("MessageBox_Cancel"),
        [sentinel](const std::string& password) {
            auto* self = static_cast<OnlineArenaCreatePanel*>(sentinel->object);
            if (!self)
                return;
            // The game becomes private only if a password was given and could be written.
            // Otherwise the setting stays as it was, and _updatePrivateGame puts the switch back
            // to what is stored.
            if (!password.empty() && LobbySecrets::setGamePassword(password))
                store("privateGame", true);
            self->_updatePrivateGame();
        },
        getGamePassword());
}

void OnlineArenaCreatePanel::_onTimeoutSelected(int mode, int tag, bool changed)
{
    const std::string key = modeWord(mode) + "turnTimeout";
    // The fixed times are stored at once, and so is a custom time that already exists when the
    // player changes over to it. The box opens when no custom time exists, or when the custom
    // button is clicked while already selected, which lets the player alter the time.
    if (tag == 0 || tag == 1 || (tag == 2 && changed && getCustomTimeout(mode) > 0)) {
        store(key, tag);
        return;
    }
    // A second box over the first would answer the question twice.
    if (_customTimeoutBox.isAwaitingChoice())
        return;
    // The numbers handed to the box differ by mode, 240 and 3600 for a single session, 600 and
    // 1296000 for turn-based, and the time entered so far goes along with them.
    const bool single = mode == kSingleSession;
    auto sentinel = sharedSentinel();
    auto box = gx::extension::CustomTimeoutMessageBoxController::create(
        mode, static_cast<unsigned>(std::max(0, getCustomTimeout(mode))), single ? 240u : 600u,
        single ? 3600u : 1296000u, [sentinel, mode](int, int seconds) {
            if (auto* self = static_cast<OnlineArenaCreatePanel*>(sentinel->object))
                self->_onCustomTimeoutEntered(mode, seconds);
        });
    if (box)
        _customTimeoutBox.showInRunningScene(*box);
}

void OnlineArenaCreatePanel::_onCustomTimeoutEntered(int mode, int seconds)
{
    const std::string word = modeWord(mode);
    // Zero or less means no new time: the one entered earlier stays in force. If there is none
    // either, the choice falls back to the first fixed time, so choice 2 is never stored here
    // without a time behind it.
    if (seconds <= 0)
        seconds = getCustomTimeout(mode);
    if (seconds <= 0) {
        if (GXRadioButtonGroup* group = getTimeoutGroup(mode))
            group->selectButtonByTag(0);
        store(word + "turnTimeout", 0);
        return;
    }
    // The time is stored before the choice and the button that rely on it. Entering 1200 for a
    // single session leaves customTimeout at 1200 and turnTimeout at 2, and the refresh then puts
    // the new time in the title.
    store(word + "customTimeout", seconds);
    store(word + "turnTimeout", 2);
    if (GXRadioButtonGroup* group = getTimeoutGroup(mode))
        group->selectButtonByTag(2);
    _refreshTimeoutTitles(mode);
}

void OnlineArenaCreatePanel::editBoxDidBeginEditing(gx::extension::GXEditBox* box)
{
    // While this is set _updateGameName leaves the box alone, so news of the local player does not
    // overwrite what is being typed.
    if (box == getGameNameEditBox())
        _editing = true;
}

void OnlineArenaCreatePanel::editBoxDidEndEditing(gx::extension::GXEditBox* box)
{
    if (box != getGameNameEditBox())
        return;
    // Cleared before _updateGameName below, which would otherwise return at once.
    _editing = false;
    const std::string text = box->getText();
    // A text equal to the default is stored as empty, so it keeps following the player's display
    // name. Clearing the box has the same result, and the update then shows the default again.
    store("OnlineArenaCreate_GameName", text == getDefaultGameName() ? std::string() : text);
    _updateGameName();
}

// ---------------------------------------------------------------- view

GXRadioButtonGroup* OnlineArenaCreatePanel::getGameModeGroup() const
{
    return dynamic_cast<GXRadioButtonGroup*>(gameModeRadioButtonGroup);
}

GXRadioButtonGroup* OnlineArenaCreatePanel::getTimeoutGroup(int mode) const
{
    return dynamic_cast<GXRadioButtonGroup*>(mode == kSingleSession ? singleSessionTimeoutButtons
                                                                    : turnBasedTimeoutButtons);
}

GXControlButton* OnlineArenaCreatePanel::getCreateButton() const
{
    return dynamic_cast<GXControlButton*>(createButton);
}

gx::extension::GXEditBox* OnlineArenaCreatePanel::getGameNameEditBox() const
{
    return _gameName ? _gameName->getEditBox() : nullptr;
}

void OnlineArenaCreatePanel::updateLocalPlayerOptions()
{
    // Both depend on the local player: the default name contains the display name, and the karma
    // buttons are enabled up to the player's karma.
    _updateGameName();
    _updateMinKarmaButtons();
}

void OnlineArenaCreatePanel::_updateGameMode()
{
    const int mode = getGameMode();
    if (GXRadioButtonGroup* group = getGameModeGroup())
        group->selectButtonByTag(mode == kSingleSession ? 0 : 1);
    // The icon and the visible timeout buttons follow the stored mode, so the handler has to store
    // the new mode before it calls this.
    showFrame(gameModeIndicator,
              mode == kSingleSession ? "online_arena-single-icon.png" : "online_arena-turn-icon.png");
    setCreateShown(singleSessionTimeoutButtons, mode == kSingleSession);
    setCreateShown(turnBasedTimeoutButtons, mode != kSingleSession);
}

void OnlineArenaCreatePanel::_updateAutomaticDefeatedRedeploy()
{
    const bool enabled = isAutomaticDefeatedRedeployEnabled();
    showFrame(autoRedeployIndicator, enabled ? "advSettings-shield-on.png" : "advSettings-shield-off.png");
    // Goes through _setSwitch, so showing the value does not store it again.
    _setSwitch(_autoRedeploySwitch.get(), enabled);
}

void OnlineArenaCreatePanel::_updatePrivateGame()
{
    const std::string password = getGamePassword();
    // The game is shown as private only when the setting is on and a password exists; a setting
    // without a password shows an open lock, a hidden label and the switch off.
    const bool shown = boolSetting("privateGame", false) && !password.empty();
    showFrame(privateGameIndicator, shown ? "advSettings-cadenas-on.png" : "advSettings-cadenas-off.png");
    if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(gamePasswordLabel))
        label->setString(password.c_str());
    setCreateShown(gamePasswordLabel, shown);
    // The password button is disabled as well as hidden, so it takes no touches while the game is
    // public.
    if (auto* button = dynamic_cast<GXControl*>(gamePasswordButton))
        button->setEnabled(shown);
    setCreateShown(gamePasswordButton, shown);
    _setSwitch(_privateSwitch.get(), shown);
}

void OnlineArenaCreatePanel::_updateFirstPlayerButtons()
{
    if (!_firstPlayer || !_players)
        return;
    GXControl* chosen = _players->getSelectedButton();
    // Takes the selected button first and the stored number when none is selected. With 3 players,
    // first-player tags up to 3 are enabled and tag 4 is not.
    const int players = chosen ? chosen->getTag() : intSetting("OnlineArenaCreate_NbPlayers", 2);
    _firstPlayer->visitButtons([this, players](GXControl* button) {
        _firstPlayer->setButtonEnabled(button, button->getTag() <= players);
        return false;
    });
}

void OnlineArenaCreatePanel::_updateMinKarmaButtons()
{
    if (!_minKarma)
        return;
    OnlineArenaPanelDelegate* delegate = getDelegate();
    auto local = delegate ? delegate->getLocalPlayer() : nullptr;
    const int karma = local ? local->karma : kDefaultKarma;
    _minKarma->visitButtons([this, karma](GXControl* button) {
        // A player cannot ask for more karma than they have: with 80, a button tagged 80 stays
        // enabled while 90 is disabled and dimmed. As long as the local player is unknown 100 is
        // assumed, and updateLocalPlayerOptions corrects the buttons later.
        const bool enabled = button->getTag() <= karma;
        _minKarma->setButtonEnabled(button, enabled);
        button->setOpacity(enabled ? 255 : 64);
        return false;
    });
}

void OnlineArenaCreatePanel::_updateGameName()
{
    if (_editing)
        return;
    if (gx::extension::GXEditBox* box = getGameNameEditBox())
        box->setText(getGameName().c_str());
}

void OnlineArenaCreatePanel::_setTimeoutButtonTitle(GXControl* control, int mode, int tag)
{
    auto* button = dynamic_cast<GXControlButton*>(control);
    if (!button)
        return;
    const int seconds = timeoutSeconds(mode, tag, getCustomTimeout(mode));
    std::string title;
    // Only the custom button can get here, since the fixed choices are above zero; its title then
    // says that no time is set.
    if (seconds <= 0) {
        title = createPanelText("OnlineArena_UndefinedCustomTimeout");
    } else {
        const std::string text = gx::extension::formatDurationInLargestUnit(seconds, true);
        // The custom time is placed in a localised format. The fixed ones have each space turned
        // into a line break, so a text such as "10 min" stands on two lines.
        title = tag == 2
                    ? VRN::StringUtils::format(createPanelText("OnlineArena_CustomTimeoutFormat").c_str(), text.c_str())
                    : VRN::StringUtils::replaceAll(text, " ", "\n");
    }
    button->setTitleForAllStates(title);
}

void OnlineArenaCreatePanel::_refreshTimeoutTitles(int mode)
{
    if (GXRadioButtonGroup* group = getTimeoutGroup(mode))
        for (int tag : {0, 1, 2})
            _setTimeoutButtonTitle(group->getButtonByTag(tag), mode, tag);
}

// ---------------------------------------------------------------- creating the game

async::AsyncGameConfig OnlineArenaCreatePanel::buildConfiguration()
{
    // Mode, players and first player are read once, because they go both to the server's
    // configuration and to the engine's options, and the two must agree.
    const int mode = getGameMode();
    const int players = intSetting("OnlineArenaCreate_NbPlayers", 2);
    const int first = intSetting("OnlineArenaCreate_FirstPlayer", 1);
    async::AsyncGameConfig config;
    config.isPrivate = boolSetting("privateGame", false);
    // The password goes out with a private game only.
    if (config.isPrivate)
        config.password = getGamePassword();
    config.name = getGameName();
    // Minimum and maximum are the same, so the game is for exactly the number of players chosen.
    config.minPlayers = config.maxPlayers = static_cast<std::int16_t>(players);
    config.timeout = timeoutSeconds(mode, getTimeoutChoice(mode), getCustomTimeout(mode));
    config.gameMode = mode == kSingleSession ? async::AsyncGameConfig::RealTime : async::AsyncGameConfig::TurnBased;
    config.minKarma = static_cast<std::int16_t>(getMinKarma());
    config.minRankScore = 0;
    config.firstPlayer = static_cast<std::int16_t>(first);
    config.firstUserDataRound = false;
    config.watchable = false;
    config.rated = boolSetting("OnlineArenaCreate_Ranked", false);
    config.observers = async::AsyncGameConfig::All;
    config.rulesEngineVersion = 0;
    auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
    options->automaticDefeatedRedeploy = isAutomaticDefeatedRedeployEnabled();
    options->nbrPlayers = players;
    options->playMode = 2;
    options->firstPlayer = first;
    // Each configuration draws a new seed, so two games with equal settings do not share one on
    // purpose.
    options->seed = static_cast<int32_t>(std::random_device()());
    if (_expansions) {
        _expansions->applySelection(*options);
        Tracking::Tracker::getInstance().events.get<Tracking::Match::activated_dlc_field>() =
            _expansions->getSelectedExpansionNames();
    }
    EngineCommand::applyMaxTurn(options);
    // The options travel as bytes inside the configuration. Expansions and the turn limit are
    // applied before this point; a change to the options after it would not reach the server.
    const std::vector<uint8_t> bytes = options->serialize();
    config.data.assign(bytes.begin(), bytes.end());
    return config;
}

void OnlineArenaCreatePanel::_onCreateClicked(gx::GXObject*, unsigned int)
{
    if (!getDelegate())
        return;
    // Disabled until the attempt ends, so a second click cannot ask for a second game. The
    // delegate is tested first, because returning after this line would leave the button disabled.
    if (GXControlButton* button = getCreateButton())
        button->setEnabled(false);
    // Unlike the option handlers, the request holds a reference to the panel, which therefore
    // lives until the answer has been handled.
    gx::GXObjectPtr<OnlineArenaCreatePanel> self(this);
    authentication::AuthenticationManager::authenticate(
        false, kReason, [self](std::shared_ptr<authentication::OnlineSession> online) {
            auto session = std::dynamic_pointer_cast<gx::extension::UISession>(online);
            if (!session || !session->isAuthenticated())
                return self->_failed(std::error_code());
            self->_createGame(session);
        });
}

void OnlineArenaCreatePanel::_installGameCreatedListener()
{
    auto* manager = gx::extension::OnlineGamesManager::getInstance();
    if (!manager)
        return;
    // The listener holds a reference to the panel, so the panel cannot go away while it is
    // installed; detach() removes it.
    gx::GXObjectPtr<OnlineArenaCreatePanel> self(this);
    manager->gameCreatedListener = [self](const async::cva::GameCreatedRequest& message) {
        if (message.has_invited_by())
            return; // a game from an invitation, not this lobby's
        auto details = std::make_shared<const async::GameDetails>(message.details());
        Tracking::Tracker::getInstance().events.get<Tracking::Match::match_session_id_field>() =
            std::to_string(details->gameId);
        if (OnlineArenaPanelDelegate* delegate = self->getDelegate())
            delegate->lobbyGameCreated(self.get(), std::error_code(), details);
    };
}

void OnlineArenaCreatePanel::_createGame(const std::shared_ptr<gx::extension::UISession>& session)
{
    async::AsyncGameConfig config = buildConfiguration();
    // Created before the lobby's list named the local player: the game still goes by its creator's name.
    if (config.name.empty() && !session->getLocalPlayerName().empty())
        config.name = VRN::StringUtils::format(createPanelText("DefaultGameNameFormat").c_str(),
                                               session->getLocalPlayerName().c_str());
    // Installed before the request is sent, so the message about the new game finds its listener
    // even if it comes ahead of the answer.
    _installGameCreatedListener();
    gx::GXObjectPtr<OnlineArenaCreatePanel> self(this);
    session->lobbyCreateGame(
        config, [self](const std::error_code& error, const std::shared_ptr<const async::CreateGameResult>& result) {
            self->_onGameCreated(error, result);
        });
}

void OnlineArenaCreatePanel::_onGameCreated(const std::error_code& error,
                                            const std::shared_ptr<const async::GameDetails>& result)
{
    Tracking::Tracker::getInstance().events.get<Tracking::Match::launch_method_field>() = Tracking::LobbyAction::create;
    if (error || !result) {
        _failed(error);
        return;
    }
    // The arena is called after the lock is let go: it may detach this panel.
    if (OnlineArenaPanelDelegate* delegate = getDelegate()) {
        // The delegate prepares the game before it is asked to open it. The caller's callback
        // still holds the panel, so it survives being detached by the arena here.
        delegate->prepareGame(result);
        delegate->openGameCreated(this, error, result);
    }
    gx::GXObjectPtr<OnlineArenaCreatePanel> self(this);
    // The button is enabled in a task for the main thread, and the task keeps its own reference to
    // the panel until it has run.
    gx::GXOperationPool::instance()->executeInMainThread([self] {
        if (GXControlButton* button = self->getCreateButton())
            button->setEnabled(true);
    });
}

// Said in a box, and the button is the player's again.
void OnlineArenaCreatePanel::_failed(const std::error_code& error)
{
    const std::string title = createPanelText("OnlineArena_CreateFailed_Title");
    // Asked first, because a time-out or a lost connection is also an error and would otherwise be
    // reported below as a plain failure. An empty error reaches the last branch.
    if (_unanswered.tell(error)) {
        // Told as a creation with no answer, which may have made the game.
    } else if (error) {
        MessageBoxController::showUnexpectedError(error, title, nullptr);
    } else if (auto box = MessageBoxController::create(title, createPanelText("OnlineArena_NotSignedIn_Message"),
                                                       createPanelText("MessageBox_OK"))) {
        box->showInRunningScene(nullptr, false);
    }
    if (GXControlButton* button = getCreateButton())
        button->setEnabled(true);
}

void OnlineArenaCreatePanel::dropNoAnswerBox() { _unanswered.drop(); }

void OnlineArenaCreatePanel::detach()
{
    // Clearing the listener lets go of the reference it holds to the panel and stops further
    // reports of created games through it. This comes before the base class detaches.
    if (auto* manager = gx::extension::OnlineGamesManager::getInstance())
        manager->gameCreatedListener = nullptr;
    OnlineArenaPanel::detach();
}

} // namespace kvapp
