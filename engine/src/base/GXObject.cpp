/*
 * Implements reference counting and the autorelease pools that postpone a release. autorelease
 * sends an object through the shared manager to the current pool, whose array holds the reference
 * until the pool is cleared. Each object also counts its pending pool entries, so that its
 * destructor knows whether the pool must forget it.
 */
#include "gx/GXObject.h"
#include "gx/GXArray.h"
#include "gx/GXString.h"

#include <atomic>

namespace gx {

namespace {
// Objects are made on worker threads too (decoded pictures).
std::atomic<std::uint32_t> s_uObjectCount{0};
GXPoolManager* s_pPoolManager = nullptr;
} // namespace

GXObject* GXCopying::copyWithZone(GXZone*) { return nullptr; }

GXObject::GXObject() : m_uID(++s_uObjectCount) {}

GXObject::~GXObject()
{
    // The object is going away already: take its entries out without releasing.
    if (m_uAutoReleaseCount > 0 && s_pPoolManager) {
        if (GXAutoreleasePool* pool = s_pPoolManager->currentPool())
            pool->removeObject(this);
    }
}

GXObject* GXObject::copyWithZone(GXZone*) { return nullptr; }
bool GXObject::isEqual(const GXObject* other) { return this == other; }
void GXObject::acceptVisitor(GXDataVisitor& visitor) { visitor.visitObject(this); }
void GXObject::update(float) {}

void GXObject::release()
{
    if (--m_uReference == 0)
        delete this;
}

GXObject* GXObject::autorelease()
{
    GXPoolManager::sharedPoolManager()->addObject(this);
    return this;
}

GXAutoreleasePool::GXAutoreleasePool() : m_pManagedObjectArray(new GXArray(1)) {}

GXAutoreleasePool::~GXAutoreleasePool()
{
    GXArray* arr = m_pManagedObjectArray;
    // Cleared before the array is released, so an object destroyed by that release finds no array
    // in removeObject and leaves the dying one alone.
    m_pManagedObjectArray = nullptr;
    arr->release();
}

void GXAutoreleasePool::addObject(GXObject* object)
{
    // The array must take its reference before the caller's is given up. A new object goes from 1
    // to 2 and back to 1; releasing first would delete it.
    m_pManagedObjectArray->addObject(object);
    ++object->m_uAutoReleaseCount;
    object->release();
}

void GXAutoreleasePool::removeObject(GXObject* object)
{
    if (!m_pManagedObjectArray)
        return;
    // An object autoreleased twice has two entries, so one is taken out for each pending count.
    for (std::uint32_t i = 0; i < object->m_uAutoReleaseCount; ++i)
        m_pManagedObjectArray->removeObject(object, false);
}

void GXAutoreleasePool::clear()
{
    gxArray* data = m_pManagedObjectArray->data;
    if (data->num == 0)
        return;
    // The counts drop before the array lets go. An object destroyed by removeAllObjects then sees
    // 0 and does not try to edit the array while it is being emptied.
    for (unsigned int i = data->num; i-- > 0;)
        --data->arr[i]->m_uAutoReleaseCount;
    m_pManagedObjectArray->removeAllObjects();
}

GXPoolManager::GXPoolManager() : m_pReleasePoolStack(new GXArray(1)) {}

GXPoolManager::~GXPoolManager()
{
    finalize();
    m_pCurReleasePool = nullptr;
    if (m_pReleasePoolStack->count() > 0)
        m_pReleasePoolStack->removeObjectAtIndex(0, true);
    m_pReleasePoolStack->release();
}

GXPoolManager* GXPoolManager::sharedPoolManager()
{
    if (!s_pPoolManager)
        s_pPoolManager = new GXPoolManager();
    return s_pPoolManager;
}

bool GXPoolManager::exists() { return s_pPoolManager != nullptr; }

void GXPoolManager::purgePoolManager()
{
    GXPoolManager* p = s_pPoolManager;
    delete p;
    s_pPoolManager = nullptr;
}

void GXPoolManager::finalize()
{
    for (GXObject* pool : *m_pReleasePoolStack)
        static_cast<GXAutoreleasePool*>(pool)->clear();
}

void GXPoolManager::push()
{
    GXAutoreleasePool* pool = new GXAutoreleasePool();
    m_pCurReleasePool = pool;
    m_pReleasePoolStack->addObject(pool);
    // The stack now holds the only reference, so removing the pool from it destroys the pool.
    pool->release();
}

// The bottom pool is emptied but stays current. With three pools, the one at index 2 is cleared
// and removed, and index 1 becomes current; with one, only the clearing happens.
void GXPoolManager::pop()
{
    if (!m_pCurReleasePool)
        return;
    unsigned int n = m_pReleasePoolStack->count();
    m_pCurReleasePool->clear();
    if (n > 1) {
        m_pReleasePoolStack->removeObjectAtIndex(n - 1, true);
        m_pCurReleasePool = static_cast<GXAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(n - 2));
    }
}

unsigned int GXPoolManager::poolCount() const { return m_pReleasePoolStack->count(); }

// The first autorelease creates the bottom pool, so no push is needed beforehand.
GXAutoreleasePool* GXPoolManager::getCurReleasePool()
{
    if (!m_pCurReleasePool)
        push();
    return m_pCurReleasePool;
}

void GXPoolManager::addObject(GXObject* object) { getCurReleasePool()->addObject(object); }

void GXPoolManager::removeObject(GXObject* object)
{
    if (m_pCurReleasePool)
        m_pCurReleasePool->removeObject(object);
}

} // namespace gx
