/*
 * Maps points, rects and sizes between a node's own space and the world, and derives bounds,
 * placement and scale from the result. Points and rects go through nodeToWorldTransform or
 * worldToNodeTransform, while global rotation and scale are gathered by walking m_pParent up to
 * the root. Reparenting and scissoring combine these pieces, so they depend on the parent link
 * being the right one at the moment each value is read.
 */
#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXLog.h"
#include "gx/GXNode.h"
#include "gx/GXTouchDispatcher.h"

#include <cmath>

namespace gx {

GXPoint GXNode::convertToNodeSpace(const GXPoint& p) { return __GXPointApplyAffineTransform(p, worldToNodeTransform()); }
GXRect GXNode::convertToNodeSpace(const GXRect& r) { return GXRectApplyAffineTransform(r, worldToNodeTransform()); }
// The anchor is subtracted after the conversion because it is in node units: with the anchor at
// (50, 20), a point landing at (60, 25) in node space gives (10, 5).
GXPoint GXNode::convertToNodeSpaceAR(const GXPoint& p) { return convertToNodeSpace(p) - m_obAnchorPointInPoints; }
GXPoint GXNode::convertToWorldSpace(const GXPoint& p) { return __GXPointApplyAffineTransform(p, nodeToWorldTransform()); }
GXRect GXNode::convertToWorldSpace(const GXRect& r) { return GXRectApplyAffineTransform(r, nodeToWorldTransform()); }
// Reverses the order used by convertToNodeSpaceAR: the anchor is added first, while the point is
// still in node units.
GXPoint GXNode::convertToWorldSpaceAR(const GXPoint& p) { return convertToWorldSpace(p + m_obAnchorPointInPoints); }

GXPoint GXNode::convertToWindowSpace(const GXPoint& p) {
    GXPoint world = convertToWorldSpace(p);
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->convertToUI(world) : world;
}

GXPoint GXNode::convertTouchToNodeSpace(GXTouch* touch) { return convertToNodeSpace(touch->getLocation()); }
GXPoint GXNode::convertTouchToNodeSpaceAR(GXTouch* touch) { return convertToNodeSpaceAR(touch->getLocation()); }

GXPoint GXNode::convertToNodeSpace(GXNode* node, GXNode* from, const GXPoint& point) {
    return node->convertToNodeSpace(from->convertToWorldSpace(point));
}

GXRect GXNode::convertToNodeSpace(GXNode* node, GXNode* from, const GXRect& rect) {
    return node->convertToNodeSpace(from->convertToWorldSpace(rect));
}

// A size has no position, so only the ratio of the accumulated scales is applied and rotation
// plays no part. A width of 10 taken from global scale 2 to global scale 4 becomes 10 * 2 / 4 = 5.
// An axis whose target scale is 0 yields 0 instead of a division by zero.
GXSize GXNode::convertToNodeSpace(GXNode* node, GXNode* from, const GXSize& size) {
    GXSize fromScale = from->globalScale();
    GXSize nodeScale = node->globalScale();
    return GXSize(nodeScale.width != 0 ? size.width * fromScale.width / nodeScale.width : 0,
                  nodeScale.height != 0 ? size.height * fromScale.height / nodeScale.height : 0);
}

GXRect GXNode::worldBoundingBox() {
    return GXRectApplyAffineTransform(GXRect(0, 0, m_obContentSize.width, m_obContentSize.height), nodeToWorldTransform());
}

// Each corner of the content rect is transformed separately, so the outputs keep the node's
// rotation. The names refer to corners in node space: on a node turned by 180 degrees, bl ends up
// at the top right.
void GXNode::worldOrientedBoundingBox(GXPoint& bl, GXPoint& br, GXPoint& tl, GXPoint& tr) {
    GXAffineTransform t = nodeToWorldTransform();
    float w = m_obContentSize.width, h = m_obContentSize.height;
    bl = __GXPointApplyAffineTransform(GXPoint(0, 0), t);
    br = __GXPointApplyAffineTransform(GXPoint(w, 0), t);
    tl = __GXPointApplyAffineTransform(GXPoint(0, h), t);
    tr = __GXPointApplyAffineTransform(GXPoint(w, h), t);
}

GXPoint GXNode::center() {
    GXRect b = boundingBox();
    return GXPoint(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2);
}

float GXNode::globalRotation() {
    float sum = 0;
    for (GXNode* n = this; n; n = n->m_pParent) sum += n->getRotation();
    // fmod keeps the sign of the sum, so the result lies between -360 and 360, both excluded: 370
    // gives 10 and -370 gives -10.
    return std::fmod(sum, 360.0f);
}

// Multiplies the scales per axis without regard to rotation. One zero scale in the chain makes
// that axis 0, hence the zero tests before callers here divide by it.
GXSize GXNode::globalScale() {
    GXSize s(1, 1);
    for (GXNode* n = this; n; n = n->m_pParent) {
        s.width *= n->getScaleX();
        s.height *= n->getScaleY();
    }
    return s;
}

GXPoint GXNode::globalPosition() {
    log(LogSeverity::warning, "", "GXNode::globalPosition: this method is not implemented. It returns (0, 0)");
    return GXPoint();
}

// One hidden ancestor is enough to return false. Position is not compared with the window, so a
// running, visible node outside its edges still counts.
bool GXNode::isVisibleOnScreen() {
    if (!m_bRunning) return false;
    for (GXNode* n = this; n; n = n->m_pParent)
        if (!n->isVisible()) return false;
    return true;
}

// Gives the value setPosition needs for the corner to land on p, by adding the scaled anchor
// offset. With the anchor at (50, 20), scale 2 and p at (10, 10), the result is (110, 50).
GXPoint GXNode::positionFromBottomLeftOfBoundingBox(const GXPoint& p) {
    GXPoint a = m_bIgnoreAnchorPointForPosition ? GXPoint() : m_obAnchorPointInPoints;
    return GXPoint(p.x + a.x * m_fScaleX, p.y + a.y * m_fScaleY);
}

GXPoint GXNode::positionFromTopLeftOfBoundingBox(const GXPoint& p) {
    GXPoint a = m_bIgnoreAnchorPointForPosition ? GXPoint() : m_obAnchorPointInPoints;
    // Same as the bottom-left case, lowered by the box height because y grows upwards: 10 + 20 * 2
    // - 80 = -30 for a box 80 high.
    return GXPoint(p.x + a.x * m_fScaleX, p.y + a.y * m_fScaleY - boundingBox().size.height);
}

void GXNode::setBottomLeftOfBoundingBox(const GXPoint& p) { setPosition(positionFromBottomLeftOfBoundingBox(p)); }
void GXNode::setTopLeftOfBoundingBox(const GXPoint& p) { setPosition(positionFromTopLeftOfBoundingBox(p)); }
// The divisor is the unscaled content width, so the result is an absolute scale, not a factor on
// the current one. The content width must not be 0.
float GXNode::scaleForBoundingBoxWidth(float w) { return w / m_obContentSize.width; }
float GXNode::scaleForBoundingBoxHeight(float h) { return h / m_obContentSize.height; }
void GXNode::setBoundingBoxWidth(float w) { setScale(w / m_obContentSize.width); }
void GXNode::setBoundingBoxHeight(float h) { setScale(h / m_obContentSize.height); }

void GXNode::copyTransformFrom(GXNode* other) {
    if (!other || other == this) return;
    ignoreAnchorPointForPosition(other->isIgnoreAnchorPointForPosition());
    setAnchorPoint(other->getAnchorPoint());
    setPosition(other->getPosition());
    setScaleX(other->getScaleX());
    setScaleY(other->getScaleY());
    setRotationX(other->getRotationX());
    setRotationY(other->getRotationY());
}

void GXNode::addChildByPreservingGlobalTransform(GXNode* child, int zOrder, int tag) {
    // A child already under this node is left alone, so its zOrder and tag are not updated either.
    if (!child || child->m_pParent == this) return;
    GXPoint position = child->getPosition();
    float targetWidth = child->getContentSize().width;
    if (GXNode* old = child->m_pParent) {
        GXAffineTransform t = old->nodeToWorldTransform();
        // The parent's matrix is applied by hand in double precision, and only the finished world
        // point is narrowed to float before it is brought into this node's space.
        double wx = static_cast<double>(t.a) * position.x + static_cast<double>(t.c) * position.y + t.tx;
        double wy = static_cast<double>(t.b) * position.x + static_cast<double>(t.d) * position.y + t.ty;
        position = __GXPointApplyAffineTransform(GXPoint(static_cast<float>(wx), static_cast<float>(wy)),
                                                 worldToNodeTransform());
        float mine = globalScale().width;
        // The child's global scale includes its own. Own scale 3 under a parent at 2, moved below
        // a node at 1.5, gives 6 / 1.5 = 4; a content width of 100 then makes targetWidth 400, and
        // the later setScale receives 400 / 100 = 4.
        float ratio = mine != 0 ? child->globalScale().width / mine : 0;
        targetWidth = child->getContentSize().width * ratio;
    }
    child->retain();
    child->setPosition(position);
    // Has to be read before addChild, since globalRotation follows m_pParent and would otherwise
    // sum the new ancestors.
    float rotation = child->globalRotation();
    addChild(child, zOrder, tag);
    child->setRotation(rotation - getRotation());
    if (child->getContentSize().width != 0) child->setScale(targetWidth / child->getContentSize().width);
    child->release();
}

// Takes the bounds from parent space to world space, then to the render root's space if there is
// one. Without a parent, director or view nothing is pushed.
void GXNode::pushScissorFittingMyBounds() {
    if (!m_pParent || !GXDirector::hasSharedInstance()) return;
    GXEGLViewProtocol* view = GXDirector::sharedDirector()->getOpenGLView();
    if (!view) return;
    GXRect r = GXRectApplyAffineTransform(boundingBox(), m_pParent->nodeToWorldTransform());
    if (GXNode* root = view->renderRoot()) {
        r = GXRectApplyAffineTransform(r, root->worldToNodeTransform());
        float f = GXDirector::sharedDirector()->getContentScaleFactor();
        // Rescales each axis by content scale over view scale: with 2 and 4, a width of 100
        // becomes 50.
        r.origin.x *= f / view->getScaleX();
        r.size.width *= f / view->getScaleX();
        r.origin.y *= f / view->getScaleY();
        r.size.height *= f / view->getScaleY();
    }
    view->pushScissorInPoints(r);
}

} // namespace gx
