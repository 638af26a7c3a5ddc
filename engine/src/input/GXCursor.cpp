/*
 * Keeps the current mouse cursor for the program, with a stack for temporary changes. Each change
 * of cursor goes through makeCurrent, which moves the reference count and then calls
 * _updateCurrentCursor. The updater repeats that call once a second through the director's
 * scheduler. The manager is reached through a shared pointer that stays null until
 * setSharedCursorManager installs one, so the callers here check it.
 */
#include "gx/GXCursor.h"
#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXImage.h"
#include "gx/GXScheduler.h"

namespace gx {

namespace {
GXCursorManager* s_sharedCursorManager = nullptr;
} // namespace

void GXCursor::set() {
    if (GXCursorManager* m = GXCursorManager::sharedCursorManager()) m->setCurrentCursor(this);
}

GXCursorManager::~GXCursorManager() {
    if (m_pCurrentCursor) m_pCurrentCursor->release();
    if (m_pCursorStack) m_pCursorStack->release();
}

GXCursorManager* GXCursorManager::sharedCursorManager() { return s_sharedCursorManager; }

// Takes ownership of the manager: the previous one is deleted here, and passing null just drops
// it. Passing the current one has to be a no-op, since deleting it would leave the pointer
// dangling.
void GXCursorManager::setSharedCursorManager(GXCursorManager* manager) {
    if (manager == s_sharedCursorManager) return;
    delete s_sharedCursorManager;
    s_sharedCursorManager = manager;
}

GXCursor* GXCursorManager::createCursorFromImageFile(const std::string& path, const GXPoint& hotSpot) {
    auto* image = new GXImage();
    GXCursor* cursor = nullptr;
    if (image->initWithImageFile(path.c_str(), GXImage::kFmtPng)) cursor = createCursorFromImage(image, hotSpot);
    image->release();
    return cursor;
}

void GXCursorManager::makeCurrent(GXCursor* cursor) {
    if (cursor) cursor->retain();
    if (m_pCurrentCursor) m_pCurrentCursor->release();
    m_pCurrentCursor = cursor;
    _updateCurrentCursor();
}

void GXCursorManager::setCurrentCursor(GXCursor* cursor) {
    if (cursor != m_pCurrentCursor) makeCurrent(cursor);
}

void GXCursorManager::push(GXCursor* cursor) {
    // With no current cursor nothing is stacked; the matching pop then finds the stack empty and
    // goes back to no cursor.
    if (m_pCurrentCursor) {
        if (!m_pCursorStack) m_pCursorStack = new GXArray();
        m_pCursorStack->addObject(m_pCurrentCursor);
    }
    if (cursor != m_pCurrentCursor) makeCurrent(cursor);
}

void GXCursorManager::pop() {
    if (m_pCursorStack && m_pCursorStack->count() > 0) {
        GXCursor* previous = static_cast<GXCursor*>(m_pCursorStack->lastObject());
        // Removing the entry drops the stack's reference, so this one keeps the cursor alive until
        // makeCurrent has taken its own.
        previous->retain();
        m_pCursorStack->removeLastObject();
        if (m_pCursorStack->count() == 0) {
            m_pCursorStack->release();
            m_pCursorStack = nullptr;
        }
        if (previous != m_pCurrentCursor) makeCurrent(previous);
        previous->release();
        return;
    }
    if (m_pCurrentCursor) makeCurrent(nullptr);
}

unsigned int GXCursorManager::stackSize() const { return m_pCursorStack ? m_pCursorStack->count() : 0; }

GXCursorUpdater* GXCursorUpdater::create() {
    auto* u = new GXCursorUpdater();
    u->_init();
    u->autorelease();
    return u;
}

void GXCursorUpdater::_init() {
    if (GXDirector::hasSharedInstance())
        GXDirector::sharedDirector()->getScheduler()->scheduleSelector(gxschedule_selector(GXCursorUpdater::_update),
                                                                       this, 1.0f, false);
}

void GXCursorUpdater::terminate() {
    if (GXDirector::hasSharedInstance()) GXDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(this);
}

void GXCursorUpdater::_update(float) {
    if (GXCursorManager* m = GXCursorManager::sharedCursorManager()) m->_updateCurrentCursor();
}

} // namespace gx
