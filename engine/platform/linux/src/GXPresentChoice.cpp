#include "gxplatform/GXPresentChoice.h"

#include <algorithm>
#include <cmath>

namespace gx {

GXPresentChoice::Present GXPresentChoice::choose(const GXRect* damage, int width, int height, GXRect* box) const
{
    if (!_partialOffered || !damage || width <= 0 || height <= 0)
        return Present::Full;
    GXRect part;
    const float left = std::max(0.0f, std::floor(damage->getMinX()));
    const float bottom = std::max(0.0f, std::floor(damage->getMinY()));
    const float right = std::min(float(width), std::ceil(damage->getMaxX()));
    const float top = std::min(float(height), std::ceil(damage->getMaxY()));
    if (right > left && top > bottom)
        part = GXRect(left, bottom, right - left, top - bottom);
    // All of it copied: the window needs nothing it showed, and the back buffer
    // stays. Not after the window changed: only a swap brings the back buffer
    // to the window's new size, and a copy from the old one fails.
    if (!_windowCurrent || width != _width || height != _height)
        return Present::Full;
    if (box)
        *box = part;
    return Present::Partial;
}

void GXPresentChoice::presented(int width, int height)
{
    _windowCurrent = true;
    _width = width, _height = height;
}

} // namespace gx
