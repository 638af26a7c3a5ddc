#pragma once
// The main window's first size: 85 % of the screen, with the aspect ratio
// held between 4:3 and 16:9 by shortening whichever side is too long. Pure
// arithmetic; a screen size that is not positive gives the design size.

namespace kvapp {

struct WindowSize {
    int width = 0;
    int height = 0;
};

WindowSize windowSizeForScreen(int screenWidth, int screenHeight);

} // namespace kvapp
