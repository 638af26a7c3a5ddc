/*
 * Shows one of two child nodes depending on which side of the layer faces the viewer. replaceFace
 * gives the two faces opposite horizontal signs, and visitChild draws them with back faces culled,
 * so turning the layer swaps which one is visible. Faces are set directly, or by tags that wait
 * until onNodeLoaded can look up the children. Every change of a face lays both out again.
 */
#include "groundfloor/GXDoubleSidedLayer.h"

#include "gx/GXActionCamera.h"

#include <GL/glew.h>

#include <algorithm>

namespace gx {

GXDoubleSidedLayer::~GXDoubleSidedLayer()
{
    if (_frontNode)
        _frontNode->release();
    if (_backNode)
        _backNode->release();
}

GXDoubleSidedLayer* GXDoubleSidedLayer::create()
{
    auto* layer = new GXDoubleSidedLayer();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

GXDoubleSidedLayer::PendingFaceTags& GXDoubleSidedLayer::pendingFaceTags()
{
    // Created on first request, so its mere existence tells onNodeLoaded that there are tags to
    // resolve.
    if (!_pendingFaceTags)
        _pendingFaceTags = std::make_unique<PendingFaceTags>();
    return *_pendingFaceTags;
}

void GXDoubleSidedLayer::replaceFace(GXNode*& face, GXNode* node, bool front)
{
    if (node == face)
        return;
    if (face) {
        face->removeFromParentAndCleanup(true);
        face->release();
    }
    face = node;
    if (node) {
        node->retain();
        // The front must have a positive and the back a negative scale: a back with 0.8 becomes
        // -0.8, which reverses its winding for culling and makes it read the right way round once
        // turned.
        float sx = node->getScaleX();
        if ((front && sx < 0) || (!front && sx > 0))
            node->setScaleX(-sx);
        // A face found by its tag is a child already and must not be added twice.
        if (node->getParent() != this)
            addChild(node);
    }
    layoutFaces();
}

void GXDoubleSidedLayer::setFrontNode(GXNode* node) { replaceFace(_frontNode, node, true); }
void GXDoubleSidedLayer::setBackNode(GXNode* node) { replaceFace(_backNode, node, false); }

void GXDoubleSidedLayer::layoutFaces()
{
    GXSize size;
    for (GXNode* face : {_frontNode, _backNode})
        if (face) {
            // The layer takes the larger of each dimension: faces of 100x150 and 120x140 give
            // 120x150, both centred at (60, 75). With no face the size is zero.
            size.width = std::max(size.width, face->getContentSize().width);
            size.height = std::max(size.height, face->getContentSize().height);
        }
    for (GXNode* face : {_frontNode, _backNode})
        if (face) {
            face->ignoreAnchorPointForPosition(false);
            face->setAnchorPoint(GXPoint(0.5f, 0.5f));
            face->setPosition(GXPoint(size.width * 0.5f, size.height * 0.5f));
        }
    setContentSize(size);
}

void GXDoubleSidedLayer::visitChild(GXNode* child)
{
    if (child != _frontNode && child != _backNode) {
        child->visit();
        return;
    }
    // Culling is on for the faces alone; other children are drawn from both sides unless it was on
    // before.
    GLboolean wasOn = glIsEnabled(GL_CULL_FACE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    child->visit();
    if (!wasOn)
        glDisable(GL_CULL_FACE);
}

void GXDoubleSidedLayer::onNodeLoaded(GXNode* node, extension::GXNodeLoader* loader)
{
    GXSmartLayer::onNodeLoaded(node, loader);
    if (!_pendingFaceTags)
        return;
    // Taking the tags out first makes this happen once; later calls leave the faces as they are.
    std::unique_ptr<PendingFaceTags> tags = std::move(_pendingFaceTags);
    if (tags->hasFrontTag)
        setFrontNode(getChildByTag(tags->frontTag));
    if (tags->hasBackTag)
        setBackNode(getChildByTag(tags->backTag));
}

GXRotateCamera* GXDoubleSidedLayer::createFlip(float duration, const kmVec3& axis, float startAngle)
{
    // Half a turn from the starting angle ends on the opposite face: 0 runs to 180, and 180 to
    // 360.
    return GXRotateCamera::create(duration, axis, 1.0f, startAngle, startAngle + 180.0f);
}

} // namespace gx
