/*
 * Keeps the colour and opacity set on a node apart from the ones displayed, which also include the
 * parent's. A setter stores the value and, if cascading is on, has the node recompute itself from
 * its parent; the update methods then multiply and hand the result down to the children.
 */
#include "gx/GXRGBAProtocol.h"
#include "gx/GXArray.h"

namespace gx {

void GXRGBAState::stateReset() {
    m_displayedOpacity = m_realOpacity = 255;
    m_displayedColor = m_realColor = gxColor3B{255, 255, 255};
    m_cascadeColorEnabled = m_cascadeOpacityEnabled = false;
}

void GXRGBAState::stateSetColor(GXNode* self, const gxColor3B& color) {
    m_displayedColor = m_realColor = color;
    if (!m_cascadeColorEnabled) return;
    // White is the neutral factor in the multiplication, so a parent that is missing, not
    // colourable or not cascading leaves the colour as set.
    gxColor3B parentColor{255, 255, 255};
    auto* parent = dynamic_cast<GXRGBAProtocol*>(self->getParent());
    if (parent && parent->isCascadeColorEnabled()) parentColor = parent->getDisplayedColor();
    dynamic_cast<GXRGBAProtocol*>(self)->updateDisplayedColor(parentColor);
}

void GXRGBAState::stateSetOpacity(GXNode* self, unsigned char opacity) {
    m_displayedOpacity = m_realOpacity = opacity;
    if (!m_cascadeOpacityEnabled) return;
    unsigned char parentOpacity = 255;
    auto* parent = dynamic_cast<GXRGBAProtocol*>(self->getParent());
    if (parent && parent->isCascadeOpacityEnabled()) parentOpacity = parent->getDisplayedOpacity();
    dynamic_cast<GXRGBAProtocol*>(self)->updateDisplayedOpacity(parentOpacity);
}

void GXRGBAState::stateUpdateDisplayedColor(GXNode* self, const gxColor3B& p) {
    // Starts from the real colour, not the displayed one, so repeated updates don't darken it
    // further. The product is truncated: 200 under a parent at 128 gives 100.39, stored as 100.
    m_displayedColor.r = static_cast<unsigned char>(m_realColor.r * p.r / 255.0);
    m_displayedColor.g = static_cast<unsigned char>(m_realColor.g * p.g / 255.0);
    m_displayedColor.b = static_cast<unsigned char>(m_realColor.b * p.b / 255.0);
    if (!m_cascadeColorEnabled || !self->getChildren()) return;
    // A child without GXRGBAProtocol is skipped, and the cascade does not reach its descendants
    // through it. A null entry ends the walk.
    for (GXObject* o : *self->getChildren()) {
        if (!o) break;
        if (auto* child = dynamic_cast<GXRGBAProtocol*>(o)) child->updateDisplayedColor(m_displayedColor);
    }
}

void GXRGBAState::stateUpdateDisplayedOpacity(GXNode* self, unsigned char p) {
    // Two levels at 128 display as 128 * 128 / 255 = 64.
    m_displayedOpacity = static_cast<unsigned char>(m_realOpacity * p / 255.0);
    if (!m_cascadeOpacityEnabled || !self->getChildren()) return;
    for (GXObject* o : *self->getChildren()) {
        if (!o) break;
        if (auto* child = dynamic_cast<GXRGBAProtocol*>(o)) child->updateDisplayedOpacity(m_displayedOpacity);
    }
}

// The returned node is autoreleased, so a caller that wants to keep it must retain it or add it to
// a parent. A failed init gives null.
GXNodeRGBA* GXNodeRGBA::create() {
    auto* n = new GXNodeRGBA();
    if (!n->init()) {
        delete n;
        return nullptr;
    }
    n->autorelease();
    return n;
}

bool GXNodeRGBA::init() {
    if (!GXNode::init()) return false;
    stateReset();
    return true;
}

GXLayerRGBA* GXLayerRGBA::create() {
    auto* l = new GXLayerRGBA();
    if (!l->init()) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

bool GXLayerRGBA::init() {
    if (!GXLayer::init()) return false;
    stateReset();
    setTouchEnabled(false);
    setCascadeOpacityEnabled(false);
    setCascadeColorEnabled(false);
    return true;
}

} // namespace gx
