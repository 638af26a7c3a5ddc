/*
 * Keeps a set of reference-counted objects ordered and compared by pointer, holding one reference
 * for each non-null member. Equal but distinct objects can therefore coexist.
 */
#include "gx/GXSet.h"
#include "gx/GXString.h"

namespace gx {

GXSet::GXSet(const GXSet& other) : GXObject(), m_set(other.m_set) {
    for (GXObject* o : m_set)
        if (o) o->retain();
}

GXSet::~GXSet() { removeAllObjects(); }

GXSet* GXSet::create() {
    GXSet* s = new GXSet();
    s->autorelease();
    return s;
}

GXSet* GXSet::copy() { return new GXSet(*this); }
GXSet* GXSet::mutableCopy() { return new GXSet(*this); }

void GXSet::addObject(GXObject* object) {
    if (m_set.insert(object).second && object) object->retain();
}

void GXSet::removeObject(GXObject* object) {
    auto it = m_set.find(object);
    if (it == m_set.end()) return;
    m_set.erase(it);
    if (object) object->release();
}

void GXSet::removeAllObjects() {
    std::set<GXObject*> members;
    // Emptying m_set before the releases keeps the loop valid even if a destructor run by release
    // reaches back into this set.
    members.swap(m_set);
    for (GXObject* o : members)
        if (o) o->release();
}

GXObject* GXSet::anyObject() const {
    for (GXObject* o : m_set)
        if (o) return o;
    return nullptr;
}

void GXSet::acceptVisitor(GXDataVisitor& visitor) { visitor.visit(this); }

} // namespace gx
