/*
 * Runs the change from one scene to another as a scene of its own, which draws both and finally
 * has the director replace it with the incoming one. initWithDuration keeps a reference to both
 * scenes; onEnter turns touches off, tells the outgoing scene that its exit has begun and starts
 * the incoming one. A derived class then runs actions that end in finish, which schedules
 * setNewScene to do the replacement. onExit turns touches on again and gives both scenes their
 * closing notices.
 */
#include "gx/GXTransition.h"

#include "gx/GXActionInstant.h"
#include "gx/GXCamera.h"
#include "gx/GXDirector.h"
#include "gx/GXLog.h"
#include "gx/GXScheduler.h"
#include "gx/GXTouchDispatcher.h"

#include <sstream>

namespace gx {

namespace {
std::string nameOf(GXScene* scene) { return scene ? scene->getName() : std::string("<null scene>"); }

void setTouchDispatch(bool on)
{
    if (!GXDirector::hasSharedInstance())
        return;
    if (GXTouchDispatcher* dispatcher = GXDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->setDispatchEvents(on);
}

// Undoes the position, scale, rotation and camera changes that a transition's actions leave
// behind.
void resetScene(GXScene* scene, bool visible)
{
    scene->setVisible(visible);
    scene->setPosition(GXPoint(0, 0));
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->getCamera()->restore();
}
} // namespace

GXTransitionScene::GXTransitionScene() : GXScene(std::string()) {}

GXTransitionScene::~GXTransitionScene()
{
    if (m_pInScene)
        m_pInScene->release();
    if (m_pOutScene)
        m_pOutScene->release();
}

GXTransitionScene* GXTransitionScene::create(float duration, GXScene* scene)
{
    auto* t = new GXTransitionScene();
    return gxTransitionCreated(t, t->initWithDuration(duration, scene));
}

bool GXTransitionScene::initWithDuration(float duration, GXScene* scene)
{
    GXDirector* director = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector() : nullptr;
    std::ostringstream line;
    line << "GXTransitionScene::initWithDuration: '" << nameOf(director ? director->getRunningScene() : nullptr)
         << "' -> '" << nameOf(scene) << "' (t=" << duration << ")";
    log(LogSeverity::info, "", line.str());
    // The protocol needs both scenes; a missing one is refused rather than dereferenced later.
    if (!director || !scene)
        return false;
    GXScene::init();
    setContentSize(director->getWinSize());
    m_fDuration = duration;
    scene->retain();
    m_pInScene = scene;
    m_pOutScene = director->getRunningScene();
    if (m_pOutScene) {
        m_pOutScene->retain();
    } else {
        // With no scene running, an empty one takes its place so that draw and finish need no null
        // checks; its reference from new is matched by the destructor's release.
        m_pOutScene = new GXScene();
        m_pOutScene->init();
    }
    // An override of sceneOrder runs at this point, so it can rely only on fields set before this
    // call.
    sceneOrder();
    m_pInScene->setScale(1.0f);
    m_pOutScene->setScale(1.0f);
    return true;
}

void GXTransitionScene::sceneOrder() { m_bIsInSceneOnTop = true; }

void GXTransitionScene::draw()
{
    GXScene::draw();
    // The scene visited last is painted over the other.
    if (m_bIsInSceneOnTop) {
        m_pOutScene->visit();
        m_pInScene->visit();
    } else {
        m_pInScene->visit();
        m_pOutScene->visit();
    }
}

void GXTransitionScene::finish()
{
    log(LogSeverity::info, "",
        "GXTransitionScene::finish: '" + nameOf(m_pOutScene) + "' -> '" + nameOf(m_pInScene) + "'");
    resetScene(m_pInScene, true);
    resetScene(m_pOutScene, false);
    // The replacement waits for the scheduler, so the action that called finish can return before
    // the scenes change.
    getScheduler()->scheduleSelector(gxschedule_selector(GXTransitionScene::setNewScene), this, 0, !isRunning());
}

void GXTransitionScene::setNewScene(float)
{
    log(LogSeverity::info, "",
        "GXTransitionScene::setNewScene: '" + nameOf(m_pOutScene) + "' -> '" + nameOf(m_pInScene) + "'");
    // Without this the scheduled call would come again and ask for the replacement a second time.
    unschedule(gxschedule_selector(GXTransitionScene::setNewScene));
    GXDirector* director = GXDirector::sharedDirector();
    m_bIsSendCleanupToScene = director->isSendCleanupToScene();
    director->replaceScene(m_pInScene, GXDirector::kScreenDisplay);
    // finish hid this scene; it is shown again so that a scene kept for later use does not stay
    // invisible.
    m_pOutScene->setVisible(true);
}

void GXTransitionScene::hideOutShowIn()
{
    m_pInScene->setVisible(true);
    m_pOutScene->setVisible(false);
}

void GXTransitionScene::onEnter()
{
    GXScene::onEnter();
    setTouchDispatch(false);
    m_pOutScene->onExitTransitionDidStart();
    m_pInScene->onEnter();
}

void GXTransitionScene::onExit()
{
    GXScene::onExit();
    setTouchDispatch(true);
    m_pOutScene->onExit();
    m_pInScene->onEnterTransitionDidFinish();
}

void GXTransitionScene::cleanup()
{
    GXScene::cleanup();
    // setNewScene recorded the director's choice before the replacement; the incoming scene gets
    // no cleanup here because it goes on running.
    if (m_bIsSendCleanupToScene)
        m_pOutScene->cleanup();
}

int GXTransitionScene::supportedScreenOrientationFlags()
{
    return m_pInScene ? m_pInScene->supportedScreenOrientationFlags() : 1;
}

// --- oriented ---

GXTransitionSceneOriented* GXTransitionSceneOriented::create(float duration, GXScene* scene, tOrientation orientation)
{
    auto* t = new GXTransitionSceneOriented();
    return gxTransitionCreated(t, t->initWithDuration(duration, scene, orientation));
}

// A failed base initialisation is reported: a transition without its scenes cannot run.
bool GXTransitionSceneOriented::initWithDuration(float duration, GXScene* scene, tOrientation orientation)
{
    if (!GXTransitionScene::initWithDuration(duration, scene))
        return false;
    // Set after the base call, so a sceneOrder override would not see the new orientation yet.
    m_eOrientation = orientation;
    return true;
}

} // namespace gx
