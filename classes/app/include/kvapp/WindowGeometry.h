#pragma once
// The main window's first size: 85 % of the screen, with the aspect ratio
// held between 4:3 and 16:9 by shortening whichever side is too long, and
// never below the smallest window the screens are laid out for (as far as
// the screen allows). Pure arithmetic; a screen size that is not positive
// gives the design size.

namespace kvapp {

struct WindowSize {
    int width = 0;
    int height = 0;
};

// The smallest window: below it the screens' text would be too small to read.
constexpr WindowSize kMinimumWindowSize{800, 600};

WindowSize windowSizeForScreen(int screenWidth, int screenHeight);

} // namespace kvapp
