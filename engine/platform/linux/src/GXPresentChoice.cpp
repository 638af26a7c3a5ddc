#include "gxplatform/GXPresentChoice.h"

#include "gx/GXDamage.h"

#include <algorithm>
#include <cmath>

namespace gx {

namespace {
float area(const GXRect& box) { return box.size.width * box.size.height; }

// Merges the first two boxes worth one copy; false when no two are.
bool mergeOnePair(std::vector<GXRect>& boxes)
{
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const GXRect both = GXDamage::unite(boxes[i], boxes[j]);
            if (area(both) <= area(boxes[i]) + area(boxes[j]) + GXPresentChoice::kCopyCost) {
                boxes[i] = both;
                boxes.erase(boxes.begin() + std::ptrdiff_t(j));
                return true;
            }
        }
    return false;
}
} // namespace

GXPresentChoice::Present GXPresentChoice::choose(const GXRect* damage, int width, int height, GXRect* box) const
{
    if (!_partialOffered || !damage || width <= 0 || height <= 0)
        return Present::Full;
    // All of it copied: the window needs nothing it showed, and the back buffer
    // stays. Not after the window changed: only a swap brings the back buffer
    // to the window's new size, and a copy from the old one fails.
    if (!_windowCurrent || width != _width || height != _height)
        return Present::Full;
    if (box)
        *box = GXDamage::wholePixels(*damage, width, height);
    return Present::Partial;
}

GXPresentChoice::Present GXPresentChoice::choose(const std::vector<GXRect>& parts, int width, int height,
                                                 std::vector<GXRect>& boxes) const
{
    boxes.clear();
    GXRect all;
    if (choose(&all, width, height) == Present::Full)
        return Present::Full;
    for (const GXRect& part : parts) {
        const GXRect box = GXDamage::wholePixels(part, width, height);
        if (!box.isNull())
            boxes.push_back(box);
    }
    while (mergeOnePair(boxes)) {}
    return Present::Partial;
}

void GXPresentChoice::presented(int width, int height)
{
    _windowCurrent = true;
    _width = width, _height = height;
}

} // namespace gx
