/*
 * Interval actions that change a node's opacity or colour through GXRGBAProtocol, which they find
 * with a dynamic_cast; a node without that protocol is left alone. The create functions build,
 * initialise and autorelease an action. Where a starting value is needed, startWithTarget reads it
 * from the node, so it has to run before update. Each update works out the value afresh from the
 * start, the goal and t, so rounding does not build up from one step to the next. GXFadeToFixed
 * differs in that it writes to a list of nodes gathered by collectFadeNodes when the action
 * starts.
 */
#include "gx/GXColorActions.h"
#include "gx/GXArray.h"
#include "gx/GXNode.h"
#include "gx/GXRGBAProtocol.h"

#include "actions/GXActionCopy.h"

namespace gx {

namespace {
// Truncated toward zero; the low eight bits are the value.
unsigned char toByte(float x) { return static_cast<unsigned char>(static_cast<int>(x) & 0xFF); }

GXRGBAProtocol* rgba(GXNode* node) { return dynamic_cast<GXRGBAProtocol*>(node); }

// Walks the tree depth first and lists a parent before its children. A node that cascades its
// opacity ends its branch: it is listed, but nothing below it is. A container without the protocol
// is not listed, yet its children are still visited.
void collect(GXNode* node, std::vector<GXNode*>& out) {
    GXRGBAProtocol* p = rgba(node);
    if (p) {
        out.push_back(node);
        if (p->isCascadeOpacityEnabled()) return;
    }
    GXArray* children = node->getChildren();
    if (!children) return;
    // The elements are cast without a check, so a child array must hold nodes only.
    for (GXObject* o : *children) collect(static_cast<GXNode*>(o), out);
}
} // namespace

// A null node gives an empty list. The pointers are not retained, so a caller that keeps them
// needs its own way to tell whether a node still exists.
std::vector<GXNode*> collectFadeNodes(GXNode* node) {
    std::vector<GXNode*> out;
    if (node) collect(node, out);
    return out;
}

// --- GXFadeIn / GXFadeOut ---

GXFadeIn* GXFadeIn::create(float duration) {
    auto* a = new GXFadeIn();
    a->initWithDuration(duration);
    return gxAutorelease(a);
}

GXObject* GXFadeIn::copyWithZone(GXZone* zone) {
    GXActionCopy<GXFadeIn> c(zone);
    // Nothing is set after the base copy, because update needs only t and the target.
    GXActionInterval::copyWithZone(c.zone);
    return c.object;
}

// The opacity the node had before plays no part: t = 0 gives 0, t = 0.5 gives 127 (127.5 cut down)
// and t = 1 gives 255.
void GXFadeIn::update(float t) {
    if (GXRGBAProtocol* p = rgba(m_pTarget)) p->setOpacity(toByte(255 * t));
}

GXFiniteTimeAction* GXFadeIn::reverse() { return GXFadeOut::create(m_fDuration); }
std::string GXFadeIn::description() { return "FadeIn"; }

GXFadeOut* GXFadeOut::create(float duration) {
    auto* a = new GXFadeOut();
    a->initWithDuration(duration);
    return gxAutorelease(a);
}

GXObject* GXFadeOut::copyWithZone(GXZone* zone) {
    GXActionCopy<GXFadeOut> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    return c.object;
}

// Runs the same scale downwards, from 255 at t = 0 to 0 at t = 1.
void GXFadeOut::update(float t) {
    if (GXRGBAProtocol* p = rgba(m_pTarget)) p->setOpacity(toByte(255 * (1 - t)));
}

GXFiniteTimeAction* GXFadeOut::reverse() { return GXFadeIn::create(m_fDuration); }
std::string GXFadeOut::description() { return "FadeOut"; }

// --- GXFadeTo ---

GXFadeTo* GXFadeTo::create(float duration, unsigned char opacity) {
    auto* a = new GXFadeTo();
    a->initWithDuration(duration, opacity);
    return gxAutorelease(a);
}

bool GXFadeTo::initWithDuration(float duration, unsigned char opacity) {
    GXActionInterval::initWithDuration(duration);
    m_toOpacity = opacity;
    return true;
}

GXObject* GXFadeTo::copyWithZone(GXZone* zone) {
    GXActionCopy<GXFadeTo> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    // The starting opacity is left out, since the copy reads its own when it is started.
    c.object->initWithDuration(m_fDuration, m_toOpacity);
    return c.object;
}

void GXFadeTo::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    // Without the protocol m_fromOpacity keeps its old value, which does no harm as update then
    // writes nothing.
    if (GXRGBAProtocol* p = rgba(target)) m_fromOpacity = p->getOpacity();
}

// Going from 200 to 100, t = 0.25 gives 200 + (-100 * 0.25) = 175.
void GXFadeTo::update(float t) {
    if (GXRGBAProtocol* p = rgba(m_pTarget))
        p->setOpacity(toByte(float(m_fromOpacity) + (float(m_toOpacity) - float(m_fromOpacity)) * t));
}

std::string GXFadeTo::description() { return "FadeTo"; }

// --- GXTintTo / GXTintBy ---

GXTintTo* GXTintTo::create(float duration, unsigned char red, unsigned char green, unsigned char blue) {
    auto* a = new GXTintTo();
    a->initWithDuration(duration, red, green, blue);
    return gxAutorelease(a);
}

bool GXTintTo::initWithDuration(float duration, unsigned char red, unsigned char green, unsigned char blue) {
    GXActionInterval::initWithDuration(duration);
    m_to = gxColor3B{red, green, blue};
    return true;
}

GXObject* GXTintTo::copyWithZone(GXZone* zone) {
    GXActionCopy<GXTintTo> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_to.r, m_to.g, m_to.b);
    return c.object;
}

void GXTintTo::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    if (GXRGBAProtocol* p = rgba(target)) m_from = p->getColor();
}

void GXTintTo::update(float t) {
    GXRGBAProtocol* p = rgba(m_pTarget);
    if (!p) return;
    // Red, green and blue move independently, each along a straight line between its own two ends.
    auto channel = [t](unsigned char from, unsigned char to) {
        return toByte(float(from) + (float(to) - float(from)) * t);
    };
    p->setColor(gxColor3B{channel(m_from.r, m_to.r), channel(m_from.g, m_to.g), channel(m_from.b, m_to.b)});
}

GXTintBy* GXTintBy::create(float duration, std::int16_t deltaRed, std::int16_t deltaGreen, std::int16_t deltaBlue) {
    auto* a = new GXTintBy();
    a->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue);
    return gxAutorelease(a);
}

// The deltas are signed, so a channel can fall as well as rise.
bool GXTintBy::initWithDuration(float duration, std::int16_t deltaRed, std::int16_t deltaGreen,
                                std::int16_t deltaBlue) {
    GXActionInterval::initWithDuration(duration);
    m_deltaR = deltaRed;
    m_deltaG = deltaGreen;
    m_deltaB = deltaBlue;
    return true;
}

GXObject* GXTintBy::copyWithZone(GXZone* zone) {
    GXActionCopy<GXTintBy> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_deltaR, m_deltaG, m_deltaB);
    return c.object;
}

void GXTintBy::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    if (GXRGBAProtocol* p = rgba(target)) {
        // The channels are copied into fields here, so the setColor calls made by update do not
        // shift the starting point.
        const gxColor3B& c = p->getColor();
        m_fromR = c.r;
        m_fromG = c.g;
        m_fromB = c.b;
    }
}

void GXTintBy::update(float t) {
    GXRGBAProtocol* p = rgba(m_pTarget);
    if (!p) return;
    // The sum is not clamped: 200 with a delta of 100 reaches 300, of which toByte keeps 44.
    auto channel = [t](std::int16_t from, std::int16_t delta) { return toByte(float(from) + float(delta) * t); };
    p->setColor(gxColor3B{channel(m_fromR, m_deltaR), channel(m_fromG, m_deltaG), channel(m_fromB, m_deltaB)});
}

GXFiniteTimeAction* GXTintBy::reverse() {
    // Negating a 16-bit value yields an int, hence the casts back.
    return GXTintBy::create(m_fDuration, static_cast<std::int16_t>(-m_deltaR), static_cast<std::int16_t>(-m_deltaG),
                            static_cast<std::int16_t>(-m_deltaB));
}

// --- GXFadeToFixed ---

GXFadeToFixed* GXFadeToFixed::create(float duration, unsigned char opacity) {
    auto* a = new GXFadeToFixed();
    a->initWithDuration(duration, opacity);
    return gxAutorelease(a);
}

bool GXFadeToFixed::initWithDuration(float duration, unsigned char opacity) {
    GXActionInterval::initWithDuration(duration);
    m_toOpacity = opacity;
    return true;
}

GXObject* GXFadeToFixed::copyWithZone(GXZone* zone) {
    GXActionCopy<GXFadeToFixed> c(zone);
    GXActionInterval::copyWithZone(c.zone);
    c.object->initWithDuration(m_fDuration, m_toOpacity);
    return c.object;
}

void GXFadeToFixed::startWithTarget(GXNode* target) {
    GXActionInterval::startWithTarget(target);
    if (GXRGBAProtocol* p = rgba(target)) m_fromOpacity = p->getOpacity();
    // A restarted action must not keep the nodes of its previous run.
    m_nodes.clear();
    // The protocol pointer cannot be null here, because collect lists only nodes that have it. The
    // sentinel is stored beside it so that update can check the node before using the pointer.
    for (GXNode* node : collectFadeNodes(target)) m_nodes.emplace_back(node->sharedSentinel(), rgba(node));
}

// One value, based on the target's own opacity, goes to all listed nodes, so nodes that began at
// different opacities become equal at the first update. Nodes added to the tree after the start
// are not touched.
void GXFadeToFixed::update(float t) {
    unsigned char value = toByte(float(m_fromOpacity) + (float(m_toOpacity) - float(m_fromOpacity)) * t);
    for (auto& entry : m_nodes)
        if (entry.first && entry.first->object) entry.second->setOpacity(value);
}

} // namespace gx
