#pragma once
// Device facts, language packs, message boxes and vibration, as the desktop
// has them: the DPI is measured once, there is no vibration device, and
// message boxes can be switched off (tests) while still being logged.

#include "gx/GXEGLViewProtocol.h"

#include <string>

namespace gx {

namespace Language {
struct Pack {
    int type;
    std::string code;
    std::string storeName;
};
Pack packForType(int type);
Pack packForStoreName(const std::string& storeName);
Pack defaultPack();
} // namespace Language

class GXDevice {
public:
    // Horizontal dots per inch of the main display, computed once.
    static int getDPI();
    // The user default "vibrate" (true when missing); there is no vibration device.
    static bool vibrate();
};

// Shows a modal message box unless message boxes are switched off (tests);
// the message is logged either way.
void GXMessageBox(const char* message, const char* title);
void setMessageBoxesEnabled(bool enabled);
void GXLuaLog(const char* text);

} // namespace gx
