#pragma once
// Cursors made from images and shown through SDL: the platform side of the
// core's GXCursor and GXCursorManager. A cursor owns its SDL cursor; one that
// SDL could not make is kept but invalid, and showing it changes nothing.

#include "gx/GXCursor.h"

struct SDL_Cursor;

namespace gx {

class GXCursorSDL : public GXCursor {
public:
    // From 4-byte RGBA pixels; isValid() tells whether SDL made the cursor.
    GXCursorSDL(GXImage* image, const GXPoint& hotSpot);
    ~GXCursorSDL() override;
    SDL_Cursor* getHandle() const { return _cursor; }
    bool isValid() const { return _cursor != nullptr; }

private:
    SDL_Cursor* _cursor = nullptr;
};

class GXCursorManagerSDL : public GXCursorManager {
public:
    void showCurrentCursor() override;
    void hideCurrentCursor() override;
    GXCursor* createCursorFromImage(GXImage* image, const GXPoint& hotSpot) override;
    void _updateCurrentCursor() override { updateCursor(); }
    // Shows the current cursor; false when there is none.
    bool updateCursor();
};

} // namespace gx
