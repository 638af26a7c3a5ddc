/*
 * Clips a node's children to the shape drawn by another node, using the GL stencil buffer. Nested
 * clipping visits each take one stencil bit: s_layer tracks the bit in use and s_stencilBits
 * caches how many exist, both shared by all clipping nodes without locking. init() reads the bit
 * count, visit() chooses between plain drawing, drawing nothing and clipping, and drawClipped()
 * runs the stencil passes. The stencil is retained but is not a child, so lifecycle callbacks are
 * forwarded to it by hand.
 */
#include "gx/GXClippingNode.h"
#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXDrawingPrimitives.h"
#include "gx/GXGLProgram.h"
#include "gx/kazmath.h"

#include <GL/glew.h>

namespace gx {

namespace {
// -1 means not queried yet; 0 is a real answer, kept until resetStencilBits().
int s_stencilBits = -1;
// Zero-based bit of the innermost clipping visit in progress, -1 outside of one.
int s_layer = -1;

void setProgramForSubtree(GXNode* node, GXGLProgram* program)
{
    node->setShaderProgram(program);
    if (!node->getChildren())
        return;
    for (GXObject* child : *node->getChildren())
        setProgramForSubtree(static_cast<GXNode*>(child), program);
}

// The stencil state a visit changes, with fallbacks when GL returns nothing.
struct SavedStencilState {
    GLboolean enabled = GL_FALSE;
    GLint writeMask = ~0;
    GLint func = GL_ALWAYS;
    GLint ref = 0;
    GLint valueMask = ~0;
    GLint fail = GL_KEEP;
    GLint depthFail = GL_KEEP;
    GLint depthPass = GL_KEEP;
    GLboolean depthWriteMask = GL_TRUE;

    // Must run before the visit enables the test, or enabled would read as true every time.
    void save()
    {
        enabled = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
        glGetIntegerv(GL_STENCIL_FUNC, &func);
        glGetIntegerv(GL_STENCIL_REF, &ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask);
        glGetIntegerv(GL_STENCIL_FAIL, &fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &depthFail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &depthPass);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
    }
    // The depth mask is left out because drawClipped() puts it back before the children draw. The
    // test is switched off only if it was off before, so a nested visit leaves it on for the outer
    // one.
    void restore() const
    {
        glStencilFunc(static_cast<GLenum>(func), ref, static_cast<GLuint>(valueMask));
        glStencilOp(static_cast<GLenum>(fail), static_cast<GLenum>(depthFail), static_cast<GLenum>(depthPass));
        glStencilMask(static_cast<GLuint>(writeMask));
        if (!enabled)
            glDisable(GL_STENCIL_TEST);
    }
};

GXSize windowSize() { return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getWinSize() : GXSize(); }
} // namespace

GXClippingNode::~GXClippingNode()
{
    if (m_pStencil)
        m_pStencil->release();
}

GXClippingNode* GXClippingNode::create() { return create(nullptr); }

GXClippingNode* GXClippingNode::create(GXNode* stencil)
{
    auto* node = new GXClippingNode();
    if (!node->init(stencil)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool GXClippingNode::init() { return init(nullptr); }

bool GXClippingNode::init(GXNode* stencil)
{
    if (!GXNode::init())
        return false;
    setStencil(stencil);
    m_fAlphaThreshold = 1.0f;
    m_bInverted = false;
    if (s_stencilBits == -1) {
        GLint bits = 0;
        // No GL context (headless use): no stencil bits, children draw unclipped.
        if (glCreateProgram)
            glGetIntegerv(GL_STENCIL_BITS, &bits);
        s_stencilBits = bits;
    }
    return true;
}

int GXClippingNode::stencilBits() { return s_stencilBits; }

void GXClippingNode::resetStencilBits() { s_stencilBits = -1; }

void GXClippingNode::setStencil(GXNode* stencil)
{
    noteContentChanged();
    if (stencil == m_pStencil)
        return;
    // Retain comes before release, so a new stencil kept alive only by the old one survives the
    // swap.
    if (stencil)
        stencil->retain();
    if (m_pStencil)
        m_pStencil->release();
    m_pStencil = stencil;
}

void GXClippingNode::onEnter()
{
    GXNode::onEnter();
    if (m_pStencil)
        m_pStencil->onEnter();
}

void GXClippingNode::onEnterTransitionDidFinish()
{
    GXNode::onEnterTransitionDidFinish();
    if (m_pStencil)
        m_pStencil->onEnterTransitionDidFinish();
}

void GXClippingNode::onExit()
{
    if (m_pStencil)
        m_pStencil->onExit();
    GXNode::onExit();
}

void GXClippingNode::onExitTransitionDidStart()
{
    if (m_pStencil)
        m_pStencil->onExitTransitionDidStart();
    GXNode::onExitTransitionDidStart();
}

void GXClippingNode::visit()
{
    if (s_stencilBits < 1) {
        GXNode::visit();
        return;
    }
    // Without a visible stencil no pixel gets marked: normal clipping then shows nothing, inverted
    // clipping shows everything.
    if (!m_pStencil || !m_pStencil->isVisible()) {
        if (m_bInverted)
            GXNode::visit();
        return;
    }
    // All bits are taken. With 8 bits, a ninth nested level draws its children with no clip of its
    // own, under the test the outer levels set.
    if (s_layer + 1 == s_stencilBits) {
        GXNode::visit();
        return;
    }
    drawClipped();
}

void GXClippingNode::drawClipped()
{
    ++s_layer;
    const GLuint maskBit = 1u << s_layer;
    // At the third level s_layer is 2, so maskBit is 4 and layerAndBelow is 4 | 3 = 7.
    const GLuint layerAndBelow = maskBit | (maskBit - 1);
    SavedStencilState saved;
    saved.save();

    glEnable(GL_STENCIL_TEST);
    glStencilMask(maskBit);
    glDepthMask(GL_FALSE);

    // Clear this level's bit everywhere (set it everywhere when inverted).
    glStencilFunc(GL_NEVER, static_cast<GLint>(maskBit), maskBit);
    // GL_NEVER fails every fragment, so no colour is drawn and only the fail operation acts. The
    // write mask limits it to this level's bit, which keeps the outer levels' marks intact.
    glStencilOp(m_bInverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    const GXSize win = windowSize();
    kmGLMatrixMode(KM_GL_MODELVIEW); // visits draw in model-view mode
    kmGLPushMatrix();
    // The identity matrix makes the rectangle cover the window wherever this node is placed.
    kmGLLoadIdentity();
    gxDrawSolidRect(GXPoint(0, 0), GXPoint(win.width, win.height), gxColor4F{1, 1, 1, 1});
    kmGLPopMatrix();

    // Mark the stencil's pixels.
    glStencilFunc(GL_NEVER, static_cast<GLint>(maskBit), maskBit);
    glStencilOp(m_bInverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    // Below 1, the whole stencil subtree is switched to the alpha test program; at 1 its nodes
    // keep their own programs.
    if (m_fAlphaThreshold < 1) {
        GXGLProgram* program =
            GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColorAlphaTest);
        if (program) {
            program->use();
            program->setUniformLocationWith1f(program->getUniformLocationForName("GX_alpha_value"), m_fAlphaThreshold);
            setProgramForSubtree(m_pStencil, program);
        }
    }
    kmGLPushMatrix();
    // Places the stencil in this node's space, as it has no parent link here to do so.
    transform();
    m_pStencil->visit();
    kmGLPopMatrix();

    // Children draw where this bit and every outer bit are set.
    glDepthMask(saved.depthWriteMask);
    // At the second level the mask is 3: a pixel holding 1 is inside the outer shape only and is
    // rejected, one holding 3 passes.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(layerAndBelow), layerAndBelow);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    GXNode::visit();

    saved.restore();
    --s_layer;
}

} // namespace gx
