#include "kvoffline/PlayScreen.h"

#include "kvoffline/LocalGameSetupScreen.h"

#include "kvoffline/MainScreen.h"
#include "kvoffline/SingleDeviceGameSetupScreen.h"

#include "kvingame/controllers/SavedGamesManager.h"

#include "groundfloor/MessageBoxController.h"
#include "gx/GXActionInterval.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXFileUtils.h"
#include "gxext/controls/GXControl.h"
#include "sound/SoundManager.h"

namespace kvapp {
namespace {

using gx::extension::GXControl;
using gx::extension::GXControlEvent;

void scaleParent(gx::GXObject* sender, float scale)
{
    auto* node = dynamic_cast<gx::GXNode*>(sender);
    gx::GXNode* parent = node ? node->getParent() : nullptr;
    if (!parent)
        return;
    parent->stopAllActions();
    parent->runAction(gx::GXScaleTo::create(0.05f, scale));
}

} // namespace

PlayScreen::PlayScreen() : OfflineScreenBase("PlayScreen") {}

PlayScreen::~PlayScreen()
{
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
    selectors->addSelector("onPlayLocalClicked", gxcontrol_selector(PlayScreen::onPlayLocalClicked));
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
    for (const char* name : {"soloButton", "faceToFaceButton", "passNPlayButton", "gamesInProgressButton",
                             "onlineArenaButton", "inviteBuddiesButton"})
        members->addArrayMember(name, &_modeButtons);
    for (const char* name :
         {"gamesInProgressRestrictionBadge", "onlineArenaRestrictionBadge", "inviteBuddiesRestrictionBadge"})
        members->addArrayMember(name, &_restrictionBadgeHosts);
}

void PlayScreen::_onNodeLoaded(gx::GXNode* root)
{
    OfflineScreenBase::_onNodeLoaded(root);
    for (auto& node : _modeButtons)
        if (auto* control = dynamic_cast<GXControl*>(node.get())) {
            control->addTarget(this, gxcontrol_selector(PlayScreen::_onModeButtonDown),
                               GXControlEvent::TouchDown | GXControlEvent::TouchDragEnter);
            control->addTarget(this, gxcontrol_selector(PlayScreen::_onModeButtonUp),
                               GXControlEvent::TouchDragExit | GXControlEvent::TouchUpInside |
                                   GXControlEvent::TouchUpOutside);
        }
    if (faceToFaceBoard)
        faceToFaceBoard->setVisible(false);
    _loadBadges();
    _disableOnlineEntries();
}

void PlayScreen::_loadBadges()
{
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
        ++gameType;
    }
    if (localPlayBanner)
        if (auto* rgba = dynamic_cast<gx::GXRGBAProtocol*>(localPlayBanner))
            rgba->setOpacity(0);
}

// No online layer in this build: every online entry reports reason 1 (no
// connection) and stays disabled; the counts are never fetched.
void PlayScreen::_disableOnlineEntries()
{
    for (gx::GXNode* node : {onlineBadgeHost, nbActiveOnlineGames, onlineGamesSpinner, loginBannerContainer})
        if (node)
            node->setVisible(false);
    for (std::size_t i = 3; i < _modeButtons.size(); ++i)
        if (auto* control = dynamic_cast<GXControl*>(_modeButtons[i].get()))
            control->setEnabled(false);
    for (auto& host : _restrictionBadgeHosts)
        host->setVisible(true);
}

void PlayScreen::onEnterTransitionDidFinish()
{
    OfflineScreenBase::onEnterTransitionDidFinish();
    playUISound("schbooinggg");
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

void PlayScreen::onPlaySoloClicked(gx::GXObject*, unsigned int) { _playOffline(0); }

void PlayScreen::onPlayFaceToFaceClicked(gx::GXObject*, unsigned int) { _playOffline(1); }

void PlayScreen::onPassAndPlayClicked(gx::GXObject*, unsigned int) { _playOffline(2); }

gx::GXObjectPtr<gx::GXScene> PlayScreen::createSetupScreen(int gameType)
{
    switch (gameType) {
    case 0:
        return gx::GXObjectPtr<gx::GXScene>(SoloGameSetupScreen::create().get());
    case 1:
        return gx::GXObjectPtr<gx::GXScene>(F2FGameSetupScreen::create().get());
    case 2:
        return gx::GXObjectPtr<gx::GXScene>(PnPGameSetupScreen::create().get());
    default:
        return {};
    }
}

namespace {

// Tells the player why a saved game was not resumed, then goes on. A damaged
// save has been kept aside; one this version cannot rebuild is removed.
void reportUnusableSave(SavedGamesManager* manager, SavedGamesManager::EGameType type, std::function<void()> then)
{
    const bool damaged = manager->wasFoundDamaged(type);
    if (!damaged)
        manager->removeSavedGame(type);
    auto box = gx::extension::MessageBoxController::create(
        localized(damaged ? "SavedGame_Damaged_Title" : "ResumeGame_Title"),
        localized(damaged ? "SavedGame_Damaged" : "KVError_SaveIncompatible"), localized("MessageBox_OK"));
    box->showInRunningScene(
        [then](gx::extension::MessageBoxController*, gx::extension::MessageBoxController::UserChoice) { then(); },
        false);
}

} // namespace

void PlayScreen::_playOffline(int gameType)
{
    gx::GXObjectPtr<PlayScreen> self(this);
    SavedGamesManager::getInstance().offerResume(
        gameType, [self](SavedGamesManager* manager, SavedGamesManager::EGameType type, bool resumed, bool failed) {
            auto openSetUp = [type] {
                auto screen = createSetupScreen(type);
                presentScene(screen.get(), SceneTransition::FromRight);
            };
            if (failed)
                reportUnusableSave(manager, type, openSetUp);
            // A resumed game shows its own game screen.
            else if (!resumed)
                openSetUp();
        });
}

void PlayScreen::onPlayLocalClicked(gx::GXObject*, unsigned int)
{
    prepareLocalPlay();
    SavedGamesManager::getInstance().offerResume(
        SavedGamesManager::Local,
        [](SavedGamesManager* manager, SavedGamesManager::EGameType type, bool resumed, bool failed) {
            auto openSetUp = [resumed, failed] {
                auto screen = LocalGameSetupScreen::create();
                // The service now holds the saved game: the screen waits for its players.
                screen->resumeFlag = resumed && !failed;
                presentScene(screen.get(), SceneTransition::FromRight);
            };
            if (failed && manager->wasFoundDamaged(type))
                reportUnusableSave(manager, type, openSetUp);
            else {
                if (failed)
                    manager->removeSavedGame(type);
                openSetUp();
            }
        });
}

void PlayScreen::_performBack(const std::error_code&)
{
    auto screen = MainScreen::create();
    presentScene(screen.get(), SceneTransition::FromLeft);
}

} // namespace kvapp
