#pragma once
// How the window shows each frame: the whole back buffer swapped in, or only
// the frame's damaged box copied to the window when the driver can copy part
// of the back buffer. The window keeps every other pixel as it was, so only
// the box needs to hold the new frame.
//
// Contract:
// - choose() tells, for a frame's damage in window pixels (y up; null: the
//   whole window changed) and the window's size, how it is to be presented;
//   presented() records what was done, and the next frame is judged on it.
// - A frame is presented whole (swapped) when the driver cannot copy a part,
//   when it has no damage, or when no frame reached the window yet or the
//   window lost what it showed since (resized, exposed, shown again:
//   windowChanged(), or a size other than the last frame's), even when the
//   damage covers the window: only a swap gives the back buffer the window's
//   new size, and a copy larger than the old one fails in the X server.
//   Otherwise the damage, cut to the window and widened to whole pixels, is
//   the part to copy (box(); possibly empty: nothing to show); damage
//   covering the window is copied whole, which keeps the back buffer where a
//   swap would not.
// - choose() with a frame's boxes (the parts that changed, apart) decides as
//   for their union, and gives the boxes to copy one by one: each cut to the
//   window and widened to whole pixels, empty ones dropped, and any two whose
//   union costs little more to copy than both apart (overlapping, or close)
//   merged into that union, until no such two are left.
// - After a swap the back buffer is undefined; that is no matter to a
//   partial present, which shows only its box.
#include "gx/GXGeometry.h"

#include <vector>

namespace gx {

class GXPresentChoice {
public:
    enum class Present { Full, Partial };

    explicit GXPresentChoice(bool partialOffered = false) : _partialOffered(partialOffered) {}
    void setPartialOffered(bool offered) { _partialOffered = offered; }
    bool partialOffered() const { return _partialOffered; }
    void windowChanged() { _windowCurrent = false; }
    Present choose(const GXRect* damage, int width, int height, GXRect* box = nullptr) const;
    Present choose(const std::vector<GXRect>& parts, int width, int height, std::vector<GXRect>& boxes) const;
    // What one copy costs beside its pixels, in pixels.
    static constexpr float kCopyCost = 128.0f * 128.0f;
    void presented(int width, int height);

private:
    bool _partialOffered;
    bool _windowCurrent = false;
    int _width = 0, _height = 0;
};

} // namespace gx
