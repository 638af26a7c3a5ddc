#pragma once
// The framework's general-purpose layer: hit testing with an enable switch
// and click-through, one touch callback for every phase, mouse-over with a
// tooltip and a cursor, its own colour and opacity applied to its
// descendants or to one cached picture of itself, rendering into a texture
// (asked for, translucent, masked or blurred) refreshed by one process-wide
// manager, clipping, and the native-view notifications.
//
// Contract:
// - Render mode: bit UseRenderTexture with an opacity other than 0 and 255,
//   a mask sprite, or a blur radius above 1.1920929e-7. Only visible layers
//   in render mode are registered with the manager; the manager exists while
//   at least one layer is registered.
// - Render textures are made only for content bounds with both sides above
//   zero, and never larger than the GL texture limit (the picture is then
//   left out and the content drawn directly).
// - Blur sample counts are bounded (at most kMaxBlurSamples) whatever the
//   sigma.
// - CacheContent (not a layout flag; set by code): outside render mode the
//   content is drawn from a GXContentCache picture while it holds still.
// - Main thread only.
#include "groundfloor/GXContentCache.h"

#include "gxext/focus/FocusableObject.h"
#include "gxext/layout/GXBInterfaces.h"

#include "gx/GXLayer.h"
#include "gx/GXRGBAProtocol.h"
#include "gx/GXSceneGraphTouchDispatcher.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTooltip.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace gx {
class GXSprite;
class GXCursor;

class GXSmartLayer : public GXLayerRGBA,
                     public HitTestProtocol,
                     public extension::GXNodeLoaderListener,
                     public extension::FocusableObject {
public:
    enum class TouchSequence { Began = 0, Moved = 1, Ended = 2, Cancelled = 3 };
    using TouchCallback = std::function<bool(GXSmartLayer*, TouchSequence, GXTouch*, GXEvent*)>;

    // smartFlags bits.
    enum Flag : unsigned int {
        HitTestDisabled = 1u << 0,
        ClickThrough = 1u << 1,
        UseRenderTexture = 1u << 2,
        RenderOnceWithMask = 1u << 3,
        RenderingToTexture = 1u << 4,
        ClipToBounds = 1u << 5,
        DiscardSelfInRenderTexture = 1u << 6,
        SaveOpacitiesAfterLoad = 1u << 7,
        PostNativeViewNotifications = 1u << 8,
        DiscardPosted = 1u << 9,
        MouseOverDisabled = 1u << 10,
        CursorPushed = 1u << 11,
        FullyDiscardInRenderTexture = 1u << 12,
        CacheContent = 1u << 13
    };

    static constexpr int kMaxBlurSamples = 32;

    // Refreshes every registered layer's picture once per frame.
    class RenderTextureManager : public GXObject {
    public:
        static RenderTextureManager* instance();
        void update(float delta) override;
        void addLayer(GXSmartLayer* layer);
        void removeLayer(GXSmartLayer* layer);
        bool contains(GXSmartLayer* layer) const;
        size_t layerCount() const { return _layers.size(); }

    private:
        friend class GXSmartLayer;
        RenderTextureManager();
        ~RenderTextureManager() override;
        std::vector<GXSmartLayer*> _layers;
    };

    GXSmartLayer();
    ~GXSmartLayer() override;
    static GXSmartLayer* create();
    bool init() override;
    std::string getType() const override { return "GXSmartLayer"; }

    // Colour interface: the layer's own colour and opacity.
    void setColor(const gxColor3B& color) override;
    const gxColor3B& getColor() override { return _color; }
    void setOpacity(unsigned char opacity) override;
    unsigned char getOpacity() override { return _opacity; }

    // Hit testing.
    bool isEnabled() override { return isUserInteractionEnabled(); }
    void setEnabled(bool enabled) override { setUserInteractionEnabled(enabled); }
    virtual bool isUserInteractionEnabled() const { return !(_smartFlags & HitTestDisabled); }
    virtual void setUserInteractionEnabled(bool enabled);
    bool isClickThrough() override { return (_smartFlags & ClickThrough) != 0; }
    void setClickThrough(bool value) { setFlag(ClickThrough, value); }
    bool hitTest(const GXPoint& glPoint) override;
    bool hitTestChildren(const GXPoint& glPoint) override { return allowsChildHitTest(glPoint); }
    virtual bool allowsChildHitTest(const GXPoint& glPoint);

    // Touches.
    void registerWithTouchDispatcher() override;
    bool gxTouchBegan(GXTouch* touch, GXEvent* event) override;
    void gxTouchMoved(GXTouch* touch, GXEvent* event) override;
    void gxTouchEnded(GXTouch* touch, GXEvent* event) override;
    void gxTouchCancelled(GXTouch* touch, GXEvent* event) override;
    void setTouchCallback(TouchCallback callback) { _touchCallback = std::move(callback); }

    // Mouse over.
    bool canHandleMouseOver() override;
    bool isMouseOver(const GXPoint& point) override { return hitTest(point); }
    void onMouseEnter(const GXPoint& point) override;
    void onMouseOver(const GXPoint& point) override;
    void onMouseExit(const GXPoint& point) override;
    virtual GXCursor* getCursor() { return nullptr; }
    void setTooltip(GXTooltip* tooltip);
    GXTooltip* getTooltip() const { return _tooltip; }

    // Node life.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void onSizeChanged(const GXSize& oldSize) override;
    void setVisible(bool visible) override;
    void visit() override;
    bool drawsInsideContentBox() const override;
    virtual void visitChild(GXNode* child) { child->visit(); }

    // Loading.
    void onNodeLoaded(GXNode* node, extension::GXNodeLoader* loader) override;

    // Rendering.
    void setUseRenderTexture(bool value);
    bool isUsingRenderTexture() const { return (_smartFlags & UseRenderTexture) != 0; }
    void setClipToBounds(bool value) { setFlag(ClipToBounds, value); }
    // Draws the still content from one picture (a dock, a board, a panel).
    void setCachesContent(bool value);
    bool cachesContent() const { return hasFlag(CacheContent); }
    // Null until the layer caches its content.
    const GXContentCache* getContentCache() const { return _contentCache.get(); }
    bool isInRenderMode() const;
    void setBlurRadius(float sigma);
    float getBlurRadius() const { return _blurRadius; }
    void setBlurRefreshInterval(float seconds) { _blurRefreshInterval = seconds; }
    void setRenderTextureDensity(float density);
    float getRenderTextureDensity() const { return _renderTextureDensity; }
    void setMaskSpriteTag(int tag) { _maskSpriteTag = tag; }
    GXSprite* getMaskSprite() const { return _maskSprite; }
    GXSprite* getRenderSprite() const { return _renderSprite; }
    const GXPoint& getRenderOffset() const { return _renderOffset; }
    // One rendering step of the picture (the manager's per-frame work).
    void renderIntoTexture(float delta);
    void dropRenderSprite();
    void refreshRenderModeRegistration();

    void saveOpacities();
    unsigned int getSmartFlags() const { return _smartFlags; }
    void setFlag(unsigned int bit, bool value);
    bool hasFlag(unsigned int bit) const { return (_smartFlags & bit) != 0; }

    // The content bounds of a node in its own space (the cached picture's extent).
    static GXRect contentBounds(GXNode* node);
    // Samples each side of a blur pass for a sigma (in points).
    static int blurSampleCount(float sigma);

protected:
    void drawContent();
    void applyOpacityToDescendants(GXNode* node);
    void postNativeDiscard();
    void postNativeRestore();
    void takeMaskSprite();

private:
    GXSprite* blurredCopy(GXSprite* sprite);
    bool blurring() const { return _blurRadius > 1.1920929e-7f; }

    gxColor3B _color{255, 255, 255};
    unsigned char _opacity = 255;
    unsigned char _lastDrawnOpacity = 255;
    float _blurRadius = 0;
    float _blurRefreshInterval = 0;
    float _blurElapsed = 0;
    unsigned int _smartFlags = 0;
    std::unique_ptr<std::map<GXNode*, unsigned char>> _savedOpacities;
    GXSprite* _renderSprite = nullptr;
    GXPoint _renderOffset;
    gxBlendFunc _renderBlendFunc;
    float _renderTextureDensity = 0;
    TouchCallback _touchCallback;
    GXTooltip* _tooltip = nullptr;
    GXSprite* _maskSprite = nullptr;
    int _maskSpriteTag = -1;
    std::unique_ptr<GXContentCache> _contentCache;
};

} // namespace gx
