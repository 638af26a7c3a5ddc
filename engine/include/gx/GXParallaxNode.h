#pragma once
// A node that moves each child by a fraction (its ratio) of its own movement
// in the scene, so layers scroll at different speeds. Children added with a
// ratio and an offset are repositioned at the visit after the node's absolute
// position changed; children added through the node's plain addChild are
// drawn but never moved, and the unsigned-z addChild adds nothing.

#include "gx/GXNode.h"

namespace gx {

class GXArray;

// A child's parallax record: its ratio and offset; the child is not retained.
class GXPointObject : public GXObject {
public:
    static GXPointObject* create(const GXPoint& ratio, const GXPoint& offset);
    virtual const GXPoint& getRatio() const { return m_tRatio; }
    virtual void setRatio(const GXPoint& ratio) { m_tRatio = ratio; }
    virtual const GXPoint& getOffset() const { return m_tOffset; }
    virtual void setOffset(const GXPoint& offset) { m_tOffset = offset; }
    virtual GXNode* getChild() const { return m_pChild; }
    virtual void setChild(GXNode* child) { m_pChild = child; }

private:
    GXPoint m_tRatio;
    GXPoint m_tOffset;
    GXNode* m_pChild = nullptr;
};

class GXParallaxNode : public GXNode {
public:
    GXParallaxNode();
    ~GXParallaxNode() override;
    static GXParallaxNode* create();

    virtual GXArray* getParallaxArray() const { return m_pParallaxArray; }
    virtual void setParallaxArray(GXArray* array);
    using GXNode::addChild;
    virtual void addChild(GXNode* child, unsigned int z, int tag);
    virtual void addChild(GXNode* child, unsigned int z, const GXPoint& ratio, const GXPoint& offset);
    void removeChild(GXNode* child, bool cleanup) override;
    using GXNode::removeChild;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit() override;
    bool drawsInsideContentBox() const override { return false; }
    std::string getType() const override { return "GXParallaxNode"; }

private:
    GXPoint absolutePosition() const;

    GXPoint m_tLastPosition{-100, -100};
    GXArray* m_pParallaxArray = nullptr;
};

} // namespace gx
