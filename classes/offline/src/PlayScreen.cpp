/*
 * Drives the screen where the player picks a way to play. An offline choice goes through
 * SavedGamesManager::offerResume(), whose answer opens a setup screen, after a message if the save
 * was unusable. An online choice opens a screen from a table of factories registered from outside,
 * and a button with a restriction badge stays disabled until that badge reports. Loading binds the
 * nodes, then the badges and the login banner are built on them. The counts of online games are
 * fetched after the screen has entered and when the application comes back to the foreground.
 */
#include "kvoffline/PlayScreen.h"

#include "kvoffline/LocalGameSetupScreen.h"

#include "kvoffline/MainScreen.h"
#include "kvoffline/SingleDeviceGameSetupScreen.h"

#include "kvingame/controllers/SavedGamesManager.h"

#include "analytics/Tracker.h"
#include "groundfloor/MessageBoxController.h"
#include "gx/GXActionCamera.h"
#include "gx/GXActionEase.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXFileUtils.h"
#include "gxext/controls/GXControl.h"
#include "sound/SoundManager.h"
#include "gx/GXOperationPool.h"
#include "kvapp/ScoreLabelRasterizer.h"
#include "onlineui/games/OnlineGamesManager.h"

#include <map>

namespace kvapp {
namespace {

using gx::extension::GXControl;
using gx::extension::GXControlEvent;

// The table is built at first use, so screens can be registered during static initialisation,
// whatever the order of the translation units. It is shared by all instances of PlayScreen.
std::map<PlayScreen::OnlineEntry, PlayScreen::OnlineScreenFactory>& onlineScreens()
{
    static std::map<PlayScreen::OnlineEntry, PlayScreen::OnlineScreenFactory> factories;
    return factories;
}

void scaleParent(gx::GXObject* sender, float scale)
{
    auto* node = dynamic_cast<gx::GXNode*>(sender);
    gx::GXNode* parent = node ? node->getParent() : nullptr;
    if (!parent)
        return;
    // A quick press and release would otherwise leave two scalings running against each other.
    // This also stops other actions running on the parent.
    parent->stopAllActions();
    parent->runAction(gx::GXScaleTo::create(0.05f, scale));
}

} // namespace

PlayScreen::PlayScreen() : OfflineScreenBase("PlayScreen") {}

PlayScreen::~PlayScreen()
{
    // The badges and the banner were built on nodes of this screen, so they go before those nodes
    // are released.
    _restrictionBadges.clear();
    _loginBanner = nullptr;
    // The same nodes as the singles in _fillBindings(): one added there must be released here too.
    for (gx::GXNode* node : {content, soloBadgeHost, faceToFaceBadgeHost, passAndPlayBadgeHost, onlineBadgeHost,
                             localBadgeHost, faceToFaceBoard, localPlayBanner, nbActiveOnlineGames,
                             nbActiveOnlineGamesValue, onlineGamesSpinner, loginBannerContainer})
        if (node)
            node->release();
}

gx::GXObjectPtr<PlayScreen> PlayScreen::create()
{
    auto screen = gx::GXObjectPtr<PlayScreen>::adopt(new PlayScreen());
    screen->load("PlayScreen", false);
    return screen;
}

void PlayScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    OfflineScreenBase::_fillBindings(bindings);
    auto* selectors = bindings.getSelectorResolver();
    selectors->addSelector("onPlaySoloClicked", gxcontrol_selector(PlayScreen::onPlaySoloClicked));
    selectors->addSelector("onPlayFaceToFaceClicked", gxcontrol_selector(PlayScreen::onPlayFaceToFaceClicked));
    selectors->addSelector("onPassAndPlayClicked", gxcontrol_selector(PlayScreen::onPassAndPlayClicked));
    selectors->addSelector("onLocalPlayClicked", gxcontrol_selector(PlayScreen::onLocalPlayClicked));
    selectors->addSelector("onResumeOnlineGamesClicked", gxcontrol_selector(PlayScreen::onResumeOnlineGamesClicked));
    selectors->addSelector("onOnlineArenaClicked", gxcontrol_selector(PlayScreen::onOnlineArenaClicked));
    selectors->addSelector("onOnlineQuickPlayClicked", gxcontrol_selector(PlayScreen::onOnlineQuickPlayClicked));
    selectors->addSelector("onPlayOnlineWithBuddiesClicked",
                           gxcontrol_selector(PlayScreen::onPlayOnlineWithBuddiesClicked));
    auto* members = bindings.getMemberVariableAssigner();
    const std::pair<const char*, gx::GXNode**> singles[] = {{"content", &content},
                                                            {"soloBadgeHost", &soloBadgeHost},
                                                            {"faceToFaceBadgeHost", &faceToFaceBadgeHost},
                                                            {"passAndPlayBadgeHost", &passAndPlayBadgeHost},
                                                            {"onlineBadgeHost", &onlineBadgeHost},
                                                            {"localBadgeHost", &localBadgeHost},
                                                            {"faceToFaceBoard", &faceToFaceBoard},
                                                            {"localPlayBanner", &localPlayBanner},
                                                            {"nbActiveOnlineGames", &nbActiveOnlineGames},
                                                            {"nbActiveOnlineGamesValue", &nbActiveOnlineGamesValue},
                                                            {"onlineGamesSpinner", &onlineGamesSpinner},
                                                            {"loginBannerContainer", &loginBannerContainer}};
    for (const auto& [name, target] : singles)
        members->addMember(name, target);
    // The order matters: _createRestrictionBadges() expects the three offline buttons first, then
    // the four online ones in the order of the badge hosts below.
    for (const char* name : {"soloButton", "faceToFaceButton", "passNPlayButton", "gamesInProgressButton",
                             "onlineArenaButton", "quickGameButton", "inviteBuddiesButton"})
        members->addArrayMember(name, &_modeButtons);
    for (const char* name : {"gamesInProgressRestrictionBadge", "onlineArenaRestrictionBadge",
                             "quickGameRestrictionBadge", "inviteBuddiesRestrictionBadge"})
        members->addArrayMember(name, &_restrictionBadgeHosts);
}

void PlayScreen::_onNodeLoaded(gx::GXNode* root)
{
    OfflineScreenBase::_onNodeLoaded(root);
    for (auto& node : _modeButtons)
        if (auto* control = dynamic_cast<GXControl*>(node.get())) {
            // These targets just scale the button and make its sound. What a click does comes from
            // the selectors in _fillBindings(). Dragging off the button and back on counts as
            // release and press again.
            control->addTarget(this, gxcontrol_selector(PlayScreen::_onModeButtonDown),
                               GXControlEvent::TouchDown | GXControlEvent::TouchDragEnter);
            control->addTarget(this, gxcontrol_selector(PlayScreen::_onModeButtonUp),
                               GXControlEvent::TouchDragExit | GXControlEvent::TouchUpInside |
                                   GXControlEvent::TouchUpOutside);
        }
    if (faceToFaceBoard)
        faceToFaceBoard->setVisible(false);
    _loadBadges();
    // The banner may call back when the screen is already gone, so it gets the sentinel and not
    // this.
    auto alive = sharedSentinel();
    _loginBanner = gx::extension::LoginBannerController::createForScreen(loginBannerContainer, [alive] {
        if (auto* screen = static_cast<PlayScreen*>(alive->object))
            screen->_authenticateOnline(false, false);
    });
    _createRestrictionBadges();
}

void PlayScreen::_createRestrictionBadges()
{
    using gx::extension::OnlineFeatureRestriction;
    const OnlineEntry entries[] = {OnlineEntry::GamesInProgress, OnlineEntry::OnlineArena, OnlineEntry::QuickOnlineGame,
                                   OnlineEntry::PlayWithBuddies};
    // Host, entry and button belong together by index, with the buttons shifted by the three
    // offline ones: i = 2 pairs quickGameRestrictionBadge and QuickOnlineGame with button 5,
    // quickGameButton. If the layout gave fewer nodes, the loop ends early.
    for (std::size_t i = 0; i < 4 && i < _restrictionBadgeHosts.size() && i + 3 < _modeButtons.size(); ++i) {
        gx::GXNode* host = _restrictionBadgeHosts[i].get();
        auto* button = dynamic_cast<GXControl*>(_modeButtons[i + 3].get());
        if (!host || !button)
            continue;
        host->setVisible(true);
        // Disabled until the badge first reports, so that no online screen can be opened before
        // the connection is known.
        button->setEnabled(false);
        auto badge = gx::extension::OnlineFeatureRestrictionBadgeController::create(
            {OnlineFeatureRestriction::NoInternetConnection, OnlineFeatureRestriction::NoInfraConnection,
             OnlineFeatureRestriction::ParentalControl},
            host);
        // The badge belongs to this screen, so its callback holds the button alone: a counted
        // reference to the screen would make a cycle and neither would be freed.
        gx::GXObjectPtr<gx::GXNode> keptButton(_modeButtons[i + 3]);
        const OnlineEntry entry = entries[i];
        badge->onRestrictionChanged = [keptButton, entry](OnlineFeatureRestriction reason) {
            // Of the three reasons just the missing internet connection disables the button; with
            // the other two it can still be clicked. The factory is looked up at every report, so
            // one registered later counts from the next report on.
            if (auto* control = dynamic_cast<GXControl*>(keptButton.get()))
                control->setEnabled(reason != OnlineFeatureRestriction::NoInternetConnection && hasOnlineScreen(entry));
        };
        _restrictionBadges.push_back(badge);
    }
}

void PlayScreen::_checkOnlineAuthentication()
{
    OfflineScreenBase::_checkOnlineAuthentication();
    _refreshOnlineState();
}

void PlayScreen::_didAuthenticateOnline()
{
    OfflineScreenBase::_didAuthenticateOnline();
    _refreshOnlineState();
}

// The badge refresh is handed to the login banner, or posted to the main thread when there is no
// banner. The badges are looked up when it runs, so those created after this call are refreshed as
// well.
void PlayScreen::_refreshOnlineState()
{
    auto alive = sharedSentinel();
    auto refreshBadges = [alive] {
        if (auto* screen = static_cast<PlayScreen*>(alive->object))
            for (auto& badge : screen->_restrictionBadges)
                badge->refresh();
    };
    if (_loginBanner)
        _loginBanner->refreshLater(refreshBadges);
    else if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThreadLater(refreshBadges);
}

// The counts may have changed while the application was in the background.
void PlayScreen::_onApplicationWillEnterForeground()
{
    OfflineScreenBase::_onApplicationWillEnterForeground();
    _refreshOnlineGames();
}

void PlayScreen::_refreshOnlineGames()
{
    // Both counts are hidden and the spinner shown until _showOnlineGames() brings the answer.
    for (gx::GXNode* node : {onlineBadgeHost, nbActiveOnlineGames})
        if (node)
            node->setVisible(false);
    if (onlineGamesSpinner)
        onlineGamesSpinner->setVisible(true);
    gx::extension::OnlineGamesManager* manager = gx::extension::OnlineGamesManager::getInstance();
    if (!manager) {
        // Nobody will answer, so zero games are reported at once; this also stops the spinner.
        _showOnlineGames(0, 0);
        return;
    }
    // The screen stays alive for the answer, even when it is replaced meanwhile.
    gx::GXObjectPtr<PlayScreen> self(this);
    // An answer without info counts as no games, so the spinner ends in that case too.
    manager->retrieveGamesInfo(
        [self](const std::shared_ptr<const gx::extension::OnlineGamesManager::GamesInfo>& info) {
            self->_showOnlineGames(info ? info->activeGameCount : 0, info ? info->yourTurnGameCount : 0);
        },
        getGameInterface());
}

// This shows counts but does not hide them; it relies on _refreshOnlineGames() having hidden both.
// With 3 active games and 0 waiting for the player, the badge shows 3 and the other count stays
// hidden.
void PlayScreen::_showOnlineGames(int activeGames, int yourTurnGames)
{
    if (onlineGamesSpinner)
        onlineGamesSpinner->setVisible(false);
    if (activeGames > 0 && onlineBadgeHost) {
        onlineBadgeHost->setVisible(true);
        if (gx::extension::BadgeController* badge = _onlineBadge.getBadge())
            badge->setValue(activeGames, true);
    }
    if (yourTurnGames > 0 && nbActiveOnlineGames) {
        nbActiveOnlineGames->setVisible(true);
        if (nbActiveOnlineGamesValue) {
            // This runs once for each refresh, so the number from the last one is taken out first.
            nbActiveOnlineGamesValue->removeAllChildrenWithCleanup(true);
            ScoreLabelRasterizer().createNumberNode(yourTurnGames, nbActiveOnlineGamesValue, 1.0f, 1.0f);
        }
    }
}

// A second registration for the same entry replaces the first.
void PlayScreen::registerOnlineScreen(OnlineEntry entry, OnlineScreenFactory factory)
{
    onlineScreens()[entry] = std::move(factory);
}

bool PlayScreen::hasOnlineScreen(OnlineEntry entry)
{
    // Looks with find(), because operator[] would add an empty factory just by asking. An entry
    // registered with an empty function counts as absent.
    auto found = onlineScreens().find(entry);
    return found != onlineScreens().end() && found->second;
}

void PlayScreen::_openOnline(OnlineEntry entry)
{
    // Must come before the lookup below: for an unknown entry that would insert an empty function,
    // and calling it throws.
    if (!hasOnlineScreen(entry))
        return;
    auto screen = onlineScreens()[entry]();
    // A factory may return nothing; this screen then stays.
    if (screen)
        presentScene(screen.get(), SceneTransition::FromRight);
}

void PlayScreen::onResumeOnlineGamesClicked(gx::GXObject*, unsigned int) { _openOnline(OnlineEntry::GamesInProgress); }

void PlayScreen::onOnlineArenaClicked(gx::GXObject*, unsigned int) { _openOnline(OnlineEntry::OnlineArena); }

void PlayScreen::onOnlineQuickPlayClicked(gx::GXObject*, unsigned int) { _openOnline(OnlineEntry::QuickOnlineGame); }

void PlayScreen::onPlayOnlineWithBuddiesClicked(gx::GXObject*, unsigned int)
{
    _openOnline(OnlineEntry::PlayWithBuddies);
}

void PlayScreen::_loadBadges()
{
    // The position in this list is the game type asked of SavedGamesManager: 0 solo, 1 face to
    // face, 2 pass and play, 3 local. New holders must keep that order.
    const std::pair<gx::extension::BadgeHolder*, gx::GXNode*> holders[] = {{&_soloBadge, soloBadgeHost},
                                                                           {&_faceToFaceBadge, faceToFaceBadgeHost},
                                                                           {&_passAndPlayBadge, passAndPlayBadgeHost},
                                                                           {&_localBadge, localBadgeHost}};
    int gameType = 0;
    for (const auto& [holder, host] : holders) {
        if (host) {
            holder->setOwner(host);
            holder->load("BadgeController", "coinsAtlas.plist", "", 1);
            host->setVisible(SavedGamesManager::getInstance().hasSavedGame(gameType));
        }
        // Counts on even when a host is missing: without soloBadgeHost the face to face badge
        // still asks for type 1.
        ++gameType;
    }
    if (onlineBadgeHost) {
        _onlineBadge.setOwner(onlineBadgeHost);
        _onlineBadge.load("OnlineBadgeController", "coinsAtlas.plist", "", 1);
        // This badge shows a count of games, not a saved game, so it waits hidden for
        // _showOnlineGames().
        onlineBadgeHost->setVisible(false);
    }
    // Transparent whole, as the fade-in finds it.
    for (gx::GXNode* node : gx::collectFadeNodes(localPlayBanner))
        if (auto* rgba = dynamic_cast<gx::GXRGBAProtocol*>(node))
            rgba->setOpacity(0);
}

void PlayScreen::onEnterTransitionDidFinish()
{
    OfflineScreenBase::onEnterTransitionDidFinish();
    _refreshOnlineGames();
    playUISound("schbooinggg");
}

void PlayScreen::_onEnterAnimationFinished()
{
    OfflineScreenBase::_onEnterAnimationFinished();
    if (!localPlayBanner)
        return;
    // The angle starts at 40 and changes by -40, so the banner ends flat, and the elastic ease
    // makes it swing past that before it settles. The fade takes 0.3 of the 0.6 seconds and starts
    // from the opacity 0 set in _loadBadges().
    auto* swing = gx::GXEaseElasticOut::create(gx::GXOrbitCamera::create(0.6f, 1, 0, 40, -40, 90, 0), 0.4f);
    localPlayBanner->runAction(gx::GXSpawn::createWithTwoActions(gx::GXFadeIn::create(0.3f), swing));
}

void PlayScreen::onExit()
{
    OfflineScreenBase::onExit();
    gx::GXFileUtils::sharedFileUtils()->flushVFS();
}

float PlayScreen::getOverallScale() { return content ? content->getScale() : 1.0f; }

void PlayScreen::_onModeButtonDown(gx::GXObject* sender, unsigned int)
{
    scaleParent(sender, 1.1f);
    playUISound("click1");
}

void PlayScreen::_onModeButtonUp(gx::GXObject* sender, unsigned int) { scaleParent(sender, 1.0f); }

// The number passed on by these three handlers is both the type of the saved game and the case in
// createSetupScreen(), so the two must stay in step.
void PlayScreen::onPlaySoloClicked(gx::GXObject*, unsigned int) { _playOffline(0); }

void PlayScreen::onPlayFaceToFaceClicked(gx::GXObject*, unsigned int) { _playOffline(1); }

void PlayScreen::onPassAndPlayClicked(gx::GXObject*, unsigned int) { _playOffline(2); }

// The pointer returned by create() lives until the end of the statement, long enough for the new
// one to take its own reference.
gx::GXObjectPtr<gx::GXScene> PlayScreen::createSetupScreen(int gameType)
{
    switch (gameType) {
    case 0:
        return gx::GXObjectPtr<gx::GXScene>(SoloGameSetupScreen::create().get());
    case 1:
        return gx::GXObjectPtr<gx::GXScene>(F2FGameSetupScreen::create().get());
    case 2:
        return gx::GXObjectPtr<gx::GXScene>(PnPGameSetupScreen::create().get());
    // Local play is not made here: answerResumeOffer() builds its screen itself, because it has to
    // set resumeFlag.
    default:
        return {};
    }
}

namespace {

// Tells the player why a saved game was not resumed, then goes on. A damaged
// save has been kept aside; one this version cannot rebuild is removed.
void reportUnusableSave(SavedGamesManager* manager, SavedGamesManager::EGameType type, std::function<void()> then)
{
    // Read once at the start, so that the removal and the message go by the same answer. An
    // incompatible save is always removed; for a damaged one removeSavedGame() runs if
    // hasSavedGame() no longer finds it.
    const bool damaged = manager->wasFoundDamaged(type);
    auto& events = Tracking::Tracker::getInstance().events;
    // Set before the removal, so that the match it ends is recorded as resigned and lost.
    events.get<Tracking::Match::end_reason_field>() = Tracking::EndReason::resign;
    events.get<Tracking::Match::player_result_field>() = Tracking::PlayerResult::defeat;
    // The removal ends the match; a damaged file that could not be moved
    // aside stays where it is.
    if (!damaged || !manager->hasSavedGame(type))
        manager->removeSavedGame(type);
    auto box = gx::extension::MessageBoxController::create(
        localized(damaged ? "SavedGame_Damaged_Title" : "ResumeGame_Title"),
        localized(damaged ? "SavedGame_Damaged" : "KVError_SaveIncompatible"), localized("MessageBox_OK"));
    // The next screen opens when the player has answered the box; which choice was made does not
    // matter.
    box->showInRunningScene(
        [then](gx::extension::MessageBoxController*, gx::extension::MessageBoxController::UserChoice) { then(); },
        false);
}

} // namespace

// Works without a PlayScreen, so the answer may come after the screen is gone. A failed resume
// shows a message and then the setup screen, and a declined one goes straight to setup. A resumed
// local game opens its setup screen with resumeFlag set, and for any other resumed game nothing is
// left to do here.
void PlayScreen::answerResumeOffer(SavedGamesManager* manager, SavedGamesManager::EGameType type, bool resumed,
                                   bool failed)
{
    // Captures by value, because after a failure it runs from the message box, when this function
    // has long returned.
    auto openSetUp = [type, resumed, failed] {
        if (type == SavedGamesManager::Local) {
            auto screen = LocalGameSetupScreen::create();
            // The service now holds the saved game: the screen waits for its players.
            screen->resumeFlag = resumed && !failed;
            presentScene(screen.get(), SceneTransition::FromRight);
            return;
        }
        // For a type that createSetupScreen() does not know this is empty, and presentScene() then
        // does nothing.
        auto screen = createSetupScreen(type);
        presentScene(screen.get(), SceneTransition::FromRight);
    };
    if (failed)
        reportUnusableSave(manager, type, openSetUp);
    // A resumed single-device game shows its own game screen.
    else if (type == SavedGamesManager::Local || !resumed)
        openSetUp();
}

void PlayScreen::_playOffline(int gameType)
{
    // Nothing is opened here: answerResumeOffer() decides what comes next.
    SavedGamesManager::getInstance().offerResume(gameType, answerResumeOffer);
}

void PlayScreen::onLocalPlayClicked(gx::GXObject*, unsigned int)
{
    prepareLocalPlay();
    SavedGamesManager::getInstance().offerResume(SavedGamesManager::Local, answerResumeOffer);
}

// Goes back to the main screen whatever the error code says. It slides in from the left, opposite
// to the screens opened from here.
void PlayScreen::_performBack(const std::error_code&)
{
    auto screen = MainScreen::create();
    presentScene(screen.get(), SceneTransition::FromLeft);
}

} // namespace kvapp
