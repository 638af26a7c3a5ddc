/*
 * Runs the main menu: it binds the layout's buttons, opens the other screens, hosts the login
 * banner and shows news and a wandering glow on the buttons. Loading the layout fills the members,
 * and _onNodeLoaded then adds the touch handlers and the banner. News and glow wait for the end of
 * the entry animation; news also needs a loaded feed, so both paths meet in _showNewsIfReady.
 * Authentication steps run in the base class first and are then passed to the banner as a deferred
 * refresh.
 */
#include "kvoffline/MainScreen.h"
#include "kvoffline/LeaderboardScreen.h"
#include "kvoffline/NewsController.h"
#include "kvoffline/RulesScreen.h"

#include "kvoffline/CreditsScreen.h"
#include "kvoffline/PlayScreen.h"
#include "kvoffline/SettingsScreen.h"

#include "analytics/Tracker.h"
#include "kvapp/KV2Application.h"
#include "gxmanagers/RssFeedManager.h"
#include "gx/GXActionEase.h"
#include "gx/GXActionInterval.h"
#include "gx/GXAmbientChanges.h"
#include "gx/GXColorActions.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXScheduler.h"
#include "gx/GXThread.h"
#include "gxext/controls/GXControl.h"
#include "gxext/layout/GXBReader.h"
#include "groundfloor/FrameworkConstants.h"
#include "groundfloor/MessageBoxController.h"
#include "groundfloor/NodeLoadingFacilities.h"
#include "sound/SoundManager.h"

#include <VRN/NotificationCenter.h>
#include <VRN/SystemUtils.h>
#include <VRN/Version.h>

namespace kvapp {
namespace {
// Shared by all instances, so a newly created main screen still knows that one was entered before.
bool gEnteredOnce = false;
// Used as the repeat count of the glow timer. Even taken as a plain count, at two seconds a tick
// it lasts more than 270 years.
constexpr unsigned int kForever = 4294967294u;
constexpr std::uint8_t kFindMeClicks = 10;
} // namespace

MainScreen::MainScreen() : OfflineScreenBase("MainScreen") {}

MainScreen::~MainScreen()
{
    // The news observer captures a bare "this", so it must be gone before the screen is.
    VRN::NotificationCenter::getInstance().removeObserver(this);
    _newsController.reset();
    _loginBanner = nullptr;
    // These bound members hold counted references of their own; the button vectors hold theirs
    // through smart pointers and need no release here.
    for (gx::GXNode* node : {content, versionLabel, newsIndicatorHost, newsBirdHost, backButtonSupport,
                             loginBannerContainer, trackingFindMeButton})
        if (node)
            node->release();
}

gx::GXObjectPtr<MainScreen> MainScreen::create()
{
    auto screen = gx::GXObjectPtr<MainScreen>::adopt(new MainScreen());
    screen->load("MainScreen", false);
    return screen;
}

// The screen's layout, and the login banner and its restriction badge that its first frame loads into it.
std::vector<std::string> MainScreen::picturesShownFirst()
{
    using gx::extension::NodeLoadingFacilities;
    // Layout names are first resolved to the files chosen for them, and the pictures are then read
    // from those files.
    std::vector<std::string> layouts;
    for (const std::string& layout : {std::string("MainScreen"), std::string("LoginBannerController"),
                                      gx::extension::constants::OnlineFeatureRestrictionBadgeLayout})
        layouts.push_back(NodeLoadingFacilities::chooseLayoutFile(layout));
    return gx::extension::GXBReader::picturesNamedBy(layouts);
}

std::string MainScreen::tutorialVideoAddress(const std::string& host, const std::string& videoId)
{
    // Only the id is escaped; the host goes in as given. The first question mark starts the
    // playing options, and _onStoryModeClicked relies on that to cut them off.
    return "https://" + host + "/embed/" + VRN::URL::escape(videoId) +
           "?autoplay=1&fs=1&hd=1&fmt=22&cc_load_policy=1&cc=1&rel=0";
}

std::string MainScreen::tutorialVideoHost()
{
    VRN::ApplicationBaseSettings* settings = VRN::ApplicationBaseSettings::sharedSettings();
    // The setting overrides the built-in host, which also serves when there are no settings at
    // all.
    return settings ? settings->getStringForKey("tutorialVideoHost", kTutorialVideoHost) : kTutorialVideoHost;
}

void MainScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    OfflineScreenBase::_fillBindings(bindings);
    auto* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onPlayClicked", gxcontrol_selector(MainScreen::_onPlayClicked));
    selectors->addSelector("_onStoryModeClicked", gxcontrol_selector(MainScreen::_onStoryModeClicked));
    selectors->addSelector("_onAchievementsClicked", gxcontrol_selector(MainScreen::_onAchievementsClicked));
    selectors->addSelector("_onSettingsClicked", gxcontrol_selector(MainScreen::_onSettingsClicked));
    selectors->addSelector("_onCreditsClicked", gxcontrol_selector(MainScreen::_onCreditsClicked));
    selectors->addSelector("_onLeaderboardsClicked", gxcontrol_selector(MainScreen::_onLeaderboardsClicked));
    selectors->addSelector("_onRulesClicked", gxcontrol_selector(MainScreen::_onRulesClicked));
    selectors->addSelector("_onFindMeTrackingButtonClicked",
                           gxcontrol_selector(MainScreen::_onFindMeTrackingButtonClicked));
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("versionLabel", &versionLabel);
    members->addMember("newsIndicatorHost", &newsIndicatorHost);
    members->addMember("newsBirdHost", &newsBirdHost);
    members->addMember("content", &content);
    members->addMember("backButtonSupport", &backButtonSupport);
    members->addMember("trackingFindMeButton", &trackingFindMeButton);
    members->addMember("loginBannerContainer", &loginBannerContainer);
    // Both names feed one vector, so the two buttons share a touch-down handler; the four menu
    // buttons below are gathered the same way.
    for (const char* name : {"playButton", "tutorialButton"})
        members->addArrayMember(name, &_playButtons);
    for (const char* name : {"creditsButton", "rulesButton", "leaderboardsButton", "settingsButton"})
        members->addArrayMember(name, &_menuButtons);
    members->addArrayMember("glowButtons", &glowButtons);
}

void MainScreen::_onNodeLoaded(gx::GXNode* root)
{
    OfflineScreenBase::_onNodeLoaded(root);
    // The cast goes to the label protocol, not to one label class, so the layout may use a
    // different kind of label. A null member gives a null cast and is skipped.
    if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(versionLabel))
        label->setString(VRN::getVersionString().c_str());
    if (backButtonSupport)
        backButtonSupport->setVisible(false);
    // These handlers answer the touch going down and come on top of the click selectors bound in
    // _fillBindings: the sound plays on the press, the screen opens on the click.
    for (auto& node : _playButtons)
        if (auto* control = dynamic_cast<gx::extension::GXControl*>(node.get()))
            control->addTarget(this, gxcontrol_selector(MainScreen::_onPlayButtonDown),
                               gx::extension::GXControlEvent::TouchDown);
    for (auto& node : _menuButtons)
        if (auto* control = dynamic_cast<gx::extension::GXControl*>(node.get()))
            control->addTarget(this, gxcontrol_selector(MainScreen::_onMenuButtonDown),
                               gx::extension::GXControlEvent::TouchDown);
    if (auto* control = dynamic_cast<gx::extension::GXControl*>(trackingFindMeButton))
        control->setTouchDownSound("");
    // The glows start hidden; _glowTick shows them one at a time.
    for (auto& node : glowButtons)
        node->setVisible(false);
    // The banner keeps this action and could outlive the screen, so the screen is looked up
    // through its sentinel when the player clicks.
    auto alive = sharedSentinel();
    // Must come after the members are bound, since the banner is put into loginBannerContainer.
    _loginBanner = gx::extension::LoginBannerController::createForScreen(loginBannerContainer, [alive] {
        if (auto* screen = static_cast<MainScreen*>(alive->object))
            screen->_authenticateOnline(false, false);
    });
}

void MainScreen::_checkOnlineAuthentication()
{
    OfflineScreenBase::_checkOnlineAuthentication();
    // Deferred, so the banner reads the gate after the current step has returned and not in the
    // middle of it.
    if (_loginBanner)
        _loginBanner->refreshLater();
}

void MainScreen::_didAuthenticateOnline()
{
    OfflineScreenBase::_didAuthenticateOnline();
    if (_loginBanner)
        _loginBanner->refreshLater();
}

void MainScreen::onEnterTransitionDidFinish()
{
    OfflineScreenBase::onEnterTransitionDidFinish();
    VRN::SoundManager::getInstance()->playLoop("MenuMusic", "Music", false);
    // The first entry of the program's run is silent; later ones, also by a new instance, play the
    // sound.
    if (gEnteredOnce)
        playUISound("shcpoooooook");
    gEnteredOnce = true;
}

void MainScreen::onExit()
{
    OfflineScreenBase::onExit();
    // The news controller is detached from the screen before it is destroyed.
    if (_newsController)
        _newsController->detach();
    _newsController.reset();
    gx::GXFileUtils::sharedFileUtils()->flushVFS();
}

// Falls back to 1, which changes nothing in a product, when the layout has no content node.
float MainScreen::getOverallScale() { return content ? content->getScale() : 1.0f; }

void MainScreen::_onEnterAnimationFinished()
{
    OfflineScreenBase::_onEnterAnimationFinished();
    // Set before _showNewsIfReady, which returns early without it. _watchNews comes in between to
    // pick up a feed that has already loaded.
    _entered = true;
    _watchNews();
    _showNewsIfReady();
    // The first tick comes after 1.5 seconds, then one every 2 seconds.
    schedule(gxschedule_selector(MainScreen::_glowTick), 2.0f, kForever, 1.5f);
}

void MainScreen::_watchNews()
{
    KV2Application* application = KV2Application::sharedApplication();
    gx::RssFeedManager* feed = application ? application->getRssFeedManager() : nullptr;
    if (!feed)
        return;
    // Asked directly as well, because a feed that finished before the observer was added sends no
    // notification for it.
    _newsFeedLoaded = feed->loaded();
    // A repeated entry must not add a second observer, or one notification would build the news
    // twice.
    if (VRN::NotificationCenter::getInstance().isObserving(this, "RSSFeedItemsLoaded"))
        return;
    VRN::NotificationCenter::getInstance().addObserver(this, "RSSFeedItemsLoaded",
                                                       [this](void*, const VRN::Notification&) {
                                                           _newsFeedLoaded = true;
                                                           _showNewsIfReady();
                                                       });
}

// Whichever of the feed and the entry comes second shows the news.
void MainScreen::_showNewsIfReady()
{
    logInfo(textOf() << "MainScreen - news: feed " << (_newsFeedLoaded ? "loaded" : "not loaded") << ", "
                     << (_entered ? "entered" : "entering"));
    // Called after the entry and on the feed's notification; the call that finds just one of the
    // two done does nothing.
    if (!_newsFeedLoaded || !_entered)
        return;
    KV2Application* application = KV2Application::sharedApplication();
    gx::RssFeedManager* feed = application ? application->getRssFeedManager() : nullptr;
    const gx::RssFeedItem* item = feed ? feed->getItem(true) : nullptr;
    if (!item)
        return;
    // A feed that loads again replaces the news on show, so the old controller is detached first.
    if (_newsController)
        _newsController->detach();
    _newsController = std::make_unique<NewsController>(item);
    _newsController->attach(this, newsIndicatorHost, newsBirdHost);
}

void MainScreen::_performBack(const std::error_code&)
{
    // A box still waiting for its answer takes the Escape; otherwise it ends the program.
    for (auto* shown : gx::extension::MessageBoxController::shownMessageBoxes())
        if (shown->isAwaitingChoice())
            return;
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->end();
}

void MainScreen::_glowTick(float)
{
    if (glowButtons.empty())
        return;
    // The glow is a decoration from its first change: a still screen with it stays still.
    gx::AmbientChanges ambient;
    // Hides the glow of the last tick, so that at most one button shines.
    for (auto& node : glowButtons)
        node->setVisible(false);
    if (!_random)
        _random = std::make_unique<VRN::LCGRandomGenerator>();
    // The queue is a shuffled round: each button glows once before a new round is drawn, though
    // the last of one round can also be the first of the next.
    if (_glowQueue.empty()) {
        _glowQueue = glowButtons;
        // A Fisher-Yates shuffle from the end. With 4 buttons, r is taken from 0 to 3 and swapped
        // into place 3, then from 0 to 2 into place 2, then from 0 to 1 into place 1; a single
        // button needs no step.
        for (std::size_t n = _glowQueue.size(); n >= 2;) {
            const std::size_t r = _random->next() % n;
            --n;
            std::swap(_glowQueue[n], _glowQueue[r]);
        }
    }
    gx::GXObjectPtr<gx::GXNode> node = _glowQueue.back();
    _glowQueue.pop_back();
    // Made transparent before it is shown, or it would flash at its old opacity ahead of the fade.
    if (auto* rgba = dynamic_cast<gx::GXRGBAProtocol*>(node.get()))
        rgba->setOpacity(0);
    node->setVisible(true);
    // Fading in takes 0.5 seconds, the pause 0.3 and the reversed fade 0.5: 1.3 in all, so a glow
    // is over before the next tick at 2 seconds.
    auto* fade = gx::GXEaseInOut::create(gx::GXFadeIn::create(0.5f), 2.0f);
    // A decoration: drawn at the ambient rate, so the still main screen costs little.
    node->runAction(gx::GXAmbientAction::create(
        gx::GXSequence::create(fade, gx::GXDelayTime::create(0.3f), fade->reverse(), nullptr)));
}

void MainScreen::_stopGlow()
{
    // Hiding alone would not do, as the next tick would show another button. The timer is set
    // again in _onEnterAnimationFinished.
    unschedule(gxschedule_selector(MainScreen::_glowTick));
    for (auto& node : glowButtons)
        node->setVisible(false);
}

void MainScreen::_onPlayButtonDown(gx::GXObject*, unsigned int) { playUISound("click1"); }

void MainScreen::_onMenuButtonDown(gx::GXObject*, unsigned int)
{
    // The glow ends with the press on a menu button; a press on a play button leaves it running.
    _stopGlow();
    playUISound("click2");
}

void MainScreen::_onPlayClicked(gx::GXObject*, unsigned int)
{
    // The local pointer lets go on return, so from then on the screen lives by the references
    // taken while it is presented.
    auto screen = PlayScreen::create();
    presentScene(screen.get(), SceneTransition::FromRight);
}

void MainScreen::_onStoryModeClicked(gx::GXObject*, unsigned int)
{
    // Offline the click does nothing, not even show a message.
    if (!VRN::hasInternetConnection())
        return;
    const std::string address = tutorialVideoAddress(tutorialVideoHost(), localized("TutorialVideoID"));
    // Without a browser the player is told, with the page's address (its playing options left out).
    const std::string shown = address.substr(0, address.find('?'));
    // Captures the text by value, because openSecureLink may call it after this method has
    // returned.
    const auto tell = [shown] {
        auto box = gx::extension::MessageBoxController::create(localized("BrowserFailed_Title"),
                                                               localized("BrowserFailed_Message") + "\n" + shown,
                                                               localized("MessageBox_OK"));
        if (box)
            box->showInRunningScene(nullptr, false);
    };
    // The opener itself fails quietly, after a while.
    if (!openSecureLink(address, tell))
        tell();
}

void MainScreen::_onAchievementsClicked(gx::GXObject*, unsigned int) {}

void MainScreen::_onSettingsClicked(gx::GXObject*, unsigned int)
{
    auto screen = SettingsScreen::create();
    presentScene(screen.get(), SceneTransition::FromRight);
}

void MainScreen::_onCreditsClicked(gx::GXObject*, unsigned int)
{
    auto screen = CreditsScreen::create();
    presentScene(screen.get(), SceneTransition::CrossFade);
}

void MainScreen::_onLeaderboardsClicked(gx::GXObject*, unsigned int)
{
    auto screen = LeaderboardScreen::create(false);
    presentScene(screen.get(), SceneTransition::CrossFade);
}

void MainScreen::_onRulesClicked(gx::GXObject*, unsigned int)
{
    auto screen = RulesScreen::create();
    presentScene(screen.get(), SceneTransition::CrossFade);
}

void MainScreen::_onFindMeTrackingButtonClicked(gx::GXObject*, unsigned int)
{
    // Stops at 255, the top of a byte: wrapping to 0 would put the count below kFindMeClicks
    // again.
    if (_findMeClickCount < 255)
        ++_findMeClickCount;
    // Nothing is sent for the first nine clicks; the tenth and those after it each send once. The
    // count is not reset here.
    if (_findMeClickCount >= kFindMeClicks)
        gx::runInMainThread([] { Tracking::Tracker::getInstance().sendFindMe(); });
}

} // namespace kvapp
