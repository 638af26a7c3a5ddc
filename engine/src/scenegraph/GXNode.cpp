/*
 * Keeps the scene tree: nodes own their children, resolve their place against the parent, and draw
 * by walking down from the root. Setters mark cached matrices stale and stamp the ancestors as
 * changed, which also tells GXDamage what to redraw. A visit then rebuilds the matrix, draws
 * children with negative z, the node itself and the remaining children, and notes the window boxes
 * they covered, so a later frame can skip whole subtrees. Entering, leaving and cleanup pass down
 * the tree and resume, pause or drop scheduled calls and actions.
 */
#include "gx/GXNode.h"
#include "gx/GXAmbientChanges.h"
#include "gx/GXAction.h"
#include "gx/GXArray.h"
#include "gx/GXCamera.h"
#include "gx/GXComponent.h"
#include "gx/GXDamage.h"
#include "gx/GXGLProgram.h"
#include "gx/GXGrid.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXDictionary.h"
#include "gx/kazmath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace gx {

namespace {
// Shared by the whole tree; it settles the order among siblings with equal z.
unsigned int s_globalOrderOfArrival = 1;
GXScheduler* s_defaultScheduler = nullptr;
GXActionManager* s_defaultActionManager = nullptr;
// A static inside a function is built on first use, so a provider can be set even while other
// globals are still being initialised.
std::function<GXSize()>& windowSizeProvider() {
    static std::function<GXSize()> f;
    return f;
}
std::function<float()>& contentScaleProvider() {
    static std::function<float()> f;
    return f;
}
// Without a provider the window measures 0 by 0, so percent sizes of a node without a parent
// resolve to 0.
GXSize windowSize() { return windowSizeProvider() ? windowSizeProvider()() : GXSize(); }
float contentScale() { return contentScaleProvider() ? contentScaleProvider()() : 1.0f; }
// Nodes with work left to just before the next frame.
std::vector<GXNode*>& settlingNodes() {
    static std::vector<GXNode*> nodes;
    return nodes;
}
// Stamps only grow; a change counts either as one to show now or as an ambient one.
unsigned long long s_stamps = 1;
unsigned long long s_visualChanges = 1;
unsigned long long s_ambientChanges = 0;
int s_ambientDepth = 0;
// A change of colour or opacity leaves every node where it was drawn.
unsigned long long nextPaintStamp() {
    if (s_ambientDepth > 0) ++s_ambientChanges;
    else ++s_visualChanges;
    return ++s_stamps;
}
// A geometry change is a paint change that GXDamage is told about first; both draw on the same
// stamp counter.
unsigned long long nextStamp() {
    GXDamage::noteGeometryChange();
    return nextPaintStamp();
}
// The tolerance is absolute, about 1.2e-7. Floats near 100 lie some 7.6e-6 apart, so there it
// amounts to exact equality, while tiny differences around zero are ignored.
bool nearlyEqual(const GXPoint& a, const GXPoint& b) {
    return std::fabs(a.x - b.x) < FLT_EPSILON && std::fabs(a.y - b.y) < FLT_EPSILON;
}
} // namespace

void GXNode::setRootContainerProvider(std::function<GXSize()> size, std::function<float()> scale) {
    windowSizeProvider() = std::move(size);
    contentScaleProvider() = std::move(scale);
}
// Nodes take the default in their constructor, so a change here reaches just those made
// afterwards. The pointer is not retained here.
void GXNode::setDefaultScheduler(GXScheduler* scheduler) { s_defaultScheduler = scheduler; }
GXScheduler* GXNode::defaultScheduler() { return s_defaultScheduler; }
void GXNode::setDefaultActionManager(GXActionManager* manager) { s_defaultActionManager = manager; }

GXNode::GXNode()
    : m_sAdditionalTransform(GXAffineTransformMakeIdentity()),
      m_sTransform(GXAffineTransformMakeIdentity()),
      m_sInverse(GXAffineTransformMakeIdentity()),
      m_pScheduler(s_defaultScheduler),
      m_pActionManager(s_defaultActionManager) {
    if (m_pScheduler) m_pScheduler->retain();
    if (m_pActionManager) m_pActionManager->retain();
}

GXNode::~GXNode() {
    if (m_bPainted || m_bChangeListed) GXDamage::forget(this);
    GXDamage::forgetMoved(this);
    // m_bSettlePending says that the node is in the list, so find has a match; erasing the end
    // iterator would be undefined. The list holds plain pointers, hence the removal.
    if (m_bSettlePending) settlingNodes().erase(std::find(settlingNodes().begin(), settlingNodes().end(), this));
    if (m_bAnimationLayer) GXDamage::forgetLayer(this);
    // cleanup() spares the actions of such a node, so this is where they go.
    if (m_bKeepActions && m_pActionManager) m_pActionManager->removeAllActionsFromTarget(this);
    if (m_pActionManager) m_pActionManager->release();
    if (m_pScheduler) m_pScheduler->release();
    if (m_pUserObject) m_pUserObject->release();
    if (m_pChildren) {
        // A child retained elsewhere can outlive this node and must not keep a pointer to it.
        for (GXObject* o : *m_pChildren) static_cast<GXNode*>(o)->m_pParent = nullptr;
        m_pChildren->release();
    }
    if (m_pCamera) m_pCamera->release();
    if (m_pShaderProgram) m_pShaderProgram->release();
    if (m_pGrid) m_pGrid->release();
    delete m_pComponentContainer;
    if (m_pExtraProperties) m_pExtraProperties->release();
    if (m_userDataDeleter && m_pUserData) m_userDataDeleter(m_pUserData);
}

GXNode* GXNode::create() {
    auto* n = new GXNode();
    if (!n->init()) {
        delete n;
        return nullptr;
    }
    n->autorelease();
    return n;
}

bool GXNode::init() { return true; }

// Inside a parent, reorderChild also gives the node a new arrival number, so it lands on top of
// siblings with the same z, even when z did not change.
void GXNode::setZOrder(int z) {
    _setZOrder(z);
    if (m_pParent) m_pParent->reorderChild(this, z);
}

unsigned long long GXNode::visualChangeCount() { return s_visualChanges; }

void GXNode::settleBeforeDrawing() {
    if (m_bSettlePending) return;
    m_bSettlePending = true;
    settlingNodes().push_back(this);
}

void GXNode::settlePending() {
    std::vector<GXNode*> nodes;
    // Swapping leaves an empty list to collect what settle() queues; that work waits for the next
    // call.
    nodes.swap(settlingNodes());
    // The flags are cleared for the whole batch before the first settle(), otherwise a node asking
    // again from inside it would be turned away as already queued.
    for (GXNode* node : nodes) node->m_bSettlePending = false;
    for (GXNode* node : nodes) {
        // Holds the node while settle() runs, in case that drops the last other reference.
        GXObjectPtr<GXNode> keep(node);
        node->settle();
    }
}

void GXNode::noteVisualChange() {
    nextStamp();
    GXDamage::noteChangeUnder();
}

// Gives this node and its ancestors the same stamp on the way to the root, so a holder of some
// node's picture can tell from that node alone that something below it changed. The same walk
// finds the root and whether the path passes through the layer GXDamage keeps.
void GXNode::stampUp(unsigned long long stamp, bool geometry, GXNode* changed, bool moved, bool added,
                     const GXNode* removed) {
    GXNode* root = this;
    bool inKeptLayer = false;
    for (GXNode* n = this; n; n = n->m_pParent) {
        n->m_uContentStamp = stamp;
        inKeptLayer = inKeptLayer || n == GXDamage::layerKept();
        root = n;
    }
    GXDamage::noteChange(root, inKeptLayer, geometry, changed, moved, added, removed);
}

void GXNode::noteContentChanged() { stampUp(nextStamp(), true, this); }

// Unlike noteContentChanged, this leaves GXDamage's geometry count alone: boxes noted for earlier
// frames still hold, as nothing moved.
void GXNode::notePaintChanged() {
    stampUp(nextPaintStamp(), false);
    GXDamage::notePainted(this);
}

void GXNode::notePlacementChanged() {
    // The parent's picture changes; what moved is this subtree, as a whole.
    if (m_pParent) {
        GXDamage::noteMove(this, s_ambientDepth > 0);
        // Stamping starts at the parent. The node's own content stamp stays as it was, because its
        // content looks the same in its own coordinates.
        m_pParent->stampUp(nextStamp(), true, this, true);
        return;
    }
    nextStamp();
    GXDamage::noteChange(this, false, true);
}

void GXNode::setAnimationLayer(bool layer) {
    if (layer == m_bAnimationLayer) return;
    m_bAnimationLayer = layer;
    if (!layer) GXDamage::forgetLayer(this);
}

// A depth rather than a flag, so these objects can be nested: changes count as ambient until the
// outermost one is destroyed.
AmbientChanges::AmbientChanges() { ++s_ambientDepth; }
AmbientChanges::~AmbientChanges() { --s_ambientDepth; }
unsigned long long AmbientChanges::count() { return s_ambientChanges; }

void GXNode::setVisible(bool visible) {
    if (visible == m_bVisible) return;
    m_bVisible = visible;
    // The flag is already stored, but a node that shows nothing causes no redraw.
    if (showsNothing()) return;
    // Shown or hidden where it was drawn: its parent's picture changes, and its own box.
    const unsigned long long stamp = nextPaintStamp();
    if (m_pParent) m_pParent->stampUp(stamp, false);
    else GXDamage::noteChange(this, false, false);
    GXDamage::notePainted(this);
}

// Both matrices go stale together, since the inverse is computed from the forward one. They are
// rebuilt when next asked for, so ten setters in a row cost one rebuild.
#define GX_DIRTY() (m_bTransformDirty = m_bInverseDirty = true, notePlacementChanged())
// Setting a value a node already has changes nothing on screen.
#define GX_SET(member, value) \
    if (member == value) return; \
    member = value; \
    GX_DIRTY()
void GXNode::setScaleX(float s) { GX_SET(m_fScaleX, s); }
void GXNode::setScaleY(float s) { GX_SET(m_fScaleY, s); }
void GXNode::setScale(float s) {
    if (m_fScaleX == s && m_fScaleY == s) return;
    m_fScaleX = m_fScaleY = s;
    GX_DIRTY();
}
// Equal angles turn the node as a rigid shape; the X and Y setters can make them differ, which
// slants it.
void GXNode::setRotation(float d) {
    if (m_fRotationX == d && m_fRotationY == d) return;
    m_fRotationX = m_fRotationY = d;
    GX_DIRTY();
}
void GXNode::setRotationX(float d) { GX_SET(m_fRotationX, d); }
void GXNode::setRotationY(float d) { GX_SET(m_fRotationY, d); }
void GXNode::setSkewX(float d) { GX_SET(m_fSkewX, d); }
void GXNode::setSkewY(float d) { GX_SET(m_fSkewY, d); }
#undef GX_SET

void GXNode::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore == m_bIgnoreAnchorPointForPosition) return;
    m_bIgnoreAnchorPointForPosition = ignore;
    GX_DIRTY();
}

void GXNode::getPosition(float* x, float* y) const {
    if (x) *x = m_obPosition.x;
    if (y) *y = m_obPosition.y;
}

void GXNode::setPosition(const GXPoint& p) { setPositionAttributes(PositionAttributes(p, 0)); }

void GXNode::setPositionAttributes(const PositionAttributes& a) {
    // The unresolved value is kept beside the result, so it can be resolved again when the parent
    // or its size changes. Storing it comes before the early return, because a new type may give
    // the same point today and another one later.
    m_positionAttributes = a;
    // Absolute positions (the common case, and every setPosition) need neither container nor scale.
    GXPoint p = a.type == 0 ? a.value
                            : extension::getAbsolutePosition(a.value, a.type, m_pParent,
                                                             m_pParent ? m_pParent->getContentSize() : windowSize(),
                                                             contentScale());
    if (nearlyEqual(p, m_obPosition)) return;
    GXPoint old = m_obPosition;
    m_obPosition = p;
    onPositionChanged(old);
}

void GXNode::onPositionChanged(const GXPoint&) { GX_DIRTY(); }

void GXNode::setContentSize(const GXSize& size) { setContentSizeAttributes(SizeAttributes(size, 0)); }

GXSize GXNode::setConstrainedContentSize(const GXSize& size, GXSize::Dimension) {
    setContentSize(size);
    return m_obContentSize;
}

// Resolved against the parent's size, or the window's without a parent. An unchanged result stops
// here, which also ends the chain of updates through the children.
void GXNode::setContentSizeAttributes(const SizeAttributes& a) {
    m_contentSizeAttributes = a;
    GXSize s = extension::getAbsoluteSize(a.value, a.type, m_pParent ? m_pParent->getContentSize() : windowSize(),
                                          contentScale());
    if (std::fabs(s.width - m_obContentSize.width) < FLT_EPSILON &&
        std::fabs(s.height - m_obContentSize.height) < FLT_EPSILON)
        return;
    GXSize old = m_obContentSize;
    m_obContentSize = s;
    onSizeChanged(old);
}

void GXNode::onSizeChanged(const GXSize&) {
    // The anchor in points depends on the size and must be current before the matrix or the parent
    // adjustments use it.
    m_obAnchorPointInPoints = GXPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
    GX_DIRTY();
    adjustmentsFromParent();
    if (!m_pChildren) return;
    for (GXObject* o : *m_pChildren) {
        auto* child = static_cast<GXNode*>(o);
        // Resolves the stored values against the new size. A child placed 10 below the top moves
        // from y = 90 to y = 190 when the height goes from 100 to 200.
        child->setPositionAttributes(child->m_positionAttributes);
        child->setContentSizeAttributes(child->m_contentSizeAttributes);
        child->adjustmentsFromParent();
        child->updateLayout(true);
    }
}

void GXNode::setAnchorPoint(const GXPoint& p) {
    if (nearlyEqual(p, m_obAnchorPoint)) return;
    GXPoint old = m_obAnchorPoint;
    m_obAnchorPoint = p;
    m_obAnchorPointInPoints = GXPoint(m_obContentSize.width * p.x, m_obContentSize.height * p.y);
    onAnchorChanged(old);
}

void GXNode::onAnchorChanged(const GXPoint&) {
    GX_DIRTY();
    if (!m_pChildren) return;
    for (GXObject* o : *m_pChildren) {
        auto* child = static_cast<GXNode*>(o);
        child->setPositionAttributes(child->m_positionAttributes);
    }
}

// --- children ---

void GXNode::childrenAlloc() {
    m_pChildren = new GXArray(4);
}

unsigned int GXNode::getChildrenCount() const { return m_pChildren ? m_pChildren->count() : 0; }

GXNode* GXNode::getChildByTag(int tag) const {
    if (!m_pChildren) return nullptr;
    for (GXObject* o : *m_pChildren)
        if (static_cast<GXNode*>(o)->m_nTag == tag) return static_cast<GXNode*>(o);
    return nullptr;
}

// Looks two levels down: a child itself, then that child's own children, before the next child. A
// tag that sits deeper gives null.
GXNode* GXNode::getFirstDescendantByTag(int tag) const {
    if (!m_pChildren) return nullptr;
    for (GXObject* o : *m_pChildren) {
        auto* child = static_cast<GXNode*>(o);
        if (child->m_nTag == tag) return child;
        if (GXNode* found = child->getChildByTag(tag)) return found;
    }
    return nullptr;
}

// Walks up from the given node, so a node counts as its own ancestor, and null gives false.
bool GXNode::isAncestor(const GXNode* node) const {
    for (const GXNode* n = node; n; n = n->m_pParent)
        if (n == this) return true;
    return false;
}

// The child must not be null here: its z order and tag are read before the null test in the
// three-argument version.
void GXNode::addChild(GXNode* child) { addChild(child, child->getZOrder(), child->getTag()); }
void GXNode::addChild(GXNode* child, int zOrder) { addChild(child, zOrder, child->getTag()); }

// Appends at the end and leaves the sorting to the next visit or onEnter. The array must exist,
// which addChild sees to.
void GXNode::insertChild(GXNode* child, int z) {
    m_bReorderChildDirty = true;
    m_pChildren->addObject(child);
    child->_setZOrder(z);
}

void GXNode::addChild(GXNode* child, int zOrder, int tag) {
    if (!child || child->m_pParent == this) return;
    // Leaving the old parent can drop the last reference; this one carries the child across until
    // the release at the end.
    child->retain();
    bool childWasRunning = child->m_bRunning;
    if (GXNode* oldParent = child->m_pParent) {
        bool parentRunning = oldParent->m_bRunning;
        // Posing as stopped keeps detachChild from sending the child its exit calls. A running
        // child so moves without pausing its actions, and childWasRunning below spares it a second
        // onEnter.
        oldParent->m_bRunning = false;
        child->removeFromParentAndCleanup(false);
        oldParent->m_bRunning = parentRunning;
    }
    if (!m_pChildren) childrenAlloc();
    insertChild(child, zOrder);
    child->m_nTag = tag;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->setParent(this);
    child->m_drawnBox.addedMark = GXDamage::addedMark();
    // The rest of the content stays: the child shows where it now lies.
    stampUp(nextStamp(), true, child, false, true);
    if (!childWasRunning && m_bRunning) {
        child->onEnter();
        // A child added to a running node has no transition to wait for, so both calls come at
        // once.
        child->onEnterTransitionDidFinish();
    }
    child->release();
}

// Resolves the place and size anew, since percent values and distances from an edge mean something
// else in another container. With null they refer to the window.
void GXNode::setParent(GXNode* parent) {
    m_pParent = parent;
    setPositionAttributes(m_positionAttributes);
    setContentSizeAttributes(m_contentSizeAttributes);
    if (parent) adjustmentsFromParent();
}

void GXNode::removeFromParent() { removeFromParentAndCleanup(true); }

void GXNode::removeFromParentAndCleanup(bool cleanup) {
    if (m_pParent) m_pParent->removeChild(this, cleanup);
}

void GXNode::removeChild(GXNode* child) { removeChild(child, true); }

void GXNode::removeChild(GXNode* child, bool cleanup) {
    if (!m_pChildren || !child || !m_pChildren->containsObject(child)) return;
    detachChild(child, cleanup);
}

// The child exits and cleans up while its parent is still set, so its handlers can reach it. The
// parent pointer is cleared before removeObject, which may destroy the child.
void GXNode::detachChild(GXNode* child, bool doCleanup) {
    if (m_bRunning) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) child->cleanup();
    child->setParent(nullptr);
    m_pChildren->removeObject(child);
    // What changes is where the child drew.
    stampUp(nextStamp(), true, this, false, false, child);
}

void GXNode::removeChildByTag(int tag) { removeChildByTag(tag, true); }

void GXNode::removeChildByTag(int tag, bool cleanup) {
    if (GXNode* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void GXNode::removeAllChildren() { removeAllChildrenWithCleanup(true); }

// Does the steps of detachChild for the children, then empties the array and stamps once. Here too
// the parent pointers are cleared before the references go.
void GXNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (!m_pChildren || m_pChildren->count() == 0) return;
    for (GXObject* o : *m_pChildren) {
        auto* child = static_cast<GXNode*>(o);
        if (!child) break;
        if (m_bRunning) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->setParent(nullptr);
    }
    m_pChildren->removeAllObjects();
    noteContentChanged();
}

// Marks the order as stale without moving anything in the array, so callers may do this while
// going through the children by index.
void GXNode::reorderChild(GXNode* child, int zOrder) {
    m_bReorderChildDirty = true;
    // Only where the child lies does the order of what is drawn change.
    stampUp(nextStamp(), true, child);
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setZOrder(zOrder);
}

// Takes the present array order as the z order: children with z 5, 5, 9 get 0, 1, 2.
void GXNode::reorderChildrenByHierarchy() {
    if (!m_pChildren) return;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i)
        reorderChild(static_cast<GXNode*>(m_pChildren->objectAtIndex(i)), static_cast<int>(i));
}

// An insertion sort, which costs little on a list that is nearly in order. Keys (z, arrival) of
// (0, 7), (-1, 9), (0, 5) end up as (-1, 9), (0, 5), (0, 7).
void GXNode::sortAllChildren() {
    if (!m_bReorderChildDirty || !m_pChildren) return;
    GXObject** arr = m_pChildren->data->arr;
    int n = static_cast<int>(m_pChildren->count());
    auto less = [](GXNode* a, GXNode* b) {
        // Strictly less, so equal keys keep their places. That matters because visit() resets
        // arrival numbers to 0 and many siblings then tie.
        return a->m_nZOrder < b->m_nZOrder ||
               (a->m_nZOrder == b->m_nZOrder && a->m_uOrderOfArrival < b->m_uOrderOfArrival);
    };
    for (int i = 1; i < n; ++i) {
        GXObject* temp = arr[i];
        int j = i - 1;
        while (j >= 0 && less(static_cast<GXNode*>(temp), static_cast<GXNode*>(arr[j]))) {
            arr[j + 1] = arr[j];
            --j;
        }
        arr[j + 1] = temp;
    }
    m_bReorderChildDirty = false;
}

void GXNode::setUserObject(GXObject* object) {
    // Retained before the old one is released, so setting the same object again cannot destroy it.
    if (object) object->retain();
    if (m_pUserObject) m_pUserObject->release();
    m_pUserObject = object;
}

// --- life cycle ---

void GXNode::onEnter() {
    // Sorting first lets the children enter in the order they are drawn. They enter before this
    // node counts as running.
    sortAllChildren();
    if (m_pChildren)
        for (GXObject* o : *m_pChildren) static_cast<GXNode*>(o)->onEnter();
    resumeSchedulerAndActions();
    m_bRunning = true;
    if (m_pComponentContainer) m_pComponentContainer->onEnter();
}

void GXNode::onEnterTransitionDidFinish() {
    if (m_pChildren)
        for (GXObject* o : *m_pChildren) static_cast<GXNode*>(o)->onEnterTransitionDidFinish();
}

void GXNode::onExitTransitionDidStart() {
    if (m_pChildren)
        for (GXObject* o : *m_pChildren) static_cast<GXNode*>(o)->onExitTransitionDidStart();
}

// Here the node stops first and its children after it, the reverse of onEnter.
void GXNode::onExit() {
    if (m_pComponentContainer) m_pComponentContainer->onExit();
    pauseSchedulerAndActions();
    m_bRunning = false;
    if (m_pChildren)
        for (GXObject* o : *m_pChildren) static_cast<GXNode*>(o)->onExit();
}

// Drops the scheduled calls of the whole subtree. Actions go too, except on a node that has
// m_bKeepActions set, which the destructor then takes care of.
void GXNode::cleanup() {
    if (!m_bKeepActions) stopAllActions();
    unscheduleAllSelectors();
    if (m_pChildren)
        for (GXObject* o : *m_pChildren) static_cast<GXNode*>(o)->cleanup();
}

void GXNode::visit() {
    if (!m_bVisible) {
        // Left in place by the moves since the last frame, it draws where it
        // was when shown again (a glow that comes back beside a pulsing button).
        if (GXDamage::hiddenHeldThroughMoves(this)) GXDamage::carryOver(this);
        return;
    }
    // Tested before anything is pushed, so a skipped subtree costs no matrix work and leaves the
    // stack balanced.
    if (outsideLimitedFrame()) return;
    if (m_pParent) adjustmentsFromParent();
    kmGLPushMatrix();
    GXGridBase* grid = m_pGrid && m_pGrid->isActive() ? m_pGrid : nullptr;
    if (grid) grid->beforeDraw();
    transform();
    if (m_pChildren && m_pChildren->count() > 0) {
        sortAllChildren();
        unsigned int i = 0;
        unsigned int n = m_pChildren->count();
        for (; i < n; ++i) {
            auto* child = static_cast<GXNode*>(m_pChildren->objectAtIndex(i));
            // The list is sorted, so the first child with z of 0 or more ends the part below the
            // node. With z of -1, 0 and 2, the first is drawn, then the node, then the other two
            // on top.
            if (!child || child->m_nZOrder >= 0) break;
            child->visit();
        }
        drawNotingBlank();
        // The count is read again on each round, because a visit or the node's own draw may change
        // the list.
        for (; i < m_pChildren->count(); ++i) {
            auto* child = static_cast<GXNode*>(m_pChildren->objectAtIndex(i));
            if (child) child->visit();
        }
    } else {
        drawNotingBlank();
    }
    // The array now holds the order itself, so the number is no longer needed. A sibling added or
    // reordered later gets a number above 0 and sorts behind those of equal z.
    m_uOrderOfArrival = 0;
    if (grid) grid->afterDraw(this);
    // Runs after the children, whose boxes it joins, and before the pop, while the node's own
    // matrix is still on the stack.
    noteDrawnSubtree();
    kmGLPopMatrix();
}

// An unchanged draw count means draw() put nothing on screen. Children are visited outside this
// call, so their draws do not count.
void GXNode::drawNotingBlank() {
    const unsigned int draws = g_uNumberOfDraws;
    draw();
    if (GXDamage::isCover(this)) GXDamage::coverDrawn(this);
    m_drawnBox.blank = g_uNumberOfDraws == draws;
}

// True means the whole subtree can be left out of this frame. In doubt it answers false, which
// costs a needless draw but loses nothing on screen.
bool GXNode::outsideLimitedFrame() {
    if (GXDamage::watchingLayers()) return GXDamage::leftOutUnderLayer(this);
    if (GXDamage::hiddenUnderCover(this)) return true;
    if (!GXDamage::limited() || !m_drawnBox.subtreeKnown) return false;
    const bool current = m_drawnBox.epoch == GXDamage::epoch();
    // A box from an earlier epoch counts just when GXDamage finds that it held through the moves
    // since.
    if (!current && !GXDamage::heldThroughMoves(this)) return false;
    if (GXDamage::mayDrawIn(m_drawnBox.subtree, GXDamage::clip())) return false;
    // An old box that was relied on is carried over, as transform() will not run this time to note
    // a new one.
    if (!current) GXDamage::carryOver(this);
    GXDamage::noteSkipped();
    return true;
}

// Joins the boxes of the visible subtree into pixels. False means that some part is not known, and
// pixels may then already hold a few boxes, so it should not be used.
bool GXNode::addDrawnBox(GXRect& pixels) const {
    if (!m_bVisible) return true;
    if (m_drawnBox.epoch != GXDamage::epoch() || !drawsInsideContentBox()) return false;
    // A container that draws nothing itself (a layer as large as the window) adds only its children.
    if (!m_drawnBox.blank) pixels = GXDamage::unite(pixels, m_drawnBox.own);
    if (m_pChildren)
        for (const GXObject* o : *m_pChildren)
            if (!static_cast<const GXNode*>(o)->addDrawnBox(pixels)) return false;
    return true;
}

// Hidden children count too: shown again, they draw where they were.
void GXNode::noteDrawnSubtree() {
    const unsigned long long epoch = GXDamage::epoch();
    if (!GXDamage::noting() || m_drawnBox.epoch != epoch) return;
    bool known = drawsInsideContentBox(), drawnKnown = true;
    GXRect box = m_drawnBox.own, drawn, local;
    if (!m_drawnBox.blank) {
        // A null rectangle means the node drew nothing, which is known just as well as a box is.
        if (known) drawn = m_drawnBox.own;
        else drawnKnown = drawnRect(local) && (local.isNull() || GXDamage::windowBox(local, drawn));
    }
    if (m_pChildren)
        for (GXObject* o : *m_pChildren) {
            const auto* node = static_cast<GXNode*>(o);
            const DrawnBox& child = node->m_drawnBox;
            // A child that was skipped this frame still counts when GXDamage says its older box
            // holds.
            const bool holds = GXDamage::boxHolds(child.epoch, child.underEpoch);
            known = known && holds && child.subtreeKnown;
            if (known) box = GXDamage::unite(box, child.subtree);
            if (!node->m_bVisible) continue;
            drawnKnown = drawnKnown && holds && child.drawnKnown;
            if (drawnKnown) drawn = GXDamage::unite(drawn, child.drawn);
        }
    m_drawnBox.subtree = box;
    m_drawnBox.subtreeKnown = known;
    m_drawnBox.drawn = drawn;
    m_drawnBox.drawnKnown = drawnKnown;
}

// The content box is the answer for a node that draws inside it; false tells the caller not to
// rely on the rectangle.
bool GXNode::drawnRect(GXRect& local) const {
    local = GXRect(GXPoint(), m_obContentSize);
    return drawsInsideContentBox();
}

void GXNode::noteDrawnPicture(const GXRect& pixels) {
    // Works just between transform(), which stamps the node with the current epoch, and the end of
    // that epoch.
    if (!GXDamage::noting() || m_drawnBox.epoch != GXDamage::epoch()) return;
    m_drawnBox.drawn = pixels;
    m_drawnBox.drawnKnown = m_drawnBox.pictured = true;
}

// In the parent's coordinates, from the node's own size; children that reach beyond it are not
// counted.
GXRect GXNode::boundingBox() {
    GXRect rect(0, 0, m_obContentSize.width, m_obContentSize.height);
    return GXRectApplyAffineTransform(rect, nodeToParentTransform());
}

// --- scheduling ---

void GXNode::setScheduler(GXScheduler* scheduler) {
    if (scheduler == m_pScheduler) return;
    if (scheduler) scheduler->retain();
    if (m_pScheduler) {
        // Scheduled calls are dropped, not moved to the new scheduler; whoever swaps it has to
        // schedule them again.
        m_pScheduler->unscheduleAllForTarget(this);
        m_pScheduler->release();
    }
    m_pScheduler = scheduler;
}

bool GXNode::isScheduled(SEL_SCHEDULE) const { return false; }
void GXNode::scheduleUpdate() { scheduleUpdateWithPriority(0); }
void GXNode::scheduleUpdateWithPriority(int priority) {
    // Passing !m_bRunning starts the call paused on a node that is not on stage; onEnter resumes
    // it. schedule() and runAction() do the same.
    if (m_pScheduler) m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
}
void GXNode::unscheduleUpdate() {
    if (m_pScheduler) m_pScheduler->unscheduleUpdateForTarget(this);
}
void GXNode::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f, kGXRepeatForever, 0.0f); }
void GXNode::schedule(SEL_SCHEDULE selector, float interval) { schedule(selector, interval, kGXRepeatForever, 0.0f); }
void GXNode::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    if (m_pScheduler && selector) m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_bRunning);
}
void GXNode::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0.0f, 0, delay); }
void GXNode::unschedule(SEL_SCHEDULE selector) {
    if (m_pScheduler && selector) m_pScheduler->unscheduleSelector(selector, this);
}
void GXNode::unscheduleAllSelectors() {
    if (m_pScheduler) m_pScheduler->unscheduleAllForTarget(this);
}
void GXNode::pauseSchedulerAndActions() {
    if (m_pScheduler) m_pScheduler->pauseTarget(this);
    if (m_pActionManager) m_pActionManager->pauseTarget(this);
}
void GXNode::resumeSchedulerAndActions() {
    if (m_pScheduler) m_pScheduler->resumeTarget(this);
    if (m_pActionManager) m_pActionManager->resumeTarget(this);
}

void GXNode::setActionManager(GXActionManager* manager) {
    if (manager == m_pActionManager) return;
    // Running actions end here and are not handed to the new manager.
    if (m_pActionManager) m_pActionManager->removeAllActionsFromTarget(this);
    if (manager) manager->retain();
    if (m_pActionManager) m_pActionManager->release();
    m_pActionManager = manager;
}

// Returns the action even when there is no manager to run it, so the result does not show that it
// started.
GXAction* GXNode::runAction(GXAction* action) {
    if (m_pActionManager && action) m_pActionManager->addAction(action, this, !m_bRunning);
    return action;
}
void GXNode::stopAllActions() {
    if (m_pActionManager) m_pActionManager->removeAllActionsFromTarget(this);
}
void GXNode::stopAction(GXAction* action) {
    if (m_pActionManager) m_pActionManager->removeAction(action);
}
void GXNode::stopActionByTag(int tag) {
    if (m_pActionManager) m_pActionManager->removeActionByTag(static_cast<unsigned int>(tag), this);
}
GXAction* GXNode::getActionByTag(int tag) {
    return m_pActionManager ? m_pActionManager->getActionByTag(static_cast<unsigned int>(tag), this) : nullptr;
}
unsigned int GXNode::numberOfRunningActions() {
    return m_pActionManager ? m_pActionManager->numberOfRunningActionsInTarget(this) : 0;
}

void GXNode::update(float dt) {
    // Fitted again on each update, since a rotation or a new size changes the scale that fits.
    if (m_bFitInParent && m_pParent) extension::setScaleToFit(this, 1.0f, m_pParent->getContentSize());
    if (m_pComponentContainer && !m_pComponentContainer->isEmpty()) m_pComponentContainer->visit(dt);
}

bool GXNode::addComponent(GXComponent* component) {
    if (!m_pComponentContainer) m_pComponentContainer = new GXComponentContainer(this);
    return m_pComponentContainer->add(component);
}

bool GXNode::removeComponent(const char* name) {
    return m_pComponentContainer ? m_pComponentContainer->remove(name) : false;
}

// Deletes the container along with its contents; addComponent makes a fresh one when needed.
void GXNode::removeAllComponents() {
    if (!m_pComponentContainer) return;
    m_pComponentContainer->removeAll();
    delete m_pComponentContainer;
    m_pComponentContainer = nullptr;
}

GXComponent* GXNode::getComponent(const char* name) const {
    return m_pComponentContainer ? m_pComponentContainer->get(name) : nullptr;
}

// --- transforms ---

GXAffineTransform GXNode::nodeToParentTransform() {
    if (m_bTransformDirty) {
        float x = m_obPosition.x, y = m_obPosition.y;
        if (m_bIgnoreAnchorPointForPosition) {
            // Adding the anchor makes the position name the lower left corner. At (0, 0) with an
            // anchor of (240, 160) points, x becomes 240, and the anchor step below takes 240 off
            // again at scale 1, or 480 at scale 2, which leaves -240: growth around the centre.
            x += m_obAnchorPointInPoints.x;
            y += m_obAnchorPointInPoints.y;
        }
        float cx = 1, sx = 0, cy = 1, sy = 0;
        if (m_fRotationX || m_fRotationY) {
            // Degrees to radians, negated so that positive angles turn clockwise: at 90 the point
            // (1, 0) goes to (0, -1).
            float rx = -m_fRotationX * 0.017453292f;
            float ry = -m_fRotationY * 0.017453292f;
            cx = std::cos(rx);
            sx = std::sin(rx);
            cy = std::cos(ry);
            sy = std::sin(ry);
        }
        bool needsSkew = m_fSkewX || m_fSkewY;
        bool anchorSet = std::fabs(m_obAnchorPointInPoints.x) >= FLT_EPSILON ||
                         std::fabs(m_obAnchorPointInPoints.y) >= FLT_EPSILON;
        // Without skew the anchor shift folds straight into x and y, which saves a matrix product.
        // With skew the shift has to go through the skew too, so it is applied after the product
        // below.
        if (!needsSkew && anchorSet) {
            float apx = m_obAnchorPointInPoints.x, apy = m_obAnchorPointInPoints.y;
            x += -apx * cy * m_fScaleX + apy * sx * m_fScaleY;
            y -= apx * sy * m_fScaleX + apy * cx * m_fScaleY;
        }
        m_sTransform = __GXAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);
        if (needsSkew) {
            GXAffineTransform skew = __GXAffineTransformMake(1.0f, std::tan(m_fSkewY * 0.017453292f),
                                                             std::tan(m_fSkewX * 0.017453292f), 1.0f, 0, 0);
            m_sTransform = GXAffineTransformConcat(skew, m_sTransform);
            if (anchorSet)
                m_sTransform = GXAffineTransformTranslate(m_sTransform, -m_obAnchorPointInPoints.x,
                                                          -m_obAnchorPointInPoints.y);
        }
        // Applied on top of the node's own matrix, in the parent's space. The flag is cleared, so
        // a later rebuild leaves it out unless setAdditionalTransform is called again.
        if (m_bAdditionalTransformDirty) {
            m_sTransform = GXAffineTransformConcat(m_sTransform, m_sAdditionalTransform);
            m_bAdditionalTransformDirty = false;
        }
        m_bTransformDirty = false;
    }
    return m_sTransform;
}

GXAffineTransform GXNode::parentToNodeTransform() {
    if (m_bInverseDirty) {
        m_sInverse = GXAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return m_sInverse;
}

GXAffineTransform GXNode::nodeToWorldTransform() {
    GXAffineTransform t = nodeToParentTransform();
    // Goes up to and including the root. Cameras and grids take no part, so this gives the plain
    // layout position.
    for (GXNode* p = m_pParent; p; p = p->m_pParent) t = GXAffineTransformConcat(t, p->nodeToParentTransform());
    return t;
}

// Not cached, because an ancestor can move without marking this node stale.
GXAffineTransform GXNode::worldToNodeTransform() { return GXAffineTransformInvert(nodeToWorldTransform()); }

void GXNode::setAdditionalTransform(const GXAffineTransform& t) {
    m_sAdditionalTransform = t;
    m_bTransformDirty = true;
    notePlacementChanged();
    m_bAdditionalTransformDirty = true;
}

void GXNode::transform() {
    GXAffineTransform t = nodeToParentTransform();
    kmMat4 m;
    kmMat4Identity(&m);
    // The matrix is stored by columns: 0 and 1 hold the x axis, 4 and 5 the y axis, and 12 to 14
    // the shift, with the node's depth last.
    m.mat[0] = t.a; m.mat[1] = t.b; m.mat[4] = t.c; m.mat[5] = t.d;
    m.mat[12] = t.tx; m.mat[13] = t.ty; m.mat[14] = m_fVertexZ;
    kmGLMultMatrix(&m);
    if (m_pCamera) {
        // The camera should turn around the anchor, so the origin moves there for locate() and
        // back afterwards.
        bool translate = m_obAnchorPointInPoints.x != 0.0f || m_obAnchorPointInPoints.y != 0.0f;
        if (translate) kmGLTranslatef(m_obAnchorPointInPoints.x, m_obAnchorPointInPoints.y, 0);
        m_pCamera->locate();
        if (translate) kmGLTranslatef(-m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y, 0);
    }
    if (GXDamage::noting()) {
        const GXDamage::Placement placement = GXDamage::placementNow();
        const bool placed = GXDamage::windowBox(placement, GXRect(GXPoint(), m_obContentSize), m_drawnBox.own);
        // Epoch 0 marks a node whose box could not be worked out, so the tests against the current
        // epoch treat it as unknown.
        m_drawnBox.epoch = placed ? GXDamage::epoch() : 0;
        m_drawnBox.underEpoch = m_drawnBox.notedUnder = GXDamage::geometryUnder();
        // The subtree starts as the node's own box and stays marked unknown until noteDrawnSubtree
        // has joined the children.
        m_drawnBox.subtree = m_drawnBox.drawn = m_drawnBox.own;
        m_drawnBox.subtreeKnown = m_drawnBox.drawnKnown = m_drawnBox.pictured = false;
        m_drawnBox.flat = GXDamage::flatMap(placement, m_drawnBox.toWindow);
        m_drawnBox.scissored = GXDamage::heldScissor(m_drawnBox.scissor);
    }
    // A visit of its own may draw without telling.
    m_drawnBox.blank = false;
}

void GXNode::setGrid(GXGridBase* grid) {
    noteContentChanged();
    // Retained before the old grid is released, so setting the same grid again is harmless.
    if (grid) grid->retain();
    if (m_pGrid) m_pGrid->release();
    m_pGrid = grid;
}

void GXNode::setShaderProgram(GXGLProgram* program) {
    if (program != m_pShaderProgram) noteContentChanged();
    GXGLProgram* next = program;
    if (next) next->retain();
    if (m_pShaderProgram) m_pShaderProgram->release();
    m_pShaderProgram = program;
}

GXCamera* GXNode::getCamera() {
    if (!m_pCamera) m_pCamera = new GXCamera(this);
    return m_pCamera;
}

// Recurses before it multiplies, so the matrices are applied from the root down. The node's own
// transform is left to the caller.
void GXNode::transformAncestors() {
    if (m_pParent) {
        m_pParent->transformAncestors();
        m_pParent->transform();
    }
}

void GXNode::updateTransform() {
    if (m_pChildren)
        for (GXObject* o : *m_pChildren) static_cast<GXNode*>(o)->updateTransform();
}

// --- layout ---

void GXNode::setFitInParent(bool fit) {
    m_bFitInParent = fit;
    adjustmentsFromParent();
}

void GXNode::setCenterInParent(bool center) {
    m_bCenterInParent = center;
    adjustmentsFromParent();
}

// Called when the parent or a size changes and again on each visit. That stays cheap, since the
// scale and position setters return early once the values settle.
void GXNode::adjustmentsFromParent() {
    if (!m_pParent) return;
    if (m_bFitInParent) extension::setScaleToFit(this, 1.0f, m_pParent->getContentSize());
    if (m_bCenterInParent) extension::centerNodeInParent(this, m_pParent);
}

void GXNode::addExtraProperties(GXObject* object, const std::string& name) {
    if (!m_pExtraProperties) m_pExtraProperties = new GXDictionary();
    m_pExtraProperties->setObject(object, name);
}

std::string GXNode::description() {
    std::string extra = getExtraDescription();
    if (!m_bVisible) extra += " HIDDEN";
    std::string d = "<" + getType() + " " + m_assignedName + " | Tag = " + std::to_string(m_nTag);
    if (!extra.empty()) d += ", " + extra;
    return d + ">";
}

// --- layout helpers shared with the layout loaders ---

namespace extension {

// In a container of 480 by 320 the point (10, 20) gives (10, 300) for type 1, (470, 300) for type
// 2 and (470, 20) for type 3. A given parent takes precedence over container, and an unknown type
// gives the origin.
GXPoint getAbsolutePosition(const GXPoint& p, int type, GXNode* parent, const GXSize& container, float scale) {
    GXSize c = parent ? parent->getContentSize() : container;
    float W = c.width, H = c.height;
    switch (type) {
        case 0: return p;
        case 1: return {p.x, H - p.y};
        case 2: return {W - p.x, H - p.y};
        case 3: return {W - p.x, p.y};
        // Percent positions truncate toward zero; trunc keeps that for values
        // no int can hold (a damaged layout's), where a cast is undefined.
        case 4: return {std::trunc(p.x * W / 100.0f), std::trunc(p.y * H / 100.0f)};
        case 5: return p * scale;
        default: return {0, 0};
    }
}

GXSize getAbsoluteSize(const GXSize& s, int type, const GXSize& c, float scale) {
    // Percent sizes round up, so 50 percent of 321 is 161 and neighbouring parts leave no gap.
    auto pct = [](float v, float of) { return std::ceil(v * of / 100.0f); };
    switch (type) {
        case 0: return s;
        case 1: return {pct(s.width, c.width), pct(s.height, c.height)};
        // The value is what is left free: (20, 20) in 480 by 320 gives 460 by 300.
        case 2: return {c.width - s.width, c.height - s.height};
        case 3: return {pct(s.width, c.width), s.height};
        case 4: return {s.width, pct(s.height, c.height)};
        case 5: return s * scale;
        // The height is a factor of the resolved width: (50, 0.5) in a width of 480 gives 240 by
        // 120. Type 7 does the same starting from the height.
        case 6: {
            float w = pct(s.width, c.width);
            return {w, w * s.height};
        }
        case 7: {
            float h = pct(s.height, c.height);
            return {h * s.width, h};
        }
        default: return s;
    }
}

// Picks the largest even scale at which the node, with its rotation, still fits. A node of 100 by
// 50 in 480 by 320 gets min(4.8, 6.4) = 4.8; turned by 90 degrees it measures 50 by 100 and gets
// 3.2.
void setScaleToFit(GXNode* node, float factor, const GXSize& size) {
    GXSize extent;
    // A scale of 0 cannot be divided out, so the plain content size is measured and the rotation
    // is ignored.
    if (node->getScaleX() == 0 || node->getScaleY() == 0) {
        extent = node->getContentSize();
    } else {
        // Takes the current scale out of the matrix; otherwise the result would depend on the last
        // fit and change from call to call.
        GXAffineTransform t = GXAffineTransformScale(node->nodeToParentTransform(), 1.0f / node->getScaleX(),
                                                     1.0f / node->getScaleY());
        GXRect r(0, 0, node->getContentSize().width, node->getContentSize().height);
        extent = GXRectApplyAffineTransform(r, t).size;
    }
    // An empty width or height gives 0 instead of a division by zero, and the node ends up with
    // scale 0.
    float rx = extent.width != 0 ? size.width / extent.width : 0;
    float ry = extent.height != 0 ? size.height / extent.height : 0;
    float s = std::min(rx, ry) * factor;
    if (s != node->getScaleX() || s != node->getScaleY()) node->setScale(s);
}

// For a node of 100 by 50 in 480 by 320 the corner is (190, 135). A centred anchor adds (50, 25)
// and gives (240, 160), before the parent's anchor is taken off. The node's scale is not counted.
void centerNodeInParent(GXNode* node, GXNode* parent) {
    GXSize ps = parent->getContentSize();
    GXSize ns = node->getContentSize();
    GXPoint p((ps.width - ns.width) / 2.0f, (ps.height - ns.height) / 2.0f);
    p = p + node->getAnchorPointInPoints() - parent->getAnchorPointInPoints();
    // setPosition stores an absolute position, so a percent or edge position the node had before
    // is replaced.
    node->setPosition(p);
}

} // namespace extension

} // namespace gx
