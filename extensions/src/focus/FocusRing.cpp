/*
 * Draws a two-coloured border around a node as a child made of colour strips. showFocusRing
 * removes a ring with the same tag, converts the widths from scene points to node points and adds
 * two bands; hideFocusRing finds the ring again by that tag.
 */
#include "gxext/focus/FocusRing.h"

#include "gx/GXLayerColor.h"
#include "gx/GXNode.h"

#include <cmath>
#include <limits>

namespace gx {
namespace extension {

namespace {
// Scene points per point of the node's own space.
float sceneScale(GXNode* node)
{
    const GXPoint a = node->convertToWorldSpace(GXPoint(0, 0));
    const GXPoint b = node->convertToWorldSpace(GXPoint(1, 0));
    // Length of the transformed x unit, so rotation does not matter. A node scaled to almost
    // nothing counts as 1, which keeps the division in showFocusRing finite.
    const float scale = std::hypot(b.x - a.x, b.y - a.y);
    return scale > 0.01f ? scale : 1.0f;
}

// A rectangular band of width w around a box of size s, starting `out` outside it.
void addBand(GXNode* ring, const GXSize& s, float out, float w, const gxColor3B& c, const GXPoint& origin)
{
    const float x = origin.x - out, y = origin.y - out, W = s.width + 2 * out, H = s.height + 2 * out;
    // The side strips are 2 * w shorter, so the corners are not covered twice: for s 100 x 50, out
    // 3 and w 2 they are 52 high in a 106 x 56 frame.
    const float strips[4][4] = {
        {x, y, W, w}, {x, y + H - w, W, w}, {x, y + w, w, H - 2 * w}, {x + W - w, y + w, w, H - 2 * w}};
    for (const auto& r : strips) {
        GXLayerColor* strip = GXLayerColor::create(gxColor4B{c.r, c.g, c.b, 255}, r[2], r[3]);
        strip->setPosition(GXPoint(r[0], r[1]));
        ring->addChild(strip);
    }
}
} // namespace

GXNode* showFocusRing(GXNode* node, const gxColor3B& outer, const gxColor3B& inner, const std::string& name, int tag)
{
    if (!node)
        return nullptr;
    hideFocusRing(node, tag);
    const GXSize s = node->getContentSize();
    if (s.width <= 0 || s.height <= 0)
        return nullptr;
    const float unit = 1.0f / sceneScale(node);
    const float w = FocusRing::kRingWidth * unit, in = FocusRing::kInnerWidth * unit;
    auto* ring = GXNode::create();
    ring->setAssignedName(name);
    ring->setContentSize(GXSize(s.width + 2 * w, s.height + 2 * w));
    ring->setPosition(GXPoint(-w, -w));
    const GXPoint box(w, w); // the node's box in the ring's space
    // The bands meet without a gap: with w 3 and in 1, outer covers 3 to 1 points outside the box
    // and inner 1 to 0.
    addBand(ring, s, w, w - in, outer, box);
    addBand(ring, s, in, in, inner, box);
    node->addChild(ring, std::numeric_limits<int>::max(), tag);
    return ring;
}

void hideFocusRing(GXNode* node, int tag)
{
    if (node)
        node->removeChildByTag(tag, true);
}

} // namespace extension
} // namespace gx
