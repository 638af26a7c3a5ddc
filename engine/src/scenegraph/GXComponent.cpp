/*
 * Attaches named components to a node and passes the node's update, enter and exit calls on to
 * them. The container keeps them in a dictionary created by the first add, so every other method
 * must cope with its absence. Each component points back to its owner, and that pointer is cleared
 * whenever the component leaves.
 */
#include "gx/GXComponent.h"
#include "gx/GXDictionary.h"
#include "gx/GXNode.h"

#include <vector>

namespace gx {

GXComponent* GXComponent::create() {
    auto* c = new GXComponent();
    if (!c->init()) {
        delete c;
        return nullptr;
    }
    c->autorelease();
    return c;
}

GXComponentContainer::~GXComponentContainer() {
    if (m_pComponents) {
        // A component may be retained elsewhere and outlive the container, so it must not keep
        // pointing at the owner.
        for (GXDictElement* e : m_pComponents->elements()) static_cast<GXComponent*>(e->getObject())->setOwner(nullptr);
        m_pComponents->release();
    }
}

GXComponent* GXComponentContainer::get(const char* name) const {
    if (!name || !m_pComponents) return nullptr;
    return static_cast<GXComponent*>(m_pComponents->objectForKey(name));
}

bool GXComponentContainer::add(GXComponent* component) {
    if (!component) return false;
    if (!m_pComponents) {
        m_pComponents = new GXDictionary();
        m_pOwner->scheduleUpdate();
    }
    // Names are unique: a second component of the same name is refused, and its owner is left
    // untouched.
    if (m_pComponents->objectForKey(component->getName())) return false;
    component->setOwner(m_pOwner);
    m_pComponents->setObject(component, component->getName());
    return true;
}

bool GXComponentContainer::remove(const char* name) {
    GXComponent* c = get(name);
    if (!c) return false;
    // Comes before the removal, which may release the last reference and destroy the component.
    c->setOwner(nullptr);
    m_pComponents->removeObjectForKey(name);  // drops the container's reference
    return true;
}

void GXComponentContainer::removeAll() {
    if (!m_pComponents) return;
    // Removing entries while walking the dictionary would upset the walk, so the components are
    // gathered first.
    std::vector<GXComponent*> all;
    for (GXDictElement* e : m_pComponents->elements()) all.push_back(static_cast<GXComponent*>(e->getObject()));
    for (GXComponent* c : all) {
        c->setOwner(nullptr);
        m_pComponents->removeObjectForKey(c->getName());
    }
    m_pOwner->unscheduleUpdate();
}

bool GXComponentContainer::isEmpty() const { return !m_pComponents || m_pComponents->count() == 0; }

void GXComponentContainer::visit(float dt) {
    if (!m_pComponents) return;
    for (GXDictElement* e : m_pComponents->elements()) static_cast<GXComponent*>(e->getObject())->update(dt);
}

void GXComponentContainer::onEnter() {
    if (!m_pComponents) return;
    for (GXDictElement* e : m_pComponents->elements()) static_cast<GXComponent*>(e->getObject())->onEnter();
}

void GXComponentContainer::onExit() {
    if (!m_pComponents) return;
    for (GXDictElement* e : m_pComponents->elements()) static_cast<GXComponent*>(e->getObject())->onExit();
}

} // namespace gx
