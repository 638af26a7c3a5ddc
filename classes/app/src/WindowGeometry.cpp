/*
 * Sizes the window to 85 percent of the screen, trimmed to between 4:3 and 16:9.
 */
#include "kvapp/WindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace kvapp {

WindowSize windowSizeForScreen(int screenWidth, int screenHeight)
{
    if (screenWidth <= 0 || screenHeight <= 0)
        return {1280, 720};
    double width = std::floor(screenWidth * 0.85);
    double height = std::floor(screenHeight * 0.85);
    const double minAspect = 4.0 / 3.0, maxAspect = 16.0 / 9.0;
    // 1280x1024 gives 1088x870, which is too tall, so the height drops to 816.
    if (width / height > maxAspect)
        width = std::floor(height * maxAspect);
    else if (width / height < minAspect)
        height = std::floor(width / minAspect);
    // The minimum is itself capped by the screen.
    const int w = std::max(static_cast<int>(width), std::min(kMinimumWindowSize.width, screenWidth));
    const int h = std::max(static_cast<int>(height), std::min(kMinimumWindowSize.height, screenHeight));
    return {w, h};
}

} // namespace kvapp
