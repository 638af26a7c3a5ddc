/*
 * Renders nodes into a texture through a framebuffer and shows that texture with a child sprite.
 * initWithWidthAndHeight builds the texture, framebuffer, optional depth buffer and sprite;
 * begin() and end() then bracket drawing, with a stack entry for each open begin so that pairs can
 * nest. Clearing, auto drawing and reading pixels back are built on that pair. RenderTexture adds
 * a second pair, beginRendering() and endRendering(), which works in its own density and leaves
 * the saved viewport with the caller. composeMaskedTexture uses that second pair to cut one sprite
 * frame by the alpha of another.
 */
#include "gx/GXRenderTexture.h"
#include "drawing/GXBlendValues.h"

#include "textures/GXTextureGL.h"
#include "gx/GXArray.h"
#include "gx/GXConfiguration.h"
#include "gx/GXDamage.h"
#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXFileUtils.h"
#include "gx/GXGLProgram.h"
#include "gx/GXImage.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/kazmath.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gx {

namespace {


void pushMatrices() {
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
}

void popMatrices() {
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
}
} // namespace

GXRenderTexture::~GXRenderTexture() {
    if (m_pSprite) m_pSprite->release();
    if (m_pTextureCopy) m_pTextureCopy->release();
    if (m_uFBO) glDeleteFramebuffers(1, &m_uFBO);
    if (m_uDepthRenderBufffer) glDeleteRenderbuffers(1, &m_uDepthRenderBufffer);
}

GXRenderTexture* GXRenderTexture::create(int w, int h) { return create(w, h, kGXTexture2DPixelFormat_RGBA8888, 0); }
GXRenderTexture* GXRenderTexture::create(int w, int h, GXTexture2DPixelFormat format) { return create(w, h, format, 0); }
GXRenderTexture* GXRenderTexture::create(int w, int h, GXTexture2DPixelFormat format, unsigned int depthStencil) {
    auto* rt = new GXRenderTexture();
    return gxKeepIfInitialised(rt, rt->initWithWidthAndHeight(w, h, format, depthStencil, GXPoint(0.5f, 0.5f)));
}

float GXRenderTexture::density() {
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
}

void GXRenderTexture::setSprite(GXSprite* sprite) {
    if (sprite) sprite->retain();
    if (m_pSprite) m_pSprite->release();
    m_pSprite = sprite;
}

bool GXRenderTexture::initWithWidthAndHeight(int w, int h, GXTexture2DPixelFormat format, const GXPoint& anchor) {
    return initWithWidthAndHeight(w, h, format, 0, anchor);
}

bool GXRenderTexture::initWithWidthAndHeight(int w, int h, GXTexture2DPixelFormat format,
                                             unsigned int depthStencilFormat, const GXPoint& anchor) {
    if (w <= 0 || h <= 0) return false;
    GXConfiguration* conf = GXConfiguration::sharedConfiguration();
    if (conf->getMaxTextureSize() == 0) conf->gatherGPUInfo();
    float d = density();
    int maxSize = conf->getMaxTextureSize();
    // A size that fits only without scaling falls back to density 1: 1500 points at density 2
    // would need 3000 pixels, so with a limit of 2048 the texture gets 1500. A size over the limit
    // even then is refused.
    if (w * d > maxSize || h * d > maxSize) d = 1.0f;
    if (w > maxSize || h > maxSize) return false;
    unsigned int pw = static_cast<unsigned int>(w * d), ph = static_cast<unsigned int>(h * d);
    GLint oldFBO = 0, oldRBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    unsigned int aw = pw, ah = ph;
    // Without support for other sizes the storage grows to powers of two while the content size
    // stays: 300 by 200 pixels lie in a 512 by 256 texture.
    if (!conf->supportsNPOT()) {
        aw = gxNextPowerOfTwo(std::max(pw, 1u));
        ah = gxNextPowerOfTwo(std::max(ph, 1u));
    }
    // Zeroed pixels make the texture start out cleared. Four bytes per pixel leave room to spare
    // for narrower formats, and the cast comes first so the product is computed in size_t.
    std::vector<unsigned char> zeros(static_cast<std::size_t>(aw) * ah * 4, 0);
    m_ePixelFormat = format;
    m_pTexture = new GXTexture2D();
    m_pTexture->initWithData(zeros.data(), format, aw, ah, GXSize(static_cast<float>(pw), static_cast<float>(ph)));
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);
    if (conf->checkForGLExtension("GL_QCOM")) {
        m_pTextureCopy = new GXTexture2D();
        m_pTextureCopy->initWithData(zeros.data(), format, aw, ah, GXSize(static_cast<float>(pw), static_cast<float>(ph)));
    }
    glGenFramebuffers(1, &m_uFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);
    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &m_uDepthRenderBufffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthRenderBufffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, static_cast<GLsizei>(aw), static_cast<GLsizei>(ah));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBufffer);
        if (depthStencilFormat == 0x88F0)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBufffer);
    }
    m_pTexture->setAntiAliasTexParameters();
    GXSpriteFrame* frame = GXSpriteFrame::createWithTexture(m_pTexture);
    frame->setDensityFactor(d);
    GXSprite* sprite = GXSprite::createWithSpriteFrame(frame);
    sprite->setAnchorPoint(anchor);
    setSprite(sprite);
    m_pTexture->release(); // the sprite and frame hold it
    // GL stores framebuffer rows from the bottom up, while a sprite puts v = 0 at its top edge, so
    // the sprite is mirrored to show the picture upright.
    m_pSprite->setScaleY(-1);
    // Set after creation because giving a sprite its texture picks a blend function of its own.
    m_pSprite->setBlendFunc({kGL_ONE, kGL_ONE_MINUS_SRC_ALPHA});
    // The caller's bindings are put back so that creating a render texture doesn't redirect
    // drawing in progress.
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO));
    m_bAutoDraw = false;
    addChild(m_pSprite);
    return true;
}

// Each call must be matched by one end(). The stack entry is pushed before the early returns and
// notes what has been switched so far, which lets end() undo a begin that stopped halfway.
void GXRenderTexture::begin() {
    pushMatrices();
    m_beginStack.push_back(BeginState{false, false});
    m_oldFBOs.push_back(0);
    ++m_nOpenBegins;
    // Its scissor would be cut to a frame's redrawn rectangle.
    GXDamage::taint();
    GXDamage::beginOffscreen();
    if (!GXDirector::hasSharedInstance()) return;
    GXDirector* director = GXDirector::sharedDirector();
    director->setProjection(director->getProjection());
    const GXSize& px = m_pTexture->getContentSizeInPixels();
    GXSize win = director->getWinSizeInPixels();
    if (px.width == 0 || px.height == 0) return;
    // The viewport changes to the texture's size, so drawing is scaled by the inverse ratio to
    // keep its size in pixels: a 960 wide window and a 240 wide texture give rx = 4, bounds of
    // -0.25 to 0.25 and thus a scale of 4.
    float rx = win.width / px.width, ry = win.height / px.height;
    if (rx == 0 || ry == 0) return;
    glViewport(0, 0, static_cast<GLsizei>(px.width), static_cast<GLsizei>(px.height));
    GXEGLViewProtocol* view = director->getOpenGLView();
    if (!view) return;
    view->pushScissorInPoints(0, 0, px.width, px.height, true);
    m_beginStack.back().scissor = true;
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, -1.0f / rx, 1.0f / rx, -1.0f / ry, 1.0f / ry, -1, 1);
    kmGLMultMatrix(&ortho);
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    m_nOldFBO = old;
    // Kept per begin, so that a nested begin returns to the framebuffer of the outer one.
    m_oldFBOs.back() = old;
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    m_beginStack.back().framebuffer = true;
    // The clear runs while the copy is attached, so colour already in m_pTexture survives it. A
    // depth buffer, if there is one, stays attached throughout and is cleared too.
    if (m_pTextureCopy && GXConfiguration::sharedConfiguration()->checkForGLExtension("GL_QCOM")) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTextureCopy->getName(), 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);
    }
}

void GXRenderTexture::end() {
    GXNode::noteVisualChange();
    // Undo exactly what the matching begin did, however far it got.
    if (m_beginStack.empty()) return;
    // Pairs with the beginOffscreen that begin() calls on every path, so it runs once per entry
    // and not for a stray end().
    GXDamage::endOffscreen();
    BeginState st = m_beginStack.back();
    GLint old = m_oldFBOs.back();
    m_beginStack.pop_back();
    m_oldFBOs.pop_back();
    --m_nOpenBegins;
    GXDirector* director = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector() : nullptr;
    if (st.scissor && director && director->getOpenGLView()) director->getOpenGLView()->popScissorInPoints();
    if (st.framebuffer) glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
    if (director) director->setViewport();
    popMatrices();
}

// Only the clear values named in flags are changed, and they are put back afterwards because they
// are global GL state. The clear hits whichever framebuffer is bound.
void GXRenderTexture::clearWithFlags(const gxColor4F& c, float depth, int stencil, unsigned int flags) {
    GLfloat oldColor[4] = {0, 0, 0, 0};
    GLfloat oldDepth = 0;
    GLint oldStencil = 0;
    if (flags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        glClearColor(c.r, c.g, c.b, c.a);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glClearDepth(depth);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glClearStencil(stencil);
    }
    glClear(flags);
    if (flags & GL_COLOR_BUFFER_BIT) glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    if (flags & GL_DEPTH_BUFFER_BIT) glClearDepth(oldDepth);
    if (flags & GL_STENCIL_BUFFER_BIT) glClearStencil(oldStencil);
}

// Leaves the begin open: the caller draws and then calls end(). The shorter overloads differ in
// which buffers they clear.
void GXRenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil, unsigned int flags) {
    begin();
    clearWithFlags(gxColor4F{r, g, b, a}, depth, stencil, flags);
}

void GXRenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}
void GXRenderTexture::beginWithClear(float r, float g, float b, float a, float depth) {
    beginWithClear(r, g, b, a, depth, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
void GXRenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil) {
    beginWithClear(r, g, b, a, depth, stencil, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GXRenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

void GXRenderTexture::clearDepth(float depth) {
    begin();
    clearWithFlags(gxColor4F{0, 0, 0, 0}, depth, 0, GL_DEPTH_BUFFER_BIT);
    end();
}

void GXRenderTexture::clearStencil(int stencil) { clearWithFlags(gxColor4F{0, 0, 0, 0}, 0, stencil, GL_STENCIL_BUFFER_BIT); }

void GXRenderTexture::visit() {
    if (!m_bVisible) return;
    kmGLPushMatrix();
    transform();
    // The sprite is drawn before draw() refills the texture, so what auto drawing renders here
    // shows at the next visit.
    if (m_pSprite) m_pSprite->visit();
    draw();
    kmGLPopMatrix();
    m_uOrderOfArrival = 0;
}

void GXRenderTexture::draw() {
    if (!m_bAutoDraw) return;
    begin();
    if (m_uClearFlags) clearWithFlags(m_sClearColor, m_fClearDepth, m_nClearStencil, m_uClearFlags);
    sortAllChildren();
    // The display sprite is a child as well; it is skipped because it samples the texture being
    // drawn into.
    if (m_pChildren)
        for (GXObject* o : *m_pChildren)
            if (o != m_pSprite) static_cast<GXNode*>(o)->visit();
    end();
}

// The caller owns the returned image and must release it. A texture without size gives an image
// with no data, not null.
GXImage* GXRenderTexture::newGXImage(bool flipImage) {
    if (!m_pTexture) return nullptr;
    const GXSize& s = m_pTexture->getContentSizeInPixels();
    int w = static_cast<int>(s.width), h = static_cast<int>(s.height);
    auto* image = new GXImage();
    if (w <= 0 || h <= 0) return image;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(w) * h * 4), read(buffer.size());
    begin();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    end();
    const unsigned char* src = read.data();
    if (flipImage) {
        std::size_t row = static_cast<std::size_t>(w) * 4;
        // glReadPixels delivers the bottom row first. With h = 3, output row 0 is read row 2 and
        // output row 2 is read row 0.
        for (int y = 0; y < h; ++y) std::memcpy(&buffer[y * row], &read[(h - 1 - y) * row], row);
        src = buffer.data();
    }
    image->initWithImageData(src, static_cast<int>(buffer.size()), GXImage::kFmtRawData, w, h, 8);
    return image;
}

bool GXRenderTexture::saveToFile(const char* name) {
    GXImage* image = newGXImage(true);
    bool ok = image && image->saveToFile(name, false);
    if (image) image->release();
    return ok;
}

bool GXRenderTexture::saveToFile(const char* name, int) {
    GXImage* image = newGXImage(true);
    // This overload puts name under the writable path, while the one above passes it on as given.
    // The int is ignored.
    std::string path = GXFileUtils::sharedFileUtils()->getWritablePath() + (name ? name : "");
    bool ok = image && image->saveToFile(path.c_str(), true);
    if (image) image->release();
    return ok;
}

// ---- RenderTexture ----

RenderTexture* RenderTexture::create(int w, int h, float density, const GXPoint& anchor) {
    auto* rt = new RenderTexture();
    rt->m_fDensity = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
    // A density of 0 means the director's scale factor. The value is settled before init, and
    // beginRendering later scales by it.
    if (density != 0) rt->m_fDensity = density;
    if (rt->initWithWidthAndHeight(w, h, kGXTexture2DPixelFormat_RGBA8888, 0, anchor))
        return static_cast<RenderTexture*>(rt->autorelease());
    rt->release();
    return nullptr;
}

// viewport receives the caller's viewport and has to be handed back to endRendering. m_nOldFBO
// holds one value with no stack, so a pair must be closed before the same object opens another.
void RenderTexture::beginRendering(float viewport[4], const gxColor4F& clearColor, bool flip) {
    // A scissor left on would cut the texture to a frame's redrawn rectangle.
    if (glIsEnabled(GL_SCISSOR_TEST)) GXDamage::taint();
    GXDamage::beginOffscreen();
    m_pSprite->setBlendFunc({kGL_SRC_ALPHA, kGL_ONE_MINUS_SRC_ALPHA});
    const GXSize& px = m_pTexture->getContentSizeInPixels();
    glGetFloatv(GL_VIEWPORT, viewport);
    glViewport(0, 0, static_cast<GLsizei>(px.width), static_cast<GLsizei>(px.height));
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, px.width, 0, px.height, -1, 1);
    kmGLLoadMatrix(&ortho);
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    m_nOldFBO = old;
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    // The projection counts in pixels, so this scale lets nodes draw in points.
    kmGLScalef(m_fDensity, m_fDensity, 1);
    // Mirrors the height: with 200 pixels at density 2, y = 0 is moved to -100, turned to 100 and
    // scaled to pixel 200, while y = 100 ends at 0.
    if (flip) {
        kmGLScalef(1, -1, 1);
        kmGLTranslatef(0, -px.height / m_fDensity, 0);
    }
    clearWithFlags(clearColor, 0, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::endRendering(const float viewport[4], bool keepDrawingState) {
    GXDamage::endOffscreen();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_nOldFBO));
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    glViewport(static_cast<GLint>(viewport[0]), static_cast<GLint>(viewport[1]), static_cast<GLsizei>(viewport[2]),
               static_cast<GLsizei>(viewport[3]));
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
    if (!keepDrawingState && GXDirector::hasSharedInstance())
        GXDirector::sharedDirector()->setProjection(GXDirector::sharedDirector()->getProjection());
}

void RenderTexture::render(GXNode* node, const gxColor4B& c, bool flip, float x, float y) {
    if (!node) return;
    float viewport[4];
    beginRendering(viewport, gxColor4F{c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}, flip);
    kmGLTranslatef(x, y, 0);
    // parentToNodeTransform undoes the node's own placement, which visit() applies again. A node
    // that is only shifted by (50, 30) is moved by (-50, -30) and back, so its origin lands at (x,
    // y).
    GXAffineTransform t = node->parentToNodeTransform();
    kmMat4 m;
    kmMat4Identity(&m);
    m.mat[0] = t.a;
    m.mat[1] = t.b;
    m.mat[4] = t.c;
    m.mat[5] = t.d;
    m.mat[12] = t.tx;
    m.mat[13] = t.ty;
    kmGLMultMatrix(&m);
    GXEGLViewProtocol* view =
        GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getOpenGLView() : nullptr;
    if (view) view->pushRenderRoot(node);
    node->visit();
    if (view) view->popRenderRoot();
    endRendering(viewport);
}

GXObjectPtr<GXTexture2D> composeMaskedTexture(GXSpriteFrame* imageFrame, GXSpriteFrame* maskFrame) {
    if (!imageFrame || !maskFrame) return {};
    GXObjectPtr<GXSprite> image = GXSprite::createWithSpriteFrame(imageFrame);
    GXObjectPtr<GXSprite> mask = GXSprite::createWithSpriteFrame(maskFrame);
    if (!image || !mask) return {};
    GXSize ms = mask->getContentSize(), is = image->getContentSize();
    if (is.width <= 0 || is.height <= 0) return {};
    // The larger ratio makes the image cover the whole mask: for a 100 by 50 mask and a 200 by 200
    // image, max(0.25, 0.5) = 0.5 gives 100 by 100.
    image->setScale(std::max(ms.height / is.height, ms.width / is.width));
    RenderTexture* rt = RenderTexture::create(static_cast<int>(ms.width), static_cast<int>(ms.height), 0,
                                              GXPoint(0.5f, 0.5f));
    if (!rt) return {};
    float viewport[4];
    rt->beginRendering(viewport, gxColor4F{0, 0, 0, 0}, false);
    // Drawn upside down, so that the top row comes first in the texture and no mirrored sprite is
    // needed to show it.
    kmGLTranslatef(0, ms.height, 0);
    kmGLScalef(1, -1, 1);
    mask->ignoreAnchorPointForPosition(true);
    mask->setPosition(GXPoint(0, 0));
    // Replaces the target with the mask's colour and alpha, which makes that alpha available to
    // the next blend.
    mask->setBlendFunc({kGL_ONE, kGL_ZERO});
    mask->visit();
    image->ignoreAnchorPointForPosition(false);
    image->setAnchorPoint(GXPoint(0.5f, 0.5f));
    image->setPosition(GXPoint(ms.width * 0.5f, ms.height * 0.5f));
    // The image is multiplied by the stored mask alpha and the mask's colour is dropped: an image
    // value of 200 over a mask alpha of 0.5 leaves 100. The mask must therefore be drawn first.
    image->setBlendFunc({kGL_DST_ALPHA, kGL_ZERO});
    image->visit();
    rt->endRendering(viewport);
    return GXObjectPtr<GXTexture2D>(rt->getSprite()->getTexture());
}

} // namespace gx
