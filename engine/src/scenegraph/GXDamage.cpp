#include "gx/GXDamage.h"
#include "textures/GXTextureGL.h"

#include "gx/GXNode.h"
#include "gx/kazmath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace gx {

namespace {
// More than this many nodes changed: the frame is drawn in full anyway.
constexpr std::size_t kMostPainted = 64;
} // namespace

unsigned long long GXDamage::s_epoch = 1;
std::vector<GXNode*> GXDamage::s_painted;
bool GXDamage::s_overflow = false, GXDamage::s_limited = false, GXDamage::s_tainted = false;
GXRect GXDamage::s_clip;
int GXDamage::s_offscreen = 0;
int GXDamage::s_viewport[4] = {};
unsigned int GXDamage::s_limitedFrames = 0, GXDamage::s_skipped = 0;

void GXDamage::notePainted(GXNode* node)
{
    if (node->m_bPainted)
        return;
    if (s_painted.size() >= kMostPainted) {
        s_overflow = true;
        return;
    }
    node->m_bPainted = true;
    s_painted.push_back(node);
}

void GXDamage::forget(GXNode* node)
{
    s_painted.erase(std::remove(s_painted.begin(), s_painted.end(), node), s_painted.end());
    node->m_bPainted = false;
}

void GXDamage::clearList()
{
    for (GXNode* node : s_painted)
        node->m_bPainted = false;
    s_painted.clear();
    s_overflow = false;
}

bool GXDamage::region(GXRect& pixels)
{
    // A frame drawn with nothing noted is drawn for a reason no node knows of.
    if (s_overflow || s_painted.empty())
        return false;
    GXRect box;
    for (GXNode* node : s_painted) {
        const GXNode::DrawnBox& drawn = node->m_drawnBox;
        if (drawn.epoch != s_epoch || !drawn.subtreeKnown)
            return false;
        box = unite(box, drawn.subtree);
    }
    pixels = box;
    return true;
}

GXRect GXDamage::unite(const GXRect& a, const GXRect& b)
{
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    const float left = std::min(a.getMinX(), b.getMinX()), bottom = std::min(a.getMinY(), b.getMinY());
    return GXRect(left, bottom, std::max(a.getMaxX(), b.getMaxX()) - left, std::max(a.getMaxY(), b.getMaxY()) - bottom);
}

void GXDamage::beginFrame(const GXRect* limit, bool noteBoxes)
{
    glGetIntegerv(GL_VIEWPORT, s_viewport);
    if (!noteBoxes && !limit)
        s_viewport[2] = 0;
    s_limited = limit != nullptr;
    s_clip = limit ? *limit : GXRect();
    s_tainted = false;
}

void GXDamage::endFrame()
{
    s_limited = false;
    s_viewport[2] = 0;
}

GXDamage::Placement GXDamage::placementNow()
{
    Placement placement;
    kmMat4 projection, modelview, mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmMat4Multiply(&mvp, &projection, &modelview);
    std::copy(std::begin(mvp.mat), std::end(mvp.mat), std::begin(placement.mvp));
    std::copy(std::begin(s_viewport), std::end(s_viewport), std::begin(placement.viewport));
    placement.epoch = s_epoch;
    return placement;
}

bool GXDamage::windowBox(const GXRect& local, GXRect& pixels) { return windowBox(placementNow(), local, pixels); }

bool GXDamage::windowBox(const Placement& placement, const GXRect& local, GXRect& pixels)
{
    kmMat4 mvp;
    std::copy(std::begin(placement.mvp), std::end(placement.mvp), std::begin(mvp.mat));
    const int* viewport = placement.viewport;
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const GXPoint& p : {local.origin, GXPoint(local.getMaxX(), local.getMinY()),
                             GXPoint(local.getMinX(), local.getMaxY()), GXPoint(local.getMaxX(), local.getMaxY())}) {
        kmVec4 in{p.x, p.y, 0, 1}, out;
        kmVec4Transform(&out, &in, &mvp);
        if (!(out.w > 0))
            return false;
        const float x = viewport[0] + (out.x / out.w + 1) * 0.5f * viewport[2];
        const float y = viewport[1] + (out.y / out.w + 1) * 0.5f * viewport[3];
        left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
    }
    pixels = GXRect(left, bottom, right - left, top - bottom);
    return std::isfinite(left) && std::isfinite(right) && std::isfinite(bottom) && std::isfinite(top);
}

void GXDamage::noteBox(GXNode* node, const GXRect& pixels)
{
    node->m_drawnBox.own = node->m_drawnBox.subtree = pixels;
    node->m_drawnBox.epoch = s_epoch;
    node->m_drawnBox.subtreeKnown = true;
}

// --- canvas ---

GXFrameCanvas::~GXFrameCanvas()
{
    if (_framebuffer)
        glDeleteFramebuffers(1, &_framebuffer);
    if (_texture)
        texgl::deleteTexture(_texture);
}

bool GXFrameCanvas::supported()
{
    static const bool blits = [] {
        GLint major = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {}
        return major >= 3;
    }();
    return blits;
}

bool GXFrameCanvas::ensure(int width, int height)
{
    if (_framebuffer && width == _width && height == _height)
        return true;
    _valid = false;
    if (!_framebuffer) {
        glGenTextures(1, &_texture);
        glGenFramebuffers(1, &_framebuffer);
    }
    texgl::bindTexture2D(_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
    _width = complete ? width : 0;
    _height = complete ? height : 0;
    return complete;
}

namespace {
void copy(GLuint from, GLuint to, GLint x0, GLint y0, GLint x1, GLint y1)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
} // namespace

bool GXFrameCanvas::keep(int width, int height, unsigned long long epoch)
{
    if (width <= 0 || height <= 0 || !ensure(width, height))
        return _valid = false;
    copy(0, _framebuffer, 0, 0, width, height);
    _epoch = epoch;
    return _valid = true;
}

void GXFrameCanvas::keepRect(const GXRect& pixels, unsigned long long epoch)
{
    if (!_valid)
        return;
    copy(0, _framebuffer, static_cast<GLint>(pixels.getMinX()), static_cast<GLint>(pixels.getMinY()),
         static_cast<GLint>(pixels.getMaxX()), static_cast<GLint>(pixels.getMaxY()));
    _epoch = epoch;
}

void GXFrameCanvas::show() const
{
    if (_valid)
        copy(_framebuffer, 0, 0, 0, _width, _height);
}

} // namespace gx
