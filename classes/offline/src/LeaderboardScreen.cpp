/*
 * Shows the leaderboard as one panel at a time, swapped by two timelines of the screen's root
 * layout. A panel does not replace itself: its click handlers build the next panel and pass it to
 * a callback that the screen installs on attach and clears on detach. The screen turns a swap into
 * queued animations, up for the leaving panel and down for the arriving one, whose start and end
 * functions do the attaching, detaching, sounds and back button. So the current panel changes in
 * two steps: cleared when the swap is asked for, set when the pull-down starts.
 */
#include "kvoffline/LeaderboardScreen.h"

#include "kvoffline/LeaderboardRanksPanel.h"
#include "kvoffline/LeaderboardRanksPanelOnline.h"
#include "kvoffline/MainScreen.h"

#include "groundfloor/MessageBoxController.h"
#include "gx/GXDirector.h"
#include "gx/GXTransition.h"
#include "sound/SoundManager.h"

#include <VRN/SystemUtils.h>

namespace kvapp {
namespace {

constexpr const char* kPullDown = "pull down anim";
constexpr const char* kPullUp = "pull up anim";
constexpr const char* kPullDownSound = "shouuuufffff";
constexpr const char* kPullUpSound = "reuukkkkkkkk";

void switchSounds(const char* stopped, const char* played)
{
    VRN::SoundManager* sounds = VRN::SoundManager::getInstance();
    sounds->stop(stopped, "Default", false);
    sounds->play(played, "Default", false, false);
}

} // namespace

// ---------------------------------------------------------------- panels

void LeaderboardScreenPanel::presentPanel(const gx::GXObjectPtr<LeaderboardScreenPanel>& panel)
{
    if (_presentPanel) {
        // Works on a copy: the receiver may clear _presentPanel, as _detach does, and a function
        // object must not be destroyed while it runs.
        PresentPanel callback = _presentPanel;
        callback(panel);
    }
}

gx::GXObjectPtr<LeaderboardMenuPanel> LeaderboardMenuPanel::create()
{
    auto panel = gx::GXObjectPtr<LeaderboardMenuPanel>::adopt(new LeaderboardMenuPanel());
    panel->load("LeaderboardMenuPanel", false);
    return panel;
}

void LeaderboardMenuPanel::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onSoloClicked", gxcontrol_selector(LeaderboardMenuPanel::_onSoloClicked));
    selectors->addSelector("_onOtherClicked", gxcontrol_selector(LeaderboardMenuPanel::_onOtherClicked));
    selectors->addSelector("_onOnlineClicked", gxcontrol_selector(LeaderboardMenuPanel::_onOnlineClicked));
}

void LeaderboardMenuPanel::_onSoloClicked(gx::GXObject*, unsigned int)
{
    presentPanel(LeaderboardRanksPanel::create(0, 2, false));
}

void LeaderboardMenuPanel::_onOtherClicked(gx::GXObject*, unsigned int)
{
    presentPanel(LeaderboardRanksPanel::create(2, 2, false));
}

// The rating ranking lives on the account service: without a connection
// the player hears why it does not open.
void LeaderboardMenuPanel::_onOnlineClicked(gx::GXObject*, unsigned int)
{
    if (VRN::hasInternetConnection()) {
        presentPanel(gx::GXObjectPtr<LeaderboardScreenPanel>(LeaderboardRanksPanelELO::create().get()));
        return;
    }
    auto box = gx::extension::MessageBoxController::create(localized("NoInternetConnection_Title"),
                                                           localized("NoInternetConnection_Message"),
                                                           localized("MessageBox_Cancel"));
    if (box)
        box->showInRunningScene(nullptr, false);
}

// ---------------------------------------------------------------- animation

gx::GXObjectPtr<LeaderboardPanelAnim> LeaderboardPanelAnim::create(gx::GXNode* node, const std::string& timeline,
                                                                   Function start, Function end)
{
    return gx::GXObjectPtr<LeaderboardPanelAnim>::adopt(
        new LeaderboardPanelAnim(node, timeline, std::move(start), std::move(end)));
}

// The node is held by a raw pointer, and the animation may wait in a queue for a while, so it
// takes its own reference here and gives it back in the destructor.
LeaderboardPanelAnim::LeaderboardPanelAnim(gx::GXNode* node, std::string timeline, Function start, Function end)
    : _node(node), _timeline(std::move(timeline)), _start(std::move(start)), _endFunction(std::move(end))
{
    if (_node)
        _node->retain();
}

LeaderboardPanelAnim::~LeaderboardPanelAnim()
{
    if (_node)
        _node->release();
}

// The start function runs before the timeline is looked up, so a layout without the timeline still
// gets both the start and the end function, one right after the other.
void LeaderboardPanelAnim::start()
{
    if (Function start = std::move(_start)) {
        // A moved-from std::function has an unspecified content, so it is emptied explicitly.
        _start = nullptr;
        start();
    }
    _manager = _node ? dynamic_cast<gx::extension::GXBAnimationManager*>(_node->getUserObject()) : nullptr;
    if (!_manager || _manager->getSequenceId(_timeline.c_str()) < 0) {
        _manager = nullptr;
        _end();
        return;
    }
    // The manager keeps its delegate alive until the timeline has ended.
    _manager->setDelegate(this);
    _manager->runAnimationsForSequenceNamed(_timeline.c_str());
}

void LeaderboardPanelAnim::completedAnimationSequenceNamed(const char* name)
{
    // Another timeline may end on the same manager: "pull up anim" does not finish an animation
    // that waits for "pull down anim".
    if (!name || _timeline != name)
        return;
    // Clearing the delegate may drop the last reference to this object, which still has to run
    // _end().
    gx::GXObjectPtr<LeaderboardPanelAnim> keep(this);
    if (_manager)
        _manager->setDelegate(nullptr);
    _manager = nullptr;
    _end();
}

// The end function also runs when the layout has no timeline, so that a
// leaving panel is always detached and the back button always comes back.
void LeaderboardPanelAnim::_end()
{
    // Moving the function out lets it run at most once. What it captured, the screen and perhaps
    // the leaving panel, is released at the end of this block, before finish().
    if (Function end = std::move(_endFunction)) {
        _endFunction = nullptr;
        end();
    }
    finish();
}

// Does not run the end function. It also takes the manager off the node, so a later animation on
// the same node finds none and goes straight to its end function.
void LeaderboardPanelAnim::stop()
{
    if (_manager)
        _manager->setDelegate(nullptr);
    _manager = nullptr;
    if (_node) {
        _node->setUserObject(nullptr);
        _node->stopAllActions();
    }
}

// ---------------------------------------------------------------- screen

LeaderboardScreen::LeaderboardScreen(int32_t mode, int32_t playerCount, bool worldwide)
    : OfflineScreenBase("LeaderboardScreen"), _animationQueue(gx::AnimationQueue::create()), _openingMode(mode),
      _openingPlayerCount(playerCount), _worldwide(worldwide)
{}

LeaderboardScreen::~LeaderboardScreen()
{
    if (_animationQueue)
        _animationQueue->cancel(true);
    if (_currentPanel)
        _currentPanel->setPresentPanelCallback(nullptr);
    for (gx::GXNode* node : {content, panelHost, backButton})
        if (node)
            node->release();
}

gx::GXObjectPtr<LeaderboardScreen> LeaderboardScreen::create(int32_t mode, int32_t playerCount, bool worldwide)
{
    auto screen = gx::GXObjectPtr<LeaderboardScreen>::adopt(new LeaderboardScreen(mode, playerCount, worldwide));
    screen->load("LeaderboardScreen", false);
    return screen;
}

// Mode -1 makes onEnterTransitionDidFinish open the menu; the player count of 0 is not read on
// that path.
gx::GXObjectPtr<LeaderboardScreen> LeaderboardScreen::create(bool worldwide) { return create(-1, 0, worldwide); }

void LeaderboardScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    OfflineScreenBase::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("panelHost", &panelHost);
    members->addMember("backButton", &backButton);
    members->addMember("content", &content);
}

void LeaderboardScreen::_onNodeLoaded(gx::GXNode* root) { OfflineScreenBase::_onNodeLoaded(root); }

void LeaderboardScreen::onEnterTransitionDidFinish()
{
    OfflineScreenBase::onEnterTransitionDidFinish();
    // Entering again must not open a second first panel. _currentPanel alone cannot tell, because
    // it is null from the request for a swap until the pull-down starts, so the queue is asked as
    // well.
    if (_currentPanel ||
        (_animationQueue && (_animationQueue->getCurrentAnimation() || _animationQueue->pendingCount())))
        return;
    gx::GXObjectPtr<LeaderboardScreenPanel> first;
    // Modes other than -1, 0 and 4 open the ranking of mode 2: a mode of 3 ends there too.
    if (_openingMode == -1)
        first = LeaderboardMenuPanel::create();
    else if (_openingMode == 0)
        first = LeaderboardRanksPanel::create(0, _openingPlayerCount, _worldwide);
    else if (_openingMode == 4)
        first = LeaderboardRanksPanel::create(4, _openingPlayerCount, false);
    else
        first = LeaderboardRanksPanel::create(2, _openingPlayerCount, _worldwide);
    showPanel(first);
}

// A null panel just pulls the current one up. From the menu to a ranking the steps are: hide the
// back button, pull up, detach the menu, attach the ranking, pull down, show the back button.
void LeaderboardScreen::showPanel(const gx::GXObjectPtr<LeaderboardScreenPanel>& panel)
{
    if (panel && panel == _currentPanel)
        return;
    gx::GXNode* root = getRootNode();
    gx::GXObjectPtr<LeaderboardScreen> self(this);
    if (gx::GXObjectPtr<LeaderboardScreenPanel> leaving = _currentPanel) {
        // Cleared at once, so that another request during the pull-up does not queue the same
        // panel to leave twice.
        _currentPanel = nullptr;
        auto up = LeaderboardPanelAnim::create(
            root, kPullUp,
            [self] {
                self->_showBackButton(false);
                switchSounds(kPullDownSound, kPullUpSound);
            },
            [self, leaving] {
                self->_showBackButton(true);
                _detach(leaving);
            });
        _animationQueue->queueAnimation(gx::AnimationPtr(up.get()), true);
    }
    if (!panel)
        return;
    auto down = LeaderboardPanelAnim::create(
        root, kPullDown,
        [self, panel] {
            self->_showBackButton(false);
            switchSounds(kPullUpSound, kPullDownSound);
            self->_attach(panel);
        },
        [self] { self->_showBackButton(true); });
    _animationQueue->queueAnimation(gx::AnimationPtr(down.get()), true);
}

void LeaderboardScreen::_attach(const gx::GXObjectPtr<LeaderboardScreenPanel>& panel)
{
    _currentPanel = panel;
    // Weakly: the panel must not keep its screen alive.
    auto alive = sharedSentinel();
    panel->setPresentPanelCallback([alive](const gx::GXObjectPtr<LeaderboardScreenPanel>& next) {
        if (alive->object)
            static_cast<LeaderboardScreen*>(alive->object)->showPanel(next);
    });
    gx::GXNode* node = panel->getRootNode();
    if (!node || !panelHost)
        return;
    node->ignoreAnchorPointForPosition(true);
    node->setPosition(gx::GXPoint(0, 0));
    panelHost->addChild(node);
}

// The callback goes first, so a late click on the leaving panel can no longer ask this screen for
// another one.
void LeaderboardScreen::_detach(const gx::GXObjectPtr<LeaderboardScreenPanel>& panel)
{
    panel->setPresentPanelCallback(nullptr);
    if (gx::GXNode* node = panel->getRootNode())
        node->removeFromParentAndCleanup(true);
}

void LeaderboardScreen::_showBackButton(bool shown)
{
    if (backButton)
        backButton->setVisible(shown);
}

// Back from a ranking returns to the menu, and back from the menu leaves the screen. With no
// current panel the cast gives null and the menu is queued.
void LeaderboardScreen::_performBack(const std::error_code&)
{
    if (dynamic_cast<LeaderboardMenuPanel*>(_currentPanel.get())) {
        auto screen = MainScreen::create();
        presentScene(screen.get(), SceneTransition::CrossFade);
        return;
    }
    showPanel(LeaderboardMenuPanel::create());
}

} // namespace kvapp
