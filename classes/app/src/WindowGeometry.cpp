#include "kvapp/WindowGeometry.h"

#include <cmath>

namespace kvapp {

WindowSize windowSizeForScreen(int screenWidth, int screenHeight)
{
    if (screenWidth <= 0 || screenHeight <= 0)
        return {1280, 667};
    double width = std::floor(screenWidth * 0.85);
    double height = std::floor(screenHeight * 0.85);
    const double minAspect = 4.0 / 3.0, maxAspect = 16.0 / 9.0;
    if (width / height > maxAspect)
        width = std::floor(height * maxAspect);
    else if (width / height < minAspect)
        height = std::floor(width / minAspect);
    return {static_cast<int>(width), static_cast<int>(height)};
}

} // namespace kvapp
