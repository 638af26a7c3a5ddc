/*
 * Every engine object carries its own reference count, starting at 1 for whoever created it. That
 * first reference is given up by release, handed to an autorelease pool, or taken over by a smart
 * pointer; the pool manager keeps a stack of pools and a pointer to the current one. The smart
 * pointer pairs each retain with a release, so code using it need not count by hand. The sentinel
 * is a separate mechanism that keeps nothing alive: it only tells holders whether an object is
 * still there.
 */
#pragma once
// Reference-counted engine objects, autorelease pools and the handles built on them.

#include <cstdint>
#include <memory>
#include <type_traits>

namespace gx {

class GXObject;
class GXArray;
class GXDataVisitor;
class GXAutoreleasePool;

struct GXZone {
    explicit GXZone(GXObject* object = nullptr) : m_pCopyObject(object) {}
    GXObject* m_pCopyObject;
};

class GXCopying {
public:
    virtual GXObject* copyWithZone(GXZone* zone);
    virtual ~GXCopying() = default;
};

class GXObject : public GXCopying {
public:
    GXObject();
    // A member-wise copy would duplicate the id and the reference count, so duplicates are made
    // through copyWithZone instead.
    GXObject(const GXObject&) = delete;
    GXObject& operator=(const GXObject&) = delete;

    GXObject* copyWithZone(GXZone* zone) override;
    ~GXObject() override;
    virtual bool isEqual(const GXObject* other);
    virtual void acceptVisitor(GXDataVisitor& visitor);
    virtual void update(float dt);

    // A plain increment, not an atomic one, so two threads must not change the count of the same
    // object at the same time.
    void retain() { ++m_uReference; }
    void release();
    GXObject* autorelease();
    // Passes a null zone, so each copyWithZone override must cope with null before reading
    // m_pCopyObject.
    GXObject* copy() { return copyWithZone(nullptr); }
    bool isSingleReference() const { return m_uReference == 1; }
    std::uint32_t retainCount() const { return m_uReference; }
    std::uint32_t getObjectId() const { return m_uID; }
    std::uint32_t autoreleaseCount() const { return m_uAutoReleaseCount; }

private:
    friend class GXAutoreleasePool;
    std::uint32_t m_uID;
    std::uint32_t m_uReference = 1;
    std::uint32_t m_uAutoReleaseCount = 0;
};

class GXAutoreleasePool : public GXObject {
public:
    GXAutoreleasePool();
    ~GXAutoreleasePool() override;
    void addObject(GXObject* object);
    void removeObject(GXObject* object);
    void clear();
    GXArray* getManagedObjects() const { return m_pManagedObjectArray; }

private:
    GXArray* m_pManagedObjectArray;
};

class GXPoolManager {
public:
    GXPoolManager();
    ~GXPoolManager();
    static GXPoolManager* sharedPoolManager();
    static void purgePoolManager();
    static bool exists();

    void finalize();
    void push();
    void pop();
    void addObject(GXObject* object);
    void removeObject(GXObject* object);
    // Reports the stored pointer as it stands and creates nothing, so it can be null.
    GXAutoreleasePool* currentPool() const { return m_pCurReleasePool; }
    unsigned int poolCount() const;

private:
    GXAutoreleasePool* getCurReleasePool();
    GXArray* m_pReleasePoolStack;
    GXAutoreleasePool* m_pCurReleasePool = nullptr;
};

// The end of a create(): an object whose init succeeded comes back
// autoreleased; one whose init failed is released and null comes back.
template <class T>
T* gxKeepIfInitialised(T* object, bool initialised)
{
    // The object must not be null and must still hold its creation reference: on failure that
    // reference is dropped here, on success it passes to the pool. A caller who wants to keep the
    // result must retain it.
    if (!initialised) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

// Holds one counted reference to a T.
template <class T>
class GXObjectPtr {
public:
    GXObjectPtr() = default;
    // Adds a reference of its own. A new object goes from 1 to 2 and falls back to 1 when the
    // pointer dies, so wrap fresh objects with adopt, which leaves the count at 1.
    GXObjectPtr(T* p) : m_p(p) { if (m_p) m_p->retain(); }
    GXObjectPtr(const GXObjectPtr& o) : m_p(o.m_p) { if (m_p) m_p->retain(); }
    GXObjectPtr(GXObjectPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    // A pointer to a derived class converts to one to its base.
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    GXObjectPtr(const GXObjectPtr<U>& o) : m_p(o.get()) {
        if (m_p) m_p->retain();
    }
    ~GXObjectPtr() { if (m_p) m_p->release(); }
    GXObjectPtr& operator=(T* p) {
        if (p == m_p) return *this;
        T* old = m_p;
        m_p = p;
        // The new object is retained before the old one is released, because releasing the old one
        // may destroy it along with the last other reference to the new one.
        if (m_p) m_p->retain();
        if (old) old->release();
        return *this;
    }
    GXObjectPtr& operator=(const GXObjectPtr& o) { return *this = o.m_p; }
    GXObjectPtr& operator=(GXObjectPtr&& o) noexcept {
        if (this != &o) {
            T* old = m_p;
            m_p = o.m_p;
            // Emptying the source stops its destructor from releasing the reference that has just
            // moved here.
            o.m_p = nullptr;
            if (old) old->release();
        }
        return *this;
    }
    // Takes over a creation reference without retaining again.
    static GXObjectPtr adopt(T* p) { GXObjectPtr r; r.m_p = p; return r; }

    // The result is borrowed: it is not retained and may dangle once the last reference goes.
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Compares addresses; isEqual is not consulted.
    bool operator==(const GXObjectPtr& o) const { return m_p == o.m_p; }
    bool operator!=(const GXObjectPtr& o) const { return m_p != o.m_p; }

private:
    T* m_p = nullptr;
};

template <class T>
struct GXSentinel {
    explicit GXSentinel(T* p) : object(p) {}
    T* object;
};

// Lets code keep a handle that tells whether the enabling object still exists.
template <class T>
class GXEnableSentinel {
public:
    using WeakSentinel = std::shared_ptr<const GXSentinel<T>>;
    // Despite its name the handle is a strong reference, but to the cell and not to the object.
    // Holders must check that object is non-null before each use.
    WeakSentinel sharedSentinel() const {
        // The cell learns its object on first use, once the object is fully built.
        if (m_bAlive && !m_spSentinel->object)
            m_spSentinel->object = static_cast<T*>(const_cast<GXEnableSentinel*>(this));
        return m_spSentinel;
    }

protected:
    GXEnableSentinel() : m_spSentinel(std::make_shared<GXSentinel<T>>(nullptr)) {}
    GXEnableSentinel(const GXEnableSentinel& o) : m_spSentinel(o.m_spSentinel) {}
    GXEnableSentinel& operator=(const GXEnableSentinel& o) {
        m_spSentinel = o.m_spSentinel;
        return *this;
    }
    ~GXEnableSentinel() {
        // Cleared first, so that a later call to sharedSentinel cannot write the dying object back
        // into the cell.
        m_bAlive = false;
        if (m_spSentinel) m_spSentinel->object = nullptr;
    }

private:
    std::shared_ptr<GXSentinel<T>> m_spSentinel;
    bool m_bAlive = true;
};

} // namespace gx
