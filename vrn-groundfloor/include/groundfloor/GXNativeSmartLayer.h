#pragma once
// Native view hosting: a smart layer owning a platform view that follows the
// node every frame and reports, through one callback, whether the native
// window must be shown and at which rectangle of the application window
// (pixels, origin at the top-left). A covering smart layer with the
// native-view flag makes every native view outside it hide while it is shown.
//
// Contract:
// - A view reports only between its layer's onEnterTransitionDidFinish and
//   onExitTransitionDidStart; the callback runs only when the visibility or
//   the rectangle (beyond 1.1920929e-7) changes.
// - Discard and restore requests from the view's own ancestors are ignored.
#include "groundfloor/GXSmartLayer.h"

#include <VRN/NotificationCenter.h>

#include <functional>
#include <memory>

namespace gx {

class GXNativeSmartLayer;

// A reference-counted holder of one per-frame callable.
class Updater : public GXObject {
public:
    static Updater* create(std::function<void()> callable);
    void update(float) override
    {
        if (_callable)
            _callable();
    }
    void setCallable(std::function<void()> callable) { _callable = std::move(callable); }

private:
    std::function<void()> _callable;
};

class GXNativeView : public std::enable_shared_from_this<GXNativeView> {
public:
    virtual ~GXNativeView() = default;
    virtual bool init(GXNativeSmartLayer* node) = 0;
    virtual GXNativeSmartLayer* getNode() = 0;
    virtual void onEnter() = 0;
    virtual void onEnterTransitionDidFinish() = 0;
    virtual void onExit() = 0;
    virtual void onExitTransitionDidStart() = 0;
    virtual GXRect getLocalRect() = 0;
};

class GXNativeViewImpl : public GXNativeView {
public:
    using RectCallback = std::function<void(bool shown, const GXRect& windowRect)>;

    GXNativeViewImpl();
    ~GXNativeViewImpl() override;
    bool init(GXNativeSmartLayer* node) override;
    GXNativeSmartLayer* getNode() override { return _node; }
    void onEnter() override {}
    void onEnterTransitionDidFinish() override;
    void onExit() override {}
    void onExitTransitionDidStart() override;
    GXRect getLocalRect() override;

    void track();
    void setRectCallback(RectCallback callback) { _rectCallback = std::move(callback); }
    bool isShown() const { return _shown; }
    bool isDiscarded() const { return _discarded; }
    const GXRect& getWindowRect() const { return _windowRect; }

private:
    void onDiscard(const VRN::Notification& notification);
    void onRestore(const VRN::Notification& notification);
    bool senderIsAncestor(const VRN::Notification& notification) const;

    GXNativeSmartLayer* _node = nullptr;
    Updater* _updater = nullptr;
    bool _discarded = false;
    GXRect _windowRect;
    bool _shown = false;
    RectCallback _rectCallback;
};

class GXNativeSmartLayer : public GXSmartLayer {
public:
    ~GXNativeSmartLayer() override;
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    virtual std::shared_ptr<GXNativeView> createNativeView() = 0;
    const std::shared_ptr<GXNativeView>& getNativeView() const { return _nativeView; }

private:
    std::shared_ptr<GXNativeView> _nativeView;
};

} // namespace gx
