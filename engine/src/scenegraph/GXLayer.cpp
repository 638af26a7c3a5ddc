/*
 * Connects a window-sized node to touch, accelerometer and key input, and lets a multiplex show
 * one layer out of a list. The enable setters store a flag and reach the director's dispatchers
 * just while the layer runs; onEnter and onExit replay the flags, so a layer can be set up before
 * it is on stage. A script touch entry, when present, overrides the layer's own touch mode and
 * priority. The multiplex keeps its layers in m_pLayers and swaps one child, found through
 * m_nEnabledLayer.
 */
#include "gx/GXLayer.h"
#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXNotificationCenter.h"

namespace gx {

// The anchor sits in the middle, so scaling and rotation turn around the centre, while ignoring it
// for the position lets the position name the lower left corner.
GXLayer::GXLayer() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(GXPoint(0.5f, 0.5f));
}

GXLayer::~GXLayer() {
    if (m_pScriptTouchHandlerEntry) m_pScriptTouchHandlerEntry->release();
}

GXLayer* GXLayer::create() {
    auto* l = new GXLayer();
    if (!l->init()) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

// Fails without a director, because the size comes from its window; create() then deletes the
// layer and returns null.
bool GXLayer::init() {
    if (!GXDirector::hasSharedInstance()) return false;
    setContentSize(GXDirector::sharedDirector()->getWinSize());
    m_bTouchEnabled = false;
    m_bAccelerometerEnabled = false;
    return true;
}

void GXLayer::registerWithTouchDispatcher() {
    GXTouchDispatcher* d = GXDirector::sharedDirector()->getTouchDispatcher();
    if (!d) return;
    // The script entry decides alone: a multi-touch entry registers as a standard delegate and its
    // priority is not passed on.
    if (m_pScriptTouchHandlerEntry) {
        if (m_pScriptTouchHandlerEntry->isMultiTouches()) d->addStandardDelegate(this, 0);
        else
            d->addTargetedDelegate(this, m_pScriptTouchHandlerEntry->getPriority(),
                                   m_pScriptTouchHandlerEntry->getSwallowsTouches());
        return;
    }
    if (m_eTouchMode == kGXTouchesOneByOne) d->addTargetedDelegate(this, m_nTouchPriority, true);
    else d->addStandardDelegate(this, 0);
}

void GXLayer::registerScriptTouchHandler(int handler, bool isMultiTouches, int priority, bool swallowsTouches) {
    unregisterScriptTouchHandler();
    m_pScriptTouchHandlerEntry = GXTouchScriptHandlerEntry::create(handler, isMultiTouches, priority, swallowsTouches);
    // Pairs with the release in unregisterScriptTouchHandler and in the destructor; the entry must
    // outlive the call that made it.
    m_pScriptTouchHandlerEntry->retain();
}

void GXLayer::unregisterScriptTouchHandler() {
    if (m_pScriptTouchHandlerEntry) m_pScriptTouchHandlerEntry->release();
    m_pScriptTouchHandlerEntry = nullptr;
}

void GXLayer::setTouchEnabled(bool enabled) {
    if (enabled == m_bTouchEnabled) return;
    m_bTouchEnabled = enabled;
    // A layer that is not running keeps just the flag; registering is left to onEnter.
    if (!m_bRunning || !GXDirector::hasSharedInstance()) return;
    if (enabled) registerWithTouchDispatcher();
    else if (GXTouchDispatcher* d = GXDirector::sharedDirector()->getTouchDispatcher()) d->removeDelegate(this);
}

void GXLayer::setTouchMode(gxTouchesMode mode) {
    if (mode == m_eTouchMode) return;
    m_eTouchMode = mode;
    if (m_bTouchEnabled) {
        // The dispatcher learns the mode when a delegate is added, so the layer is taken out and
        // added again. Going through false and true makes both calls pass the early return; on a
        // stopped layer they merely flip the flag back.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void GXLayer::setTouchPriority(int priority) {
    if (priority == m_nTouchPriority) return;
    m_nTouchPriority = priority;
    if (m_bTouchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void GXLayer::setAccelerometerEnabled(bool enabled) {
    if (enabled == m_bAccelerometerEnabled) return;
    m_bAccelerometerEnabled = enabled;
    if (!m_bRunning || !GXDirector::hasSharedInstance()) return;
    if (GXAccelerometer* a = GXDirector::sharedDirector()->getAccelerometer()) a->setDelegate(enabled ? this : nullptr);
}

void GXLayer::setAccelerometerInterval(double interval) {
    // The interval is not stored: a call on a layer that is stopped or has the accelerometer off
    // is dropped, and onEnter does not bring it back.
    if (m_bAccelerometerEnabled && m_bRunning && GXDirector::hasSharedInstance())
        if (GXAccelerometer* a = GXDirector::sharedDirector()->getAccelerometer())
            a->setAccelerometerInterval(static_cast<float>(interval));
}

void GXLayer::onEnterTransitionDidFinish() {
    // Claimed a second time after onEnter, because an outgoing layer's onExit sets the delegate to
    // null and may run after this layer has entered.
    if (m_bAccelerometerEnabled && GXDirector::hasSharedInstance())
        if (GXAccelerometer* a = GXDirector::sharedDirector()->getAccelerometer()) a->setDelegate(this);
    GXNode::onEnterTransitionDidFinish();
}

void GXLayer::setKeypadEnabled(bool enabled) {
    if (enabled == m_bKeypadEnabled) return;
    m_bKeypadEnabled = enabled;
    if (!m_bRunning || !GXDirector::hasSharedInstance()) return;
    GXKeypadDispatcher* d = GXDirector::sharedDirector()->getKeypadDispatcher();
    if (enabled) d->addDelegate(this);
    else d->removeDelegate(this);
}

void GXLayer::onEnter() {
    bool director = GXDirector::hasSharedInstance();
    // Registering before GXNode::onEnter puts this layer into the dispatcher ahead of its
    // children, which enter inside that call.
    if (m_bTouchEnabled && director) registerWithTouchDispatcher();
    GXNode::onEnter();
    if (m_bAccelerometerEnabled && director)
        if (GXAccelerometer* a = GXDirector::sharedDirector()->getAccelerometer()) a->setDelegate(this);
    if (m_bKeypadEnabled && director) GXDirector::sharedDirector()->getKeypadDispatcher()->addDelegate(this);
}

void GXLayer::onExit() {
    if (GXDirector::hasSharedInstance()) {
        GXDirector* d = GXDirector::sharedDirector();
        if (m_bTouchEnabled && d->getTouchDispatcher()) d->getTouchDispatcher()->removeDelegate(this);
        if (m_bAccelerometerEnabled && d->getAccelerometer()) d->getAccelerometer()->setDelegate(nullptr);
        if (m_bKeypadEnabled && d->getKeypadDispatcher()) d->getKeypadDispatcher()->removeDelegate(this);
    }
    GXNode::onExit();
}

// --- multiplex ---

GXLayerMultiplex::~GXLayerMultiplex() {
    if (m_pLayers) m_pLayers->release();
}

GXLayerMultiplex* GXLayerMultiplex::create() {
    auto* m = new GXLayerMultiplex();
    if (!m->init()) {
        delete m;
        return nullptr;
    }
    m->m_pLayers = new GXArray(5);
    m->autorelease();
    return m;
}

GXLayerMultiplex* GXLayerMultiplex::createWithLayer(GXLayer* layer) {
    GXArray* layers = GXArray::createWithObject(layer);
    return createWithArray(layers);
}

GXLayerMultiplex* GXLayerMultiplex::createWithArray(GXArray* layers) {
    auto* m = new GXLayerMultiplex();
    if (!m->initWithArray(layers)) {
        delete m;
        return nullptr;
    }
    m->autorelease();
    return m;
}

// The entries go into an array of the multiplex's own, so later changes to the caller's array have
// no effect here. An empty array is accepted and shows nothing.
bool GXLayerMultiplex::initWithArray(GXArray* layers) {
    if (!GXLayer::init()) return false;
    m_pLayers = new GXArray(layers->count());
    m_pLayers->addObjectsFromArray(layers);
    m_nEnabledLayer = 0;
    if (m_pLayers->count() > 0) addChild(static_cast<GXNode*>(m_pLayers->objectAtIndex(0)));
    return true;
}

void GXLayerMultiplex::addLayer(GXLayer* layer) {
    if (!m_pLayers) m_pLayers = new GXArray(5);
    m_pLayers->addObject(layer);
}

void GXLayerMultiplex::switchTo(unsigned int n) {
    if (!m_pLayers || n >= m_pLayers->count()) return;
    // An enabled layer that was added to the list but not yet shown is no child, and removeChild
    // then does nothing.
    if (m_nEnabledLayer < m_pLayers->count())
        removeChild(static_cast<GXNode*>(m_pLayers->objectAtIndex(m_nEnabledLayer)), true);
    m_nEnabledLayer = n;
    addChild(static_cast<GXNode*>(m_pLayers->objectAtIndex(n)));
}

// With layers A, B, C and A shown, switching to 2 leaves placeholder, B, C, so a later switchTo(0)
// shows an empty node. Switching to the index already shown removes the layer and adds it again,
// and its slot is kept.
void GXLayerMultiplex::switchToAndReleaseMe(unsigned int n) {
    if (!m_pLayers || n >= m_pLayers->count()) return;
    // The shown layer leaves the list as well as the screen.
    GXNode* shown = m_nEnabledLayer < m_pLayers->count() ? static_cast<GXNode*>(m_pLayers->objectAtIndex(m_nEnabledLayer))
                                                         : nullptr;
    if (shown) removeChild(shown, true);
    unsigned int old = m_nEnabledLayer;
    m_nEnabledLayer = n;
    addChild(static_cast<GXNode*>(m_pLayers->objectAtIndex(n)));
    if (shown && old != n) {
        // Keep the indexes of the other layers: a placeholder takes the slot.
        GXNode* placeholder = GXNode::create();
        m_pLayers->replaceObjectAtIndex(old, placeholder);
    }
}

} // namespace gx
