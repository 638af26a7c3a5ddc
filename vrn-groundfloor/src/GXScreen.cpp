/*
 * Takes a screen from its loaded node tree to its exit. The root node is attached, laid out and
 * checked; a screen that waited for textures then makes itself the running scene. Entering sets up
 * focus and keypad, the end of the transition adds application observers, starts the enter
 * timeline and turns input on, and the exit calls take these down again. Back requests pass
 * through the user interaction flag. Two screens build on this: an overlay shown over the running
 * scene during a long texture load, and an in-between screen for targets whose orientation flags
 * differ.
 */
#include "groundfloor/GXScreen.h"

#include "groundfloor/FrameworkConstants.h"
#include "groundfloor/GXSpinner.h"

#include "groundfloor/ScreenFocusController.h"

#include "gxext/focus/FocusEngine.h"
#include "gxext/controls/GXControl.h"

#include "gx/GXActionInterval.h"
#include "gx/GXDirector.h"
#include "gx/GXSprite.h"
#include "gxplatform/GXEnhancedApplication.h"
#include "gx/GXLog.h"
#include "gx/GXOperationPool.h"
#include "gx/GXTransition.h"
#include "gx/GXTransitionMoveZoom.h"

#include <VRN/Exception.h>

#include <limits>
#include <optional>

namespace gx {

// Must match the timeline's name in the screen's layout. A run under this name counts as the enter
// animation when it completes.
const char* const GXScreen::kDefaultTimeline = "Default Timeline";

namespace {
GXScreen::FocusControllerFactory& focusControllerFactory()
{
    // A function-local static is built at first use, so a factory can be set during static
    // initialisation of another file.
    static GXScreen::FocusControllerFactory factory;
    return factory;
}

void debugLog(const std::string& message) { log(LogSeverity::debug, "", message); }

const char* const kNotchMaskFile = "IphoneXMask.png";

bool notchPreviewOn()
{
    auto* settings = GXEnhancedApplication::sharedSettings();
    return settings && settings->isLayoutIphoneX();
}

// A screen that waits for its textures shows a waiting screen from the load's start.
void installWaitingScreenPresenter()
{
    static bool installed = false;
    if (installed)
        return;
    // Each screen constructor comes through here, the waiting screen's own included, but the
    // handler is process-wide and needs setting once.
    installed = true;
    extension::WaitForTexturesHandler::setDefaultWaitingScreenPresenter([](const gx_timeval& start) {
        // The waiting screen is added as a child of the running scene, so without one there is
        // nothing to show it on and the answer is false.
        if (!GXDirector::hasSharedInstance() || !GXDirector::sharedDirector()->getRunningScene())
            return false;
        GXObjectPtr<extension::WaitingScreen> waiting = extension::WaitingScreen::create(start);
        if (!waiting)
            return false;
        waiting->_show();
        return true;
    });
}
} // namespace

// Affects screens constructed from now on: the constructor reads the factory once. An empty
// factory leaves them without a focus controller.
void GXScreen::setFocusControllerFactory(FocusControllerFactory factory)
{
    focusControllerFactory() = std::move(factory);
}

GXScreen::GXScreen(const std::string& name) : GXScene(name)
{
    installWaitingScreenPresenter();
    // The factory gets the screen while its GXScreen part is still being constructed. Derived
    // members do not exist yet and virtual calls end in this class, so a controller may keep the
    // pointer but should not use the screen here.
    if (focusControllerFactory())
        _focusController = focusControllerFactory()(this);
}

GXScreen::~GXScreen()
{
    // The notification center and the controls in the tree hold plain pointers to this screen.
    // They are cleared before the nodes are released, because a node retained elsewhere outlives
    // the screen and could still call it.
    VRN::NotificationCenter::getInstance().removeObserver(this);
    if (_rootNode)
        extension::GXControl::removeAllTargetsInTree(_rootNode);
    if (_notchMask)
        _notchMask->release();
    _focusController.reset();
    // Each of the three pointers carries a reference of its own, beside the one held by the node's
    // parent.
    for (GXNode* node : {_content, _safeArea, _rootNode})
        if (node)
            node->release();
}

void GXScreen::release()
{
    // With a pool the release is handed over to the main thread, so a loader thread can let go of
    // a screen. Without one the count drops right here; the qualified call avoids coming back into
    // this override.
    if (auto pool = GXOperationPool::instance())
        pool->releaseInMainThread(this);
    else
        GXObject::release();
}

// --- binding ---

void GXScreen::_fillBindings(extension::GXBBindings& bindings)
{
    bindings.getMemberVariableAssigner()->addMember("content", &_content);
    bindings.getMemberVariableAssigner()->addMember("safeArea", &_safeArea);
    bindings.getSelectorResolver()->addSelector("back", gxcontrol_selector(GXScreen::back));
}

void GXScreen::_onWillLoad() { GXScene::init(); }

void GXScreen::_onNodeLoaded(GXNode* root)
{
    // Loading the same root again keeps the tree but still repeats the layout and _didLoad(). A
    // null root just drops the old one.
    if (root != _rootNode) {
        if (_rootNode) {
            _rootNode->removeFromParentAndCleanup(true);
            _rootNode->release();
        }
        _rootNode = root;
        if (root) {
            // This reference belongs to _rootNode and is given back by the destructor or by the
            // next root change.
            root->retain();
            addChild(root);
        }
    }
    // The layout runs before _didLoad(), so overrides of that hook find the root and the safe area
    // already sized.
    _updateLayout();
    _didLoad();
    if (notchPreviewOn())
        showIphoneXMask();
}

void GXScreen::showIphoneXMask()
{
    // The setting goes first: notchPreviewOn() reads it, and the _updateLayout() at the end then
    // picks the notch safe area instead of the director's.
    if (auto* settings = GXEnhancedApplication::sharedSettings())
        settings->setLayoutIphoneX(true);
    if (!_notchMask && _rootNode) {
        if (GXSprite* mask = GXSprite::create(kNotchMaskFile)) {
            mask->setAnchorPoint(GXPoint(0, 0));
            // The highest possible z-order keeps the mask above whatever else the root holds.
            _rootNode->addChild(mask, std::numeric_limits<int>::max());
            _notchMask = mask;
            _notchMask->retain();
        } else {
            log(LogSeverity::error, "", std::string("GXScreen: no ") + kNotchMaskFile);
        }
    }
    if (GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->getOpenGLView())
        GXDirector::sharedDirector()->getOpenGLView()->setFrameSize(812, 375);
    _updateLayout();
}

void GXScreen::setRootNode(GXNode* node) { _onNodeLoaded(node); }

void GXScreen::_onLoadedAfterTextures(GXNode* root)
{
    _onNodeLoaded(root);
    if (onLoadCompleted) {
        // The callback is moved out and the member emptied before the call. It therefore runs
        // once, and it may set a new onLoadCompleted without that being wiped afterwards.
        auto completed = std::move(onLoadCompleted);
        onLoadCompleted = nullptr;
        completed();
    }
    if (!GXDirector::hasSharedInstance())
        return;
    GXDirector* director = GXDirector::sharedDirector();
    // The callback may already have put this screen on stage; replacing the scene with itself is
    // avoided.
    if (director->getRunningScene() == this)
        return;
    setContentSize(director->getWinSize());
    director->replaceScene(this);
}

void GXScreen::_didLoad()
{
    // A missing safe area is no failure: _updateLayout() just skips that part.
    if (!_safeArea)
        log(LogSeverity::warning, "", "GXScreen::_didLoad() no safe area set");
}

void GXScreen::_updateLayout()
{
    if (_rootNode)
        _rootNode->setContentSize(getContentSize());
    // The root follows the screen's full size, while the safe area gets the part the display
    // leaves free. Without a director its rectangle stays as it was.
    if (_safeArea && GXDirector::hasSharedInstance()) {
        GXRect safe = notchPreviewOn() ? notchSafeArea() : GXDirector::sharedDirector()->getSafeAreaRect();
        _safeArea->setPosition(safe.origin);
        _safeArea->setContentSize(safe.size);
    }
}

// --- showing ---

bool GXScreen::_showModalWait() { return isWaitingForTextures(); }

void GXScreen::_show()
{
    GXScene* running = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getRunningScene() : nullptr;
    // Equal orientation flags, or no scene to compare with, allow showing directly. Otherwise a
    // rotation screen goes first and puts this screen on stage when its enter animation ends. If
    // that screen cannot be loaded, the running scene stays.
    if (!running || running->supportedScreenOrientationFlags() == supportedScreenOrientationFlags()) {
        GXScene::_show();
        return;
    }
    if (auto rotation = VRN::UIRotationScreen::create(this))
        rotation->_show();
}

void GXScreen::_presentFromRight()
{
    if (!GXDirector::hasSharedInstance())
        return;
    // The size is set before the transition is built, so the slide starts with a screen already
    // laid out for the window.
    setContentSize(GXDirector::sharedDirector()->getWinSize());
    if (GXScene* transition = GXTransitionSlideInR::create(0.25f, this))
        GXDirector::sharedDirector()->replaceScene(transition);
}

// --- life cycle ---

void GXScreen::onEnter()
{
    debugLog("Entering screen " + getName());
    _hasExited = false;
    GXScene::onEnter();
    // An overlay borrows the focus and leaves the focus controller alone; onExit() makes the same
    // distinction, so screenDidEnter() and screenDidExit() stay paired.
    if (isOverlay()) {
        // The screen below stays the scene: the focus comes back to it once this one goes.
        WeakSentinel self = sharedSentinel();
        _overlayFocus.open(_rootNode, [self] {
            // The callback can outlive the screen. The sentinel's object is tested first, and back
            // is then handled as if it had come from the keypad.
            if (self && self->object)
                static_cast<GXScreen*>(self->object)->onBack();
        });
    } else {
        // The focus of the screen before is no reference for this one.
        if (auto* engine = extension::FocusEngine::getInstance())
            engine->dropFocus();
        if (_focusController)
            _focusController->screenDidEnter();
    }
    if (!GXDirector::hasSharedInstance()) {
        log(LogSeverity::error, "", "gxscreen:291 - this expression: [pDirector != nullptr] should be TRUE");
        return;
    }
    // The flag records the actual registration. _keypadEnabled may change while the screen is on
    // stage, yet onExit() still removes exactly what was added here.
    if (_keypadEnabled && !_keypadRegistered) {
        addKeypadDelegate();
        _keypadRegistered = true;
    }
}

void GXScreen::observeApplication()
{
    using namespace extension::constants;
    auto& center = VRN::NotificationCenter::getInstance();
    // A screen may keep observing after its exit and then enter again. Dropping its old
    // registrations first keeps each notification from arriving twice.
    center.removeObserver(this);
    center.addObserver(this, ApplicationDidEnterBackground, [](void* s, const VRN::Notification&) {
        static_cast<GXScreen*>(s)->_onApplicationDidEnterBackground();
    });
    center.addObserver(this, ApplicationWillEnterForeground, [](void* s, const VRN::Notification&) {
        static_cast<GXScreen*>(s)->_onApplicationWillEnterForeground();
    });
    center.addObserver(this, ApplicationDidLoseInternetConnection, [](void* s, const VRN::Notification&) {
        static_cast<GXScreen*>(s)->_onInternetConnectionLost();
    });
    center.addObserver(this, ApplicationDidGainInternetConnection, [](void* s, const VRN::Notification&) {
        static_cast<GXScreen*>(s)->_onInternetConnectionGained();
    });
    center.addObserver(this, OnlineServerNotResponding, [](void* s, const VRN::Notification& n) {
        auto* screen = static_cast<GXScreen*>(s);
        screen->_onOnlineServerDidNotRespond(screen->_errorOfServerNotification(n));
    });
}

void GXScreen::onEnterTransitionDidFinish()
{
    GXNode::onEnterTransitionDidFinish();
    observeApplication();
    _playEnterAnimation();
    // Input comes on as the enter timeline starts, not when it ends, so the user can go back
    // during the animation.
    setUserInteractionEnabled(true);
    // The empty list gives overrides one call per entry, even if no controller has just been
    // connected.
    _onControllersConnected({});
}

void GXScreen::onExitWillStart()
{
    debugLog("About to exit screen " + getName());
    GXScene::onExitWillStart();
    // From here backWithError() ignores requests, so a second back press cannot start another
    // scene change while this one is running.
    setUserInteractionEnabled(false);
}

void GXScreen::onExitTransitionDidStart()
{
    debugLog("Exiting screen " + getName());
    GXNode::onExitTransitionDidStart();
    setUserInteractionEnabled(false);
}

void GXScreen::onExit()
{
    _hasExited = true;
    GXScene::onExit();
    _overlayFocus.closed();
    if (_focusController && !isOverlay())
        _focusController->screenDidExit();
    // A screen that answers no here goes on receiving application notifications off stage, until
    // its destructor removes it.
    if (_shouldStopObservingOnExit())
        VRN::NotificationCenter::getInstance().removeObserver(this);
    if (_keypadRegistered && GXDirector::hasSharedInstance()) {
        removeKeypadDelegate();
        _keypadRegistered = false;
    }
}

void GXScreen::onSizeChanged(const GXSize& oldSize)
{
    _updateLayout();
    GXScene::onSizeChanged(oldSize);
    _didChangeSize();
}

void GXScreen::visit()
{
    // A screen inside another node takes over its parent's size before drawing. This keeps an
    // overlay in step with the scene below when the window changes.
    if (m_pParent && !(m_pParent->getContentSize() == getContentSize()))
        setContentSize(m_pParent->getContentSize());
    GXScene::visit();
}

// --- timelines ---

void GXScreen::runTimeline(const std::string& name, TimelineCompletion completion, float tween)
{
    // The animation manager travels as the root's user object. Without it, or with an unknown
    // timeline name, nothing runs and the completion is not called.
    auto* manager = _rootNode ? dynamic_cast<extension::GXBAnimationManager*>(_rootNode->getUserObject()) : nullptr;
    if (!manager || manager->getSequenceId(name.c_str()) < 0)
        return;
    // The timeline's full-frame-rate request, given back once: when the
    // timeline completes, or when its run ends without completing.
    auto request = std::make_shared<std::optional<FullSpeedFPSLock>>(std::in_place, this);
    _animationHandler.initWithAnimationManager(manager, [this](const std::string& n) { _onTimelineCompleted(n); });
    WeakSentinel self = sharedSentinel();
    // The handler keeps its callback after the run, so the callback holds the request weakly. A
    // strong reference would keep the frame rate up after a stopped run.
    std::weak_ptr<std::optional<FullSpeedFPSLock>> held = request;
    _animationHandler.setSequenceCallback(name, [completion, self, held](const std::string& n) {
        if (!self->object)
            return;
        // Given back before the completion is called, so a completion that starts another timeline
        // works with that run's own request. A second reset() on an emptied optional does nothing.
        if (auto running = held.lock())
            running->reset();
        if (completion)
            completion(static_cast<GXScreen*>(self->object), n);
    });
    manager->runAnimationsForSequenceNamedTweenDuration(name.c_str(), tween);
    // The manager ends a run by an action of its root node, which it stops
    // when another timeline starts there; stopped or cleaned up with the node,
    // a run never completes. The request lives in an action of the same
    // length beside it, and goes with it.
    GXNode* root = manager->getRootNode();
    const extension::GXBSequence* sequence = manager->getSequence(manager->getSequenceId(name.c_str()));
    // Added after the start, because starting a timeline stops the root's earlier actions. A 2 s
    // timeline with a tween of 1 s holds the request for 3 s. With no root or sequence, the last
    // strong reference ends with this function and the request with it.
    if (root && sequence)
        root->runAction(GXSequence::createWithTwoActions(GXDelayTime::create(sequence->getDuration() + tween),
                                                         GXCallLambda::create([request] { request->reset(); })));
}

void GXScreen::_playEnterAnimation() { runTimeline(kDefaultTimeline, nullptr, 1.0f); }

void GXScreen::_onTimelineCompleted(const std::string& name)
{
    // Compares the text, so a later replay of the default timeline also counts as a finished enter
    // animation.
    if (name == kDefaultTimeline)
        _onEnterAnimationFinished();
}

void GXScreen::_onEnterAnimationFinished()
{
    debugLog("Entered screen " + getName());
    VRN::NotificationCenter::getInstance().postNotification(extension::constants::EnterAnimationFinished, this);
    if (_focusController)
        _focusController->enterAnimationFinished();
}

// --- input ---

void GXScreen::setUserInteractionEnabled(bool enabled)
{
    _userInteractionEnabled = enabled;
    // An overlay's coming and going leaves the keys of the screen below as they are.
    if (auto* engine = extension::FocusEngine::getInstance(); engine && !isOverlay())
        engine->setUserInteractionEnabled(enabled);
}

bool GXScreen::hitTest(const GXPoint& glPoint)
{
    GXPoint local = convertToNodeSpace(glPoint);
    return GXRect(0, 0, getContentSize().width, getContentSize().height).containsPoint(local);
}

bool GXScreen::keyPressed(GXKeyCode code)
{
    // Codes 1 and 5 both mean back here; any other key is reported as not handled.
    if (code != 1 && code != 5)
        return false;
    // The focused control may take the back button first (a slider being adjusted ends that).
    auto* engine = extension::FocusEngine::getInstance();
    if (engine && engine->getRootNode() == this && engine->offerBackWithin(this))
        return true;
    return onBack();
}

float GXScreen::getOverallScale() { return _content ? _content->getScaleX() : 1.0f; }

bool GXScreen::onBack()
{
    back();
    // The key counts as handled even when back() ignored it because input is off.
    return true;
}

// The parameters only fit the control selector's signature. An empty error code stands for an
// ordinary back without a failure.
void GXScreen::back(GXObject*, unsigned int) { backWithError(std::error_code()); }

void GXScreen::backWithError(const std::error_code& error)
{
    if (!_userInteractionEnabled)
        return;
    if (!_backSceneFactory) {
        _performBack(error);
        return;
    }
    // The smart pointer keeps the new scene alive until the end of this method, past the hand-over
    // to the director. A factory that returns null cancels the step back.
    GXObjectPtr<GXScene> scene = _backSceneFactory(this, error);
    if (!scene || !GXDirector::hasSharedInstance())
        return;
    GXScene* next = scene.get();
    // A factory may return a finished transition, which is used as it is. A plain scene is sized
    // and slides in from the left, the reverse of _presentFromRight().
    if (!dynamic_cast<GXTransitionScene*>(next)) {
        next->setContentSize(GXDirector::sharedDirector()->getWinSize());
        next = GXTransitionSlideInL::create(0.5f, next);
    }
    if (next)
        GXDirector::sharedDirector()->replaceScene(next);
}

// --- game controllers: the desktop platform never requires one ---

void GXScreen::_onControllersDisconnected(const std::vector<extension::PlayerID>& disconnected)
{
    bool listed = false;
    for (extension::PlayerID id : disconnected)
        listed = listed || id == _requiredControllerId;
    // The requirement is lifted when its controller is among those that left; the loss of another
    // controller leaves it standing.
    if (_requiredControllerId == extension::kNoPlayerID || listed)
        _requiredControllerId = extension::kNoPlayerID;
}

void GXScreen::_onControllersConnected(const std::vector<extension::PlayerID>&) {}

// --- the waiting screen ---

namespace extension {

namespace {
std::function<gx_timeval()>& waitingClock()
{
    static std::function<gx_timeval()> clock;
    return clock;
}

gx_timeval now()
{
    // An injected clock takes precedence over system time; setting an empty function brings system
    // time back.
    if (waitingClock())
        return waitingClock()();
    gx_timeval t{};
    GXTime::gettimeofdayGX(&t, nullptr);
    return t;
}
} // namespace

void WaitingScreen::setClock(std::function<gx_timeval()> clock) { waitingClock() = std::move(clock); }

WaitingScreen::WaitingScreen(const gx_timeval& startTime) : GXScreen("WaitingScreen"), _startTime(startTime) {}

WaitingScreen::~WaitingScreen()
{
    if (_spinner)
        _spinner->release();
}

GXObjectPtr<WaitingScreen> WaitingScreen::create(const gx_timeval& startTime)
{
    // The pointer takes over the reference from new, so a screen whose load throws is released on
    // the way out. Callers see an empty pointer.
    auto screen = GXObjectPtr<WaitingScreen>::adopt(new WaitingScreen(startTime));
    try {
        screen->load("WaitingScreen");
    } catch (const VRN::Exception& e) {
        log(LogSeverity::error, "", e.message());
        return {};
    }
    return screen;
}

void WaitingScreen::_fillBindings(GXBBindings& bindings)
{
    GXScreen::_fillBindings(bindings);
    bindings.getMemberVariableAssigner()->addMember("spinner", reinterpret_cast<GXNode**>(&_spinner));
}

void WaitingScreen::_didLoad()
{
    GXScreen::_didLoad();
    // Hidden until _showContent(), so a short wait passes without a flicker of the spinner.
    if (_content)
        _content->setVisible(false);
}

void WaitingScreen::_show()
{
    if (!GXDirector::hasSharedInstance())
        return;
    GXScene* running = GXDirector::sharedDirector()->getRunningScene();
    if (!running)
        return;
    setContentSize(running->getContentSize());
    // Cleanup comes before addChild(), while this screen is not yet in the tree, so it cannot
    // reach the delayed call that onEnter() schedules.
    running->cleanup();
    running->addChild(this);
}

void WaitingScreen::onEnter()
{
    GXScreen::onEnter();
    gx_timeval t = now();
    // The content appears one second after the load began, not after this screen entered. With 300
    // ms gone, 700 remain and the call is scheduled in 0.7 s; with 1200 ms gone the result is -200
    // and it shows at once.
    double remaining = 1000.0 - GXTime::timersubGX(&_startTime, &t);
    if (remaining <= 0)
        _showContent();
    else
        scheduleOnce(gxschedule_selector(WaitingScreen::_showContent), static_cast<float>(remaining * 0.001));
}

void WaitingScreen::onExit()
{
    GXScreen::onExit();
    // Cancels the delayed call in case the textures were ready before the second was over.
    unschedule(gxschedule_selector(WaitingScreen::_showContent));
    // The overlay leaves with the scene it covers: removing it here would change the child list its
    // parent is walking (or that its own removal is walking).
}

void WaitingScreen::_showContent(float)
{
    if (_content)
        _content->setVisible(true);
    if (_spinner)
        _spinner->startAnimating();
}

} // namespace extension
} // namespace gx

// --- the rotation screen ---

namespace VRN {

UIRotationScreen::UIRotationScreen(gx::GXScene* target) : GXScreen("UIRotationScene"), _targetScreen(target)
{
    // The target is not on stage yet, so this reference keeps it alive while the rotation screen
    // is showing.
    if (target)
        target->retain();
}

UIRotationScreen::~UIRotationScreen()
{
    if (_targetScreen)
        _targetScreen->release();
}

gx::GXObjectPtr<UIRotationScreen> UIRotationScreen::create(gx::GXScene* target)
{
    auto screen = gx::GXObjectPtr<UIRotationScreen>::adopt(new UIRotationScreen(target));
    try {
        screen->load("UIRotationScreen");
    } catch (const VRN::Exception& e) {
        gx::log(gx::LogSeverity::error, "", e.message());
        return {};
    }
    return screen;
}

int UIRotationScreen::supportedScreenOrientationFlags()
{
    // Reports the target's flags as its own, so the orientation already fits the target while this
    // screen runs.
    return _targetScreen ? _targetScreen->supportedScreenOrientationFlags() : 1;
}

void UIRotationScreen::_show()
{
    if (!gx::GXDirector::hasSharedInstance())
        return;
    setContentSize(gx::GXDirector::sharedDirector()->getWinSize());
    // Replaces the scene directly. GXScreen::_show() would find the same difference in flags again
    // and create one rotation screen after another.
    gx::GXDirector::sharedDirector()->replaceScene(this);
}

void UIRotationScreen::onEnter() { GXScreen::onEnter(); }

void UIRotationScreen::_onEnterAnimationFinished()
{
    GXScreen::_onEnterAnimationFinished();
    if (!_targetScreen || !gx::GXDirector::hasSharedInstance())
        return;
    // The hand-over waits for the default timeline, so the layout must contain one. The target
    // takes the size this screen has by then.
    _targetScreen->setContentSize(getContentSize());
    gx::GXDirector::sharedDirector()->replaceScene(_targetScreen);
}

} // namespace VRN
