/*
 * Answers the engine's platform questions: language packs from a fixed table, display density and
 * the vibration setting, plus error boxes and text output. Lookups that find nothing give a
 * default instead of failing.
 */
#include "gxplatform/GXDevice.h"
#include "gx/GXLog.h"
#include "gx/GXUserDefault.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>

namespace gx {

namespace {
// Rows are matched by field, not position, but English must stay first: it answers for unknown
// types and names, so type 99 gives "en".
const Language::Pack kPacks[] = {
    {0, "en", "english"},   {1, "zh", "schinese"},  {2, "fr", "french"},     {3, "it", "italian"},
    {4, "de", "german"},    {5, "es", "spanish"},   {6, "ru", "russian"},    {7, "ko", "koreana"},
    {8, "ja", "japanese"},  {9, "hu", "hungarian"}, {10, "pt", "portuguese"}, {11, "ar", "arabic"},
    {12, "nl", "dutch"},    {13, "pl", "polish"},   {14, "is", "icelandic"}, {15, "el", "greek"},
    {16, "da", "danish"},   {17, "cs", "czech"}};
std::atomic<bool> s_messageBoxes{true};
} // namespace

Language::Pack Language::defaultPack() { return kPacks[0]; }

Language::Pack Language::packForType(int type) {
    for (const Pack& p : kPacks)
        if (p.type == type) return p;
    return defaultPack();
}

Language::Pack Language::packForStoreName(const std::string& storeName) {
    for (const Pack& p : kPacks)
        if (p.storeName == storeName) return p;
    return defaultPack();
}

int GXDevice::getDPI() {
    static int dpi = -1;
    // Measured once and kept: a first call before SDL video is up fixes 96 for the whole run.
    if (dpi < 0) {
        float hdpi = 0;
        if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayDPI(0, nullptr, &hdpi, nullptr) == 0 && hdpi > 0)
            dpi = static_cast<int>(hdpi);
        else
            dpi = 96;  // the display does not say: the desktop convention
    }
    return dpi;
}

bool GXDevice::vibrate() {
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    // Only reads the setting, which counts as on when nothing is stored.
    return ud ? ud->getBoolForKey("vibrate", true) : true;
}

void setMessageBoxesEnabled(bool enabled) { s_messageBoxes = enabled; }

void GXMessageBox(const char* message, const char* title) {
    // Logged before the switch is checked, so the text is kept even with boxes turned off.
    log(LogSeverity::error, "", std::string("GXMessageBox: ") + (title ? title : "") + ": " + (message ? message : ""));
    if (!s_messageBoxes) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title ? title : "", message ? message : "", nullptr);
}

void GXLuaLog(const char* text) { std::puts(text ? text : ""); }

} // namespace gx
