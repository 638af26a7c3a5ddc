#include "gx/GXDirector.h"
#include "gx/GXAmbientChanges.h"
#include "gx/GXOperationPool.h"
#include "gx/GXConsole.h"
#include "gx/GXDamage.h"
#include "gx/GXAccelerometer.h"
#include "gx/GXAction.h"
#include "gx/GXAnimationCache.h"
#include "gx/GXArray.h"
#include "gx/GXBMFontConfiguration.h"
#include "gx/GXLabelAtlas.h"
#include "gx/GXTexture2D.h"
#include "gx/GXConfiguration.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXGLProgram.h"
#include "gx/GXLog.h"
#include "gx/GXNode.h"
#include "gx/GXNotificationCenter.h"
#include "gx/GXScene.h"
#include "gx/GXScheduler.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"
#include "gx/GXThread.h"
#include "gx/GXTouchDispatcher.h"
#include "gx/GXTransition.h"
#include "gx/GXUserDefault.h"
#include "gx/kazmath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstring>
#include <typeinfo>
#include <utility>

#include <GL/glew.h>

namespace gx {

namespace {
GXDirector* s_sharedDirector = nullptr;
// A frame over the kept window repairs at most this share of the window.
constexpr float kMostRepairedShare = 0.75f;
// Boxes the canvas may lack before they go as one.
constexpr std::size_t kBoxesBehindCanvas = 4;

std::vector<std::function<void()>>& purgeHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

GXDirector::ScreenDisplayTracker& screenTracker()
{
    static GXDirector::ScreenDisplayTracker tracker;
    return tracker;
}

// What the last drawn frame showed of the ambient changes, and when (one director).
unsigned long long s_drawnAmbientChanges = 0;
std::chrono::steady_clock::time_point s_lastFrameTime;

std::string sceneName(GXScene* s) { return s ? s->getName() : std::string("<null scene>"); }

// Transition scenes are recognised by their type name; the transition classes
// come with the actions layer.
bool isTransition(GXScene* s) { return s && s->getType().find("Transition") != std::string::npos; }

// The window's size in pixels.
void framePixels(GXEGLViewProtocol* view, int& width, int& height);
// The whole pixels of a frame's damage, when they are few enough for a cut frame: a glow's box, not half the window.
bool cutOfDamage(GXEGLViewProtocol* view, const GXRect& damage, GXRect& cut);
} // namespace

GXDirector* GXDirector::sharedDirector()
{
    if (!s_sharedDirector) {
        s_sharedDirector = new GXDisplayLinkDirector();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

bool GXDirector::hasSharedInstance() { return s_sharedDirector != nullptr; }

void GXDirector::addPurgeHook(std::function<void()> hook) { purgeHooks().push_back(std::move(hook)); }

void GXDirector::setScreenDisplayTracker(ScreenDisplayTracker tracker) { screenTracker() = std::move(tracker); }

long GXDirector::getClassTypeInfo()
{
    static const long id = [] {
        std::uint32_t h = 0;
        for (const char* p = typeid(GXDirector).name(); *p; ++p)
            h = (h * 16777619u) ^ (static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(*p))) & 0xFF);
        return static_cast<long>(h);
    }();
    return id;
}

bool GXDirector::init()
{
    if (!isMainThreadKnown())
        setMainThreadId();
    setDefaultValues();
    m_pobScenesStack = new GXArray(10);
    m_pLastUpdate = new gx_timeval();
    m_pScheduler = new GXScheduler();
    m_pActionManager = new GXActionManager();
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kGXPrioritySystem, false);
    GXNode::setDefaultActionManager(m_pActionManager);
    m_pTouchDispatcher = new GXTouchDispatcher();
    m_pTouchDispatcher->init();
    m_pKeypadDispatcher = new GXKeypadDispatcher();
    m_pAccelerometer = new GXAccelerometer();
    GXNode::setDefaultScheduler(m_pScheduler);
    GXNode::setRootContainerProvider(
        [] { return s_sharedDirector ? s_sharedDirector->getWinSize() : GXSize(); },
        [] { return s_sharedDirector ? s_sharedDirector->getContentScaleFactor() : 1.0f; });
    GXRect::setWindowSizeProvider([] { return s_sharedDirector ? s_sharedDirector->getWinSize() : GXSize(); });
    GXConfiguration::setConfigLoadedHook([] {
        if (s_sharedDirector)
            s_sharedDirector->setDefaultValues();
    });
    GXPoolManager::sharedPoolManager()->push();
    // A pool made before this director (the application sets up its engine
    // before it opens a window) drains its main-thread work in our frames.
    GXOperationPool::attachToDirector();
    return true;
}

GXDirector::~GXDirector()
{
    delete m_pConsole; // stops its thread before the scheduler it posts to goes
    delete m_pCanvas;
    delete m_pUnderLayer;
    releaseStatsLabels();
    if (m_pRunningScene)
        m_pRunningScene->release();
    m_droppedScenes.clear();
    if (m_pNotificationNode)
        m_pNotificationNode->release();
    if (m_pobScenesStack)
        m_pobScenesStack->release();
    // A keypad handler may hold the last reference to a layer whose exit still
    // unregisters from the touch dispatcher and the scheduler: the keypad goes
    // first, and is cleared first so that exit finds no half-gone dispatcher.
    if (auto* keypad = std::exchange(m_pKeypadDispatcher, nullptr))
        keypad->release();
    if (m_pScheduler)
        m_pScheduler->release();
    if (m_pActionManager)
        m_pActionManager->release();
    GXNode::setDefaultActionManager(nullptr);
    if (auto* touch = std::exchange(m_pTouchDispatcher, nullptr))
        touch->release();
    delete m_pAccelerometer;
    GXNode::setDefaultScheduler(nullptr);
    GXNode::setRootContainerProvider(nullptr, nullptr);
    GXRect::setWindowSizeProvider(nullptr);
    GXConfiguration::setConfigLoadedHook(nullptr);
    GXPoolManager::sharedPoolManager()->pop();
    GXPoolManager::purgePoolManager();
    delete m_pLastUpdate;
    delete m_pobOpenGLView;
    if (s_sharedDirector == this)
        s_sharedDirector = nullptr;
}

void GXDirector::setDefaultValues()
{
    GXConfiguration* conf = GXConfiguration::sharedConfiguration();
    double fps = conf->getNumber("gx.fps", 60);
    m_dOldAnimationInterval = m_dAnimationInterval = 1.0 / fps;
    setDisplayStats(conf->getBool("gx.display_fps", false));
    std::string projection = conf->getCString("gx.gl.projection", "3d");
    if (projection == "3d")
        m_eProjection = kGXDirectorProjection3D;
    else if (projection == "2d")
        m_eProjection = kGXDirectorProjection2D;
    else if (projection == "custom")
        m_eProjection = kGXDirectorProjectionCustom;
    std::string pngFormat = conf->getCString("gx.texture.pixel_format_for_png", "rgba8888");
    if (pngFormat == "rgba8888")
        GXTexture2D::setDefaultAlphaPixelFormat(kGXTexture2DPixelFormat_RGBA8888);
    else if (pngFormat == "rgba4444")
        GXTexture2D::setDefaultAlphaPixelFormat(kGXTexture2DPixelFormat_RGBA4444);
    else if (pngFormat == "rgba5551")
        GXTexture2D::setDefaultAlphaPixelFormat(kGXTexture2DPixelFormat_RGB5A1);
    GXTexture2D::PVRImagesHavePremultipliedAlpha(conf->getBool("gx.texture.pvrv2_has_alpha_premultiplied", false));
}

void GXDirector::setScheduler(GXScheduler* scheduler)
{
    if (scheduler == m_pScheduler)
        return;
    if (scheduler)
        scheduler->retain();
    if (m_pScheduler)
        m_pScheduler->release();
    m_pScheduler = scheduler;
}

void GXDirector::setActionManager(GXActionManager* manager)
{
    if (manager == m_pActionManager)
        return;
    if (manager)
        manager->retain();
    if (m_pActionManager)
        m_pActionManager->release();
    m_pActionManager = manager;
}

void GXDirector::setTouchDispatcher(GXTouchDispatcher* dispatcher)
{
    if (dispatcher == m_pTouchDispatcher)
        return;
    if (dispatcher)
        dispatcher->retain();
    if (m_pTouchDispatcher)
        m_pTouchDispatcher->release();
    m_pTouchDispatcher = dispatcher;
}

void GXDirector::setAccelerometer(GXAccelerometer* accelerometer)
{
    if (accelerometer == m_pAccelerometer)
        return;
    delete m_pAccelerometer;
    m_pAccelerometer = accelerometer;
}

void GXDirector::setKeypadDispatcher(GXKeypadDispatcher* dispatcher)
{
    if (dispatcher == m_pKeypadDispatcher)
        return;
    if (dispatcher)
        dispatcher->retain();
    if (m_pKeypadDispatcher)
        m_pKeypadDispatcher->release();
    m_pKeypadDispatcher = dispatcher;
}

unsigned int GXDirector::sceneStackSize() const { return m_pobScenesStack->count(); }

// --- scenes ---

void GXDirector::runWithScene(GXScene* scene)
{
    pushScene(scene);
    startAnimation();
}

void GXDirector::pushScene(GXScene* scene)
{
    if (!scene)
        return;
    GXObjectPtr<GXScene> pending(m_pNextScene);
    m_bSendCleanupToScene = false;
    m_pobScenesStack->addObject(scene);
    m_pNextScene = scene;
    if (m_pRunningScene && !pending)
        m_pRunningScene->onExitWillStart();
    dropScene(pending.get());
}

void GXDirector::replaceScene(GXScene* scene, StatsStrategy statsStrategy)
{
    if (!scene)
        return;
    log(LogSeverity::info, "",
        "GXDirector::replaceScene: '" + sceneName(scene) + "' -> '" + sceneName(m_pNextScene) + "'");
    GXObjectPtr<GXScene> pending(m_pNextScene);
    m_bSendCleanupToScene = true;
    unsigned int n = m_pobScenesStack->count();
    if (n == 0)
        m_pobScenesStack->addObject(scene);
    else
        m_pobScenesStack->replaceObjectAtIndex(n - 1, scene);
    m_pNextScene = scene;
    if (m_pRunningScene && !pending)
        m_pRunningScene->onExitWillStart();
    dropScene(pending.get());

    if (statsStrategy == kScreenDisplay && screenTracker()) {
        std::string name = scene->getName();
        std::size_t slash = name.rfind('/');
        if (slash == std::string::npos)
            slash = name.rfind('\\');
        if (slash != std::string::npos && slash + 1 < name.size())
            name = name.substr(slash + 1);
        if (!name.empty()) {
            std::string context = scene->getContext();
            screenTracker()(name, {{"name", name}, {"context", context.empty() ? "outgame" : context}});
        }
    }
}

void GXDirector::popScene()
{
    if (m_pobScenesStack->count() == 0)
        return;
    GXObjectPtr<GXScene> pending(m_pNextScene);
    m_pobScenesStack->removeLastObject();
    unsigned int c = m_pobScenesStack->count();
    if (c == 0) {
        end();
    } else {
        m_bSendCleanupToScene = true;
        m_pNextScene = static_cast<GXScene*>(m_pobScenesStack->objectAtIndex(c - 1));
        m_pNextScene->setContentSize(m_obWinSizeInPoints);
    }
    if (m_pRunningScene && !pending)
        m_pRunningScene->onExitWillStart();
    dropScene(pending.get());
}

void GXDirector::popToRootScene() { popToSceneStackLevel(1); }

void GXDirector::popToSceneStackLevel(int level)
{
    if (level == 0) {
        end();
        return;
    }
    int c = static_cast<int>(m_pobScenesStack->count());
    if (level >= c)
        return;
    while (c > level) {
        auto* current = static_cast<GXScene*>(m_pobScenesStack->lastObject());
        if (current->isRunning()) {
            current->onExitTransitionDidStart();
            current->onExit();
        }
        current->cleanup();
        m_pobScenesStack->removeLastObject();
        --c;
    }
    m_pNextScene = static_cast<GXScene*>(m_pobScenesStack->lastObject());
    m_bSendCleanupToScene = false;
}

void GXDirector::end()
{
    m_bPurgeDirecotorInNextLoop = true;
    GXFileUtils::sharedFileUtils()->flushVFS();
}

void GXDirector::setNewScreenSize(unsigned int width, unsigned int height)
{
    m_bRedrawRequested = true;
    for (GXObject* o : *m_pobScenesStack)
        static_cast<GXScene*>(o)->setContentSize(GXSize(static_cast<float>(width), static_cast<float>(height)));
}

void GXDirector::setNextScene()
{
    bool runningIsTransition = isTransition(m_pRunningScene);
    bool newIsTransition = isTransition(m_pNextScene);
    log(LogSeverity::info, "",
        "GXDirector::setNextScene: '" + sceneName(m_pRunningScene) +
            "'(isTransition = " + (runningIsTransition ? "1" : "0") + ") -> '" + sceneName(m_pNextScene) +
            "'(isTransition = " + (newIsTransition ? "1" : "0") + ")");
    if (!newIsTransition) {
        if (m_pRunningScene) {
            log(LogSeverity::info, "", "GXDirector::setNextScene: transition is over");
            m_pRunningScene->onExitTransitionDidStart();
            m_pRunningScene->onExit();
        }
        // A scene that comes back at once (pushed over and popped in one frame) re-enters whole.
        if (m_bSendCleanupToScene && m_pRunningScene && m_pRunningScene != m_pNextScene)
            m_pRunningScene->cleanup();
    }
    GXObjectPtr<GXScene> outgoing(m_pRunningScene);
    if (m_pRunningScene)
        m_pRunningScene->release();
    m_pRunningScene = m_pNextScene;
    if (m_pRunningScene)
        m_pRunningScene->retain();
    m_pNextScene = nullptr;
    // A transition entered its own incoming scene; one replaced before its
    // hand-over leaves the scenes it showed behind, and the scene that comes
    // instead enters here.
    auto* transition = runningIsTransition ? dynamic_cast<GXTransitionScene*>(outgoing.get()) : nullptr;
    const bool enteredByTransition = runningIsTransition && (!transition || transition->inScene() == m_pRunningScene);
    if (transition && !newIsTransition && !enteredByTransition) {
        dropScene(transition->inScene());
        dropScene(transition->outScene());
    }
    exitDroppedScenes();
    if (!enteredByTransition && m_pRunningScene) {
        if (m_pobOpenGLView)
            m_pobOpenGLView->updateFrameProperties();
        log(LogSeverity::info, "", "GXDirector::setNextScene: transition starts");
        m_pRunningScene->onEnter();
        m_pRunningScene->onEnterTransitionDidFinish();
    }
}

bool GXDirector::isSceneHeld(GXScene* scene) const
{
    auto shows = [scene](GXObject* root) {
        if (root == scene)
            return true;
        auto* transition = dynamic_cast<GXTransitionScene*>(root);
        return transition && (transition->inScene() == scene || transition->outScene() == scene);
    };
    if (shows(m_pRunningScene) || shows(m_pNextScene))
        return true;
    return std::any_of(m_pobScenesStack->begin(), m_pobScenesStack->end(), shows);
}

void GXDirector::dropScene(GXScene* scene)
{
    if (!scene || isSceneHeld(scene))
        return;
    GXObjectPtr<GXScene> keep(scene);
    log(LogSeverity::info, "", "GXDirector::dropScene: '" + sceneName(scene) + "'");
    // A scene that entered (through a transition) exits after the switch; the others stop now.
    if (!scene->isRunning())
        scene->cleanup();
    else if (std::find(m_droppedScenes.begin(), m_droppedScenes.end(), scene) == m_droppedScenes.end())
        m_droppedScenes.push_back(GXObjectPtr<GXScene>(scene));
    if (auto* transition = dynamic_cast<GXTransitionScene*>(scene)) {
        dropScene(transition->inScene());
        dropScene(transition->outScene());
    }
}

void GXDirector::exitDroppedScenes()
{
    std::vector<GXObjectPtr<GXScene>> dropped;
    dropped.swap(m_droppedScenes);
    for (const auto& scene : dropped) {
        if (isSceneHeld(scene.get()))
            continue;
        if (scene->isRunning()) {
            scene->onExitTransitionDidStart();
            scene->onExit();
        }
        scene->cleanup();
    }
}

// --- time ---

void GXDirector::pause()
{
    if (m_bPaused)
        return;
    m_dOldAnimationInterval = m_dAnimationInterval;
    setAnimationInterval(1 / 4.0);
    m_bPaused = true;
}

void GXDirector::resume()
{
    m_bRedrawRequested = true;
    if (!m_bPaused)
        return;
    setAnimationInterval(m_dOldAnimationInterval);
    GXTime::gettimeofdayGX(m_pLastUpdate, nullptr);
    m_bPaused = false;
    m_fDeltaTime = 0;
}

void GXDirector::calculateDeltaTime()
{
    gx_timeval now;
    if (GXTime::gettimeofdayGX(&now, nullptr) != 0) {
        m_fDeltaTime = 0;
        return;
    }
    if (m_bNextDeltaTimeZero) {
        m_fDeltaTime = 0;
        m_bNextDeltaTimeZero = false;
    } else {
        m_fDeltaTime = static_cast<float>(now.tv_usec - m_pLastUpdate->tv_usec) / 1000000.0f +
                       static_cast<float>(now.tv_sec - m_pLastUpdate->tv_sec);
        if (!(m_fDeltaTime > 0))
            m_fDeltaTime = 0;
    }
    *m_pLastUpdate = now;
}

void GXDirector::calculateMPF()
{
    gx_timeval now;
    GXTime::gettimeofdayGX(&now, nullptr);
    m_fSecondsPerFrame = static_cast<float>(now.tv_sec - m_pLastUpdate->tv_sec) +
                         static_cast<float>(now.tv_usec - m_pLastUpdate->tv_usec) / 1000000.0f;
}

void GXDirector::drawScene()
{
    updateScene();
    renderFrame();
}

void GXDirector::updateScene()
{
    calculateDeltaTime();
    if (!m_bPaused)
        m_pScheduler->update(m_fDeltaTime);
}

bool GXDirector::frameWanted() const
{
    if (m_bRedrawRequested || m_bInputPending || m_pNextScene || m_bDisplayStats ||
        (m_pRunningScene && m_pRunningScene->fullSpeedLockCount() > 0) ||
        GXNode::visualChangeCount() != m_ullDrawnChanges)
        return true;
    return AmbientChanges::count() != s_drawnAmbientChanges &&
           std::chrono::steady_clock::now() - s_lastFrameTime >=
               std::chrono::duration<double>(AmbientChanges::kAmbientInterval);
}

void GXDirector::renderFrame()
{
    GXNode::settlePending();
    // While things move every frame the copy is wasted: after two unused ones
    // the canvas waits for a frame that could have been cut (nothing moved
    // since the last but whole subtrees whose boxes were known, the changed
    // nodes' boxes known, all small enough).
    GXRect damage, damageCut;
    const bool still = GXDamage::epoch() == m_ullFrameEpoch;
    if (GXDamage::regionSince(m_ullFrameEpoch, damage) && m_pobOpenGLView &&
        cutOfDamage(m_pobOpenGLView, damage, damageCut))
        m_uUnusedCanvases = 0;
    // After an event the whole window is shown again, however little was drawn:
    // a window painted over from outside gets back its pixels at the next input.
    const bool showWhole = m_bInputPending;
    GXRect limit;
    FramePlan plan;
    // While the layer shows nothing a frame over the kept window costs what a
    // cut one does, and keeps that window current for the layer's next frames.
    plan.overPicture = m_bOverlayBoxKnown && m_obOverlayBox.isNull() && pictureUnderLayerHolds(plan.repair);
    const bool overBackBuffer = !plan.overPicture && limitOverBackBuffer(limit);
    // Any other frame may rely on the canvas: it takes the boxes it lacks first.
    if (!overBackBuffer)
        catchUpCanvas();
    plan.limit = overBackBuffer || (!plan.overPicture && limitOverCanvas(limit)) ? &limit : nullptr;
    const bool keep = plan.limit || (canvasWorthKeeping() && m_uUnusedCanvases < 2);
    plan.overPicture = plan.overPicture || (!plan.limit && pictureUnderLayerHolds(plan.repair));
    if (std::exchange(m_bUnderLayerFresh, false))
        m_uUnusedUnderLayer = plan.overPicture ? 0 : m_uUnusedUnderLayer + 1;
    plan.takePicture = !plan.limit && !plan.overPicture && pictureWorthTaking();
    plan.putBackPart = plan.overPicture && putBackInPart();
    // The window kept under an animation layer is repaired where boxes are
    // known. A frame drawn when nothing moved since the last notes them too,
    // kept or not: else the next could never tell that it may be cut, and a
    // still screen after a busy one would be drawn in full for good. So does
    // one after a move of a subtree whose box went unnoted: a control that
    // pulses from then on is cut to again.
    plan.noteBoxes = keep || still || GXDamage::layerKept() || GXDamage::movedUnnoted();
    m_bRedrawRequested = m_bInputPending = false;
    const bool passesHeld = drawLayers(plan);
    // Something drew into a texture under the cut scissor, or the frame over the
    // kept window never met its layer, or drew a change outside its repair:
    // that frame is not to be trusted.
    bool redrawn = (plan.limit || plan.overPicture) &&
                   (!passesHeld || GXDamage::tainted() || (plan.overPicture && !repairedFrameHolds()));
    // A repair that missed where a changed subtree turned out to draw is drawn
    // once more over the kept window with that box added: the copy is right
    // wherever the first repair drew, and a frame in full would draw all of
    // it again and copy the window besides.
    if (redrawn && plan.overPicture && passesHeld && !GXDamage::tainted() && widenRepair(plan))
        redrawn = !drawLayers(plan) || GXDamage::tainted() || !repairedFrameHolds();
    if (redrawn) {
        plan.takePicture = pictureWorthTaking();
        plan.overPicture = plan.putBackPart = false;
        drawLayers(FramePlan{nullptr, plan.noteBoxes, false, plan.takePicture, {}});
    } else if (plan.overPicture) {
        GXDamage::noteFrameOverPicture();
        if (plan.putBackPart)
            GXDamage::noteFramePutBackInPart();
    }
    m_bUnderLayerFresh = plan.takePicture && GXDamage::pictureTaken();
    m_ullDrawnGeometryUnder = GXDamage::geometryUnder();
    m_ullDrawnUnlistedUnder = GXDamage::unlistedUnder();
    m_uTotalFrames++;
    // Changes made while drawing (render textures filled, layouts settled) are in this frame.
    m_ullDrawnChanges = GXNode::visualChangeCount();
    s_drawnAmbientChanges = AmbientChanges::count();
    s_lastFrameTime = std::chrono::steady_clock::now();
    if (m_pobOpenGLView && (glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_STENCIL_TEST)))
        m_bDepthStencilDirty = true;
    const GXRect* cut = plan.limit && !redrawn ? plan.limit : nullptr;
    // One copy of the window a frame: the next frames go over the one just
    // taken under the layer, or kept current there by a frame drawn over it.
    keepCanvas(cut, keep && !m_bUnderLayerFresh && !plan.overPicture, overBackBuffer, showWhole);
    m_ullFrameEpoch = GXDamage::epoch();
    std::vector<GXRect> present;
    bool inParts = noteOverlay(plan, cut, present);
    // A whole frame goes as a copy of the whole window, which keeps the back
    // buffer: the next frame over the kept window needs it as this one left
    // it, and a decoration's next step is cut over it with no copy taken.
    // So does a frame after an event, whose back buffer holds the whole frame.
    if ((!inParts || showWhole) && m_pobOpenGLView) {
        int width = 0, height = 0;
        framePixels(m_pobOpenGLView, width, height);
        present.assign(1, GXRect(0, 0, float(width), float(height)));
        inParts = true;
    }
    if (m_pobOpenGLView) {
        if (inParts)
            m_pobOpenGLView->presentParts(present);
        else
            m_pobOpenGLView->presentFrame(nullptr);
        // A cut frame left the rest of the back buffer as it was; one shown
        // whole after an event holds the whole frame.
        m_bBackBufferWhole = (!cut || showWhole || m_bBackBufferWhole) && m_pobOpenGLView->presentKeptBackBuffer();
    }
    if (m_bDisplayStats)
        calculateMPF();
}

namespace {
void framePixels(GXEGLViewProtocol* view, int& width, int& height)
{
    const GXSize frame = view->getFrameSize();
    width = static_cast<int>(std::lround(frame.width * view->frameBufferScale()));
    height = static_cast<int>(std::lround(frame.height * view->frameBufferScale()));
}

bool cutOfDamage(GXEGLViewProtocol* view, const GXRect& damage, GXRect& cut)
{
    int width = 0, height = 0;
    framePixels(view, width, height);
    cut = GXDamage::wholePixels(damage, width, height);
    return cut.size.width * cut.size.height <= 0.5f * width * height;
}
} // namespace

bool GXDirector::mayCutFrame() const
{
    return m_pobOpenGLView && !m_bRedrawRequested && !m_pNextScene && !m_bDisplayStats && m_pRunningScene &&
           !isTransition(m_pRunningScene);
}

// A cut frame leaves the window kept under an animation layer behind when
// it changes what lies there: worth it only where what lies over the
// layer covers most of the window (a box over a dimmed game), which a
// frame over the kept window would draw again anyway.
bool GXDirector::mayLeavePicture() const
{
    int width = 0, height = 0;
    framePixels(m_pobOpenGLView, width, height);
    const bool overlayCoversMost = m_bOverlayBoxKnown && m_obOverlayBox.size.width * m_obOverlayBox.size.height >
                                                             kMostRepairedShare * float(width) * float(height);
    return overlayCoversMost || GXDamage::keptPictureUntouched();
}

// While only decorations changed, a back buffer the last present left
// whole holds that frame as the canvas would, with no copy of it taken.
bool GXDirector::limitOverBackBuffer(GXRect& limit) const
{
    GXRect damage;
    return mayCutFrame() && m_bBackBufferWhole && GXNode::visualChangeCount() == m_ullDrawnChanges &&
           mayLeavePicture() && GXDamage::regionSince(m_ullFrameEpoch, damage) &&
           cutOfDamage(m_pobOpenGLView, damage, limit) && m_pobOpenGLView->presentsInPart(limit);
}

bool GXDirector::limitOverCanvas(GXRect& limit) const
{
    if (!mayCutFrame())
        return false;
    int width = 0, height = 0;
    framePixels(m_pobOpenGLView, width, height);
    GXRect damage;
    if (!m_pCanvas || !m_pCanvas->holds(width, height) ||
        (m_pCanvas->epoch() != GXDamage::epoch() && !mayLeavePicture()) ||
        !GXDamage::regionSince(m_pCanvas->epoch(), damage))
        return false;
    return cutOfDamage(m_pobOpenGLView, damage, limit);
}

bool GXDirector::drawLayers(const FramePlan& plan)
{
    if (m_pobOpenGLView)
        beginWindowFrame(plan);
    if (m_pNextScene)
        setNextScene();
    // Over the kept window each box of the repair but the last is drawn up to
    // the layer in a pass of its own; the last pass goes on through the frame.
    const std::size_t passes = plan.overPicture ? std::max<std::size_t>(1, plan.repair.size()) : 1;
    bool held = true;
    for (std::size_t pass = 0; pass < passes && held; ++pass) {
        const bool last = pass + 1 == passes;
        if (plan.overPicture)
            beginRepairPass(plan, pass);
        kmGLPushMatrix();
        if (m_pRunningScene)
            m_pRunningScene->visit();
        if (last && m_pNotificationNode)
            m_pNotificationNode->visit();
        if (last && m_bDisplayStats)
            showStats();
        kmGLPopMatrix();
        held = last || (GXDamage::reachedLayer() && !GXDamage::tainted());
    }
    if (m_pobOpenGLView) {
        if (plan.limit || plan.overPicture)
            glDisable(GL_SCISSOR_TEST);
        GXDamage::endFrame();
    }
    return held;
}

void GXDirector::beginWindowFrame(const FramePlan& plan)
{
    // Depth and stencil are cleared together (one packed buffer: a plain fill, where
    // depth alone is a read-modify-write) and only when something may have written
    // them; untouched they still hold the clear values, and on a software renderer
    // that clear costs as much as the colour one.
    // A resized window has new buffers with undefined contents.
    const GXSize frame = m_pobOpenGLView->getFrameSize();
    if (frame.width != m_obClearedFrameSize.width || frame.height != m_obClearedFrameSize.height) {
        m_obClearedFrameSize = frame;
        m_bDepthStencilDirty = true;
    }
    // A cut frame's depth and stencil outside its rectangle are not cleared.
    const bool depthStencil =
        m_bDepthStencilDirty || plan.limit || glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_STENCIL_TEST);
    // The kept window covers every pixel; depth and stencil are cleared before the scissor.
    if (plan.putBackPart) {
        m_pUnderLayer->showRect(m_obOverlayBox);
        if (depthStencil)
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else if (plan.overPicture) {
        m_pUnderLayer->show();
        if (depthStencil)
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // Outside a cut frame's rectangle they stay as they were.
    if (!plan.limit)
        m_bDepthStencilDirty = false;
    // The passes over the kept window begin each with its own box.
    if (plan.overPicture)
        return;
    const GXRect* cut = plan.limit;
    GXDamage::beginFrame(cut, plan.noteBoxes);
    if (cut) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(cut->getMinX()), GLint(cut->getMinY()), GLsizei(cut->size.width), GLsizei(cut->size.height));
        GXDamage::noteLimitedFrame();
        GXDamage::findCover(m_pRunningScene);
    } else {
        int width = 0, height = 0;
        framePixels(m_pobOpenGLView, width, height);
        if (plan.takePicture && !m_pUnderLayer)
            m_pUnderLayer = new GXFrameCanvas();
        GXDamage::watchForLayer(plan.takePicture ? m_pUnderLayer : nullptr, width, height);
    }
    // An opaque cover over the whole cut paints every pixel of it; a frame
    // whose cover did not draw so is drawn again in full.
    const GLbitfield clear = (cut && GXDamage::coverFound() ? 0 : GL_COLOR_BUFFER_BIT) |
                             (depthStencil ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0);
    if (clear)
        glClear(clear);
}

void GXDirector::beginRepairPass(const FramePlan& plan, std::size_t pass)
{
    const GXRect box = pass < plan.repair.size() ? plan.repair[pass] : GXRect();
    GXDamage::beginFrame(&box, plan.noteBoxes);
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(box.getMinX()), GLint(box.getMinY()), GLsizei(box.size.width), GLsizei(box.size.height));
    GXDamage::beginOverPicture(m_pRunningScene, m_pUnderLayer, plan.repair, pass);
    if (!box.isNull())
        glClear(GL_COLOR_BUFFER_BIT);
}

bool GXDirector::pictureUnderLayerHolds(std::vector<GXRect>& repair) const
{
    if (!m_pobOpenGLView || !m_pUnderLayer || m_bRedrawRequested || m_pNextScene || m_bDisplayStats ||
        !m_pRunningScene || isTransition(m_pRunningScene) || !GXDamage::pictureHolds(repair))
        return false;
    int width = 0, height = 0;
    framePixels(m_pobOpenGLView, width, height);
    for (GXRect& part : repair)
        part = GXDamage::wholePixels(part, width, height);
    // Changes far apart are repaired each in its own box, not in one holding all.
    repair = GXDamage::repairBoxes(repair);
    if (!repairFits(repair, width, height))
        return false;
    const GXNode* root = GXDamage::layerKept();
    while (root->getParent())
        root = root->getParent();
    return root == m_pRunningScene && m_pUnderLayer->holds(width, height);
}

bool GXDirector::repairFits(const std::vector<GXRect>& repair, int width, int height)
{
    float pixels = 0;
    for (const GXRect& box : repair)
        pixels += box.size.width * box.size.height;
    // Repairing most of the window costs what a whole frame does, and a whole
    // frame is never drawn twice, as one whose repair missed a change may be.
    return pixels <= kMostRepairedShare * float(width) * float(height);
}

bool GXDirector::widenRepair(FramePlan& plan) const
{
    int width = 0, height = 0;
    framePixels(m_pobOpenGLView, width, height);
    std::vector<GXRect> missed;
    if (!GXDamage::reachedLayer() || !GXDamage::missedRepair(width, height, missed) || missed.empty())
        return false;
    for (const GXRect& box : missed)
        plan.repair.push_back(GXDamage::wholePixels(box, width, height));
    plan.repair = GXDamage::repairBoxes(plan.repair);
    // The back buffer holds what the missed frame drew from the layer on, wherever that lies.
    plan.putBackPart = false;
    return repairFits(plan.repair, width, height);
}

bool GXDirector::repairedFrameHolds() const
{
    int width = 0, height = 0;
    framePixels(m_pobOpenGLView, width, height);
    return GXDamage::reachedLayer() && GXDamage::repairHeld(width, height);
}

// However much of the window the repair covers: it is drawn again anyway.
bool GXDirector::putBackInPart() const { return m_bOverlayBoxKnown && m_bBackBufferWhole; }

bool GXDirector::noteOverlay(const FramePlan& plan, const GXRect* cut, std::vector<GXRect>& present)
{
    if (!m_pobOpenGLView)
        return false;
    // A cut frame drew what lies over the layer only inside its rectangle.
    if (cut) {
        m_obOverlayBox = GXDamage::unite(m_obOverlayBox, *cut);
        present.assign(1, *cut);
        return true;
    }
    const bool before = m_bOverlayBoxKnown;
    const GXRect last = m_obOverlayBox;
    int width = 0, height = 0;
    framePixels(m_pobOpenGLView, width, height);
    GXRect drawn;
    m_bOverlayBoxKnown = GXDamage::layerKept() && (plan.overPicture || GXDamage::pictureTaken()) &&
                         GXDamage::drawnFromLayer(drawn) &&
                         (!m_pNotificationNode || GXDamage::paintedBox(m_pNotificationNode, drawn));
    m_obOverlayBox = m_bOverlayBoxKnown ? GXDamage::wholePixels(drawn, width, height) : GXRect();
    if (!plan.overPicture || !before || !m_bOverlayBoxKnown)
        return false;
    // The window changed where the things over the layer were and are, and
    // where it was repaired: however large, showing those boxes costs less than all of it.
    present = plan.repair;
    present.push_back(last);
    present.push_back(m_obOverlayBox);
    return true;
}

// A copy taken is used while only the layer changes, or what lies under it
// changes as a repair follows; none is taken right after a change no repair
// follows (such changes tend to come every frame, a card turning), and after
// two unused ones the next waits for a frame whose changes a repair would
// have followed, or after which nothing under the layer moved.
bool GXDirector::pictureWorthTaking() const
{
    if (!m_pobOpenGLView || !m_pRunningScene || isTransition(m_pRunningScene) || m_bDisplayStats || m_pNextScene ||
        !GXFrameCanvas::supported())
        return false;
    return (m_uUnusedUnderLayer < 2 && GXDamage::unlistedUnder() == m_ullDrawnUnlistedUnder) ||
           GXDamage::changesFollowable() || GXDamage::geometryUnder() == m_ullDrawnGeometryUnder;
}

// At the full rate too: a screen's entrance holds it while only a banner
// slides in, and each of its frames is cut to the banner's box over the copy.
// Where everything moves, the copies stop once two went unused.
bool GXDirector::canvasWorthKeeping() const
{
    return m_pobOpenGLView && m_pRunningScene && !isTransition(m_pRunningScene) && !m_bDisplayStats &&
           !m_pNextScene && GXFrameCanvas::supported();
}

// The canvas keeps each frame drawn, for the next frame to redraw part of it;
// a frame drawn after two copies went unused skips the copy.
void GXDirector::keepCanvas(const GXRect* limit, bool keep, bool overBackBuffer, bool showWhole)
{
    if (!m_pobOpenGLView)
        return;
    GXDamage::clearList();
    if (limit) {
        m_uUnusedCanvases = 0;
        if (!m_pCanvas)
            return;
        // Presented in part over the whole back buffer: that buffer holds the box until it is copied.
        if (overBackBuffer) {
            holdBehindCanvas(*limit);
            return;
        }
        m_pCanvas->keepRect(*limit, GXDamage::epoch());
        // A present of the box alone shows none of the rest of the back buffer.
        if (showWhole || !m_pobOpenGLView->presentsInPart(*limit))
            m_pCanvas->show();
        return;
    }
    if (m_bCanvasKept)
        ++m_uUnusedCanvases;
    m_bCanvasKept = keep;
    m_canvasBehind.clear();
    if (!keep) {
        if (m_pCanvas)
            m_pCanvas->forget();
        return;
    }
    if (!m_pCanvas)
        m_pCanvas = new GXFrameCanvas();
    int width = 0, height = 0;
    framePixels(m_pobOpenGLView, width, height);
    m_bCanvasKept = m_pCanvas->keep(width, height, GXDamage::epoch());
}

// A few boxes apart; more go as the one holding them all.
void GXDirector::holdBehindCanvas(const GXRect& box)
{
    m_ullCanvasBehindEpoch = GXDamage::epoch();
    for (const GXRect& held : m_canvasBehind)
        if (held.containsRect(box))
            return;
    m_canvasBehind.push_back(box);
    if (m_canvasBehind.size() <= kBoxesBehindCanvas)
        return;
    GXRect all = m_canvasBehind.front();
    for (const GXRect& held : m_canvasBehind)
        all = GXRect::Union(all, held);
    m_canvasBehind.assign(1, all);
}

// The back buffer still holds the frame last shown while it is whole; if it
// is not, the canvas can no longer be brought up to it.
void GXDirector::catchUpCanvas()
{
    if (m_canvasBehind.empty())
        return;
    std::vector<GXRect> behind;
    behind.swap(m_canvasBehind);
    int width = 0, height = 0;
    framePixels(m_pobOpenGLView, width, height);
    if (!m_pCanvas || !m_pCanvas->holds(width, height))
        return;
    if (!m_bBackBufferWhole) {
        m_pCanvas->forget();
        return;
    }
    const bool scissored = glIsEnabled(GL_SCISSOR_TEST);
    if (scissored)
        glDisable(GL_SCISSOR_TEST);
    for (const GXRect& box : behind)
        m_pCanvas->keepRect(box, m_ullCanvasBehindEpoch);
    if (scissored)
        glEnable(GL_SCISSOR_TEST);
}

void GXDirector::runFrameHooks()
{
    for (auto& hook : m_frameHooks)
        hook();
}

// --- view and projection ---

void GXDirector::setOpenGLView(GXEGLViewProtocol* view)
{
    if (view == m_pobOpenGLView)
        return;
    GXConfiguration::sharedConfiguration()->gatherGPUInfo();
    delete m_pobOpenGLView;
    m_pobOpenGLView = view;
    if (view)
        m_obWinSizeInPoints = view->getDesignResolutionSize();
    if (m_bDisplayStats || m_pFPSLabel)
        createStatsLabel();
    setGLDefaultValues();
    if (view) {
        view->setTouchDelegate(m_pTouchDispatcher);
        m_pTouchDispatcher->setDispatchEvents(true);
    }
}

GXSize GXDirector::getVisibleSize() const { return m_pobOpenGLView ? m_pobOpenGLView->getVisibleSize() : GXSize(); }
GXPoint GXDirector::getVisibleOrigin() const
{
    return m_pobOpenGLView ? m_pobOpenGLView->getVisibleOrigin() : GXPoint();
}

float GXDirector::getZEye() const { return m_obWinSizeInPoints.height / 1.1566f; }

void GXDirector::setViewport()
{
    if (m_pobOpenGLView)
        m_pobOpenGLView->setViewPortInPoints(0, 0, m_obWinSizeInPoints.width, m_obWinSizeInPoints.height);
}

void GXDirector::setProjection(gxDirectorProjection projection)
{
    // Every node may now land elsewhere on the window.
    GXDamage::noteGeometryChange();
    GXSize size = m_obWinSizeInPoints;
    setViewport();
    switch (projection) {
    case kGXDirectorProjection2D: {
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmMat4 ortho;
        kmMat4OrthographicProjection(&ortho, 0, size.width, 0, size.height, -1024, 1024);
        kmGLMultMatrix(&ortho);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        break;
    }
    case kGXDirectorProjection3D: {
        float zeye = getZEye();
        kmMat4 perspective, lookAt;
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        if (kmMat4PerspectiveProjection(&perspective, 60, size.width / size.height, 0.1f, zeye * 2))
            kmGLMultMatrix(&perspective);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        kmVec3 eye{size.width / 2, size.height / 2, zeye}, center{size.width / 2, size.height / 2, 0}, up{0, 1, 0};
        kmMat4LookAt(&lookAt, &eye, &center, &up);
        kmGLMultMatrix(&lookAt);
        break;
    }
    case kGXDirectorProjectionCustom:
        if (m_pProjectionDelegate)
            m_pProjectionDelegate->updateProjection();
        break;
    default:
        break;
    }
    m_eProjection = projection;
}

void GXDirector::setGLDefaultValues()
{
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(m_eProjection);
    if (m_pobOpenGLView)
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void GXDirector::setAlphaBlending(bool on)
{
    if (!m_pobOpenGLView)
        return;
    if (on)
        gxGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        gxGLBlendFunc(GL_ONE, GL_ZERO);
}

void GXDirector::setDepthTest(bool on)
{
    if (!m_pobOpenGLView)
        return;
    if (on) {
        m_bDepthStencilDirty = true;
        glClearDepth(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

GXPoint GXDirector::convertToGL(const GXPoint& uiPoint)
{
    kmMat4 projection, modelview, transform, inverse;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmMat4Multiply(&transform, &projection, &modelview);
    kmMat4Identity(&inverse); // a singular matrix leaves the identity, not garbage
    kmMat4Inverse(&inverse, &transform);
    float zClip = transform.mat[14] / transform.mat[15];
    GXSize size = m_pobOpenGLView ? m_pobOpenGLView->getDesignResolutionSize() : m_obWinSizeInPoints;
    kmVec3 clip{2.0f * uiPoint.x / size.width - 1.0f, 1.0f - 2.0f * uiPoint.y / size.height, zClip}, glCoord;
    kmVec3TransformCoord(&glCoord, &clip, &inverse);
    return GXPoint(glCoord.x, glCoord.y);
}

GXPoint GXDirector::convertToUI(const GXPoint& glPoint, float z)
{
    kmMat4 projection, modelview, transform;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmMat4Multiply(&transform, &projection, &modelview);
    kmVec3 glCoord{glPoint.x, glPoint.y, z}, clip;
    kmVec3TransformCoord(&clip, &glCoord, &transform);
    GXSize size = m_pobOpenGLView ? m_pobOpenGLView->getDesignResolutionSize() : m_obWinSizeInPoints;
    return GXPoint(size.width * (clip.x * 0.5f + 0.5f), size.height * (-clip.y * 0.5f + 0.5f));
}

void GXDirector::setNotificationNode(GXNode* node)
{
    if (node)
        node->retain();
    if (m_pNotificationNode)
        m_pNotificationNode->release();
    m_pNotificationNode = node;
}

// --- purge ---

void GXDirector::purgeDirector()
{
    if (m_pConsole)
        m_pConsole->stop();
    m_pScheduler->unscheduleAll();
    if (m_pTouchDispatcher)
        m_pTouchDispatcher->removeAllDelegates();
    bool mainThread = isMainThread();
    while (m_pobScenesStack->count() > 0) {
        auto* scene = static_cast<GXScene*>(m_pobScenesStack->lastObject());
        if (scene->isRunning()) {
            scene->onExitTransitionDidStart();
            if (mainThread)
                scene->onExit();
        }
        scene->cleanup();
        m_pobScenesStack->removeLastObject();
    }
    if (m_pRunningScene)
        m_pRunningScene->release();
    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;
    exitDroppedScenes();
    // A node outside every scene may still move (a panel's animation started after its screen left): its
    // actions hold it, and it holds the action manager, so that neither would ever go.
    if (m_pActionManager)
        m_pActionManager->removeAllActions();
    stopAnimation();
    releaseStatsLabels();

    FNTConfigRemoveCache();
    for (auto& hook : purgeHooks())
        hook();
    GXAnimationCache::purgeSharedAnimationCache();
    GXSpriteFrameCache::purgeSharedSpriteFrameCache();
    GXTextureCache::purgeSharedTextureCache();

    GXFileUtils::sharedFileUtils()->flushVFS();
    GXFileUtils::purgeFileUtils();
    GXConfiguration::purgeConfiguration();
    GXUserDefault::purgeSharedUserDefault();
    GXNotificationCenter::purgeNotificationCenter();
    if (m_pobOpenGLView) {
        GXShaderCache::purgeSharedShaderCache();
        gxGLInvalidateStateCache();
    } else {
        kmGLFreeAll();
    }
    delete m_pCanvas; // while its context lives
    m_pCanvas = nullptr;
    delete m_pUnderLayer;
    m_pUnderLayer = nullptr;
    if (m_pobOpenGLView) {
        m_pobOpenGLView->end();
        delete m_pobOpenGLView;
        m_pobOpenGLView = nullptr;
    }
    release();
}

// --- display-link director ---

bool GXDisplayLinkDirector::beginTurn()
{
    if (m_bPurgeDirecotorInNextLoop) {
        m_bPurgeDirecotorInNextLoop = false;
        purgeDirector();
        return false;
    }
    if (m_bInvalid)
        return false;
    updateScene();
    return true;
}

void GXDisplayLinkDirector::endTurn()
{
    runFrameHooks();
    if (m_pobOpenGLView)
        m_pobOpenGLView->updateInputs();
    GXPoolManager::sharedPoolManager()->pop();
}

void GXDisplayLinkDirector::mainLoop()
{
    if (!beginTurn())
        return;
    renderFrame();
    endTurn();
}

bool GXDisplayLinkDirector::step()
{
    if (!beginTurn())
        return false;
    const bool draw = frameWanted();
    if (draw)
        renderFrame();
    endTurn();
    return draw;
}

void GXDisplayLinkDirector::setAnimationInterval(double interval)
{
    m_dAnimationInterval = interval;
    if (!m_bInvalid) {
        stopAnimation();
        startAnimation();
    }
}

void GXDisplayLinkDirector::startAnimation()
{
    GXTime::gettimeofdayGX(m_pLastUpdate, nullptr);
    m_bInvalid = false;
    if (GXApplicationProtocol* app = GXApplicationProtocol::sharedApplication())
        app->setAnimationInterval(m_dAnimationInterval);
}

void GXDisplayLinkDirector::stopAnimation() { m_bInvalid = true; }

} // namespace gx

namespace gx {

Console* GXDirector::getConsole()
{
    if (!m_pConsole)
        m_pConsole = new Console();
    return m_pConsole;
}

} // namespace gx
