/*
 * Draws one textured rectangle, either by itself or as a slot in a batch node's shared atlas.
 * Frame, flip and colour setters fill m_sQuad with positions, texture coordinates and colours, and
 * an unbatched sprite hands that quad to GL in draw(). A batched sprite keeps its vertices in the
 * batch's space: frame and transform setters mark it dirty, and updateTransform() recomputes the
 * quad and writes it to the atlas, parents before children. showsNothing() and ownDrawingCovers()
 * tell whether the sprite leaves no trace or hides the given pixels.
 */
#include "gx/GXSprite.h"
#include "drawing/GXBlendValues.h"
#include "gx/GXDamage.h"

#include "textures/GXTextureGL.h"
#include "gx/GXAnimation.h"
#include "gx/GXAnimationCache.h"
#include "gx/GXArray.h"
#include "gx/GXGLProgram.h"
#include "gx/GXImage.h"
#include "gx/GXOpaqueCover.h"
#include "gx/GXSpriteBatchNode.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"

#include <cstddef>
#include <cstring>

namespace gx {

namespace {

// A 2 by 2 white picture, 16 bytes of 255, kept in the texture cache under a fixed key and built
// only when the cache lacks it. It stands in when a sprite is given no texture, so such a sprite
// draws in its plain colour.
GXTexture2D* whiteTexture() {
    GXTextureCache* cache = GXTextureCache::sharedTextureCache();
    if (GXTexture2D* t = cache->textureForKey(kGXWhiteImageKey)) return t;
    unsigned char white[16];
    std::memset(white, 255, sizeof white);
    GXImage* image = new GXImage();
    image->initWithImageData(white, sizeof white, GXImage::kFmtRawData, 2, 2, 8);
    GXTexture2D* t = cache->addUIImage(image, kGXWhiteImageKey, true);
    image->release();
    return t;
}
} // namespace

GXSprite::GXSprite() {
    m_obAnchorPoint = GXPoint(0.5f, 0.5f);
    setCanMaskProperty(1);
}

// The batch node and atlas pointers are held without a reference, so just the texture and the
// program are released.
GXSprite::~GXSprite() {
    if (m_pobTexture) m_pobTexture->release();
    if (m_pShaderProgram) m_pShaderProgram->release();
}

// Runs init on a new sprite. Success returns it autoreleased, so the caller must retain it to keep
// it; failure frees it and returns null.
template <class F>
static GXSprite* makeSprite(F init) {
    auto* s = new GXSprite();
    if (init(s)) return static_cast<GXSprite*>(s->autorelease());
    s->release();
    return nullptr;
}

GXSprite* GXSprite::create() { return makeSprite([](GXSprite* s) { return s->init(); }); }
GXSprite* GXSprite::create(const char* file) { return makeSprite([&](GXSprite* s) { return s->initWithFile(file); }); }
GXSprite* GXSprite::create(const char* file, const GXRect& rect) {
    return makeSprite([&](GXSprite* s) { return s->initWithFile(file, rect); });
}
GXSprite* GXSprite::createWithTexture(GXTexture2D* texture) {
    return makeSprite([&](GXSprite* s) { return s->initWithTexture(texture); });
}
GXSprite* GXSprite::createWithTexture(GXTexture2D* texture, const GXRect& rect) {
    return makeSprite([&](GXSprite* s) { return s->initWithTexture(texture, rect); });
}
GXSprite* GXSprite::createWithSpriteFrame(GXSpriteFrame* frame) {
    if (!frame) return nullptr;
    return makeSprite([&](GXSprite* s) { return s->initWithSpriteFrame(frame); });
}
GXSprite* GXSprite::createWithSpriteFrameName(const char* name) {
    GXSpriteFrame* frame = GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    return frame ? createWithSpriteFrame(frame) : nullptr;
}

GXSprite* GXSprite::mipMappedSpriteWithName(const std::string& name) {
    GXImage* image = new GXImage();
    GXSprite* sprite = nullptr;
    if (image->initWithImageFile(name.c_str(), GXImage::kFmtPng)) {
        GXRect rect;
        GXObjectPtr<GXTexture2D> texture = GXTexture2D::POTTextureAndContentRect(image, rect);
        if (texture) {
            // rect is filled in by the call above and limits the sprite to that part of the
            // texture.
            sprite = createWithTexture(texture.get(), rect);
            if (sprite) {
                texture->generateMipmap();
                texture->setAntiAliasTexParameters();
            }
        }
    }
    image->release();
    return sprite;
}

void GXSprite::setShaderProgram(GXGLProgram* program) {
    if (program) program->retain();
    if (m_pShaderProgram) m_pShaderProgram->release();
    m_pShaderProgram = program;
}

bool GXSprite::init() { return initWithTexture(nullptr, GXRectZero); }

bool GXSprite::initWithTexture(GXTexture2D* texture, const GXRect& rect, bool rotated) {
    if (!GXNodeRGBA::init()) return false;
    // Cleared before the calls below: setTexture ignores a batched sprite, and placeQuad would
    // leave the vertices of one untouched.
    m_pobBatchNode = nullptr;
    m_bRecursiveDirty = false;
    setDirty(false);
    m_bOpacityModifyRGB = true;
    m_bFlipX = m_bFlipY = false;
    m_sBlendFunc = {kGL_ONE, kGL_ONE_MINUS_SRC_ALPHA};
    m_obOffsetPosition = GXPointZero;
    m_bHasChildren = false;
    std::memset(&m_sQuad, 0, sizeof m_sQuad);
    gxColor4B white{255, 255, 255, 255};
    // White corners go in before setTexture, which can lead through updateBlendFunc to
    // updateColor, where the quad's colours are compared with the new one.
    m_sQuad.tl.colors = m_sQuad.bl.colors = m_sQuad.tr.colors = m_sQuad.br.colors = white;
    setShaderProgram(GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColor));
    // The texture comes before the rectangle because setTextureCoords divides by the texture's
    // pixel size.
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(nullptr);
    return true;
}

bool GXSprite::initWithTexture(GXTexture2D* texture, const GXRect& rect) { return initWithTexture(texture, rect, false); }

bool GXSprite::initWithTexture(GXTexture2D* texture) {
    GXSize size = texture ? texture->getContentSize() : GXSize();
    return initWithTexture(texture, GXRect(0, 0, size.width, size.height));
}

bool GXSprite::initWithFile(const char* file) {
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(file);
    if (!texture) return false;
    GXSize size = texture->getContentSize();
    return initWithTexture(texture, GXRect(0, 0, size.width, size.height));
}

bool GXSprite::initWithFile(const char* file, const GXRect& rect) {
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(file);
    return texture && initWithTexture(texture, rect);
}

bool GXSprite::initWithSpriteFrame(GXSpriteFrame* frame) {
    if (!frame) return false;
    // The first pass sets up the texture and defaults with the plain rectangle; setDisplayFrame
    // then adds the frame's offset, rotation and untrimmed size.
    if (!initWithTexture(frame->getTexture(), frame->getRect())) return false;
    setDisplayFrame(frame);
    return true;
}

bool GXSprite::initWithSpriteFrameName(const char* name) {
    GXSpriteFrame* frame = GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    return frame && initWithSpriteFrame(frame);
}

// A real change of texture also resets the blend function, so a custom one has to be set
// afterwards. Setting the current texture again returns early and leaves it alone.
void GXSprite::setTexture(GXTexture2D* texture) {
    if (!texture) texture = whiteTexture();
    if (m_pobBatchNode) return; // a batched sprite shows its batch's texture
    if (texture == m_pobTexture) return;
    noteContentChanged();
    if (texture) texture->retain();
    if (m_pobTexture) m_pobTexture->release();
    m_pobTexture = texture;
    updateBlendFunc();
}

// Premultiplied texels already carry their alpha, so the source factor is one and the vertex
// colour has to be scaled by opacity as well. Otherwise the blend does the multiplication and the
// colour stays unscaled.
void GXSprite::updateBlendFunc() {
    noteContentChanged();
    if (m_pobTexture && m_pobTexture->hasPremultipliedAlpha()) {
        m_sBlendFunc = {kGL_ONE, kGL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(true);
    } else {
        m_sBlendFunc = {kGL_SRC_ALPHA, kGL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(false);
    }
}

void GXSprite::setTextureRect(const GXRect& rect) { setTextureRect(rect, false, rect.size); }

// The order matters: setTextureCoords reads the rotation flag, and placeQuad reads the content
// size and m_obRect set just before.
void GXSprite::setTextureRect(const GXRect& rect, bool rotated, const GXSize& untrimmedSize) {
    m_bRectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);
    placeQuad(m_obContentSize, m_obRect.size, m_obRect.size);
}

// Places the trimmed picture inside its untrimmed size. With 100 by 80 untrimmed, 60 by 40 trimmed
// and an offset of (5, -10), the corner is 5 + 20 = 25 and -10 + 20 = 10, so the quad runs from
// (25, 10) to (85, 50). With m_bFlipX the offset turns to -5 and x starts at 15.
void GXSprite::placeQuad(const GXSize& untrimmedSize, const GXSize& rectSize, const GXSize& quadSize) {
    GXPoint relative = m_obUnflippedOffsetPositionFromCenter;
    if (m_bFlipX) relative.x = -relative.x;
    if (m_bFlipY) relative.y = -relative.y;
    m_obOffsetPosition.x = relative.x + (untrimmedSize.width - rectSize.width) / 2;
    m_obOffsetPosition.y = relative.y + (untrimmedSize.height - rectSize.height) / 2;
    // A batched quad lives in batch space, so its corners wait for updateTransform, which starts
    // from the offset stored above.
    if (m_pobBatchNode) {
        setDirty(true);
        return;
    }
    float x1 = m_obOffsetPosition.x, y1 = m_obOffsetPosition.y;
    float x2 = x1 + quadSize.width, y2 = y1 + quadSize.height;
    m_sQuad.bl.vertices = {x1, y1, 0};
    m_sQuad.br.vertices = {x2, y1, 0};
    m_sQuad.tl.vertices = {x1, y2, 0};
    m_sQuad.tr.vertices = {x2, y2, 0};
}

void GXSprite::setTextureCoords(const GXRect& r) {
    noteContentChanged();
    GXTexture2D* tex = m_pobBatchNode ? m_pobTextureAtlas->getTexture() : m_pobTexture;
    if (!tex) return;
    float d = tex->densityFactor();
    // The rectangle comes in points; the density factor turns it into texels.
    GXRect rect(r.origin.x * d, r.origin.y * d, r.size.width * d, r.size.height * d);
    float W = static_cast<float>(tex->getPixelsWide()), H = static_cast<float>(tex->getPixelsHigh());
    if (W <= 0 || H <= 0) return;
    // A rotated frame lies on its side in the texture: its width runs down the texture.
    const float w = m_bRectRotated ? rect.size.height : rect.size.width;
    const float h = m_bRectRotated ? rect.size.width : rect.size.height;
    float left = rect.origin.x / W, right = (rect.origin.x + w) / W;
    float top = rect.origin.y / H, bottom = (rect.origin.y + h) / H;
    // In a rotated frame the sprite's x axis runs along the texture's v axis, so a horizontal flip
    // swaps top and bottom instead of left and right.
    if (m_bRectRotated ? m_bFlipY : m_bFlipX) std::swap(left, right);
    if (m_bRectRotated ? m_bFlipX : m_bFlipY) std::swap(top, bottom);
    // At density 1 a rotated 60 by 40 frame at (10, 20) takes texels 10 to 50 across and 20 to 80
    // down. Its bottom edge, bl to br, runs down the left side at u = 10 / W, from v = 20 / H to
    // 80 / H.
    if (m_bRectRotated) {
        m_sQuad.bl.texCoords = {left, top};
        m_sQuad.br.texCoords = {left, bottom};
        m_sQuad.tl.texCoords = {right, top};
        m_sQuad.tr.texCoords = {right, bottom};
    } else {
        m_sQuad.bl.texCoords = {left, bottom};
        m_sQuad.br.texCoords = {right, bottom};
        m_sQuad.tl.texCoords = {left, top};
        m_sQuad.tr.texCoords = {right, top};
    }
}

void GXSprite::setDisplayFrame(GXSpriteFrame* frame) {
    if (!frame) return;
    m_fDensityFactor = frame->densityFactor();
    // Stored before setTextureRect, since placeQuad builds the quad's position from it.
    m_obUnflippedOffsetPositionFromCenter = frame->getOffset();
    GXTexture2D* texture = frame->getTexture();
    if (texture != m_pobTexture) setTexture(texture);
    m_bRectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), m_bRectRotated, frame->getOriginalSize());
}

GXSpriteFrame* GXSprite::displayFrame() {
    float d = m_fDensityFactor;
    // The frame is built from pixel values, so points are scaled back up: a width of 30 at density
    // 2 is passed as 60.
    GXRect px(m_obRect.origin.x * d, m_obRect.origin.y * d, m_obRect.size.width * d, m_obRect.size.height * d);
    auto* frame = new GXSpriteFrame();
    frame->initWithTexture(m_pobTexture, px, m_bRectRotated, m_obUnflippedOffsetPositionFromCenter * d,
                           m_obContentSize * d);
    frame->setDensityFactor(d);
    return static_cast<GXSpriteFrame*>(frame->autorelease());
}

void GXSprite::setDisplayFrameWithAnimationName(const char* animationName, int frameIndex) {
    if (!animationName || frameIndex < 0) return;
    GXAnimation* animation = GXAnimationCache::sharedAnimationCache()->animationByName(animationName);
    GXArray* frames = animation ? animation->getFrames() : nullptr;
    // An unknown name or an index past the end leaves the current picture in place.
    if (!frames || static_cast<unsigned int>(frameIndex) >= frames->count()) return;
    auto* frame = dynamic_cast<GXAnimationFrame*>(frames->objectAtIndex(static_cast<unsigned int>(frameIndex)));
    if (frame) setDisplayFrame(frame->getSpriteFrame());
}

bool GXSprite::isFrameDisplayed(GXSpriteFrame* frame) {
    if (!frame) return false;
    GXTexture2D* t = frame->getTexture();
    // Textures are compared by GL name, so two objects for the same GL texture match. Rectangle
    // and offset may differ by rounding.
    return frame->getRect().equals(m_obRect, GX_FLT_EPSILON) && t && m_pobTexture &&
           t->getName() == m_pobTexture->getName() &&
           frame->getOffset().equals(m_obUnflippedOffsetPositionFromCenter, GX_FLT_EPSILON);
}

void GXSprite::setFlipX(bool flip) {
    if (flip == m_bFlipX) return;
    noteContentChanged();
    m_bFlipX = flip;
    // Passes the same rectangle and size again, just to swap the texture coordinates and mirror
    // the trimmed offset under the new flag.
    setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
}

void GXSprite::setFlipY(bool flip) {
    if (flip == m_bFlipY) return;
    noteContentChanged();
    m_bFlipY = flip;
    setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
}

GXNode* GXSprite::drawingNode() {
    if (m_pobBatchNode) return m_pobBatchNode;
    return this;
}

// At opacity 0 the sprite leaves no trace only if the blend wipes it out: either the source is
// multiplied by its alpha of 0, or its colours were already scaled to 0 through
// m_bOpacityModifyRGB. Unscaled colours with a source factor of one would still add light.
// Children may draw for themselves, so their presence gives false.
bool GXSprite::showsNothing() const {
    if (m_displayedOpacity != 0 || m_pobBatchNode || (m_pChildren && m_pChildren->count() > 0)) return false;
    const bool scaled = m_sBlendFunc.src == GL_SRC_ALPHA || (m_sBlendFunc.src == GL_ONE && m_bOpacityModifyRGB);
    return scaled && m_sBlendFunc.dst == GL_ONE_MINUS_SRC_ALPHA &&
           m_pShaderProgram == GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColor);
}

// Compares in window pixels. opaqueQuad comes last and fills local, so the rectangle is used only
// after it passed; turned or skewed sprites answer false because their box could claim too much.
bool GXSprite::ownDrawingCovers(const GXRect& pixels) const {
    const DrawnBox& box = drawnBox();
    GXRect local;
    if (m_pobBatchNode || !GXDamage::holdsNow(this) || !box.flat || box.toWindow.b != 0 || box.toWindow.c != 0 ||
        !opaqueQuad(m_sQuad, m_pobTexture, m_sBlendFunc, m_pShaderProgram, local))
        return false;
    return GXDamage::fills(GXRectApplyAffineTransform(local, box.toWindow), pixels);
}

// ---- colour ----

namespace {
bool sameColour(const gxColor4B& a, const gxColor4B& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
} // namespace

void GXSprite::updateColor() {
    gxColor4B c{m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity};
    if (m_bOpacityModifyRGB) {
        // At opacity 128 a channel of 200 becomes 100.39 and is cut to 100.
        c.r = static_cast<unsigned char>(c.r * m_displayedOpacity / 255.0f);
        c.g = static_cast<unsigned char>(c.g * m_displayedOpacity / 255.0f);
        c.b = static_cast<unsigned char>(c.b * m_displayedOpacity / 255.0f);
    }
    // The colour it is drawn in already (an opacity set to what it was) changes nothing on screen.
    const bool placed = !m_pobBatchNode || m_uAtlasIndex != kGXSpriteIndexNotInitialized;
    // A batched sprite with no atlas slot yet must not leave early, as it still has to be marked
    // dirty below.
    if (placed && sameColour(m_sQuad.bl.colors, c) && sameColour(m_sQuad.br.colors, c) &&
        sameColour(m_sQuad.tl.colors, c) && sameColour(m_sQuad.tr.colors, c))
        return;
    // The sprite covers the same pixels in its new colour, drawn by itself or by its batch.
    GXRect box;
    if (!m_pobBatchNode) {
        notePaintChanged();
    } else if (!m_bHasChildren && m_pobBatchNode->drawnBoxOf(this, box)) {
        GXDamage::noteBox(this, box);
        notePaintChanged();
    } else {
        noteContentChanged();
    }
    m_sQuad.bl.colors = m_sQuad.br.colors = m_sQuad.tl.colors = m_sQuad.tr.colors = c;
    if (m_pobBatchNode) {
        // With a slot the new colours go straight into the atlas; without one the dirty flag
        // leaves the upload to updateTransform.
        if (m_uAtlasIndex != kGXSpriteIndexNotInitialized) m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        else setDirty(true);
    }
}

void GXSprite::setColor(const gxColor3B& color) {
    // The base class works out m_displayedColor first and updateColor then copies it into the
    // quad; the three methods below follow the same order.
    GXNodeRGBA::setColor(color);
    updateColor();
}
void GXSprite::setOpacity(unsigned char opacity) {
    GXNodeRGBA::setOpacity(opacity);
    updateColor();
}
void GXSprite::updateDisplayedColor(const gxColor3B& parentColor) {
    GXNodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}
void GXSprite::updateDisplayedOpacity(unsigned char parentOpacity) {
    GXNodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}
void GXSprite::setOpacityModifyRGB(bool modify) {
    if (m_bOpacityModifyRGB == modify) return;
    noteContentChanged();
    m_bOpacityModifyRGB = modify;
    updateColor();
}

// ---- transform setters ----

void GXSprite::setDirtyFromTransform() {
    // Just batched sprites need this, since their transform is baked into the quad.
    // m_bRecursiveDirty stops repeated walks: many moves before the next updateTransform mark the
    // subtree once.
    if (m_pobBatchNode && !m_bRecursiveDirty) {
        m_bRecursiveDirty = true;
        setDirty(true);
        if (m_bHasChildren) setDirtyRecursively(true);
    }
}

void GXSprite::setDirtyRecursively(bool value) {
    m_bRecursiveDirty = value;
    setDirty(value);
    if (!m_pChildren) return;
    for (GXObject* o : *m_pChildren)
        if (auto* child = dynamic_cast<GXSprite*>(o)) child->setDirtyRecursively(true);
}

// These setters let the base class do the work and then mark the quad stale. A new setter that
// alters the transform needs the same call, or a batched sprite stays where it was.
void GXSprite::setVertexZ(float z) { GXNodeRGBA::setVertexZ(z); setDirtyFromTransform(); }
void GXSprite::setScaleX(float s) { GXNodeRGBA::setScaleX(s); setDirtyFromTransform(); }
void GXSprite::setScaleY(float s) { GXNodeRGBA::setScaleY(s); setDirtyFromTransform(); }
void GXSprite::setScale(float s) { GXNodeRGBA::setScale(s); setDirtyFromTransform(); }
void GXSprite::setSkewX(float s) { GXNodeRGBA::setSkewX(s); setDirtyFromTransform(); }
void GXSprite::setSkewY(float s) { GXNodeRGBA::setSkewY(s); setDirtyFromTransform(); }
void GXSprite::setAnchorPoint(const GXPoint& p) { GXNodeRGBA::setAnchorPoint(p); setDirtyFromTransform(); }
void GXSprite::onPositionChanged(const GXPoint& old) { GXNodeRGBA::onPositionChanged(old); setDirtyFromTransform(); }
void GXSprite::setVisible(bool v) { GXNodeRGBA::setVisible(v); setDirtyFromTransform(); }
void GXSprite::setRotation(float r) { GXNodeRGBA::setRotation(r); setDirtyFromTransform(); }
void GXSprite::setRotationX(float r) { GXNodeRGBA::setRotationX(r); setDirtyFromTransform(); }
void GXSprite::setRotationY(float r) { GXNodeRGBA::setRotationY(r); setDirtyFromTransform(); }
void GXSprite::ignoreAnchorPointForPosition(bool ignore) {
    GXNodeRGBA::ignoreAnchorPointForPosition(ignore);
    setDirtyFromTransform();
}

// ---- batch ----

void GXSprite::setBatchNode(GXSpriteBatchNode* batchNode) {
    m_pobBatchNode = batchNode;
    if (batchNode) {
        m_transformToBatch = GXAffineTransformIdentity;
        m_pobTextureAtlas = batchNode->getTextureAtlas();
        return;
    }
    // Leaving a batch: the slot index is forgotten and the vertices, so far in batch space, are
    // rebuilt in the sprite's own space for draw().
    m_pobTextureAtlas = nullptr;
    m_bRecursiveDirty = false;
    m_uAtlasIndex = kGXSpriteIndexNotInitialized;
    setDirty(false);
    float x1 = m_obOffsetPosition.x, y1 = m_obOffsetPosition.y;
    float x2 = x1 + m_obRect.size.width, y2 = y1 + m_obRect.size.height;
    m_sQuad.bl.vertices = {x1, y1, 0};
    m_sQuad.br.vertices = {x2, y1, 0};
    m_sQuad.tl.vertices = {x1, y2, 0};
    m_sQuad.tr.vertices = {x2, y2, 0};
}

// Relies on the parent having run first, as a child reads the parent's m_transformToBatch and
// m_bShouldBeHidden. The walk to the children goes on even if this sprite isn't dirty, because a
// child may be.
void GXSprite::updateTransform() {
    if (isDirty()) {
        // Most batched sprites hang straight off the batch: no cast needed for them.
        GXSprite* parentSprite = nullptr;
        if (m_pParent && m_pParent != m_pobBatchNode) parentSprite = dynamic_cast<GXSprite*>(m_pParent);
        if (!m_bVisible || (parentSprite && parentSprite->m_bShouldBeHidden)) {
            // A hidden sprite keeps its atlas slot but shrinks to a single point, which draws no
            // pixels. The flag passes the hiding on to child sprites.
            m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices = m_sQuad.bl.vertices = {0, 0, 0};
            m_bShouldBeHidden = true;
        } else {
            m_bShouldBeHidden = false;
            if (parentSprite)
                m_transformToBatch = GXAffineTransformConcat(nodeToParentTransform(), parentSprite->m_transformToBatch);
            else
                m_transformToBatch = nodeToParentTransform();
            const GXAffineTransform& t = m_transformToBatch;
            const float x1 = m_obOffsetPosition.x, y1 = m_obOffsetPosition.y;
            const float x2 = x1 + m_obRect.size.width, y2 = y1 + m_obRect.size.height;
            // For a scale of 2 with a shift of (10, 5), corner (3, 4) goes to (16, 13).
            auto apply = [&t, this](float x, float y) {
                return gxVertex3F{t.a * x + t.c * y + t.tx, t.b * x + t.d * y + t.ty, m_fVertexZ};
            };
            m_sQuad.bl.vertices = apply(x1, y1);
            m_sQuad.br.vertices = apply(x2, y1);
            m_sQuad.tr.vertices = apply(x2, y2);
            m_sQuad.tl.vertices = apply(x1, y2);
        }
        if (m_pobTextureAtlas) m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        m_bRecursiveDirty = false;
        setDirty(false);
    }
    // The node's own pass only walks the children.
    if (m_pChildren && m_pChildren->count() > 0) GXNodeRGBA::updateTransform();
}

// ---- children ----

void GXSprite::addChild(GXNode* child) { addChild(child, child->getZOrder(), child->getTag()); }
void GXSprite::addChild(GXNode* child, int zOrder) { addChild(child, zOrder, child->getTag()); }

void GXSprite::addChild(GXNode* child, int zOrder, int tag) {
    if (!child) return;
    if (m_pobBatchNode) {
        // Only sprites can live under a batched sprite.
        auto* sprite = dynamic_cast<GXSprite*>(child);
        if (!sprite) return;
        m_pobBatchNode->appendChild(sprite);
        if (!m_bReorderChildDirty) setReorderChildDirtyRecursively();
    }
    GXNodeRGBA::addChild(child, zOrder, tag);
    m_bHasChildren = true;
}

void GXSprite::reorderChild(GXNode* child, int zOrder) {
    if (!child || zOrder == child->getZOrder()) return;
    if (m_pobBatchNode && !m_bReorderChildDirty) {
        setReorderChildDirtyRecursively();
        m_pobBatchNode->reorderBatch(true);
    }
    GXNodeRGBA::reorderChild(child, zOrder);
}

void GXSprite::removeChild(GXNode* child, bool cleanup) {
    if (!child || !m_pChildren || !m_pChildren->containsObject(child)) return;
    // The atlas slot is given up before the base class detaches the child, while the parent still
    // holds it.
    if (m_pobBatchNode)
        if (auto* sprite = dynamic_cast<GXSprite*>(child)) m_pobBatchNode->removeSpriteFromAtlas(sprite);
    GXNodeRGBA::removeChild(child, cleanup);
}

void GXSprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_pobBatchNode && m_pChildren) {
        for (GXObject* o : *m_pChildren)
            if (auto* sprite = dynamic_cast<GXSprite*>(o)) m_pobBatchNode->removeSpriteFromAtlas(sprite);
    }
    GXNodeRGBA::removeAllChildrenWithCleanup(cleanup);
    m_bHasChildren = false;
}

// Raises the flag on this sprite and on its sprite ancestors below the batch. A sprite whose flag
// is already up returns at once, which keeps the recursion short.
void GXSprite::setReorderChildDirtyRecursively() {
    if (m_bReorderChildDirty) return;
    m_bReorderChildDirty = true;
    for (GXNode* node = m_pParent; node && node != m_pobBatchNode; node = node->getParent()) {
        auto* sprite = dynamic_cast<GXSprite*>(node);
        if (!sprite) break;
        sprite->setReorderChildDirtyRecursively();
    }
}

void GXSprite::sortAllChildren() {
    if (!m_bReorderChildDirty) return;
    GXNodeRGBA::sortAllChildren(); // stable insertion sort on z-order, then arrival
    m_bReorderChildDirty = true;
    // Batched children are sorted right here, down the subtree; those of an unbatched sprite are
    // left alone.
    if (m_pobBatchNode && m_pChildren)
        for (GXObject* o : *m_pChildren) static_cast<GXNode*>(o)->sortAllChildren();
    m_bReorderChildDirty = false;
}

// ---- drawing ----

void GXSprite::draw() {
    if (!m_pShaderProgram || !m_pobTexture) return;
    gxGLUseProgram(m_pShaderProgram->getProgram());
    m_pShaderProgram->setUniformsForBuiltins();
    // An opaque picture at full opacity through the standard program covers
    // what lies under it: the same pixels without blending, which costs a
    // software renderer a read of every pixel it draws.
    const bool covers = m_displayedOpacity == 255 && overStandard(m_sBlendFunc, m_pShaderProgram) &&
                        texgl::isOpaque(m_pobTexture);
    if (covers) gxGLBlendFunc(GL_ONE, GL_ZERO);
    else gxGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    gxGLBindTexture2D(m_pobTexture->getName());
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_PosColorTex);
    // With no buffer bound, the pointers below are read as plain memory addresses into m_sQuad.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(gxV3F_C4B_T2F);
    const auto* base = reinterpret_cast<const unsigned char*>(&m_sQuad);
    glVertexAttribPointer(kGXVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(gxV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kGXVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(gxV3F_C4B_T2F, colors));
    glVertexAttribPointer(kGXVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(gxV3F_C4B_T2F, texCoords));
    // The strip takes the four corners in the order m_sQuad stores them, so the member order of
    // the quad type is part of this call.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++g_uNumberOfDraws;
}

std::string GXSprite::getExtraDescription() const {
    // -1 stands for no texture. A batched sprite reports the texture of the atlas it is drawn
    // from.
    long id = -1;
    if (m_pobBatchNode && m_pobTextureAtlas && m_pobTextureAtlas->getTexture())
        id = static_cast<long>(m_pobTextureAtlas->getTexture()->getName());
    else if (m_pobTexture)
        id = static_cast<long>(m_pobTexture->getName());
    return "TextureID = " + std::to_string(id);
}

} // namespace gx
