// The cover of a limited frame: an opaque node drawn over the whole clip
// hides what its ancestors draw before it there (a table under a picture
// lying on it), so a frame repairing a glow over the picture leaves the table out.
#include "gx/GXDamage.h"

#include "gx/GXArray.h"
#include "gx/GXNode.h"

#include <GL/glew.h>

namespace gx {

const GXNode* GXDamage::s_cover = nullptr;
unsigned long long GXDamage::s_coverMark = 0, GXDamage::s_coverEpoch = 0;
bool GXDamage::s_coverDrawn = false;
unsigned int GXDamage::s_covered = 0;

bool GXDamage::fills(const GXRect& outer, const GXRect& pixels)
{
    // A pixel is filled when its centre is inside, half a pixel in from the clip's edge.
    constexpr float kInside = 0.25f;
    return !pixels.isNull() && outer.getMinX() <= pixels.getMinX() + kInside &&
           outer.getMaxX() >= pixels.getMaxX() - kInside && outer.getMinY() <= pixels.getMinY() + kInside &&
           outer.getMaxY() >= pixels.getMaxY() - kInside;
}

bool GXDamage::holdsNow(const GXNode* node)
{
    return node->m_drawnBox.epoch == s_epoch || heldThroughMoves(node);
}

void GXDamage::findCover(GXNode* scene)
{
    s_cover = nullptr;
    s_coverDrawn = false;
    if (!s_limited || s_phase != Phase::Off || !scene || s_clip.isNull())
        return;
    ++s_coverMark;
    s_coverEpoch = s_epoch;
    coverIn(scene);
}

// Searches the subtree last drawn first; a subtree whose drawn box misses part
// of the clip holds no cover, nor does one drawn in a picture, an effect's
// grid or a batch of another node.
bool GXDamage::coverIn(GXNode* node)
{
    // What a moved subtree's ancestors drew before the moves holds every cover in them.
    const GXNode::DrawnBox& box = node->m_drawnBox;
    const bool noted = box.epoch == s_epoch || (s_cutAfterMoves && box.epoch == s_movesSince);
    if (!node->m_bVisible || !noted || !box.drawnKnown || box.pictured || !fills(box.drawn, s_clip) ||
        node->m_pGrid || node->drawingNode() != node || node->m_bReorderChildDirty)
        return false;
    GXArray* children = node->m_pChildren;
    const unsigned int count = children ? children->count() : 0;
    unsigned int behind = 0;
    while (behind < count && static_cast<GXNode*>(children->objectAtIndex(behind))->m_nZOrder < 0)
        ++behind;
    for (unsigned int i = count; i-- > 0;) {
        if (i + 1 == behind && node->ownDrawingCovers(s_clip)) {
            s_cover = node;
            hideBefore(node, behind);
            return true;
        }
        if (coverIn(static_cast<GXNode*>(children->objectAtIndex(i)))) {
            hideBefore(node, i);
            return true;
        }
    }
    if (behind == 0 && node->ownDrawingCovers(s_clip)) {
        s_cover = node;
        return true;
    }
    return false;
}

void GXDamage::hideBefore(GXNode* node, unsigned int end)
{
    for (unsigned int i = 0; i < end; ++i) {
        auto* child = static_cast<GXNode*>(node->m_pChildren->objectAtIndex(i));
        if (child->drawingNode() == child && holdsNow(child))
            child->m_drawnBox.coveredMark = s_coverMark;
    }
}

bool GXDamage::hiddenUnderCover(const GXNode* node)
{
    if (!s_cover || !s_limited || node->m_drawnBox.coveredMark != s_coverMark || !holdsNow(node))
        return false;
    // Left out as a subtree the cut misses is: its boxes hold for the new epoch.
    if (node->m_drawnBox.epoch != s_epoch)
        carryOver(const_cast<GXNode*>(node));
    ++s_covered;
    return true;
}

void GXDamage::coverDrawn(const GXNode* node)
{
    s_coverDrawn = true;
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    const bool onWindow = noting() && glIsEnabled(GL_SCISSOR_TEST) && !glIsEnabled(GL_STENCIL_TEST) &&
                          !glIsEnabled(GL_DEPTH_TEST) && mask[0] && mask[1] && mask[2] && mask[3] &&
                          box[0] == GLint(s_clip.getMinX()) && box[1] == GLint(s_clip.getMinY()) &&
                          box[2] == GLsizei(s_clip.size.width) && box[3] == GLsizei(s_clip.size.height);
    if (!onWindow || s_epoch != s_coverEpoch || !node->ownDrawingCovers(s_clip))
        s_tainted = true;
}

} // namespace gx
