#pragma once
// Mouse cursors: the shared manager keeps the current cursor and a stack of
// earlier ones; the platform layer shows them.

#include "gx/GXGeometry.h"
#include "gx/GXObject.h"

#include <string>

namespace gx {

class GXArray;
class GXImage;

class GXCursor : public GXObject {
public:
    // Makes this the shared manager's current cursor.
    void set();

protected:
    GXCursor() = default;
};

class GXCursorManager {
public:
    virtual ~GXCursorManager();
    static GXCursorManager* sharedCursorManager();
    // Owns the manager; the one installed before is deleted.
    static void setSharedCursorManager(GXCursorManager* manager);

    virtual void showCurrentCursor() = 0;
    virtual void hideCurrentCursor() = 0;
    // The caller owns the returned cursor (one reference); null when it cannot be made.
    virtual GXCursor* createCursorFromImage(GXImage* image, const GXPoint& hotSpot) = 0;
    GXCursor* createCursorFromImageFile(const std::string& path, const GXPoint& hotSpot);

    GXCursor* getCurrentCursor() const { return m_pCurrentCursor; }
    void setCurrentCursor(GXCursor* cursor);
    void push(GXCursor* cursor);
    void pop();
    unsigned int stackSize() const;
    virtual void _updateCurrentCursor() = 0;

private:
    void makeCurrent(GXCursor* cursor);
    GXCursor* m_pCurrentCursor = nullptr;
    GXArray* m_pCursorStack = nullptr;
};

class GXCursorUpdater : public GXObject {
public:
    static GXCursorUpdater* create();
    void _init();
    void terminate();
    void _update(float dt);
};

} // namespace gx
