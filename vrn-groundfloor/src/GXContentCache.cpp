/*
 * Keeps a picture of a node's content and draws it in place of the content while nothing about it
 * changes. draw compares a key of content stamp, size, transform and viewport with the one before:
 * a key seen twice running lets render fill a texture, and drawPicture puts that back at the same
 * window pixels. When draw answers false, nothing was drawn and the caller has to draw the content
 * itself. The matrices are read from the current GL state, so draw must run with the node's own
 * transform in place.
 */
#include "groundfloor/GXContentCache.h"

#include "groundfloor/GXNativeSmartLayer.h"
#include "groundfloor/GXSmartLayer.h"

#include "gxext/scroll/GXScrollView.h"

#include "gx/GXArray.h"
#include "gx/GXClippingNode.h"
#include "gx/GXConfiguration.h"
#include "gx/GXDamage.h"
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

#include <algorithm>
#include <cmath>
#include <iterator>

namespace gx {

namespace {
// Shared by all caches, and above zero while one of them fills its texture.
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
    // A hidden node draws nothing, so neither it nor its children can spoil the picture.
    if (!node->isVisible())
        return true;
    // Only descendants are tested; the root is let through, whatever its own kind.
    if (!root && drawsAgainstTheWindow(node))
        return false;
    if (GXArray* children = node->getChildren())
        for (GXObject* o : *children)
            if (!cacheableSubtree(static_cast<GXNode*>(o), false))
                return false;
    return true;
}

// A rectangle of the node's space on the window, in pixels, as the key's
// projection puts it there.
GXRect projected(const GXContentCache::Key& key, const GXRect& r)
{
    kmMat4 mvp;
    std::copy(std::begin(key.mvp), std::end(key.mvp), std::begin(mvp.mat));
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const GXPoint& p : {r.origin, GXPoint(r.getMaxX(), r.getMinY()), GXPoint(r.getMinX(), r.getMaxY()),
                             GXPoint(r.getMaxX(), r.getMaxY())}) {
        kmVec4 in{p.x, p.y, 0, 1}, out;
        kmVec4Transform(&out, &in, &mvp);
        // A corner at or behind the eye has no place on the window. The empty rectangle makes
        // windowPixels fail, and so no picture is made.
        if (!(out.w > 0))
            return GXRect();
        // Maps -1..1 to the viewport: at x = 0 in a viewport that starts at 0 and is 800 wide,
        // this gives (0 + 1) * 0.5 * 800 = 400.
        const float x = key.viewport[0] + (out.x / out.w + 1) * 0.5f * key.viewport[2];
        const float y = key.viewport[1] + (out.y / out.w + 1) * 0.5f * key.viewport[3];
        left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
    }
    return GXRect(left, bottom, right - left, top - bottom);
}

// Whether some node under `layer` lays opaque pixels over the whole window
// rectangle; the picture of it is then opaque.
bool coveredOpaquely(GXNode* layer, GXNode* node, const GXContentCache::Key& key, const GXRect& pixels)
{
    if (!node->isVisible())
        return false;
    GXRect box;
    // One node has to cover the rectangle alone; two that cover half each do not count.
    if (opaqueWorldBox(node, box)) {
        const GXRect mine = projected(key, GXRectApplyAffineTransform(box, layer->worldToNodeTransform()));
        // Off by no more than rounding: the sprite's edges fall on the picture's edges or outside.
        const float e = 1e-3f;
        if (mine.getMinX() <= pixels.getMinX() + e && mine.getMaxX() >= pixels.getMaxX() - e &&
            mine.getMinY() <= pixels.getMinY() + e && mine.getMaxY() >= pixels.getMaxY() - e)
            return true;
    }
    if (GXArray* children = node->getChildren())
        for (GXObject* o : *children)
            if (coveredOpaquely(layer, static_cast<GXNode*>(o), key, pixels))
                return true;
    return false;
}

} // namespace

bool GXContentCache::Key::operator==(const Key& o) const
{
    // The floats are compared exactly, so even the smallest shift of the node counts as a change.
    return stamp == o.stamp && width == o.width && height == o.height &&
           std::equal(std::begin(mvp), std::end(mvp), std::begin(o.mvp)) &&
           std::equal(std::begin(viewport), std::end(viewport), std::begin(o.viewport));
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
    // With the size at zero and no texture, the next ensureTexture has to build a new one.
    _pixelsWide = _pixelsHigh = 0;
}

bool GXContentCache::keyOf(GXNode* node, Key& key)
{
    GXEGLViewProtocol* view = glView();
    if (!view || view->renderRoot())
        return false;
    // Where the frame draws the node now: its whole transform and the projection.
    kmMat4 projection, modelview, mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmMat4Multiply(&mvp, &projection, &modelview);
    std::copy(std::begin(mvp.mat), std::end(mvp.mat), std::begin(key.mvp));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::copy(std::begin(viewport), std::end(viewport), std::begin(key.viewport));
    key.stamp = node->contentStamp();
    key.width = node->getContentSize().width;
    key.height = node->getContentSize().height;
    return true;
}

bool GXContentCache::draw(GXNode* node, const std::function<void()>& drawContent)
{
    Key key;
    const unsigned int frame = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getTotalFrames() : 0;
    // A later pass of the frame finds what the first one left: it proves nothing still.
    const bool again = GXDamage::repairPass() > 0 && frame == _lastFrame;
    _lastFrame = frame;
    if (again) {
        // This path neither renders nor touches _lastKey; it only reuses a picture that fits
        // exactly.
        if (!keyOf(node, key) || !_valid || !(key == _pictureKey))
            return false;
        drawPicture();
        return true;
    }
    if (!keyOf(node, key)) {
        // Forgetting the last key means the node must again show the same key twice before it gets
        // a picture.
        _lastKey = Key();
        return false;
    }
    // With an unchanging key, the first call stores it and answers false, the second renders and
    // draws the picture, and from the third on the picture is only drawn.
    const bool still = key == _lastKey;
    _lastKey = key;
    if (!(key == _pictureKey)) {
        _valid = false;
        _uncacheable = false;
    }
    // A missing picture is made only for a still node that has not failed with this key, outside
    // any other cache's rendering, and when this pass repaints all of its visible part.
    if (!_valid && (!still || _uncacheable || rendering() || !redrawnWhole(node, key)))
        return false;
    if (!_valid && !render(node, key, drawContent)) {
        // Storing the key along with the failure stops further attempts until the key changes.
        _pictureKey = key;
        _uncacheable = true;
        return false;
    }
    drawPicture();
    return true;
}

bool GXContentCache::render(GXNode* node, const Key& key, const std::function<void()>& drawContent)
{
    if (!cacheableSubtree(node, true))
        return false;
    const GXRect bounds = boundsFor(node, key);
    GXRect pixels;
    // Written as a negated comparison so that a NaN size is refused as well.
    if (!(bounds.size.width > 0 && bounds.size.height > 0) || !windowPixels(key, bounds, pixels))
        return false;
    if (!ensureTexture(static_cast<int>(pixels.size.width), static_cast<int>(pixels.size.height)))
        return false;
    // Kept for drawPicture, which runs in later frames too and needs the same rectangle and
    // viewport.
    _pixels = pixels;
    _viewport = GXRect(key.viewport[0], key.viewport[1], key.viewport[2], key.viewport[3]);
    // The frame's own projection, moved so that the texture's pixels are the
    // window's pixels of the rectangle: the nodes land in it exactly as on screen.
    kmMat4 shift, projection, modelview;
    kmMat4Identity(&shift);
    // Scales and moves clip space so that the rectangle fills it. For an 800 wide viewport and
    // pixels 0 to 400, the scale is 2 and the offset 800 / 400 - 1 = 1: the left edge goes from -1
    // to -1, and pixel 400 from 0 to 1.
    shift.mat[0] = _viewport.size.width / pixels.size.width;
    shift.mat[5] = _viewport.size.height / pixels.size.height;
    shift.mat[12] = (2 * (_viewport.origin.x - pixels.origin.x) + _viewport.size.width) / pixels.size.width - 1;
    shift.mat[13] = (2 * (_viewport.origin.y - pixels.origin.y) + _viewport.size.height) / pixels.size.height - 1;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmMat4Multiply(&projection, &shift, &projection);
    ++s_rendering;
    // The scissor box is in window pixels and would cut the texture at the wrong place, so it is
    // off during the drawing and put back after.
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    float viewport[4];
    _texture->beginRendering(viewport, gxColor4F{0, 0, 0, 0}, false);
    // Loaded after beginRendering, so that drawContent draws with these matrices, and left in
    // modelview mode for the nodes.
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(&projection);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadMatrix(&modelview);
    gxGLSetBlendingIntoTexture(true);
    drawContent();
    gxGLSetBlendingIntoTexture(false);
    _texture->endRendering(viewport, true);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    --s_rendering;
    // What the texture holds is premultiplied coverage; an opaque picture
    // (a board under its tokens) needs no blending at all.
    const bool opaque = coveredOpaquely(node, node, key, pixels);
    _sprite->setBlendFunc(opaque ? gxBlendFunc{GL_ONE, GL_ZERO} : gxBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    _pictureKey = key;
    _valid = true;
    ++_renders;
    return true;
}

bool GXContentCache::redrawnWhole(GXNode* node, const Key& key)
{
    if (!GXDamage::limited())
        return true;
    GXRect pixels;
    // An area that cannot be worked out does not hold things up here: render meets the same
    // failure and marks the key as uncacheable.
    if (!windowPixels(key, boundsFor(node, key), pixels))
        return true;
    // Only the part inside the viewport has to be repainted; a picture reaching past the window's
    // edge could otherwise never qualify.
    const GXRect shown =
        GXRect::intersection(pixels, GXRect(key.viewport[0], key.viewport[1], key.viewport[2], key.viewport[3]));
    return GXDamage::clip().containsRect(shown);
}

const GXRect& GXContentCache::boundsFor(GXNode* node, const Key& key)
{
    // The bounds are in the node's own space, so a change of transform or viewport alone does not
    // call for new ones.
    if (_boundsStamp != key.stamp || _boundsWidth != key.width || _boundsHeight != key.height) {
        _bounds = GXSmartLayer::contentBounds(node);
        _boundsStamp = key.stamp;
        _boundsWidth = key.width;
        _boundsHeight = key.height;
    }
    return _bounds;
}

bool GXContentCache::windowPixels(const Key& key, const GXRect& bounds, GXRect& pixels)
{
    const GXRect r = projected(key, bounds);
    if (!(r.size.width > 0 && r.size.height > 0))
        return false;
    // Rounds outwards to whole pixels so no edge is lost: 10.2 to 20.6 becomes 10 to 21, 11 pixels
    // wide.
    const float left = std::floor(r.getMinX()), bottom = std::floor(r.getMinY());
    pixels = GXRect(left, bottom, std::ceil(r.getMaxX()) - left, std::ceil(r.getMaxY()) - bottom);
    return true;
}

bool GXContentCache::ensureTexture(int pixelsWide, int pixelsHigh)
{
    if (pixelsWide <= 0 || pixelsHigh <= 0)
        return false;
    if (_texture && pixelsWide == _pixelsWide && pixelsHigh == _pixelsHigh)
        return true;
    GXConfiguration* conf = GXConfiguration::sharedConfiguration();
    // Zero is taken to mean that the GPU limits have not been read yet.
    if (conf->getMaxTextureSize() == 0)
        conf->gatherGPUInfo();
    const int limit = conf->getMaxTextureSize();
    if (pixelsWide > limit || pixelsHigh > limit)
        return false;
    drop();
    RenderTexture* texture = RenderTexture::create(pixelsWide, pixelsHigh, 1.0f, GXPoint(0, 0));
    if (!texture || !texture->getSprite())
        return false;
    _texture = texture;
    _texture->retain();
    _sprite = texture->getSprite();
    _sprite->retain();
    // The sprite is drawn alone by drawPicture, so it leaves its parent; the reference taken above
    // keeps it alive.
    _sprite->removeFromParentAndCleanup(false);
    _pixelsWide = static_cast<int>(_sprite->getTexture()->getContentSizeInPixels().width);
    _pixelsHigh = static_cast<int>(_sprite->getTexture()->getContentSizeInPixels().height);
    // Sized in window pixels, upright.
    const GXSize size = _sprite->getContentSize();
    // A texture of any other size than asked for would not match the window pixel for pixel, so it
    // is given up.
    if (!(size.width > 0 && size.height > 0) || _pixelsWide != pixelsWide || _pixelsHigh != pixelsHigh) {
        drop();
        return false;
    }
    // Put back pixel for pixel at whole pixels: the nearest texel is the one
    // filtering would give, and an opaque picture then takes a software
    // renderer's copy path.
    _sprite->getTexture()->setAliasTexParameters();
    _sprite->setAnchorPoint(GXPoint(0.5f, 0.5f));
    // The sprite's size may be in points: 200 points for 400 pixels gives scale 2. The negative
    // vertical scale turns the picture over, and the centred anchor keeps it within 0 to
    // pixelsHigh.
    _sprite->setScaleX(pixelsWide / size.width);
    _sprite->setScaleY(-pixelsHigh / size.height);
    _sprite->setPosition(GXPoint(pixelsWide * 0.5f, pixelsHigh * 0.5f));
    return true;
}

void GXContentCache::drawPicture()
{
    // In window pixels, whatever the frame's projection.
    kmMat4 ortho;
    // The viewport stored by render equals the current one, since draw only gets here when the
    // keys match.
    kmMat4OrthographicProjection(&ortho, _viewport.origin.x, _viewport.getMaxX(), _viewport.origin.y,
                                 _viewport.getMaxY(), -1, 1);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLLoadMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    kmGLTranslatef(_pixels.origin.x, _pixels.origin.y, 0);
    _sprite->visit();
    // Both stacks are popped in their own mode, and modelview is left selected for the nodes drawn
    // next.
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
}

} // namespace gx
