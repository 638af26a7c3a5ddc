/*
 * Draws a run of equally sized quads from one texture atlas under a single tint. Init takes or
 * loads a texture, builds the atlas, derives the item grid from the texture size and picks blend
 * mode and shader. The colour setters keep the requested tint apart from the one scaled by
 * opacity, and draw() passes the displayed colour to the shader as a uniform. Changing the texture
 * refreshes the blend mode and the opacity rule, since both hang on premultiplied alpha.
 */
#include "gx/GXAtlasNode.h"

#include "textures/GXTextureGL.h"
#include "gx/GXDirector.h"
#include "gx/GXGLProgram.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXTextureCache.h"

namespace gx {

namespace {
float atlasScaleFactor() { return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f; }
} // namespace

GXAtlasNode::~GXAtlasNode() {
    if (m_pTextureAtlas) m_pTextureAtlas->release();
    if (m_pShaderProgram) m_pShaderProgram->release();
}

GXAtlasNode* GXAtlasNode::create(const char* tile, unsigned int w, unsigned int h, unsigned int items) {
    auto* n = new GXAtlasNode();
    if (n->initWithTileFile(tile, w, h, items)) return static_cast<GXAtlasNode*>(n->autorelease());
    n->release();
    return nullptr;
}

bool GXAtlasNode::initWithTileFile(const char* tile, unsigned int w, unsigned int h, unsigned int items) {
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(tile);
    return texture && initWithTexture(texture, w, h, items);
}

bool GXAtlasNode::initWithTexture(GXTexture2D* texture, unsigned int w, unsigned int h, unsigned int items) {
    if (!GXNodeRGBA::init()) return false;
    float s = atlasScaleFactor();
    // Items are measured in points here and in pixels below: a 32 pixel tile at scale 2 becomes 16
    // points. The fraction is cut off.
    m_uItemWidth = static_cast<unsigned int>(w / s);
    m_uItemHeight = static_cast<unsigned int>(h / s);
    m_uItemWidthInPixels = w;
    m_uItemHeightInPixels = h;
    m_tColorUnmodified = {255, 255, 255};
    m_bIsOpacityModifyRGB = true;
    m_tBlendFunc = {1, 0x0303};
    auto* atlas = new GXTextureAtlas();
    if (!atlas->initWithTexture(texture, items)) {
        atlas->release();
        return false;
    }
    // setTextureAtlas takes its own reference, so the one from new is dropped right after. The
    // atlas has to be in place before the three calls below, which reach the texture through it.
    setTextureAtlas(atlas);
    atlas->release();
    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();
    m_uQuadsToDraw = items;
    GXGLProgram* program = GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTexture_uColor);
    if (program) program->retain();
    if (m_pShaderProgram) m_pShaderProgram->release();
    m_pShaderProgram = program;
    m_nUniformColor = program ? program->getUniformLocationForName("u_color") : -1;
    return true;
}

void GXAtlasNode::setTextureAtlas(GXTextureAtlas* atlas) {
    noteContentChanged();
    if (atlas) atlas->retain();
    if (m_pTextureAtlas) m_pTextureAtlas->release();
    m_pTextureAtlas = atlas;
}

void GXAtlasNode::calculateMaxItems() {
    GXTexture2D* t = getTexture();
    if (!t) return;
    GXSize s = t->getContentSizeInPixels();
    if (!m_bIgnoreContentScaleFactor) s = s / atlasScaleFactor();
    // Only whole items count: a 100 point wide texture with 16 point items gives 6 per row. A zero
    // item size gives 0 instead of a division by zero.
    m_uItemsPerRow = m_uItemWidth ? static_cast<unsigned int>(s.width / m_uItemWidth) : 0;
    m_uItemsPerColumn = m_uItemHeight ? static_cast<unsigned int>(s.height / m_uItemHeight) : 0;
}

void GXAtlasNode::updateBlendFunc() {
    noteContentChanged();
    GXTexture2D* t = getTexture();
    if (!t || !t->hasPremultipliedAlpha()) m_tBlendFunc = {0x0302, 0x0303};
}

void GXAtlasNode::updateOpacityModifyRGB() {
    GXTexture2D* t = getTexture();
    m_bIsOpacityModifyRGB = t && t->hasPremultipliedAlpha();
}

GXTexture2D* GXAtlasNode::getTexture() { return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr; }

void GXAtlasNode::setTexture(GXTexture2D* texture) {
    noteContentChanged();
    if (m_pTextureAtlas) m_pTextureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

// Keeping the requested colour means repeated opacity changes don't compound the rounding. At
// opacity 128 a red of 200 is passed on as 200 * 128 / 255 = 100.
void GXAtlasNode::setColor(const gxColor3B& color) {
    noteContentChanged();
    gxColor3B c = color;
    m_tColorUnmodified = color;
    if (m_bIsOpacityModifyRGB) {
        c.r = static_cast<unsigned char>(c.r * m_displayedOpacity / 255);
        c.g = static_cast<unsigned char>(c.g * m_displayedOpacity / 255);
        c.b = static_cast<unsigned char>(c.b * m_displayedOpacity / 255);
    }
    GXNodeRGBA::setColor(c);
}

const gxColor3B& GXAtlasNode::getColor() {
    if (m_bIsOpacityModifyRGB) return m_tColorUnmodified;
    return GXNodeRGBA::getColor();
}

void GXAtlasNode::setOpacity(unsigned char opacity) {
    noteContentChanged();
    GXNodeRGBA::setOpacity(opacity);
    // The base class has to update m_displayedOpacity first, as setColor scales by it.
    if (m_bIsOpacityModifyRGB) setColor(m_tColorUnmodified);
}

void GXAtlasNode::setOpacityModifyRGB(bool value) {
    // getColor depends on the flag, so the unscaled colour is read before the flag changes and
    // then applied under the new rule.
    gxColor3B old = getColor();
    m_bIsOpacityModifyRGB = value;
    setColor(old);
}

void GXAtlasNode::draw() {
    if (!m_pShaderProgram || !m_pTextureAtlas) return;
    gxGLUseProgram(m_pShaderProgram->getProgram());
    m_pShaderProgram->setUniformsForBuiltins();
    gxGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    m_pShaderProgram->setUniformLocationWith4f(m_nUniformColor, m_displayedColor.r / 255.0f,
                                               m_displayedColor.g / 255.0f, m_displayedColor.b / 255.0f,
                                               m_displayedOpacity / 255.0f);
    m_pTextureAtlas->drawNumberOfQuads(m_uQuadsToDraw, 0);
}

} // namespace gx
