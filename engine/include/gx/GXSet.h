/*
 * Orders its objects by address, so iteration order means nothing and may differ between runs, and
 * an object already present is not inserted twice.
 */
#pragma once
// Ordered set of distinct counted objects.

#include "gx/GXObject.h"

#include <set>

namespace gx {

class GXSet : public GXObject {
public:
    using const_iterator = std::set<GXObject*>::const_iterator;

    GXSet() = default;
    GXSet(const GXSet& other);
    ~GXSet() override;

    static GXSet* create();
    GXSet* copy();
    GXSet* mutableCopy();

    void addObject(GXObject* object);
    void removeObject(GXObject* object);
    void removeAllObjects();
    bool containsObject(GXObject* object) const { return m_set.count(object) != 0; }
    unsigned int count() const { return static_cast<unsigned int>(m_set.size()); }
    GXObject* anyObject() const;
    // Walks the live set: removing the object an iterator stands on invalidates that iterator.
    const_iterator begin() const { return m_set.begin(); }
    const_iterator end() const { return m_set.end(); }

    void acceptVisitor(GXDataVisitor& visitor) override;

private:
    std::set<GXObject*> m_set;
};

} // namespace gx
