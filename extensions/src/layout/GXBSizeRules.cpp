#include "gxext/layout/GXBSizeRules.h"

#include "gxext/layout/GXBInterfaces.h"

#include <cmath>

namespace gx {
namespace extension {

namespace {
float up(float v) { return std::ceil(v); }
} // namespace

GXPoint getAbsolutePosition(const GXPoint& p, int type, const GXSize& c, float scale)
{
    return getAbsolutePosition(p, type, nullptr, c, scale);
}

GXSize getAbsoluteSize(const GXSize& stored, int type, const GXSize& container)
{
    return getAbsoluteSize(stored, type, container, 1.0f);
}

SizeAttributes storedSizeFromAbsolute(const GXSize& a, int type, const GXSize& c, float f)
{
    GXSize s = a;
    switch (type) {
    case kGXBSizeTypePercent:
        if (c.width != 0)
            s.width = up(a.width * 100 / c.width);
        if (c.height != 0)
            s.height = up(a.height * 100 / c.height);
        break;
    case kGXBSizeTypeRelativeContainer:
        s = GXSize(c.width - a.width, c.height - a.height);
        break;
    case kGXBSizeTypeHorizontalPercent:
        if (c.width != 0)
            s.width = up(a.width * 100 / c.width);
        break;
    case kGXBSizeTypeVerticalPercent:
        if (c.height != 0)
            s.height = up(a.height * 100 / c.height);
        break;
    case kGXBSizeTypeMultiplyResolution:
        s = GXSize(a.width / f, a.height / f);
        break;
    case kGXBSizeTypeWidthPercentHeightRatio:
        // The ratio is the factor from the width to the height.
        if (c.width != 0 && a.width != 0)
            s = GXSize(up(a.width * 100 / c.width), a.height / a.width);
        break;
    case kGXBSizeTypeHeightPercentWidthRatio:
        if (c.height != 0 && a.height != 0)
            s = GXSize(a.width / a.height, up(a.height * 100 / c.height));
        break;
    default:
        break;
    }
    return SizeAttributes(s, type);
}

} // namespace extension
} // namespace gx
