#include "groundfloor/GXContentCache.h"

#include "groundfloor/GXNativeSmartLayer.h"
#include "groundfloor/GXSmartLayer.h"

#include "gxext/scroll/GXScrollView.h"

#include "gx/GXArray.h"
#include "gx/GXClippingNode.h"
#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXGLProgram.h"
#include "gx/GXGrid.h"
#include "gx/GXOpaqueCover.h"
#include "gx/GXRenderTexture.h"
#include "gx/GXSprite.h"
#include "gx/GXTexture2D.h"
#include "gx/kazmath.h"

#include <GL/glew.h>

#include <cmath>

namespace gx {

namespace {
int s_rendering = 0;

GXEGLViewProtocol* glView()
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getOpenGLView() : nullptr;
}

// Nodes whose drawing depends on where the window is (scissors, stencils,
// native windows, grabbed screens) would come out wrong in a texture.
bool drawsAgainstTheWindow(GXNode* node)
{
    if (node->getGrid() && node->getGrid()->isActive())
        return true;
    if (dynamic_cast<GXClippingNode*>(node) || dynamic_cast<GXNativeSmartLayer*>(node))
        return true;
    if (auto* scroll = dynamic_cast<extension::GXScrollView*>(node); scroll && scroll->isClippingToBounds())
        return true;
    auto* smart = dynamic_cast<GXSmartLayer*>(node);
    return smart && smart->hasFlag(GXSmartLayer::ClipToBounds);
}

bool cacheableSubtree(GXNode* node, bool root)
{
    if (!node->isVisible())
        return true;
    if (!root && drawsAgainstTheWindow(node))
        return false;
    if (GXArray* children = node->getChildren())
        for (GXObject* o : *children)
            if (!cacheableSubtree(static_cast<GXNode*>(o), false))
                return false;
    return true;
}

float fraction(float v) { return v - std::floor(v); }

// Whether some node under `node` lays opaque pixels over the whole window
// rectangle (pixels); the picture of it is then opaque.
bool coveredOpaquely(GXNode* node, const GXRect& pixels, GXEGLViewProtocol* view)
{
    if (!node->isVisible())
        return false;
    GXRect box;
    if (opaqueWorldBox(node, box)) {
        const GXRect& viewport = view->getViewPortRect();
        const float ox = static_cast<float>(static_cast<int>(viewport.origin.x));
        const float oy = static_cast<float>(static_cast<int>(viewport.origin.y));
        const float l = ox + box.getMinX() * view->getScaleX(), r = ox + box.getMaxX() * view->getScaleX();
        const float b = oy + box.getMinY() * view->getScaleY(), t = oy + box.getMaxY() * view->getScaleY();
        if (l <= pixels.getMinX() && r >= pixels.getMaxX() && b <= pixels.getMinY() && t >= pixels.getMaxY())
            return true;
    }
    if (GXArray* children = node->getChildren())
        for (GXObject* o : *children)
            if (coveredOpaquely(static_cast<GXNode*>(o), pixels, view))
                return true;
    return false;
}
} // namespace

bool GXContentCache::Key::operator==(const Key& o) const
{
    return stamp == o.stamp && width == o.width && height == o.height && density == o.density && fracX == o.fracX &&
           fracY == o.fracY;
}

bool GXContentCache::rendering() { return s_rendering > 0; }

GXContentCache::~GXContentCache() { drop(); }

void GXContentCache::drop()
{
    if (_sprite)
        _sprite->release();
    if (_texture)
        _texture->release();
    _sprite = nullptr;
    _texture = nullptr;
    _valid = false;
    _pixelsWide = _pixelsHigh = 0;
}

bool GXContentCache::keyOf(GXNode* node, Key& key, GXPoint& windowOrigin)
{
    GXEGLViewProtocol* view = glView();
    if (!view || view->renderRoot())
        return false;
    const GXAffineTransform t = node->nodeToWorldTransform();
    const float sx = t.a * view->getScaleX(), sy = t.d * view->getScaleY();
    // One density for both axes, no turn, no mirror.
    if (t.b != 0 || t.c != 0 || !(sx > 0) || std::fabs(sx - sy) > 1e-4f * sx)
        return false;
    const GXRect& viewport = view->getViewPortRect();
    windowOrigin = GXPoint(static_cast<float>(static_cast<int>(viewport.origin.x)) + t.tx * view->getScaleX(),
                           static_cast<float>(static_cast<int>(viewport.origin.y)) + t.ty * view->getScaleY());
    key.stamp = node->contentStamp();
    key.width = node->getContentSize().width;
    key.height = node->getContentSize().height;
    key.density = sx;
    key.fracX = fraction(windowOrigin.x);
    key.fracY = fraction(windowOrigin.y);
    return true;
}

bool GXContentCache::draw(GXNode* node, const std::function<void()>& drawContent)
{
    Key key;
    GXPoint windowOrigin;
    if (!keyOf(node, key, windowOrigin)) {
        _lastKey = Key();
        return false;
    }
    // Pictures are made only where their pixels are the window's, one for
    // one on whole pixels: anywhere else resampling the picture would blur it.
    if (key.density != 1.0f || key.fracX != 0 || key.fracY != 0) {
        _lastKey = Key();
        _valid = false;
        return false;
    }
    const bool still = key == _lastKey;
    _lastKey = key;
    if (!(key == _pictureKey)) {
        _valid = false;
        _uncacheable = false;
    }
    if (!_valid && (!still || _uncacheable || rendering()))
        return false;
    if (!_valid && !render(node, key, windowOrigin, drawContent)) {
        _pictureKey = key;
        _uncacheable = true;
        return false;
    }
    drawPicture();
    return true;
}

bool GXContentCache::render(GXNode* node, const Key& key, const GXPoint& windowOrigin,
                            const std::function<void()>& drawContent)
{
    if (!cacheableSubtree(node, true))
        return false;
    const GXRect bounds = GXSmartLayer::contentBounds(node);
    if (!(bounds.size.width > 0 && bounds.size.height > 0))
        return false;
    // The picture's pixels are the window's: its corners fall on whole pixels.
    const float d = key.density;
    const float left = std::floor(windowOrigin.x + bounds.origin.x * d);
    const float bottom = std::floor(windowOrigin.y + bounds.origin.y * d);
    const float right = std::ceil(windowOrigin.x + bounds.getMaxX() * d);
    const float top = std::ceil(windowOrigin.y + bounds.getMaxY() * d);
    if (!ensureTexture(static_cast<int>(right - left), static_cast<int>(top - bottom), d))
        return false;
    _origin = GXPoint((left - windowOrigin.x) / d, (bottom - windowOrigin.y) / d);
    ++s_rendering;
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    float viewport[4];
    _texture->beginRendering(viewport, gxColor4F{0, 0, 0, 0}, false);
    gxGLSetBlendingIntoTexture(true);
    kmGLTranslatef(-_origin.x, -_origin.y, 0);
    drawContent();
    gxGLSetBlendingIntoTexture(false);
    _texture->endRendering(viewport, true);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    --s_rendering;
    // What the texture holds is premultiplied coverage; an opaque picture
    // (a board under its tokens) needs no blending at all.
    // (Only a texture of just the picture's size: the margin of a larger one is clear.)
    const bool exact = _pixelsWide == static_cast<int>(right - left) && _pixelsHigh == static_cast<int>(top - bottom);
    const bool opaque = exact && coveredOpaquely(node, GXRect(left, bottom, right - left, top - bottom), glView());
    _sprite->setBlendFunc(opaque ? gxBlendFunc{GL_ONE, GL_ZERO} : gxBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    _pictureKey = key;
    _valid = true;
    ++_renders;
    return true;
}

bool GXContentCache::ensureTexture(int pixelsWide, int pixelsHigh, float density)
{
    if (pixelsWide <= 0 || pixelsHigh <= 0)
        return false;
    if (_texture && pixelsWide <= _pixelsWide && pixelsHigh <= _pixelsHigh && density == _density)
        return true;
    GXConfiguration* conf = GXConfiguration::sharedConfiguration();
    if (conf->getMaxTextureSize() == 0)
        conf->gatherGPUInfo();
    const int limit = conf->getMaxTextureSize();
    if (pixelsWide > limit || pixelsHigh > limit)
        return false;
    drop();
    // Whole points at this density, at least the pixels asked for.
    const int w = static_cast<int>(std::ceil(pixelsWide / density));
    const int h = static_cast<int>(std::ceil(pixelsHigh / density));
    RenderTexture* texture = RenderTexture::create(w, h, density, GXPoint(0, 0));
    if (!texture || !texture->getSprite())
        return false;
    _texture = texture;
    _texture->retain();
    _sprite = texture->getSprite();
    _sprite->retain();
    _sprite->removeFromParentAndCleanup(false);
    // The picture lands pixel on pixel: its (linear) samples fall on texel centres.
    _pixelsWide = static_cast<int>(_sprite->getTexture()->getContentSizeInPixels().width);
    _pixelsHigh = static_cast<int>(_sprite->getTexture()->getContentSizeInPixels().height);
    _density = density;
    // Sized in points from its pixels (whatever density its frame took), upright.
    const GXSize size = _sprite->getContentSize();
    const GXSize points(_pixelsWide / density, _pixelsHigh / density);
    if (!(size.width > 0 && size.height > 0)) {
        drop();
        return false;
    }
    _sprite->setAnchorPoint(GXPoint(0.5f, 0.5f));
    _sprite->setScaleX(points.width / size.width);
    _sprite->setScaleY(-points.height / size.height);
    _sprite->setPosition(GXPoint(points.width * 0.5f, points.height * 0.5f));
    return true;
}

void GXContentCache::drawPicture()
{
    kmGLPushMatrix();
    kmGLTranslatef(_origin.x, _origin.y, 0);
    _sprite->visit();
    kmGLPopMatrix();
}

} // namespace gx
