#include "gxplatform/GXApplication.h"
#include "gx/GXDirector.h"
#include "gxplatform/GXEGLView.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"

#include <SDL.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>

namespace gx {

namespace {
GXApplication* sm_pSharedApplication = nullptr;

// glibc opens a heap arena for each new thread's first allocation, up to
// eight per core, and what a thread frees stays resident in its own arena:
// the program's dozen threads (decoding, sound, downloads, bots, the
// renderer's) each kept megabytes. The threads share a few instead.
void limitHeapArenas()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, GXApplication::kHeapArenas);
#endif
}

// The pointer, the keys, typed text and the wheel: what they change is marked
// on the nodes they change. Anything else (the window exposed, resized,
// shown, the display changed) may have cost the window its pixels.
bool isInputEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        return true;
    default:
        return false;
    }
}
} // namespace

GXApplication::GXApplication()
{
    limitHeapArenas();
    sm_pSharedApplication = this;
    setSharedApplication(this);
}

GXApplication::~GXApplication()
{
    if (sm_pSharedApplication == this)
        sm_pSharedApplication = nullptr;
    if (GXApplicationProtocol::sharedApplication() == this)
        setSharedApplication(nullptr);
}

GXApplication* GXApplication::sharedApplication() { return sm_pSharedApplication; }

unsigned int GXApplication::timerPeriodMs(double interval)
{
    if (interval == 1.0 / 60.0)
        return 15;
    return static_cast<unsigned int>(interval * 1000.0 * 0.95);
}

void GXApplication::setAnimationInterval(double interval)
{
    if (interval == _animationInterval && _periodMs != 0)
        return;
    _animationInterval = interval;
    _periodMs = timerPeriodMs(interval);
}

LanguageType GXApplication::languageFromLocale(const std::string& locale)
{
    std::string code = locale.substr(0, locale.find_first_of("_.@"));
    static const struct {
        const char* code;
        LanguageType language;
    } table[] = {{"ar", kLanguageArabic},     {"zh", kLanguageChinese},  {"de", kLanguageGerman},
                 {"es", kLanguageSpanish},    {"fr", kLanguageFrench},   {"hu", kLanguageHungarian},
                 {"it", kLanguageItalian},    {"ja", kLanguageJapanese}, {"ko", kLanguageKorean},
                 {"pt", kLanguagePortuguese}, {"ru", kLanguageRussian}};
    for (const auto& entry : table)
        if (code == entry.code)
            return entry.language;
    return kLanguageEnglish;
}

LanguageType GXApplication::getCurrentLanguage()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value)
            return languageFromLocale(value);
    }
    return kLanguageEnglish;
}

void GXApplication::setResourceRootPath(const std::string& path)
{
    _resourceRootPath = path;
    std::replace(_resourceRootPath.begin(), _resourceRootPath.end(), '\\', '/');
    if (!_resourceRootPath.empty() && _resourceRootPath.back() != '/')
        _resourceRootPath += '/';
    std::vector<std::string> paths = GXFileUtils::sharedFileUtils()->getSearchPaths();
    paths.insert(paths.begin(), _resourceRootPath);
    GXFileUtils::sharedFileUtils()->setSearchPaths(paths);
}

int GXApplication::run()
{
    if (!applicationDidFinishLaunching())
        return 0;
    if (GXEGLView* view = GXEGLView::sharedOpenGLView())
        view->show();
    bool inFrame = false;
    GXTurnPacer pacer(SDL_GetTicks());
    while (GXDirector::hasSharedInstance()) {
        const Uint32 period = std::max(1u, _periodMs ? _periodMs : 15u);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, pacer.timeoutMs(SDL_GetTicks()))) {
            // Input and window events show the whole window at once: what
            // input changed is drawn over the last frame, a changed window
            // is drawn whole.
            do {
                if (GXEGLView* view = GXEGLView::sharedOpenGLView())
                    view->handleEvent(event);
                if (GXDirector::hasSharedInstance()) {
                    GXDirector::sharedDirector()->noteInput();
                    if (!isInputEvent(event))
                        GXDirector::sharedDirector()->setNeedsRedraw();
                }
            } while (GXDirector::hasSharedInstance() && SDL_PollEvent(&event));
            pacer.inputArrived(period);
        }
        // Turns keep their period even while events stream in.
        if (!pacer.due(SDL_GetTicks()) || inFrame || !GXDirector::hasSharedInstance())
            continue;
        inFrame = true;
        pacer.turnStarted(SDL_GetTicks());
        timerCallback();
        // Updates run every turn; a frame is drawn only when something changed
        // or a full-speed lock is held, and a still screen turns less often.
        GXDirector* director = GXDirector::sharedDirector();
        const bool drew = director->step();
        pacer.turnEnded(period, drew || (GXDirector::hasSharedInstance() && director->frameWanted()));
        inFrame = false;
    }
    return 0;
}

} // namespace gx
