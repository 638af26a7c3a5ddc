/*
 * Draws a layer either directly or as one picture rendered beforehand, which lets it fade as a
 * whole, be masked or be blurred. Setters that affect this mode go through one registration step,
 * which adds the layer to a shared manager or removes it and drops its picture. On the scheduler's
 * update the manager has registered layers render their content into a texture, and visit() then
 * draws the resulting sprite. Without a picture, visit() falls back to drawing the content. The
 * layer also handles touches, hover, tooltips and notifications about native views.
 */
#include "groundfloor/GXSmartLayer.h"

#include "groundfloor/FrameworkConstants.h"

#include "gx/GXConfiguration.h"
#include "gx/GXCursor.h"
#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXGLProgram.h"
#include "gx/GXGrid.h"
#include "gx/GXArray.h"
#include "gx/GXRenderTexture.h"
#include "gx/GXScheduler.h"
#include "gx/GXSprite.h"
#include "gx/kazmath.h"

#include <VRN/NotificationCenter.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace gx {

namespace {
// Exists only while some layer needs rendering. This is a plain pointer; the scheduler normally
// owns the manager.
GXSmartLayer::RenderTextureManager* gManager = nullptr;
const char* const kBlurProgramKey = "blur";

GXEGLViewProtocol* glView()
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getOpenGLView() : nullptr;
}

void dropSprite(GXSprite*& sprite)
{
    if (!sprite)
        return;
    sprite->removeAllChildrenWithCleanup(true);
    sprite->release();
    sprite = nullptr;
}

int maxTextureSize()
{
    GXConfiguration* conf = GXConfiguration::sharedConfiguration();
    if (conf->getMaxTextureSize() == 0)
        conf->gatherGPUInfo();
    // A size still unknown ends as 0, and renderIntoTexture() then refuses any texture.
    return std::max(conf->getMaxTextureSize(), 0);
}

// Takes the sprite out of its render texture, upright, covering (0, 0, w, h).
GXSprite* detachSprite(GXRenderTexture* texture)
{
    GXSprite* sprite = texture->getSprite();
    // Retained before it leaves its parent, which may hold the last other reference. The caller
    // receives this reference and must release it.
    sprite->retain();
    sprite->removeFromParentAndCleanup(false);
    GXSize size = sprite->getContentSize();
    sprite->setAnchorPoint(GXPoint(0.5f, 0.5f));
    sprite->setPosition(GXPoint(size.width * 0.5f, size.height * 0.5f));
    return sprite;
}
} // namespace

// --- the manager ---

GXSmartLayer::RenderTextureManager* GXSmartLayer::RenderTextureManager::instance() { return gManager; }

GXSmartLayer::RenderTextureManager::RenderTextureManager()
{
    VRN::NotificationCenter::getInstance().addObserver(
        this, extension::constants::ApplicationDidEnterBackground, [](void*, const VRN::Notification&) {
            // Dropping the cached program makes the next blurredCopy() compile it anew after the
            // application has been in the background.
            if (GXShaderCache::hasSharedShaderCache())
                GXShaderCache::sharedShaderCache()->removeProgram(kBlurProgramKey);
        });
}

GXSmartLayer::RenderTextureManager::~RenderTextureManager()
{
    // A director shutting down releases its scheduler, and with it the manager, before the layers go.
    if (gManager == this)
        gManager = nullptr;
    VRN::NotificationCenter::getInstance().removeObserver(this);
}

void GXSmartLayer::RenderTextureManager::update(float delta)
{
    // A layer may leave the list while it renders; walk a copy.
    std::vector<GXSmartLayer*> layers = _layers;
    for (GXSmartLayer* layer : layers)
        if (contains(layer))
            layer->renderIntoTexture(delta);
}

bool GXSmartLayer::RenderTextureManager::contains(GXSmartLayer* layer) const
{
    return std::find(_layers.begin(), _layers.end(), layer) != _layers.end();
}

void GXSmartLayer::RenderTextureManager::addLayer(GXSmartLayer* layer)
{
    // Registration is repeated on many property changes, so duplicates are ignored. The list does
    // not retain; a layer takes itself out in its destructor.
    if (!contains(layer))
        _layers.push_back(layer);
}

void GXSmartLayer::RenderTextureManager::removeLayer(GXSmartLayer* layer)
{
    auto it = std::find(_layers.begin(), _layers.end(), layer);
    if (it == _layers.end())
        return;
    _layers.erase(it);
    if (!_layers.empty() || gManager != this)
        return;
    // Cleared first, because unscheduling can destroy this manager. Nothing may use its members
    // after that call, and a layer that needs rendering later creates a new one.
    gManager = nullptr;
    // The scheduler holds the last reference.
    if (GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->getScheduler())
        GXDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this);
    else
        GXObject::release();
}

// --- the layer ---

GXSmartLayer::GXSmartLayer() : FocusableObject(neverFocusable), _renderBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}
{}

GXSmartLayer::~GXSmartLayer()
{
    // The manager's list holds a plain pointer, so the layer must leave it before its memory goes.
    if (gManager)
        gManager->removeLayer(this);
    if (_tooltip) {
        if (GXTooltip::current() == _tooltip)
            GXTooltip::hide();
        _tooltip->release();
    }
    // A layer destroyed under the mouse gets no exit event, so the cursor it pushed is popped
    // here.
    if ((_smartFlags & CursorPushed) && GXCursorManager::sharedCursorManager())
        GXCursorManager::sharedCursorManager()->pop();
    if (_maskSprite)
        _maskSprite->release();
    dropSprite(_renderSprite);
}

GXSmartLayer* GXSmartLayer::create()
{
    auto* layer = new GXSmartLayer();
    // A failed init() releases the layer and returns null. Otherwise the caller gets an
    // autoreleased layer and must retain it to keep it.
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool GXSmartLayer::init()
{
    if (!GXLayerRGBA::init())
        return false;
    setTouchMode(kGXTouchesOneByOne);
    setTouchEnabled(true);
    return true;
}

void GXSmartLayer::setFlag(unsigned int bit, bool value)
{
    if (value)
        _smartFlags |= bit;
    else
        _smartFlags &= ~bit;
}

bool GXSmartLayer::isInRenderMode() const
{
    // At 255 the content can be drawn directly and at 0 nothing is drawn, so plain fading needs a
    // texture only in between: 128 qualifies, 255 does not. A mask or blur needs one at any
    // opacity.
    return ((_smartFlags & UseRenderTexture) && _opacity != 0 && _opacity != 255) || _maskSprite || blurring();
}

void GXSmartLayer::setColor(const gxColor3B& color)
{
    if (color.r == _color.r && color.g == _color.g && color.b == _color.b)
        return;
    _color = color;
    noteContentChanged();
    // Runs before the sprite is recoloured, since it may drop the sprite. A surviving picture is
    // only tinted, not rendered again.
    refreshRenderModeRegistration();
    if (_renderSprite)
        _renderSprite->setColor(color);
}

void GXSmartLayer::setOpacity(unsigned char opacity)
{
    if (opacity == _opacity)
        return;
    _opacity = opacity;
    noteContentChanged();
    // Comes before the sprite is touched: reaching 255 without mask or blur leaves render mode and
    // drops the picture.
    refreshRenderModeRegistration();
    // Unlike isInRenderMode(), this does not look at the opacity value. A layer using a texture
    // leaves its children's opacities alone even at 0 or 255, so they are intact when it is drawn
    // directly.
    if ((_smartFlags & UseRenderTexture) || _maskSprite || blurring()) {
        if (_renderSprite)
            _renderSprite->setOpacity(opacity);
    } else {
        applyOpacityToDescendants(this);
    }
}

void GXSmartLayer::applyOpacityToDescendants(GXNode* node)
{
    GXArray* children = node->getChildren();
    if (!children)
        return;
    for (GXObject* o : *children) {
        auto* child = static_cast<GXNode*>(o);
        if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(child)) {
            unsigned int value = _opacity;
            if (_savedOpacities) {
                auto it = _savedOpacities->find(child);
                // Scales the child's opacity from load time: a saved 128 under a layer at 128
                // gives 128 * 128 / 255 = 64. Children without an entry take the layer's value
                // outright.
                if (it != _savedOpacities->end())
                    value = it->second * _opacity / 255;
            }
            rgba->setOpacity(static_cast<unsigned char>(value));
        }
        // Goes on below children that have no opacity themselves, so deeper nodes are reached too.
        applyOpacityToDescendants(child);
    }
}

void GXSmartLayer::saveOpacities()
{
    _savedOpacities.reset();
    // A lambda cannot name itself through auto, hence the std::function for the recursion.
    std::function<void(GXNode*)> record = [&](GXNode* node) {
        GXArray* children = node->getChildren();
        if (!children)
            return;
        for (GXObject* o : *children) {
            auto* child = static_cast<GXNode*>(o);
            auto* rgba = dynamic_cast<GXRGBAProtocol*>(child);
            // Fully opaque nodes are left out; for them the scaled value equals the layer's own.
            // With none recorded, no map is allocated.
            if (rgba && rgba->getOpacity() != 255) {
                if (!_savedOpacities)
                    _savedOpacities = std::make_unique<std::map<GXNode*, unsigned char>>();
                (*_savedOpacities)[child] = rgba->getOpacity();
            }
            record(child);
        }
    };
    record(this);
}

// --- hit testing and touches ---

void GXSmartLayer::setUserInteractionEnabled(bool enabled)
{
    if (enabled == isUserInteractionEnabled())
        return;
    setFlag(HitTestDisabled, !enabled);
    if (!GXDirector::hasSharedInstance())
        return;
    GXTouchDispatcher* dispatcher = GXDirector::sharedDirector()->getTouchDispatcher();
    if (!enabled) {
        // The flag alone would not stop touches that the dispatcher still delivers, so the
        // registration is removed as well. Turning interaction on registers again only if the
        // layer accepts touches and is on stage.
        if (dispatcher)
            dispatcher->removeDelegate(this);
    } else if (isTouchEnabled() && isRunning()) {
        registerWithTouchDispatcher();
    }
}

void GXSmartLayer::registerWithTouchDispatcher()
{
    if (!isUserInteractionEnabled() || !GXDirector::hasSharedInstance())
        return;
    if (GXTouchDispatcher* dispatcher = GXDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->addTargetedDelegate(this, 0, true);
}

bool GXSmartLayer::hitTest(const GXPoint& glPoint)
{
    // boundingBox() is expressed in the parent's space, so the point is converted to that space
    // and not to the layer's own.
    GXPoint local = m_pParent ? m_pParent->convertToNodeSpace(glPoint) : glPoint;
    return boundingBox().containsPoint(local);
}

bool GXSmartLayer::allowsChildHitTest(const GXPoint& glPoint)
{
    // A clipping layer hides the parts of its children outside its bounds, so those parts must not
    // be hit either. Without clipping, children may be hit anywhere.
    return (_smartFlags & ClipToBounds) ? hitTest(glPoint) : true;
}

bool GXSmartLayer::gxTouchBegan(GXTouch* touch, GXEvent* event)
{
    // Any touch offered to this layer ends the current tooltip, even one that misses it.
    if (GXTooltip::current())
        GXTooltip::hide();
    if (isClickThrough() || !hitTest(touch->getLocation()))
        return false;
    // Without a callback the touch is still claimed, so the layer blocks it. With one, the
    // callback's answer decides.
    if (!_touchCallback)
        return true;
    return _touchCallback(this, TouchSequence::Began, touch, event);
}

void GXSmartLayer::gxTouchMoved(GXTouch* touch, GXEvent* event)
{
    if (_touchCallback)
        _touchCallback(this, TouchSequence::Moved, touch, event);
}

void GXSmartLayer::gxTouchEnded(GXTouch* touch, GXEvent* event)
{
    if (_touchCallback)
        _touchCallback(this, TouchSequence::Ended, touch, event);
}

void GXSmartLayer::gxTouchCancelled(GXTouch* touch, GXEvent* event)
{
    if (_touchCallback)
        _touchCallback(this, TouchSequence::Cancelled, touch, event);
}

// --- mouse over ---

bool GXSmartLayer::canHandleMouseOver() { return isUserInteractionEnabled() && !(_smartFlags & MouseOverDisabled); }

void GXSmartLayer::onMouseEnter(const GXPoint& point)
{
    if (_tooltip)
        _tooltip->onMouseEnter(point);
    GXCursorManager* cursors = GXCursorManager::sharedCursorManager();
    if (cursors && getCursor()) {
        cursors->push(getCursor());
        // Remembered because the layer's cursor may be changed before the mouse leaves; the flag
        // then still tells that one pop is due.
        _smartFlags |= CursorPushed;
    }
}

void GXSmartLayer::onMouseOver(const GXPoint& point)
{
    if (_tooltip)
        _tooltip->onMouseOver(point);
}

void GXSmartLayer::onMouseExit(const GXPoint& point)
{
    if (_tooltip)
        _tooltip->onMouseExit(point);
    if (_smartFlags & CursorPushed) {
        // Cleared with the pop, so the destructor does not pop a second time.
        _smartFlags &= ~CursorPushed;
        if (GXCursorManager* cursors = GXCursorManager::sharedCursorManager())
            cursors->pop();
    }
}

void GXSmartLayer::setTooltip(GXTooltip* tooltip)
{
    if (_tooltip && GXTooltip::current() == _tooltip)
        GXTooltip::hide();
    // The new tooltip is retained before the old one is released, so setting the same tooltip
    // again cannot destroy it.
    if (tooltip)
        tooltip->retain();
    if (_tooltip)
        _tooltip->release();
    _tooltip = tooltip;
}

// --- node life ---

void GXSmartLayer::postNativeDiscard()
{
    // DiscardPosted pairs each discard with one restore. Entering, the end of the transition and
    // becoming visible all call this, but only the first of them posts.
    if (!(_smartFlags & PostNativeViewNotifications) || (_smartFlags & DiscardPosted))
        return;
    _smartFlags |= DiscardPosted;
    VRN::NotificationCenter::getInstance().postNotification(extension::constants::ShouldDiscardNonDescendantNativeNodes,
                                                            this);
}

void GXSmartLayer::postNativeRestore()
{
    // Does nothing unless a discard is outstanding, so the overlapping calls from hiding and
    // leaving post a single restore.
    if (!(_smartFlags & PostNativeViewNotifications) || !(_smartFlags & DiscardPosted))
        return;
    _smartFlags &= ~DiscardPosted;
    VRN::NotificationCenter::getInstance().postNotification(extension::constants::ShouldRestoreNonDescendantNativeNodes,
                                                            this);
}

void GXSmartLayer::onEnter()
{
    GXLayerRGBA::onEnter();
    postNativeDiscard();
    refreshRenderModeRegistration();
    // Renders at once instead of waiting for the manager's next update, so the first frame already
    // has its picture. The zero delta leaves the blur timer where it is.
    if (isInRenderMode())
        renderIntoTexture(0);
}

void GXSmartLayer::onEnterTransitionDidFinish()
{
    GXLayerRGBA::onEnterTransitionDidFinish();
    postNativeDiscard();
}

void GXSmartLayer::onExit()
{
    GXLayerRGBA::onExit();
    // The layer stays registered with the manager after leaving the stage; renderIntoTexture()
    // turns it away while it is not visible on screen.
    postNativeRestore();
}

void GXSmartLayer::onExitTransitionDidStart()
{
    GXLayerRGBA::onExitTransitionDidStart();
    postNativeRestore();
}

void GXSmartLayer::onSizeChanged(const GXSize& oldSize)
{
    GXLayerRGBA::onSizeChanged(oldSize);
    // The picture was rendered for the old bounds. The next update makes a new one.
    dropRenderSprite();
}

void GXSmartLayer::setVisible(bool visible)
{
    bool was = isVisible();
    GXLayerRGBA::setVisible(visible);
    if (was == visible)
        return;
    // A hidden layer drops its picture and leaves the manager; showing it registers it again.
    refreshRenderModeRegistration();
    if (visible)
        postNativeDiscard();
    else
        postNativeRestore();
}

// --- loading ---

void GXSmartLayer::onNodeLoaded(GXNode*, extension::GXNodeLoader*)
{
    if (_smartFlags & SaveOpacitiesAfterLoad)
        saveOpacities();
    takeMaskSprite();
}

void GXSmartLayer::takeMaskSprite()
{
    if (_maskSpriteTag >= 0) {
        auto* sprite = dynamic_cast<GXSprite*>(getChildByTag(_maskSpriteTag));
        // Retained before the old mask is released, since a second load may find the same sprite
        // again. A tag that matches no sprite clears the mask.
        if (sprite)
            sprite->retain();
        if (_maskSprite)
            _maskSprite->release();
        _maskSprite = sprite;
    }
    if (!_maskSprite)
        return;
    // The mask's designed blend function moves to the finished picture, as that is what ends up on
    // the scene.
    _renderBlendFunc = _maskSprite->getBlendFunc();
    // Multiplies what is already in the texture by the mask's alpha and adds none of the mask's
    // colour. Content of 0.8 under alpha 0.5 becomes 0.4, and alpha 0 erases it.
    _maskSprite->setBlendFunc({GL_ZERO, GL_SRC_ALPHA});
    // Out of the child list, the mask is not drawn as ordinary content; renderIntoTexture()
    // applies it explicitly.
    _maskSprite->removeFromParentAndCleanup(false);
    refreshRenderModeRegistration();
}

// --- rendering ---

void GXSmartLayer::setUseRenderTexture(bool value)
{
    if (value == isUsingRenderTexture())
        return;
    setFlag(UseRenderTexture, value);
    refreshRenderModeRegistration();
}

void GXSmartLayer::setCachesContent(bool value)
{
    setFlag(CacheContent, value);
    // An existing cache is kept when caching is turned on again, while turning it off frees it.
    // visit() consults it only for layers drawn without a texture.
    if (value && !_contentCache)
        _contentCache = std::make_unique<GXContentCache>();
    else if (!value)
        _contentCache.reset();
}

void GXSmartLayer::setBlurRadius(float sigma)
{
    // The finite check is needed for NaN, which std::max would pass through. NaN, infinite and
    // negative values become 0.
    _blurRadius = std::isfinite(sigma) ? std::max(sigma, 0.0f) : 0.0f;
    dropRenderSprite();
    refreshRenderModeRegistration();
}

void GXSmartLayer::setRenderTextureDensity(float density)
{
    if (density == _renderTextureDensity)
        return;
    // A density of 0 means the director's content scale factor is used at render time.
    _renderTextureDensity = density;
    dropRenderSprite();
}

void GXSmartLayer::dropRenderSprite()
{
    // Reported only when a picture really goes away, so repeated calls for a layer without one
    // cause no needless redraw.
    if (_renderSprite)
        noteContentChanged();
    dropSprite(_renderSprite);
}

void GXSmartLayer::refreshRenderModeRegistration()
{
    // Call this after changing anything that isInRenderMode() or visibility depends on; it brings
    // registration and picture in line with the new state.
    if (isVisible() && isInRenderMode()) {
        if (!gManager) {
            gManager = new RenderTextureManager();
            // The scheduler takes over ownership. Without one the creation reference is kept, and
            // removeLayer() releases it when the last layer leaves.
            if (GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->getScheduler()) {
                GXDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(gManager, -100, false);
                gManager->GXObject::release(); // the scheduler keeps it
            }
        }
        gManager->addLayer(this);
        return;
    }
    // Outside render mode a leftover picture would be out of date, so it goes along with the
    // registration.
    dropRenderSprite();
    if (gManager)
        gManager->removeLayer(this);
}

GXRect GXSmartLayer::contentBounds(GXNode* node)
{
    // The result is in the node's own coordinates. Invisible or fully transparent nodes give an
    // empty rectangle, and with it their whole subtree drops out.
    GXRect bounds;
    if (!node->isVisible())
        return bounds;
    if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(node); rgba && rgba->getOpacity() == 0)
        return bounds;
    GXRect own(0, 0, node->getContentSize().width, node->getContentSize().height);
    auto* smart = dynamic_cast<GXSmartLayer*>(node);
    // A mask limits the output, so children reaching outside do not enlarge the texture. It also
    // keeps the origin at (0, 0), on which the masked drawing in renderIntoTexture() relies.
    if (smart && smart->_maskSprite)
        return own;
    if (!(smart && (smart->_smartFlags & DiscardSelfInRenderTexture)))
        bounds = own;
    if (GXArray* children = node->getChildren()) {
        for (GXObject* o : *children) {
            auto* child = static_cast<GXNode*>(o);
            GXRect b = GXRectApplyAffineTransform(contentBounds(child), child->nodeToParentTransform());
            // An empty child still has a position, which would stretch the union towards a point
            // where nothing is drawn.
            if (b.size.width == 0 && b.size.height == 0)
                continue;
            if (bounds.size.width == 0 && bounds.size.height == 0) {
                bounds = b;
                continue;
            }
            // Own bounds (0, 0, 100, 50) joined with a child at (-20, 10, 40, 20) give left -20,
            // bottom 0, right 100, top 50, thus (-20, 0, 120, 50).
            float l = std::min(bounds.getMinX(), b.getMinX()), bo = std::min(bounds.getMinY(), b.getMinY());
            float r = std::max(bounds.getMaxX(), b.getMaxX()), t = std::max(bounds.getMaxY(), b.getMaxY());
            bounds = GXRect(l, bo, r - l, t - bo);
        }
    }
    return bounds;
}

// Drawn from a texture of its own, it may draw off its rectangle.
bool GXSmartLayer::drawsInsideContentBox() const
{
    return !(_smartFlags & UseRenderTexture) && !_maskSprite && !blurring();
}

void GXSmartLayer::drawContent()
{
    if (m_pChildren && m_pChildren->count() > 0) {
        // The loop below stops at the first child with z-order 0 or more, which is right only for
        // a sorted list. Negative children come out behind the layer's own drawing, the rest in
        // front.
        sortAllChildren();
        unsigned int i = 0, n = m_pChildren->count();
        for (; i < n; ++i) {
            auto* child = static_cast<GXNode*>(m_pChildren->objectAtIndex(i));
            if (child->getZOrder() >= 0)
                break;
            visitChild(child);
        }
        drawNotingBlank();
        for (; i < m_pChildren->count(); ++i)
            visitChild(static_cast<GXNode*>(m_pChildren->objectAtIndex(i)));
    } else {
        drawNotingBlank();
    }
    if (!(_smartFlags & RenderingToTexture))
        m_uOrderOfArrival = 0;
}

void GXSmartLayer::renderIntoTexture(float delta)
{
    if (!isVisibleOnScreen())
        return;
    // A masked layer is rendered anew on each update unless RenderOnceWithMask is set. A plain
    // fading layer keeps its picture until a change drops it.
    if (_maskSprite && !(_smartFlags & RenderOnceWithMask)) {
        dropRenderSprite();
    } else if (blurring()) {
        _blurElapsed += delta;
        // With an interval of 0.1 s and updates of 0.04 s, the third update reaches 0.12 and
        // renews the blurred picture. The timer restarts at 0 and does not carry the excess over.
        if (_blurRefreshInterval < _blurElapsed) {
            _blurElapsed = 0;
            dropRenderSprite();
        }
    }
    if (!_renderSprite) {
        if (!_maskSprite && (_opacity == 0 || _opacity == 255) && !blurring())
            return;
        GXRect r = contentBounds(this);
        // Written as a negation so that NaN sizes are turned away as well.
        if (!(r.size.width > 0 && r.size.height > 0))
            return;
        float d =
            _renderTextureDensity != 0
                ? _renderTextureDensity
                : (GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f);
        // Rounded up so that a fraction at the edge is not cut off: 100.2 becomes 101.
        float w = std::ceil(r.size.width), h = std::ceil(r.size.height);
        float limit = static_cast<float>(maxTextureSize());
        // The limit applies to pixels. A width of 1500 at density 2 needs 3000 and is refused
        // under a limit of 2048; the layer then has no picture and visit() draws its content
        // directly.
        if (!(d > 0) || !std::isfinite(w * d) || !std::isfinite(h * d) || w * d > limit || h * d > limit)
            return;
        // Bounds may start left of or below the layer's origin. The drawing is shifted by this
        // amount into the texture, and visit() shifts the picture back.
        _renderOffset = r.origin;
        // Makes visit() draw content instead of a picture for the duration. It must be cleared on
        // every way out, the failed texture included.
        _smartFlags |= RenderingToTexture;
        RenderTexture* texture = RenderTexture::create(static_cast<int>(w), static_cast<int>(h), d, GXPoint(0, 0));
        if (!texture) {
            _smartFlags &= ~RenderingToTexture;
            return;
        }
        float viewport[4];
        texture->beginRendering(viewport, gxColor4F{0, 0, 0, 0}, false);
        GXEGLViewProtocol* view = glView();
        if (view)
            view->pushRenderRoot(this);
        if (_maskSprite) {
            GXRect m = _maskSprite->boundingBox();
            // The mask changes only the pixels it covers, so content beyond its box would stay
            // unmasked. The scissor keeps content inside that box; its old state is saved for the
            // restore below.
            bool scissorOn = glIsEnabled(GL_SCISSOR_TEST);
            GLint box[4];
            glGetIntegerv(GL_SCISSOR_BOX, box);
            glEnable(GL_SCISSOR_TEST);
            // Scissor boxes are in pixels: a mask at x = 10 with density 2 starts at 20.
            glScissor(static_cast<GLint>(m.origin.x * d), static_cast<GLint>(m.origin.y * d),
                      static_cast<GLsizei>(m.size.width * d), static_cast<GLsizei>(m.size.height * d));
            drawContent();
            if (scissorOn)
                glScissor(box[0], box[1], box[2], box[3]);
            else
                glDisable(GL_SCISSOR_TEST);
            // Must follow the content, because its blend function works on what the texture
            // already holds.
            _maskSprite->visit();
        } else {
            kmGLTranslatef(-_renderOffset.x, -_renderOffset.y, 0);
            drawContent();
        }
        _smartFlags &= ~RenderingToTexture;
        if (view)
            view->popRenderRoot();
        texture->endRendering(viewport);
        GXSprite* sprite = detachSprite(texture);
        // blurredCopy() returns a reference of its own, even when it hands back the same sprite,
        // so the unblurred one is released here in any case.
        if (blurring()) {
            GXSprite* blurred = blurredCopy(sprite);
            sprite->release();
            sprite = blurred;
        }
        _renderSprite = sprite;
        if (_renderSprite)
            _renderSprite->setBlendFunc(_renderBlendFunc);
    }
    if (_renderSprite) {
        // Opacity and colour are applied to the finished picture. Overlapping children therefore
        // fade as one image and do not show through each other.
        _renderSprite->setOpacity(_opacity);
        _renderSprite->setColor(_color);
    }
}

int GXSmartLayer::blurSampleCount(float sigma)
{
    if (!std::isfinite(sigma) || sigma < 0)
        return 2;
    // Capped before the conversion to int, which is undefined for values out of range. Adding 0.5
    // and flooring rounds to the nearest whole number.
    float rounded = std::floor(std::min(sigma, static_cast<float>(kMaxBlurSamples)) + 0.5f);
    int k = static_cast<int>(rounded);
    if (k < 4)
        k = static_cast<int>(k * 0.5f + 2);
    return std::min(k, kMaxBlurSamples);
}

GXSprite* GXSmartLayer::blurredCopy(GXSprite* sprite)
{
    // Returns a sprite with a reference for the caller. The program is compiled on first use and
    // found by its key later.
    GXShaderCache* cache = GXShaderCache::sharedShaderCache();
    GXGLProgram* program = cache->programForKey(kBlurProgramKey);
    if (!program) {
        program = new GXGLProgram();
        program->initWithVertexShaderFilename("blur.vsh", "blur.fsh");
        program->addAttribute("a_position", kGXVertexAttrib_Position);
        program->addAttribute("a_texCoord", kGXVertexAttrib_TexCoords);
        bool linked = program->link();
        program->updateUniforms();
        if (linked)
            cache->addProgram(program, kBlurProgramKey);
        // After this the cache alone keeps the program, so it is fetched again by key below.
        program->release();
        if (!linked) {
            // Without a working shader the picture stays unblurred. The extra retain matches the
            // release the caller makes on its input.
            sprite->retain();
            return sprite;
        }
        program = cache->programForKey(kBlurProgramKey);
    }
    float s = _blurRadius;
    float c = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
    GXSize size = sprite->getTextureRect().size;
    GXSize pixels(size.width * c, size.height * c);
    const float pi = 3.14159265358979f;
    GXSprite* current = sprite;
    current->retain();
    for (int pass = 0; pass < 2; ++pass) {
        program->use();
        program->setUniformLocationWith1i(program->getUniformLocationForName("u_max_pixel_delta"), blurSampleCount(s));
        // Constants of the Gaussian curve, which need a sigma above 0. Sigma 2 gives 1 / 8 = 0.125
        // here and about 0.1995 for the norm.
        program->setUniformLocationWith1f(program->getUniformLocationForName("u_pd_inv_2x_sigma2"), 1.0f / (2 * s * s));
        program->setUniformLocationWith1f(program->getUniformLocationForName("u_pd_norm"),
                                          1.0f / std::sqrt(pi * 2 * s * s));
        int direction = program->getUniformLocationForName("u_direction");
        // A Gaussian blur splits into a vertical and a horizontal pass, which takes far fewer
        // samples than a square kernel. The step is one pixel in texture coordinates: 100 points
        // high at scale 2 gives 1 / 200.
        if (pass == 0)
            program->setUniformLocationWith2f(direction, 0, 1.0f / pixels.height);
        else
            program->setUniformLocationWith2f(direction, 1.0f / pixels.width, 0);
        current->setShaderProgram(program);
        RenderTexture* texture =
            RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height), 0, GXPoint(0, 0));
        if (!texture)
            break;
        float viewport[4];
        texture->beginRendering(viewport, gxColor4F{0, 0, 0, 0}, false);
        current->visit();
        texture->endRendering(viewport);
        GXSprite* next = detachSprite(texture);
        // The first pass's result becomes the second one's input, so exactly one reference is
        // carried through the loop.
        current->release();
        current = next;
    }
    return current;
}

void GXSmartLayer::visit()
{
    if (!isVisible() || outsideLimitedFrame())
        return;
    GXEGLViewProtocol* view = glView();
    // Tested before the matrix is pushed, so these early exits have nothing to undo.
    if ((_smartFlags & FullyDiscardInRenderTexture) && view && view->renderRoot())
        return;
    if (m_pParent)
        adjustmentsFromParent();
    kmGLPushMatrix();
    GXGridBase* grid = m_pGrid && m_pGrid->isActive() ? m_pGrid : nullptr;
    if (grid)
        grid->beforeDraw();
    transform();
    bool clip = (_smartFlags & ClipToBounds) && view;
    if (clip)
        pushScissorFittingMyBounds();
    bool cached = (_smartFlags & UseRenderTexture) || _maskSprite || blurring();
    bool pictured = false;
    bool rendering = (_smartFlags & RenderingToTexture) != 0;
    // While the layer renders itself, an older picture must not stand in for the content.
    if (cached && _renderSprite && !rendering) {
        kmGLPushMatrix();
        kmGLTranslatef(_renderOffset.x, _renderOffset.y, 0);
        _renderSprite->visit();
        kmGLPopMatrix();
    } else if (cached) {
        // Without a picture the children would appear at their unfaded strength. When the opacity
        // has just left 0, one frame is skipped to let the manager render: going from 0 to 40
        // draws nothing in the first visit.
        if (_opacity != 0 && (_lastDrawnOpacity != 0 || rendering))
            drawContent();
    } else if (_opacity != 0) {
        pictured = _contentCache && _contentCache->draw(this, [this] { drawContent(); });
        // The cache may decline to draw, and the content is then drawn directly.
        if (!pictured)
            drawContent();
    }
    if (clip)
        view->popScissorInPoints();
    if (grid)
        grid->afterDraw(this);
    noteDrawnSubtree();
    if (pictured)
        noteDrawnPicture(_contentCache->pictureBox());
    kmGLPopMatrix();
    // Recorded only after a complete visit, for the test that skips the first frame after opacity
    // 0.
    _lastDrawnOpacity = _opacity;
}

} // namespace gx
