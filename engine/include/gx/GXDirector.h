#pragma once
// The director: frame loop, scene stack, projection and engine shutdown.

#include "gx/GXFileUtils.h"
#include "gx/GXGeometry.h"
#include "gx/GXObject.h"
#include "gx/GXProfiling.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gx {

class GXArray;
class GXEGLViewProtocol;
class GXNode;
class GXScene;
class GXScheduler;
class GXTouchDispatcher;
class GXAccelerometer;
class GXActionManager;
class GXKeypadDispatcher;
class GXLabelAtlas;
class Console;

enum gxDirectorProjection {
    kGXDirectorProjection2D = 0,
    kGXDirectorProjection3D = 1,
    kGXDirectorProjectionCustom = 2,
    kGXDirectorProjectionDefault = kGXDirectorProjection3D,
};

class GXDirectorDelegate {
public:
    virtual ~GXDirectorDelegate() = default;
    virtual void updateProjection() = 0;
};

class GXDirector : public GXObject, public TypeInfo {
public:
    enum StatsStrategy { kNoStats = 0, kScreenDisplay = 1 };
    using ScreenDisplayTracker =
        std::function<void(const std::string& name, const std::map<std::string, std::string>&)>;

    static GXDirector* sharedDirector();
    static bool hasSharedInstance();
    ~GXDirector() override;
    long getClassTypeInfo() override;

    virtual bool init();
    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    // One frame: the scheduler's update, a drawn frame, the frame hooks.
    virtual void mainLoop() = 0;
    // One turn of the window's frame loop: the scheduler's update, a frame only
    // when one is wanted (frameWanted), then the frame hooks. Answers whether
    // a frame was drawn.
    virtual bool step() = 0;
    // A frame is wanted when something on screen changed since the last one
    // (GXNode::visualChangeCount), the running scene holds a full-speed lock,
    // a scene is switching in, the statistics are shown, or an event
    // (noteInput) or setNeedsRedraw asked for one. Otherwise the window keeps showing the last frame.
    // A frame in which only a few nodes' colour, opacity or visibility changed
    // redraws just their box over a copy of the last frame (GXDamage); the
    // window shows the same pixels as a full redraw.
    bool frameWanted() const;
    // The next turn draws the whole window: it was exposed or resized.
    void setNeedsRedraw() { m_bRedrawRequested = true; }
    // One event from the window (input or window change): counted, and the
    // next turn draws and shows the whole window. What the event changed is
    // drawn as any change is, over the last frame where its boxes are known;
    // a window change also asks for the whole window drawn (setNeedsRedraw).
    void noteInput()
    {
        ++m_uInputs;
        m_bInputPending = true;
    }
    unsigned int inputCount() const { return m_uInputs; }
    virtual GXScheduler* getScheduler() const { return m_pScheduler; }
    virtual void setScheduler(GXScheduler* scheduler);
    virtual float getDeltaTime() const { return m_fDeltaTime; }
    virtual GXActionManager* getActionManager() const { return m_pActionManager; }
    virtual void setActionManager(GXActionManager* manager);
    virtual GXTouchDispatcher* getTouchDispatcher() const { return m_pTouchDispatcher; }
    virtual void setTouchDispatcher(GXTouchDispatcher* dispatcher);
    virtual GXAccelerometer* getAccelerometer() const { return m_pAccelerometer; }
    // Takes ownership; the previous one is deleted.
    virtual void setAccelerometer(GXAccelerometer* accelerometer);
    virtual GXKeypadDispatcher* getKeypadDispatcher() const { return m_pKeypadDispatcher; }
    virtual void setKeypadDispatcher(GXKeypadDispatcher* dispatcher);

    void runWithScene(GXScene* scene);
    void pushScene(GXScene* scene);
    void replaceScene(GXScene* scene, StatsStrategy statsStrategy = kScreenDisplay);
    void popScene();
    void popToRootScene();
    void popToSceneStackLevel(int level);
    void end();
    void pause();
    void resume();
    void setNewScreenSize(unsigned int width, unsigned int height);

    GXScene* getRunningScene() const { return m_pRunningScene; }
    bool isSwitchingScenes() const { return m_pNextScene != nullptr; }
    bool isSendCleanupToScene() const { return m_bSendCleanupToScene; }
    unsigned int sceneStackSize() const;
    bool isPaused() const { return m_bPaused; }
    double getAnimationInterval() const { return m_dAnimationInterval; }
    unsigned int getTotalFrames() const { return m_uTotalFrames; }
    float getSecondsPerFrame() const { return m_fSecondsPerFrame; }
    bool isNextDeltaTimeZero() const { return m_bNextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool zero) { m_bNextDeltaTimeZero = zero; }
    bool isDisplayStats() const { return m_bDisplayStats; }
    // The overlay's labels (and their texture) are made when the overlay is first wanted.
    void setDisplayStats(bool display);
    // Statistics overlay: frames per second, seconds per frame and draw calls.
    void showStats();
    void createStatsLabel();
    // The digits image of the overlay (a PNG made once per process); null and 0 when it can't be made.
    static void getFPSImageData(const unsigned char** data, unsigned int* length);
    void purgeCachedData();

    GXEGLViewProtocol* getOpenGLView() const { return m_pobOpenGLView; }
    // Takes ownership of the view.
    void setOpenGLView(GXEGLViewProtocol* view);
    const GXSize& getWinSize() const { return m_obWinSizeInPoints; }
    GXSize getWinSizeInPixels() const { return m_obWinSizeInPoints * m_fContentScaleFactor; }
    void setWinSizeInPoints(const GXSize& size) { m_obWinSizeInPoints = size; }
    GXSize getVisibleSize() const;
    GXPoint getVisibleOrigin() const;
    float getContentScaleFactor() const { return m_fContentScaleFactor; }
    void setContentScaleFactor(float f);
    GXRect getVisibleRect() const;
    GXRect getSafeAreaRect() const;
    float getZEye() const;
    GXPoint convertToGL(const GXPoint& uiPoint);
    GXPoint convertToUI(const GXPoint& glPoint, float z = 0.0f);

    gxDirectorProjection getProjection() const { return m_eProjection; }
    void setProjection(gxDirectorProjection projection);
    void setViewport();
    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    void setDefaultValues();
    void setDelegate(GXDirectorDelegate* d) { m_pProjectionDelegate = d; }
    GXDirectorDelegate* getDelegate() const { return m_pProjectionDelegate; }
    void setNotificationNode(GXNode* node);
    GXNode* getNotificationNode() const { return m_pNotificationNode; }

    // Hooks for the later subsystems: analytics screen tracking and per-frame pumps
    // (sound manager, game controllers) run after each drawn frame.
    static void setScreenDisplayTracker(ScreenDisplayTracker tracker);
    void addFrameHook(std::function<void()> hook) { m_frameHooks.push_back(std::move(hook)); }
    // Run by the purge before the files are flushed: caches of later subsystems
    // (animations, bitmap fonts, ...) drop their contents here.
    static void addPurgeHook(std::function<void()> hook);
    // The debug console, made on first use; it listens only once started.
    Console* getConsole();

protected:
    GXDirector() = default;
    void drawScene();
    void updateScene();
    void renderFrame();
    // The window rectangle a frame may redraw alone (false: the whole window):
    // over the back buffer the last present left whole, while only
    // decorations changed, or else over the canvas.
    bool limitOverBackBuffer(GXRect& limit) const;
    bool limitOverCanvas(GXRect& limit) const;
    // Not while a redraw, a scene switch, a transition or the stats are due.
    bool mayCutFrame() const;
    // Whether a cut frame may leave the window kept under an animation layer behind.
    bool mayLeavePicture() const;
    // How a frame is drawn: in full, cut to a rectangle, or over the window
    // kept under an animation layer (GXDamage); a full one may keep that window.
    struct FramePlan {
        const GXRect* limit = nullptr;
        bool noteBoxes = false, overPicture = false, takePicture = false;
        // Over the kept window: the rectangles drawn again before the layer,
        // apart from each other, in window pixels.
        std::vector<GXRect> repair;
        // Over the kept window: put back only where the last frame drew from the layer on.
        bool putBackPart = false;
    };
    // False when a pass over the kept window before the last did not hold.
    bool drawLayers(const FramePlan& plan);
    void beginWindowFrame(const FramePlan& plan);
    // Over the kept window: scissor and clear the pass's box of the repair.
    void beginRepairPass(const FramePlan& plan, std::size_t pass);
    // Whether the window kept under the animation layer shows what a full
    // frame would draw there once `repair`, at most three quarters of the
    // window, is drawn again over it.
    bool pictureUnderLayerHolds(std::vector<GXRect>& repair) const;
    // Whether repairing these boxes of a window of width x height costs less than a whole frame.
    static bool repairFits(const std::vector<GXRect>& repair, int width, int height);
    // After a frame over the kept window whose repair missed where changed
    // subtrees drew: adds those boxes to the plan's repair; false when they
    // are not known or the repair would cover most of the window.
    bool widenRepair(FramePlan& plan) const;
    bool pictureWorthTaking() const;
    // Whether a frame over the kept window needs to put back only the last
    // frame's box of what lies over it: the back buffer holds that frame.
    bool putBackInPart() const;
    // After a frame over the kept window: it met the layer and drew every change before it inside its repair.
    bool repairedFrameHolds() const;
    // After a frame: where it drew from the animation layer on, and the box
    // to present (null: all of it).
    bool noteOverlay(const FramePlan& plan, const GXRect* cut, std::vector<GXRect>& present);
    // `overBackBuffer`: the frame was cut over the whole back buffer, whose box
    // the canvas takes only before a frame that may rely on it (catchUpCanvas).
    // `showWhole`: the whole window is shown, so a frame cut over the canvas
    // puts the rest of it back into the back buffer.
    void keepCanvas(const GXRect* limit, bool keep, bool overBackBuffer, bool showWhole);
    void catchUpCanvas();
    void holdBehindCanvas(const GXRect& box);
    // Frames drawn outside a transition (at the full rate too) are kept for the next one.
    bool canvasWorthKeeping() const;
    void runFrameHooks();
    void calculateDeltaTime();
    void setNextScene();
    // Whether the running or next scene, the stack, or a transition among them shows the scene.
    bool isSceneHeld(GXScene* scene) const;
    // A scene superseded before it showed (or a transition's scene left behind):
    // cleaned up at once unless still held; one that entered exits after the switch.
    void dropScene(GXScene* scene);
    void exitDroppedScenes();
    void purgeDirector();
    void calculateMPF();
    void releaseStatsLabels();

    GXScheduler* m_pScheduler = nullptr;
    GXActionManager* m_pActionManager = nullptr;
    GXTouchDispatcher* m_pTouchDispatcher = nullptr;
    GXKeypadDispatcher* m_pKeypadDispatcher = nullptr;
    GXAccelerometer* m_pAccelerometer = nullptr;
    float m_fDeltaTime = 0;
    bool m_bPurgeDirecotorInNextLoop = false;
    GXEGLViewProtocol* m_pobOpenGLView = nullptr;
    double m_dAnimationInterval = 1.0 / 60;
    double m_dOldAnimationInterval = 1.0 / 60;
    bool m_bDisplayStats = false;
    float m_fAccumDt = 0;
    float m_fFrameRate = 0;
    bool m_bPaused = false;
    unsigned int m_uTotalFrames = 0;
    unsigned int m_uFrames = 0;
    float m_fSecondsPerFrame = 0;
    GXScene* m_pRunningScene = nullptr;
    GXScene* m_pNextScene = nullptr;
    // Dropped scenes that entered, held until they exit.
    std::vector<GXObjectPtr<GXScene>> m_droppedScenes;
    bool m_bSendCleanupToScene = false;
    GXArray* m_pobScenesStack = nullptr;
    gx_timeval* m_pLastUpdate = nullptr;
    bool m_bNextDeltaTimeZero = false;
    bool m_bRedrawRequested = true;
    bool m_bInputPending = false;
    unsigned int m_uInputs = 0;
    unsigned long long m_ullDrawnChanges = 0;
    // Whether the window's depth and stencil may differ from their clear values:
    // only a frame that ran with the depth or stencil test on can have written them.
    bool m_bDepthStencilDirty = true;
    GXSize m_obClearedFrameSize;
    class GXFrameCanvas* m_pCanvas = nullptr;
    bool m_bCanvasKept = false;
    unsigned int m_uUnusedCanvases = 0;
    // Boxes the back buffer holds newer than the canvas, and the epoch of the
    // last of those frames: a still screen's decoration is not copied each step.
    std::vector<GXRect> m_canvasBehind;
    unsigned long long m_ullCanvasBehindEpoch = 0;
    unsigned long long m_ullFrameEpoch = 0;
    class GXFrameCanvas* m_pUnderLayer = nullptr;
    bool m_bUnderLayerFresh = false;
    unsigned int m_uUnusedUnderLayer = 0;
    unsigned long long m_ullDrawnGeometryUnder = 0;
    unsigned long long m_ullDrawnUnlistedUnder = 0;
    // Where the last frame drew from the animation layer on (window pixels).
    GXRect m_obOverlayBox;
    bool m_bOverlayBoxKnown = false;
    // Whether the back buffer holds every pixel of the frame last presented.
    bool m_bBackBufferWhole = false;
    gxDirectorProjection m_eProjection = kGXDirectorProjection3D;
    GXSize m_obWinSizeInPoints;
    float m_fContentScaleFactor = 1.0f;
    GXNode* m_pNotificationNode = nullptr;
    GXDirectorDelegate* m_pProjectionDelegate = nullptr;
    GXLabelAtlas* m_pFPSLabel = nullptr;
    GXLabelAtlas* m_pSPFLabel = nullptr;
    GXLabelAtlas* m_pDrawsLabel = nullptr;
    char m_szFPS[10] = {};
    std::vector<std::function<void()>> m_frameHooks;
    Console* m_pConsole = nullptr;
};

class GXDisplayLinkDirector : public GXDirector {
public:
    GXDisplayLinkDirector() = default;
    void mainLoop() override;
    bool step() override;
    void setAnimationInterval(double interval) override;
    void startAnimation() override;
    void stopAnimation() override;
    bool isAnimationStopped() const { return m_bInvalid; }

private:
    // The turn's work before drawing; false when the turn ends there.
    bool beginTurn();
    void endTurn();
    bool m_bInvalid = false;
};

} // namespace gx
