// The settings of a game with buddies and its creation on the server.
#include "kvonline/lobby/PlayOnlineWithBuddiesScreen.h"
#include "kvonline/lobby/ResumeOnlineGamesScreen.h"

#include "mode/Pictures.h"

#include "kvoffline/ExpansionsPanelController.h"

#include "onlineui/boxes/CustomTimeoutMessageBoxController.h"
#include "onlineui/games/OnlineGamesManager.h"
#include "onlineui/players/Durations.h"
#include "onlineui/session/UISession.h"

#include "groundfloor/ControlSwitchController.h"
#include "groundfloor/GXRadioButtonGroup.h"
#include "groundfloor/MessageBoxController.h"

#include "gxext/controls/GXControlButton.h"

#include "asyncclient/Error.h"
#include "asyncclient/Interfaces.h"

#include "analytics/Tracker.h"

#include "kvapp/EngineCommand.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/GameOptions.h"

#include "gx/GXOperationPool.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXUserDefault.h"

#include <VRN/StringUtils.h>

#include <random>

namespace kvapp {

using namespace online;
using gx::extension::ControlSwitchController;
using gx::extension::GXControl;
using gx::extension::GXRadioButtonGroup;

namespace {

// Both constants are in seconds: 30 × 60 = 1800 and 15 × 86400 = 1296000. They are the durations
// behind time-out buttons 0 and 1, and the longer one is also passed to the box for the custom
// time-out.
constexpr int kHalfHour = 1800;
constexpr int kFifteenDays = 1296000;
const char* const kRedeployKey = "automaticDefeatedRedeployEnabledWithBuddies";
const char* const kRankedKey = "onlineGamesWithBuddiesRanked";

gx::GXUserDefault* defaults() { return gx::GXUserDefault::sharedUserDefault(); }
int intSetting(const char* key, int fallback) { return defaults()->getIntegerForKey(key, fallback); }
// A switch that has never been stored counts as on, because the fallback here is true. The
// switches, the indicators and the game creation all read through this function, so they agree on
// that default.
bool boolSetting(const char* key) { return defaults()->getBoolForKey(key, true); }
void store(const char* key, int value)
{
    defaults()->setIntegerForKey(key, value);
    defaults()->flush();
}
void store(const char* key, bool value)
{
    defaults()->setBoolForKey(key, value);
    defaults()->flush();
}

// Does nothing if the node is null or not a sprite. If no frame has the given name, the sprite
// keeps the picture it had.
void showPicture(gx::GXNode* node, const char* frame)
{
    if (auto* sprite = dynamic_cast<gx::GXSprite*>(node))
        if (gx::GXSpriteFrame* picture = gx::GXSpriteFrame::spriteFrameWithName(frame))
            sprite->setDisplayFrame(picture);
}

// Gives null when the sentinel is empty or its object is not this screen, so each handler has to
// test the result before using it.
template <class Alive>
PlayOnlineWithBuddiesScreen* buddiesScreenOf(const Alive& alive)
{
    return alive ? dynamic_cast<PlayOnlineWithBuddiesScreen*>(alive->object) : nullptr;
}

} // namespace

// --- settings ---

void PlayOnlineWithBuddiesScreen::_loadSettings()
{
    // The handlers below are stored in controls, so they capture the sentinel instead of `this`
    // and look the screen up again at each call.
    auto alive = sharedSentinel();
    const std::pair<ControlSwitchController*, const char*> switches[] = {{autoRedeploySwitch.get(), kRedeployKey},
                                                                         {rankedSwitch.get(), kRankedKey}};
    for (const auto& [control, key] : switches) {
        control->completeEmbeddedLoading();
        // The stored value goes onto the switch before the handler below is attached, so showing
        // it does not write the setting back through that handler.
        if (control->getControlSwitch())
            control->getControlSwitch()->setOn(boolSetting(key), false);
        // A structured binding cannot be captured portably by a lambda before C++20, hence the
        // plain copy. Copying the pointer is enough because the keys are string literals, which
        // live as long as the program.
        const char* kept = key;
        control->onValueChanged = [alive, kept](ControlSwitchController* changed) {
            // Storing comes first because _updateIndicators() reads the settings, not the
            // switches. The value is kept even if the screen can no longer be found.
            store(kept, changed->isOn());
            if (auto* screen = buddiesScreenOf(alive))
                screen->_updateIndicators();
        };
    }
    _updateIndicators();
    if (GXRadioButtonGroup* group = getGroup("timeoutButtons")) {
        for (int tag : {0, 1, 2})
            _updateTimeoutButtonTitle(tag);
        group->setButtonClickedHandler([alive](GXRadioButtonGroup*, GXControl* button, bool changed) {
            if (auto* screen = buddiesScreenOf(alive))
                screen->_onTimeoutButtonChosen(button->getTag(), changed);
        });
        group->selectButtonByTag(intSetting("buddyTimeout", 0));
    }
    if (GXRadioButtonGroup* group = getGroup("firstPlayerRadioButtonGroup")) {
        // This handler captures nothing because it only stores the button's tag. That tag is later
        // sent unchanged as the first player, so the fallback of 1 below must match the one in
        // _engageGameWithBuddies().
        group->setButtonClickedHandler([](GXRadioButtonGroup*, GXControl* button, bool) {
            store("PlayWithBuddies_FirstPlayer", button->getTag());
        });
        group->selectButtonByTag(intSetting("PlayWithBuddies_FirstPlayer", 1));
    }
    _updateFirstPlayerButtons();
}

void PlayOnlineWithBuddiesScreen::_updateIndicators()
{
    showPicture(autoRedeployIndicator,
                boolSetting(kRedeployKey) ? "advSettings-shield-on.png" : "advSettings-shield-off.png");
    showPicture(rankedIndicator, boolSetting(kRankedKey) ? "advSettings-podium-on.png" : "advSettings-podium-off.png");
}

// Turns the stored choice into seconds: 0 gives 1800, 2 gives the custom value, such as 7200, and
// anything else gives 1296000. Choice 2 relies on a custom duration being stored already, which is
// why the handlers below write 2 only when there is one.
int PlayOnlineWithBuddiesScreen::turnTimeout()
{
    const int choice = intSetting("buddyTimeout", 0);
    if (choice == 0)
        return kHalfHour;
    return choice == 2 ? intSetting("customBuddyTimeout", 0) : kFifteenDays;
}

// Tags 0 and 1 are stored at once. Tag 2 is stored at once only if the click changed the selection
// and a custom duration exists; clicking it again while it is selected opens the box, so the
// duration can be edited.
void PlayOnlineWithBuddiesScreen::_onTimeoutButtonChosen(int tag, bool changed)
{
    if (tag != 2) {
        store("buddyTimeout", tag);
        return;
    }
    const int custom = intSetting("customBuddyTimeout", 0);
    if (changed && custom != 0) {
        store("buddyTimeout", 2);
        return;
    }
    // A second box over the first would answer the question twice.
    if (customTimeoutBox.isAwaitingChoice())
        return;
    // The current custom value is clamped to 0 before the cast, since a negative int would become
    // a huge unsigned number: -1 would turn into 4294967295.
    auto alive = sharedSentinel();
    auto box = gx::extension::CustomTimeoutMessageBoxController::create(
        2, static_cast<unsigned>(std::max(0, custom)), 600u, static_cast<unsigned>(kFifteenDays),
        [alive](int, int seconds) {
            if (auto* screen = buddiesScreenOf(alive))
                screen->_onCustomTimeoutEntered(seconds);
        });
    if (box)
        customTimeoutBox.showInRunningScene(*box);
}

// The custom time-out chosen is also the one the game gets.
void PlayOnlineWithBuddiesScreen::_onCustomTimeoutEntered(int seconds)
{
    GXRadioButtonGroup* group = getGroup("timeoutButtons");
    // Without a positive entry the earlier custom duration stays in force: 0 entered with 7200
    // stored goes on with 7200. If none is stored either, the choice falls back to button 0, the
    // half hour.
    if (seconds <= 0)
        seconds = intSetting("customBuddyTimeout", 0);
    if (seconds <= 0) {
        if (group)
            group->selectButtonByTag(0);
        store("buddyTimeout", 0);
        return;
    }
    // The duration is written before the choice, so choice 2 never stands in the settings without
    // a value behind it. The titles are refreshed last because they are built from the stored
    // duration.
    store("customBuddyTimeout", seconds);
    store("buddyTimeout", 2);
    if (group)
        group->selectButtonByTag(2);
    for (int tag : {0, 1, 2})
        _updateTimeoutButtonTitle(tag);
}

void PlayOnlineWithBuddiesScreen::_updateTimeoutButtonTitle(int tag)
{
    GXRadioButtonGroup* group = getGroup("timeoutButtons");
    auto* button = group ? dynamic_cast<gx::extension::GXControlButton*>(group->getButtonByTag(tag)) : nullptr;
    if (!button)
        return;
    std::string title;
    if (tag == 2) {
        const int custom = intSetting("customBuddyTimeout", 0);
        title = custom == 0
                    ? localized("OnlineArena_UndefinedCustomTimeout")
                    : VRN::StringUtils::format(localized("OnlineArena_CustomTimeoutFormat").c_str(),
                                               gx::extension::formatDurationInLargestUnit(custom, true).c_str());
    } else {
        // Each space becomes a line break, so the parts of the duration stand below one another on
        // the button.
        title = VRN::StringUtils::replaceAll(
            gx::extension::formatDurationInLargestUnit(tag == 0 ? kHalfHour : kFifteenDays, true), " ", "\n");
    }
    button->setTitleForAllStates(title);
}

// --- creation ---

void PlayOnlineWithBuddiesScreen::_onPlayClicked(gx::GXObject*, unsigned int)
{
    if (!isPlayEnabled())
        return;
    // The id is set to -1 before the session is requested; _finishGameCreation() sets it to 0 if
    // the creation fails.
    if (auto* manager = gx::extension::OnlineGamesManager::getInstance())
        manager->currentGameId = -1;
    // The callback holds the screen through this pointer, so it may run after the player has left.
    // _engageGameWithBuddies() therefore checks hasExited() before it sends anything.
    gx::GXObjectPtr<PlayOnlineWithBuddiesScreen> keep(this);
    buddiesSessionHolder.withSession(
        false, "PlayOnlineWithBuddiesScreen::_onPlayClicked",
        [keep](gx::extension::UISession& session) {
            keep->_engageGameWithBuddies(
                std::static_pointer_cast<gx::extension::UISession>(session.shared_from_this()));
        },
        nullptr);
}

void PlayOnlineWithBuddiesScreen::_engageGameWithBuddies(const std::shared_ptr<gx::extension::UISession>& session)
{
    if (!session || !session->isAuthenticated() || hasExited())
        return;
    // Computer players are sent as id 0, in their place in the list. Buddies 41 and 57 with a
    // computer player between them give {41, 0, 57}; adding the local player makes `players` 4.
    std::vector<std::int32_t> friends;
    for (const auto& entry : invitedPlayers->getPlayers())
        friends.push_back(entry->computerPlayer ? 0 : entry->id);
    const auto players = static_cast<std::int16_t>(friends.size() + 1);
    // The first player and the number of players go into both the server configuration and the
    // serialized options, so each is computed once and used twice.
    const int firstPlayer = intSetting("PlayWithBuddies_FirstPlayer", 1);
    async::AsyncGameConfig config;
    config.minPlayers = config.maxPlayers = players;
    config.timeout = turnTimeout();
    config.gameMode = async::AsyncGameConfig::TurnBased;
    config.minKarma = 100;
    config.minRankScore = 0;
    config.firstPlayer = static_cast<std::int16_t>(firstPlayer);
    config.rated = boolSetting(kRankedKey);
    config.observers = async::AsyncGameConfig::All;
    kvdm::KVDataModelLib::getInstance();
    auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
    options->automaticDefeatedRedeploy = boolSetting(kRedeployKey);
    options->playMode = 2;
    options->nbrPlayers = players;
    options->firstPlayer = firstPlayer;
    // Clearing the top bit keeps the seed within 0 to 2147483647, so the cast to int cannot make
    // it negative.
    options->seed = static_cast<int>(std::random_device()() & 0x7fffffff);
    if (expansionsPanel) {
        expansionsPanel->applySelection(*options);
        Tracking::Tracker::getInstance().events.get<Tracking::Match::activated_dlc_field>() =
            expansionsPanel->getSelectedExpansionNames();
    }
    EngineCommand::applyMaxTurn(options);
    // The options travel to the server as these bytes. Any change to them has to come before this
    // line, as the expansions and applyMaxTurn() do, or it will not be part of the game.
    const std::vector<uint8_t> bytes = options->serialize();
    config.data.assign(bytes.begin(), bytes.end());
    // Set before the request goes out, so that an answer finds the flag up; _finishGameCreation()
    // takes it down again.
    creating = true;
    _updatePlayButton();
    gx::GXObjectPtr<PlayOnlineWithBuddiesScreen> keep(this);
    session->engageGameWithFriends(
        friends,
        [keep](const std::error_code& error, const std::shared_ptr<async::WithFriendResult>& result) {
            keep->_onEngageGameWithFriendsResult(error, result);
        },
        config);
}

// Records the match for analytics, then passes the outcome on to the main thread, where the screen
// and its boxes are updated.
void PlayOnlineWithBuddiesScreen::_onEngageGameWithFriendsResult(const std::error_code& error,
                                                                 const std::shared_ptr<async::WithFriendResult>& result)
{
    // An answer without the game has no match to record.
    if (result) {
        gx::extension::fillMatchRecord(*result);
        auto& match = Tracking::Tracker::getInstance().events;
        match.get<Tracking::Match::launch_method_field>() = Tracking::LobbyAction::create;
        match.get<Tracking::Match::player_clock_sec_field>() = turnTimeout();
    }
    gx::GXObjectPtr<PlayOnlineWithBuddiesScreen> keep(this);
    // The lambda copies `error` and `result`, because the references received here need not
    // outlive this call.
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThread([keep, error, result] { keep->_finishGameCreation(error, result); });
}

void PlayOnlineWithBuddiesScreen::_finishGameCreation(const std::error_code& error,
                                                      const std::shared_ptr<async::WithFriendResult>& result)
{
    // Cleared first, so that success and failure both end the creation.
    creating = false;
    auto* manager = gx::extension::OnlineGamesManager::getInstance();
    // An answer without a result is handled as a failure even when no error is set; error code 2
    // then stands in for the missing one. The box is shown only if `unanswered` returns false for
    // the error.
    if (error || !result) {
        if (manager)
            manager->currentGameId = 0;
        _updatePlayButton();
        // A refusal, or an answer without the game: the unexpected-error box with the application's text.
        if (!unanswered.tell(error))
            gx::extension::MessageBoxController::createUnexpectedErrorBox(error ? error : async::make_error_code(2));
        return;
    }
    // The game has been created by now, but a player who has left this screen is not pulled into
    // another scene.
    if (hasExited())
        return;
    // The new game's id is handed over before the scene is presented, so the list opens with that
    // game as its initial one.
    auto resume = ResumeOnlineGamesScreen::create();
    resume->setInitialGameId(result->gameId);
    presentScene(resume.get(), SceneTransition::FromRight);
}

void PlayOnlineWithBuddiesScreen::_onOnlineServerDidNotRespond(const std::error_code& error)
{
    unanswered.drop();
    OnlineGameSetupScreenBase::_onOnlineServerDidNotRespond(error);
}

} // namespace kvapp
