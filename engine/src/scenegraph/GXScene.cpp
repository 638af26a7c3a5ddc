/*
 * Sizes a scene to the window, announces size changes, puts the scene on display and sets the
 * application's animation interval to suit it. The adaptive flag is shared by all scenes; while it
 * is on, a scene's lock count switches between its preferred interval and 1/60 second as it leaves
 * or returns to 0. FullSpeedFPSLock ties one such lock to an object's lifetime and reaches the
 * scene through a sentinel, without owning it.
 */
#include "gx/GXScene.h"

#include "VRN/NotificationCenter.h"
#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXLog.h"

namespace gx {

const char* const GXScene::sceneResizedNotification = "sceneResizedNotification";
const std::string GXScene::kDefaultContext;

namespace {
bool s_IsAdaptativeFPSEnabled = true;
// The function-local static is built on first use, so a notifier can be stored even during static
// initialisation of another source file.
std::function<void(const std::string&)>& resizeNotifier()
{
    static std::function<void(const std::string&)> f;
    return f;
}
void setInterval(double interval)
{
    if (GXApplicationProtocol* app = GXApplicationProtocol::sharedApplication())
        app->setAnimationInterval(interval);
}
} // namespace

GXScene::GXScene(const std::string& name) : m_name(name)
{
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(GXPoint(0.5f, 0.5f));
}

GXScene* GXScene::create()
{
    auto* s = new GXScene();
    if (!s->init()) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

// Needs an existing director for the window size; without one, create() deletes the scene and
// returns null.
bool GXScene::init()
{
    if (!GXDirector::hasSharedInstance())
        return false;
    setContentSize(GXDirector::sharedDirector()->getWinSize());
    return true;
}

const std::string& GXScene::getContext() const { return kDefaultContext; }

void GXScene::setResizeNotifier(std::function<void(const std::string&)> notifier)
{
    resizeNotifier() = std::move(notifier);
}

void GXScene::onSizeChanged(const GXSize& oldSize)
{
    GXNode::onSizeChanged(oldSize);
    // Calling an empty std::function throws, so the notifier is optional. It runs before the
    // notification centre's observers.
    if (resizeNotifier())
        resizeNotifier()(sceneResizedNotification);
    VRN::NotificationCenter::getInstance().postNotification(sceneResizedNotification, nullptr);
}

void GXScene::onEnter()
{
    GXNode::onEnter();
    if (s_IsAdaptativeFPSEnabled)
        setInterval(preferredAnimationInterval());
}

void GXScene::onExit()
{
    // Locks still held at exit would leave the application at 1/60, so the preferred interval is
    // put back here. The count itself is not changed.
    if (s_IsAdaptativeFPSEnabled && m_nFullSpeedCounter > 0)
        setInterval(preferredAnimationInterval());
    GXNode::onExit();
}

void GXScene::enableAdaptativeFPS(bool enabled)
{
    if (enabled == s_IsAdaptativeFPSEnabled)
        return;
    s_IsAdaptativeFPSEnabled = enabled;
    GXScene* running = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getRunningScene() : nullptr;
    // Enabling with no running scene leaves the interval alone until a scene enters. Disabling
    // sets 1/60 whether or not a scene is running.
    if (enabled && running)
        setInterval(running->preferredAnimationInterval());
    else if (!enabled)
        setInterval(1.0 / 60.0);
}

bool GXScene::isAdaptativeFPSEnabled() { return s_IsAdaptativeFPSEnabled; }

bool GXScene::lockFullSpeedFPS()
{
    // With adaptation off the rate doesn't depend on locks, so the count is dropped and false
    // reports that nothing changed.
    if (!s_IsAdaptativeFPSEnabled) {
        m_nFullSpeedCounter = 0;
        return false;
    }
    // Only the first lock changes the interval. Two locks return true then false, and the two
    // matching unlocks return false then true.
    if (m_nFullSpeedCounter++ == 0) {
        setInterval(1.0 / 60.0);
        return true;
    }
    return false;
}

bool GXScene::unlockFullSpeedFPS()
{
    if (!s_IsAdaptativeFPSEnabled) {
        m_nFullSpeedCounter = 0;
        return false;
    }
    // An unlock without a matching lock is logged and ignored, which keeps the count from going
    // negative.
    if (m_nFullSpeedCounter < 1) {
        log(LogSeverity::debug, "", "GXScene::unlockFullSpeedFPS - WARNING - assert(fFullSpeedCounter > 0)");
        return false;
    }
    if (--m_nFullSpeedCounter == 0) {
        setInterval(preferredAnimationInterval());
        return true;
    }
    return false;
}

// False covers both the absence of a running scene and a lock that did not change the interval.
bool GXScene::lockFullSpeedFPSOnCurrentScene()
{
    GXScene* s = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getRunningScene() : nullptr;
    return s && s->lockFullSpeedFPS();
}

bool GXScene::unlockFullSpeedFPSOnCurrentScene()
{
    GXScene* s = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getRunningScene() : nullptr;
    return s && s->unlockFullSpeedFPS();
}

// The reason and line only go to the log. The second message appears just when the interval really
// changed.
bool GXScene::lockFullSpeedFPSOnCurrentScene(const std::string& reason, int line)
{
    log(LogSeverity::info, "", "GXScene::lockFullSpeedFPS(line " + std::to_string(line) + ") in " + reason);
    bool changed = lockFullSpeedFPSOnCurrentScene();
    if (changed)
        log(LogSeverity::info, "", "GXScene::LOCK FPS");
    return changed;
}

bool GXScene::unlockFullSpeedFPSOnCurrentScene(const std::string& reason, int line)
{
    log(LogSeverity::info, "", "GXScene::unlockFullSpeedFPS(line " + std::to_string(line) + ") in " + reason);
    bool changed = unlockFullSpeedFPSOnCurrentScene();
    if (changed)
        log(LogSeverity::info, "", "GXScene::UNLOCK FPS");
    return changed;
}

namespace {
std::function<GXScene*(float, GXScene*)>& showTransitionFactory()
{
    static std::function<GXScene*(float, GXScene*)> factory;
    return factory;
}
} // namespace

void GXScene::setShowTransition(std::function<GXScene*(float, GXScene*)> factory)
{
    showTransitionFactory() = std::move(factory);
}

// With no factory set, or one that returns null, the scene is shown directly without a transition.
GXScene* GXScene::_showTransition()
{
    if (showTransitionFactory())
        if (GXScene* transition = showTransitionFactory()(0.25f, this))
            return transition;
    return this;
}

// A true result from _showModalWait() means the scene must not be displayed from here.
void GXScene::show()
{
    if (!_showModalWait())
        _show();
}

void GXScene::_show()
{
    if (!GXDirector::hasSharedInstance())
        return;
    GXDirector* director = GXDirector::sharedDirector();
    // The window may have been resized since init(), so the size is read again before display.
    setContentSize(director->getWinSize());
    director->replaceScene(_showTransition(), GXDirector::kScreenDisplay);
}

} // namespace gx

namespace gx {

// Picks the scene running at construction; a later scene change does not move the lock. With no
// running scene, m_scene stays empty and both lock() and the destructor do nothing.
FullSpeedFPSLock::FullSpeedFPSLock()
{
    if (GXDirector::hasSharedInstance())
        if (GXScene* s = GXDirector::sharedDirector()->getRunningScene())
            m_scene = s->sharedSentinel();
    lock();
}

FullSpeedFPSLock::FullSpeedFPSLock(GXScene* scene)
{
    if (scene)
        m_scene = scene->sharedSentinel();
    lock();
}

// A copy takes a lock of its own because its destructor will give one back; the original and one
// copy together count as 2.
FullSpeedFPSLock::FullSpeedFPSLock(const FullSpeedFPSLock& other) : m_scene(other.m_scene) { lock(); }

namespace {
// A scene already being destroyed (no reference left) is not held again: its
// last release would delete it a second time. Asked of the node before the
// cast, as the scene part of it may be gone already.
GXScene* heldScene(const GXNode::WeakSentinel& sentinel)
{
    GXNode* node = sentinel ? sentinel->object : nullptr;
    if (!node || node->retainCount() == 0)
        return nullptr;
    return static_cast<GXScene*>(node);
}
} // namespace

void FullSpeedFPSLock::lock()
{
    GXScene* scene = heldScene(m_scene);
    if (!scene)
        return;
    // The reference is held just for the call, so the scene cannot be deleted halfway through it,
    // yet the lock does not prolong its life afterwards.
    scene->retain();
    scene->lockFullSpeedFPS();
    scene->release();
}

FullSpeedFPSLock::~FullSpeedFPSLock()
{
    // The scene is looked up again, since it may have gone while the lock was held; in that case
    // there is no count left to lower.
    GXScene* scene = heldScene(m_scene);
    if (!scene)
        return;
    scene->retain();
    scene->unlockFullSpeedFPS();
    scene->release();
}

} // namespace gx
