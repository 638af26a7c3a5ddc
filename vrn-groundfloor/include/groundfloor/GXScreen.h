#pragma once
// The base of every full screen: a scene whose content comes from the layout
// named after the class, with its life cycle and log lines, the ways it is
// shown (directly, behind a waiting screen while its textures load, or
// through a rotation screen), back navigation, the keyboard back keys, the
// application notifications turned into virtual hooks, and the safe area.
// Also the two framework screens WaitingScreen and VRN::UIRotationScreen.
//
// Contract:
// - Key codes 1 (Backspace, Shift+F1) and 5 (Escape) are first offered to
//   the focused controls as the back button (while this screen is the focus
//   root); when none takes it they run onBack. Other keys are not consumed.
// - back does nothing while user interaction is disabled (transitions);
//   with a back factory the scene it gives replaces the running one under a
//   0.5 s slide from the left (a transition scene is used unchanged); a
//   factory that gives nothing does nothing; without a factory
//   _performBack runs.
// - The destructor clears the targets of every control in the screen's
//   tree; callbacks arriving after onExit find hasExited() true.
// - A layout without "Default Timeline" never posts "EnterAnimationFinished".
// - runTimeline holds the screen at the full frame rate while the timeline
//   runs: until it completes, or until its run ends without completing
//   (another timeline started on the same layout, the root's actions
//   stopped or cleaned up).
// - A screen laid over another (added as a child of the running scene, as
//   an expansion's page is) is an overlay: it leaves the focus, back
//   handler and interaction of the screen below alone, keeps the focus
//   among its own controls while it is shown, Escape running onBack, and
//   gives the focus back to what had it before once it goes
//   (PanelFocus). A closing overlay calls _overlayClosing as it starts to go.
// - release() hands the last word to the main thread.
#include "groundfloor/NodeLoadingFacilities.h"
#include "groundfloor/PanelFocus.h"

#include "gxext/layout/GXBAnimationManager.h"

#include "gx/GXScene.h"
#include "gx/GXSceneGraphTouchDispatcher.h"
#include "gx/GXTouchDispatcher.h"

#include <VRN/NotificationCenter.h>

#include <functional>
#include <memory>
#include <system_error>
#include <vector>

namespace gx {
class GXSprite;

// Scenes that scale their content report that scale (pop-ups use it).
class GXOverallScaleProtocol {
public:
    virtual ~GXOverallScaleProtocol() = default;
    virtual float getOverallScale() = 0;
};

namespace extension {
class MessageBoxController;
class ScreenFocusController;
using PlayerID = int;
inline constexpr PlayerID kNoPlayerID = 8;
} // namespace extension

class GXScreen : public GXScene,
                 public extension::NodeLoadingFacilities,
                 public HitTestProtocol,
                 public GXKeypadDelegate,
                 public GXOverallScaleProtocol {
public:
    using BackSceneFactory = std::function<GXObjectPtr<GXScene>(GXScreen*, const std::error_code&)>;
    using TimelineCompletion = std::function<void(GXScreen*, const std::string&)>;
    // Made with each screen; stays empty until the focus engine installs one.
    using FocusControllerFactory = std::function<std::shared_ptr<extension::ScreenFocusController>(GXScreen*)>;

    explicit GXScreen(const std::string& name);
    ~GXScreen() override;
    void release();

    // Scene and node slots.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void onExitWillStart() override;
    void onSizeChanged(const GXSize& oldSize) override;
    void visit() override;
    bool _showModalWait() override;
    void _show() override;

    // Binding.
    GXObject* getOwner() override { return this; }
    GXNode* getRootNode() const { return _rootNode; }
    GXNode* getSafeArea() const { return _safeArea; }
    GXNode* getContent() const { return _content; }
    void setRootNode(GXNode* node);

    // Hit testing and keys.
    bool isEnabled() override { return _userInteractionEnabled; }
    void setEnabled(bool enabled) override { setUserInteractionEnabled(enabled); }
    bool isUserInteractionEnabled() const { return _userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled);
    bool hitTest(const GXPoint& glPoint) override;
    bool keyPressed(GXKeyCode code) override;
    float getOverallScale() override;
    void setKeypadEnabled(bool enabled) { _keypadEnabled = enabled; }

    // Navigation.
    virtual bool onBack();
    void back(GXObject* sender = nullptr, unsigned int event = 0);
    void backWithError(const std::error_code& error);
    void setBackSceneFactory(BackSceneFactory factory) { _backSceneFactory = std::move(factory); }
    bool hasExited() const { return _hasExited; }
    // Laid over another screen rather than run as the scene.
    bool isOverlay() const { return getParent() != nullptr; }
    void runTimeline(const std::string& name, TimelineCompletion completion, float tween);

    // The notch-layout preview: turns the application's preview setting on,
    // lays "IphoneXMask.png" over the root once and sizes the window 812 x 375.
    void showIphoneXMask();
    GXSprite* getNotchMask() const { return _notchMask; }
    // The safe area while the preview is on.
    static GXRect notchSafeArea() { return GXRect(44, 21, 724, 354); }

    static void setFocusControllerFactory(FocusControllerFactory factory);
    const std::shared_ptr<extension::ScreenFocusController>& getFocusController() const { return _focusController; }

    static const char* const kDefaultTimeline;

protected:
    virtual bool _shouldStopObservingOnExit() { return false; }
    virtual void _didLoad();
    virtual void _presentFromRight();
    virtual int getOnlineAuthenticationMode() { return 0; }
    virtual bool _requiresValidatedAccount() { return false; }
    virtual void _performBack(const std::error_code& error) = 0;
    virtual void _playEnterAnimation();
    virtual void _onEnterAnimationFinished();
    virtual void _onApplicationWillEnterForeground() {}
    virtual void _onApplicationDidEnterBackground() {}
    virtual void _onInternetConnectionLost() {}
    virtual void _onInternetConnectionGained() {}
    virtual void _onOnlineServerDidNotRespond(const std::error_code&) {}
    // The error "OnlineServerNotResponding" carries; the notification's
    // class belongs to a later layer, which overrides this.
    virtual std::error_code _errorOfServerNotification(const VRN::Notification&) { return {}; }
    virtual void _updateLayout();
    virtual void _didChangeSize() {}
    virtual void _onControllersDisconnected(const std::vector<extension::PlayerID>& disconnected);
    virtual void _onControllersConnected(const std::vector<extension::PlayerID>& connected);
    virtual void _onTimelineCompleted(const std::string& name);
    // An overlay going away: the focus leaves it at once, also while it still fades out.
    void _overlayClosing() { _overlayFocus.closed(); }

    void _fillBindings(extension::GXBBindings& bindings) override;
    void _onWillLoad() override;
    void _onNodeLoaded(GXNode* root) override;
    void _onLoadedAfterTextures(GXNode* root) override;

    extension::PlayerID _requiredControllerId = extension::kNoPlayerID;
    GXNode* _rootNode = nullptr;
    GXNode* _safeArea = nullptr;
    GXNode* _content = nullptr;

private:
    void observeApplication();

    BackSceneFactory _backSceneFactory;
    bool _hasExited = false;
    bool _userInteractionEnabled = true;
    bool _keypadEnabled = true;
    bool _keypadRegistered = false;
    extension::GXBAnimationManagerDelegateHandler _animationHandler;
    std::shared_ptr<extension::ScreenFocusController> _focusController;
    extension::PanelFocus _overlayFocus;
    GXSprite* _notchMask = nullptr;       // retained while the preview is on
};

namespace extension {
class GXSpinner;

// The overlay shown while a screen waits for its textures: blank for the
// first second (counted from the load's start), then its content and spinner.
class WaitingScreen : public GXScreen {
public:
    static GXObjectPtr<WaitingScreen> create(const gx_timeval& startTime);
    ~WaitingScreen() override;
    void onEnter() override;
    void onExit() override;
    void _show() override;
    GXSpinner* getSpinner() const { return _spinner; }
    // The time source of the one-second rule (tests fix it).
    static void setClock(std::function<gx_timeval()> clock);

protected:
    explicit WaitingScreen(const gx_timeval& startTime);
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;
    void _performBack(const std::error_code&) override {}

private:
    void _showContent(float dt = 0);

    gx_timeval _startTime;
    GXSpinner* _spinner = nullptr;
};

} // namespace extension
} // namespace gx

namespace VRN {

// Shown between two screens whose supported orientations differ; replaces
// itself by the target after its enter animation.
class UIRotationScreen : public gx::GXScreen {
public:
    static gx::GXObjectPtr<UIRotationScreen> create(gx::GXScene* target);
    ~UIRotationScreen() override;
    int supportedScreenOrientationFlags() override;
    void _show() override;
    void onEnter() override;

protected:
    explicit UIRotationScreen(gx::GXScene* target);
    void _onEnterAnimationFinished() override;
    void _performBack(const std::error_code&) override {}

private:
    gx::GXScene* _targetScreen = nullptr;
};

} // namespace VRN
