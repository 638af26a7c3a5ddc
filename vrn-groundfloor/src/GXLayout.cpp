/*
 * Keeps a node and its children sized, placed and scaled relative to their parents. Setters and
 * load callbacks record unresolved geometry, flags and scale rules and mark the layout dirty;
 * onEnter, onSizeChanged, visit and enableLayout then call updateLayoutIfNeeded, which runs
 * relayout when the parent or the followed sibling has changed. With a shared director, relayout
 * runs at most once per frame. A pass works from the outside in: the layout's own geometry, then
 * its children, then the strategy, which needs the children's sizes.
 */
#include "groundfloor/GXLayout.h"

#include "gxext/layout/GXNodeLoader.h"

#include "gx/GXArray.h"
#include "gx/GXDirector.h"

#include <algorithm>
#include <cmath>

namespace gx {

namespace {
constexpr float kEpsilon = 1.1920929e-7f;

// A zero divisor gives 0 instead of infinity, so a node without a width or height gets factor 0 on
// that axis.
float ratio(float a, float b) { return b == 0 ? 0 : a / b; }

GXSize windowSize()
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getWinSize() : GXSize(0, 0);
}

float contentScale()
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
}
} // namespace

// Sets the node's scale from the ratio of size to its content size. Modes 1 and 2 follow width or
// height and ignore the limits; mode 3 takes the smaller ratio, so the node fits inside, and other
// nonzero modes take the larger, so it covers. For a 100 by 100 node in 200 by 100 the ratios are
// 2 and 1: mode 3 gives 1 and mode 4 gives 2, limits permitting.
void GXLayout::AutoScale::apply(GXNode* node, const GXSize& size) const
{
    if (mode == 0 || !node)
        return;
    GXSize c = node->getContentSize();
    float sx = ratio(size.width, c.width), sy = ratio(size.height, c.height);
    switch (mode) {
    case 1:
        node->setScale(sx);
        return;
    case 2:
        node->setScale(sy);
        return;
    case 3:
        // std::clamp needs a lower bound no greater than the upper one, so a maxScale below
        // minScale is raised to minScale.
        node->setScale(std::clamp(std::min(sx, sy), minScale, std::max(minScale, maxScale)));
        return;
    default:
        break;
    }
    node->setScale(std::clamp(std::max(sx, sy), minScale, std::max(minScale, maxScale)));
    if (mode != 5)
        return;
    // Mode 5 also shifts the scaled node to close a gap at an edge. With a width of 200 and a box
    // from -80 to 180, the right side is 20 short, so the origin moves to 200 - 260 = -60.
    GXRect box = node->boundingBox();
    GXPoint origin = box.origin;
    if (origin.x > 0)
        origin.x = 0;
    else if (size.width > box.getMaxX())
        origin.x = size.width - box.size.width;
    if (origin.y > 0)
        origin.y = 0;
    else if (size.height > box.getMaxY())
        origin.y = size.height - box.size.height;
    node->setBottomLeftOfBoundingBox(origin);
}

GXLayout::GXLayout() = default;
GXLayout::~GXLayout() = default;

GXLayout* GXLayout::create()
{
    auto* layout = new GXLayout();
    if (!layout->init()) {
        layout->release();
        return nullptr;
    }
    layout->autorelease();
    return layout;
}

std::string GXLayout::description() { return "<GXLayout | Tag = " + std::to_string(getTag()) + ">"; }

void GXLayout::setLayoutFlag(unsigned int bit, bool value)
{
    if (value)
        _layoutFlags |= bit;
    else
        _layoutFlags &= ~bit;
}

void GXLayout::addChild(GXNode* child, int zOrder, int tag)
{
    GXSmartLayer::addChild(child, zOrder, tag);
    if (_strategy)
        _strategy->onChildAdded(this, child);
    markDirty();
}

void GXLayout::removeChild(GXNode* child, bool cleanup)
{
    if (!child)
        return;
    // Holds the child until the strategy has been told, since the base call may drop the last
    // reference. The geometry map is keyed by pointer, so a record left behind could be picked up
    // by a later node at the same address.
    GXObjectPtr<GXNode> keep(child);
    GXSmartLayer::removeChild(child, cleanup);
    _childGeometry.erase(child);
    if (_strategy)
        _strategy->onChildRemoved(this, child);
    markDirty();
}

void GXLayout::onEnter()
{
    GXSmartLayer::onEnter();
    updateLayoutIfNeeded();
}

void GXLayout::onSizeChanged(const GXSize& oldSize)
{
    GXSmartLayer::onSizeChanged(oldSize);
    // Size changes made by a pass come back here, and the flag keeps them from starting a nested
    // one.
    if (!(_layoutFlags & LayoutInProgress))
        updateLayoutIfNeeded();
}

void GXLayout::visit()
{
    updateLayoutIfNeeded();
    GXSmartLayer::visit();
}

void GXLayout::enableLayout(bool enabled)
{
    setLayoutFlag(LayoutDisabled, !enabled);
    if (enabled)
        updateLayoutIfNeeded();
}

void GXLayout::updateLayout(bool now)
{
    if (now)
        layoutRecursively();
    else
        markDirty();
}

void GXLayout::setContentSizeAttributes(const SizeAttributes& attributes)
{
    GXSize container = m_pParent ? m_pParent->getContentSize() : windowSize();
    GXSize size = extension::getAbsoluteSize(attributes.value, attributes.type, container, contentScale());
    size.width = std::max(size.width, _minimumContentSize.width);
    size.height = std::max(size.height, _minimumContentSize.height);
    // Stored before the early return, so new attributes are kept even when they resolve to the
    // size the layout already has.
    m_contentSizeAttributes = attributes;
    if (std::fabs(size.width - getContentSize().width) <= kEpsilon &&
        std::fabs(size.height - getContentSize().height) <= kEpsilon)
        return;
    // The node's own setter with the absolute size, keeping the attributes as given.
    auto apply = [&] {
        GXSmartLayer::setContentSizeAttributes(SizeAttributes(size, 0));
        m_contentSizeAttributes = attributes;
    };
    if (_layoutFlags & LayoutInProgress) {
        apply();
        return;
    }
    // While this flag is set, applyRelativeGeometry skips the layout's own size record; otherwise
    // a pass started by this change could put the recorded size back.
    _layoutFlags |= SettingSizeFromAttributes;
    apply();
    markDirty();
    _layoutFlags &= ~SettingSizeFromAttributes;
}

void GXLayout::setResizeWidthToFitParentBounds(bool value)
{
    if (value == isResizeWidthToFitParentBounds())
        return;
    setLayoutFlag(ResizeWidthToFitParent, value);
    markDirty();
}

void GXLayout::setResizeHeightToFitParentBounds(bool value)
{
    if (value == isResizeHeightToFitParentBounds())
        return;
    setLayoutFlag(ResizeHeightToFitParent, value);
    markDirty();
}

void GXLayout::setMinimumContentSize(const GXSize& size)
{
    if ((size == _minimumContentSize))
        return;
    _minimumContentSize = size;
    GXSize current = getContentSize();
    // Raising the minimum grows the layout, but lowering it doesn't shrink it: 50 by 80 with a
    // minimum of 100 by 40 becomes 100 by 80.
    setContentSize(GXSize(std::max(current.width, size.width), std::max(current.height, size.height)));
}

void GXLayout::setSiblingTagToFitScale(int tag)
{
    if (tag == _siblingTagToFitScale)
        return;
    _siblingTagToFitScale = tag;
    markDirty();
}

GXLayout::AutoScale& GXLayout::childAutoScale(int tag, bool* created)
{
    auto it = _childAutoScales.find(tag);
    // Must be worked out before the return line, where operator[] inserts the missing entry.
    if (created)
        *created = it == _childAutoScales.end();
    return it != _childAutoScales.end() ? it->second : _childAutoScales[tag];
}

GXLayout::AutoScale& GXLayout::ownAutoScale(bool* created)
{
    if (created)
        *created = !_ownAutoScale;
    if (!_ownAutoScale)
        _ownAutoScale = std::make_unique<AutoScale>();
    return *_ownAutoScale;
}

void GXLayout::setStrategy(GXLayoutStrategy* strategy)
{
    _strategy.reset(strategy);
    markDirty();
}

void GXLayout::onChildPositionLoaded(GXNode*, GXNode* child, const GXPoint& point, int type, const GXSize&,
                                     const std::string&)
{
    // A child that is itself a layout keeps this record in its own map, filled by GXLayoutLoader,
    // so a second copy here would compete with it.
    if (!dynamic_cast<GXLayout*>(child))
        setChildRelativePosition(child, point, type, false);
}

void GXLayout::onChildSizeLoaded(GXNode*, GXNode* child, const GXSize& size, int type, const GXSize&)
{
    if (!dynamic_cast<GXLayout*>(child))
        setChildRelativeSize(child, size, type, false);
}

GXLayout::ChildGeometry* GXLayout::findGeometry(GXNode* node)
{
    auto it = _childGeometry.find(node);
    return it == _childGeometry.end() ? nullptr : &it->second;
}

void GXLayout::setChildRelativePosition(GXNode* node, const GXPoint& point, int type, bool ignore)
{
    auto& record = _childGeometry[node].position;
    bool changed = !record || !(record->value == point) || record->type != type || record->ignore != ignore;
    record = RelativeGeometry{point, type, ignore};
    if (changed)
        markDirty();
}

void GXLayout::setChildRelativeSize(GXNode* node, const GXSize& size, int type, bool ignore)
{
    // 0 by 0 counts as no size given and keeps any earlier record; with just one side 0, the size
    // is still stored.
    if (size.width == 0 && size.height == 0)
        return;
    auto& record = _childGeometry[node].size;
    GXPoint value(size.width, size.height);
    bool changed = !record || !(record->value == value) || record->type != type || record->ignore != ignore;
    record = RelativeGeometry{value, type, ignore};
    if (changed)
        markDirty();
}

// --- passes ---

void GXLayout::updateLayoutIfNeeded()
{
    // Leaves before the cached parent size and anchor are updated, so a change seen while disabled
    // or after this frame's pass is still noticed on a later call.
    if (!isLayoutEnabled() || !m_pParent || ranThisFrame())
        return;
    bool sizeChanged = false;
    const GXSize& parentSize = m_pParent->getContentSize();
    if (!(parentSize == _lastParentSize)) {
        _lastParentSize = parentSize;
        sizeChanged = true;
    }
    const GXPoint& anchor = m_pParent->getAnchorPoint();
    if (!(anchor == _lastParentAnchorPoint)) {
        _lastParentAnchorPoint = anchor;
        relayout();
        return;
    }
    if (!sizeChanged) {
        if (_siblingTagToFitScale < 0)
            return;
        GXNode* sibling = m_pParent->getChildByTag(_siblingTagToFitScale);
        if (!sibling || sibling->getScale() == getScale())
            return;
    }
    relayout();
}

bool GXLayout::anyControlsWidthOf(GXNode* node)
{
    // Climbs through directly nested layouts and stops at the first parent that isn't one, so an
    // outer strategy can also claim a node's width.
    for (GXLayout* l = this; l; l = dynamic_cast<GXLayout*>(l->getParent()))
        if (l->_strategy && l->_strategy->controlsWidthOf(l, node))
            return true;
    return false;
}

bool GXLayout::anyControlsHeightOf(GXNode* node)
{
    for (GXLayout* l = this; l; l = dynamic_cast<GXLayout*>(l->getParent()))
        if (l->_strategy && l->_strategy->controlsHeightOf(l, node))
            return true;
    return false;
}

void GXLayout::applyRelativeGeometry(GXNode* node)
{
    ChildGeometry* record = findGeometry(node);
    if (!record || !node->getParent())
        return;
    GXSize parentSize = node->getParent()->getContentSize();
    bool selfFromAttributes = node == this && (_layoutFlags & SettingSizeFromAttributes);
    if (!selfFromAttributes && record->size && !record->size->ignore) {
        GXSize stored(record->size->value.x, record->size->value.y);
        GXSize size = extension::getAbsoluteSize(stored, record->size->type, parentSize);
        // A side controlled by a strategy keeps its present value: if the record resolves to 120
        // by 40 and the width is controlled at 90, the node gets 90 by 40.
        if (anyControlsWidthOf(node))
            size.width = node->getContentSize().width;
        if (anyControlsHeightOf(node))
            size.height = node->getContentSize().height;
        node->setContentSize(size);
    }
    if (record->position && !record->position->ignore && !(_strategy && _strategy->positionsChild(this, node))) {
        GXNode* container = node->getParent();
        GXSize containerSize = container ? container->getContentSize() : windowSize();
        node->setPosition(extension::getAbsolutePosition(record->position->value, record->position->type, container,
                                                         containerSize, contentScale()));
    }
}

bool GXLayout::ranThisFrame() const
{
    return GXDirector::hasSharedInstance() && _lastPassFrame == GXDirector::sharedDirector()->getTotalFrames();
}

void GXLayout::relayout()
{
    // One pass per frame: a change made after this frame's pass waits for the next frame.
    if (ranThisFrame()) {
        markDirty();
        return;
    }
    // No return may be added between here and the end of the pass: a flag left set would block
    // layoutRecursively and the reaction to size changes.
    _layoutFlags |= LayoutInProgress;
    ++_passCount;
    if (GXDirector::hasSharedInstance())
        _lastPassFrame = GXDirector::sharedDirector()->getTotalFrames();
    applyRelativeGeometry(this);
    GXNode* parent = m_pParent;
    if (_siblingTagToFitScale >= 0 && parent)
        if (GXNode* sibling = parent->getChildByTag(_siblingTagToFitScale))
            setScale(sibling->getScale());
    // Scales the content size by wanted over present bounding size, so the node's own scale is
    // allowed for. With parent 300, extra 20, box 160 and content 80, the width becomes 320 / 160
    // * 80 = 160, which at scale 2 spans 320. It must follow the sibling scale above.
    if (parent && (_layoutFlags & (ResizeWidthToFitParent | ResizeHeightToFitParent))) {
        GXSize p = parent->getContentSize();
        GXRect b = boundingBox();
        GXSize c = getContentSize();
        if ((_layoutFlags & ResizeWidthToFitParent) && b.size.width != 0)
            c.width = (_extraParentFitSize.width + p.width) / b.size.width * c.width;
        if ((_layoutFlags & ResizeHeightToFitParent) && b.size.height != 0)
            c.height = (_extraParentFitSize.height + p.height) / b.size.height * c.height;
        setContentSize(c);
    }
    if (m_pChildren) {
        std::vector<GXNode*> children;
        for (GXObject* o : *m_pChildren)
            children.push_back(static_cast<GXNode*>(o));
        for (GXNode* child : children) {
            applyRelativeGeometry(child);
            auto it = _childAutoScales.find(child->getTag());
            if (it != _childAutoScales.end())
                it->second.apply(child, getContentSize());
        }
    }
    if (_strategy)
        _strategy->layout(this);
    // This layout's size may have changed, so the parent's strategy arranges its children again. A
    // parent in the middle of its own pass is left to finish it.
    if (auto* parentLayout = dynamic_cast<GXLayout*>(parent))
        if (!parentLayout->isInLayoutPass() && parentLayout->_strategy)
            parentLayout->_strategy->layout(parentLayout);
    // Skipped when a sibling's scale is followed, since both would set the same scale.
    if (_ownAutoScale && _siblingTagToFitScale < 0 && parent)
        _ownAutoScale->apply(this, parent->getContentSize());
    _layoutFlags &= ~LayoutInProgress;
}

void GXLayout::layoutRecursively()
{
    // A layout that follows neither a sibling nor its parent's bounds can be laid out without a
    // parent. A disabled layout also stops the descent to the layouts below it.
    bool free = _siblingTagToFitScale < 0 && !(_layoutFlags & (ResizeWidthToFitParent | ResizeHeightToFitParent));
    if (!(free || m_pParent) || !isLayoutEnabled() || isInLayoutPass())
        return;
    relayout();
    if (!m_pChildren)
        return;
    std::vector<GXLayout*> layouts;
    for (GXObject* o : *m_pChildren)
        if (auto* l = dynamic_cast<GXLayout*>(o))
            layouts.push_back(l);
    for (GXLayout* l : layouts)
        l->layoutRecursively();
}

} // namespace gx
