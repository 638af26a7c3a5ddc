/*
 * Builds SDL colour cursors from engine images and hands the manager's current one to SDL;
 * creating a cursor does not by itself show it.
 */
#include "gxplatform/GXCursorSDL.h"
#include "gx/GXImage.h"

#include <SDL.h>

namespace gx {

GXCursorSDL::GXCursorSDL(GXImage* image, const GXPoint& hotSpot) {
    if (!image || !image->getData() || image->getWidth() == 0 || image->getHeight() == 0) return;
    int w = image->getWidth(), h = image->getHeight();
    // The surface borrows the image's pixels as tightly packed RGBA, so a 32-pixel row is 128
    // bytes. SDL copies them into the cursor, and the surface can be freed at once.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image->getData(), w, h, 32, w * 4,
                                                             SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    _cursor = SDL_CreateColorCursor(surface, static_cast<int>(hotSpot.x), static_cast<int>(hotSpot.y));
    SDL_FreeSurface(surface);
}

GXCursorSDL::~GXCursorSDL() {
    if (_cursor) SDL_FreeCursor(_cursor);
}

void GXCursorManagerSDL::showCurrentCursor() { SDL_ShowCursor(SDL_ENABLE); }
void GXCursorManagerSDL::hideCurrentCursor() { SDL_ShowCursor(SDL_DISABLE); }

GXCursor* GXCursorManagerSDL::createCursorFromImage(GXImage* image, const GXPoint& hotSpot) {
    auto* cursor = new GXCursorSDL(image, hotSpot);
    if (!cursor->isValid()) {
        cursor->release();
        return nullptr;
    }
    return cursor;
}

bool GXCursorManagerSDL::updateCursor() {
    auto* cursor = dynamic_cast<GXCursorSDL*>(getCurrentCursor());
    // With no current cursor, or one of another class, SDL's cursor stays as it is.
    if (!cursor) return false;
    SDL_SetCursor(cursor->getHandle());
    return true;
}

} // namespace gx
