/*
 * Moves each child at its own fraction of the node's movement, giving layers of apparent depth. A
 * record per child holds its ratio and offset, and visit uses them to reposition the children
 * whenever the node's summed position changes. Records and children are added and removed
 * together, because visit uses each record's child directly.
 */
#include "gx/GXParallaxNode.h"

#include "gx/GXArray.h"

#include <cmath>

namespace gx {

GXPointObject* GXPointObject::create(const GXPoint& ratio, const GXPoint& offset)
{
    auto* record = new GXPointObject();
    record->m_tRatio = ratio;
    record->m_tOffset = offset;
    return static_cast<GXPointObject*>(record->autorelease());
}

GXParallaxNode::GXParallaxNode() : m_pParallaxArray(new GXArray(5)) {}

GXParallaxNode::~GXParallaxNode()
{
    if (m_pParallaxArray)
        m_pParallaxArray->release();
}

GXParallaxNode* GXParallaxNode::create() { return static_cast<GXParallaxNode*>((new GXParallaxNode())->autorelease()); }

void GXParallaxNode::setParallaxArray(GXArray* array)
{
    // Retained before the old array is released, so passing the current one is harmless.
    if (array)
        array->retain();
    if (m_pParallaxArray)
        m_pParallaxArray->release();
    m_pParallaxArray = array;
}

// A child given without a ratio and offset is ignored, since visit would have no record to place
// it by.
void GXParallaxNode::addChild(GXNode*, unsigned int, int) {}

void GXParallaxNode::addChild(GXNode* child, unsigned int z, const GXPoint& ratio, const GXPoint& offset)
{
    if (!child)
        return;
    GXPointObject* record = GXPointObject::create(ratio, offset);
    record->setChild(child);
    if (!m_pParallaxArray)
        m_pParallaxArray = new GXArray(5);
    m_pParallaxArray->addObject(record);
    child->setPosition(GXPoint(m_obPosition.x * ratio.x + offset.x, m_obPosition.y * ratio.y + offset.y));
    GXNode::addChild(child, static_cast<int>(z), child->getTag());
}

// Drops the record before the child, so visit no longer tries to position it. The loop stops at
// the first match, before the shifted indices matter.
void GXParallaxNode::removeChild(GXNode* child, bool cleanup)
{
    for (unsigned int i = 0; m_pParallaxArray && i < m_pParallaxArray->count(); ++i) {
        auto* record = static_cast<GXPointObject*>(m_pParallaxArray->objectAtIndex(i));
        if (record->getChild() && record->getChild()->isEqual(child)) {
            m_pParallaxArray->removeObjectAtIndex(i, true);
            break;
        }
    }
    GXNode::removeChild(child, cleanup);
}

void GXParallaxNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (m_pParallaxArray)
        m_pParallaxArray->removeAllObjects();
    GXNode::removeAllChildrenWithCleanup(cleanup);
}

// Adds up plain positions along the parent chain; scale and rotation are not considered.
GXPoint GXParallaxNode::absolutePosition() const
{
    GXPoint position = m_obPosition;
    for (const GXNode* node = m_pParent; node; node = node->getParent())
        position += node->getPosition();
    return position;
}

void GXParallaxNode::visit()
{
    const GXPoint pos = absolutePosition();
    const float epsilon = 1.1920929e-7f;
    if (std::fabs(pos.x - m_tLastPosition.x) >= epsilon || std::fabs(pos.y - m_tLastPosition.y) >= epsilon) {
        for (unsigned int i = 0; m_pParallaxArray && i < m_pParallaxArray->count(); ++i) {
            auto* record = static_cast<GXPointObject*>(m_pParallaxArray->objectAtIndex(i));
            const GXPoint& r = record->getRatio();
            const GXPoint& o = record->getOffset();
            // Subtracts pos because the children already move with this node. With pos 100, ratio
            // 0.5 and offset 10, the child is set to -40 and appears at 60, which is 0.5 * 100 +
            // 10.
            record->getChild()->setPosition(GXPoint(r.x * pos.x - pos.x + o.x, r.y * pos.y - pos.y + o.y));
        }
        m_tLastPosition = pos;
    }
    // Runs after the repositioning so the children are drawn at their new places in the same
    // frame.
    GXNode::visit();
}

} // namespace gx
