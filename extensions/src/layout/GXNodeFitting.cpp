#include "gxext/layout/GXNodeFitting.h"

#include "gx/GXArray.h"
#include "gx/GXRGBAProtocol.h"

#include <algorithm>

namespace gx {
namespace extension {

namespace {
template <class F>
void forEachChild(GXNode* node, F&& f)
{
    if (GXArray* children = node->getChildren())
        for (GXObject* child : *children)
            f(static_cast<GXNode*>(child));
}

void collectTagged(GXNode* node, int tag, std::vector<GXNode*>& out)
{
    forEachChild(node, [&](GXNode* child) {
        if (child->getTag() == tag)
            out.push_back(child);
        collectTagged(child, tag, out);
    });
}

// Every node from the parent up to (not including) the root is visible and the way reaches the root.
bool measurable(GXNode* node, GXNode* root)
{
    for (GXNode* up = node->getParent(); up != root; up = up->getParent()) {
        if (!up || !up->isVisible())
            return false;
    }
    return true;
}

void collectFade(GXNode* node, std::vector<GXNode*>& out)
{
    auto* rgba = dynamic_cast<GXRGBAProtocol*>(node);
    if (rgba)
        out.push_back(node);
    if (rgba && rgba->isCascadeOpacityEnabled())
        return; // the cascade reaches the children
    forEachChild(node, [&](GXNode* child) { collectFade(child, out); });
}
} // namespace

float fitScale(GXNode* node, float factor, const GXSize& target)
{
    if (!node)
        return 0;
    GXSize extent = node->getContentSize();
    if (node->getScaleX() != 0 && node->getScaleY() != 0) {
        GXAffineTransform t =
            GXAffineTransformScale(node->nodeToParentTransform(), 1.0f / node->getScaleX(), 1.0f / node->getScaleY());
        extent = GXRectApplyAffineTransform(GXRect(0, 0, extent.width, extent.height), t).size;
    }
    float fx = extent.width != 0 ? target.width / extent.width * factor : 0;
    float fy = extent.height != 0 ? target.height / extent.height * factor : 0;
    return std::min(fx, fy);
}

void scaleTaggedDescendantsToCommonFit(GXNode* root, int tag)
{
    if (!root || tag == -1)
        return;
    std::vector<GXNode*> tagged;
    collectTagged(root, tag, tagged);
    float common = 3.4028235e38f;
    bool measured = false;
    for (GXNode* node : tagged) {
        const GXSize& size = node->getContentSize();
        if (size.width == 0 || size.height == 0 || !measurable(node, root))
            continue;
        common = std::min(common, fitScale(node, 1.0f, node->getParent()->getContentSize()));
        measured = true;
    }
    if (!measured)
        return;
    for (GXNode* node : tagged)
        node->setScale(common);
}

std::vector<GXNode*> collectFadeTargets(GXNode* node)
{
    std::vector<GXNode*> out;
    if (node)
        collectFade(node, out);
    return out;
}

bool isInSubtree(GXNode* root, GXNode* node)
{
    if (!root || !node)
        return false;
    if (root == node)
        return true;
    bool found = false;
    forEachChild(root, [&](GXNode* child) { found = found || isInSubtree(child, node); });
    return found;
}

} // namespace extension
} // namespace gx
