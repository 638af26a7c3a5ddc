#pragma once
// The application's frame timer and event loop on SDL. One application per
// process: constructing it makes it the shared application (also for the
// core's GXApplicationProtocol). run() calls applicationDidFinishLaunching,
// then one timer callback and one director turn per period (a frame is drawn
// only when the director wants one; a turn that drew nothing and wants
// nothing waits kIdleTurnPeriods periods, an event ends that wait), handling
// window events between turns, and returns 0 once the director has been
// purged.

#include "gx/GXEGLViewProtocol.h"

#include <string>
#include <vector>

namespace gx {

class GXApplication : public GXApplicationProtocol {
public:
    GXApplication();
    ~GXApplication() override;
    static GXApplication* sharedApplication();

    // Sets up the director and the first scene; false stops run() at once.
    void setAnimationInterval(double interval) override;
    // From LC_ALL, LC_MESSAGES or LANG (the language before "_" or ".").
    LanguageType getCurrentLanguage() override;
    TargetPlatform getTargetPlatform() override { return kTargetWindows; }
    static LanguageType languageFromLocale(const std::string& locale);

    // Runs frames until the director has ended; returns the exit code.
    int run();
    // Frame period in milliseconds for an interval, as the timer uses it.
    static unsigned int timerPeriodMs(double interval);
    unsigned int getTimerPeriodMs() const { return _periodMs; }
    static constexpr unsigned int kIdleTurnPeriods = 3;

    void setResourceRootPath(const std::string& path);
    const std::string& getResourceRootPath() const { return _resourceRootPath; }

private:
    double _animationInterval = 0;
    unsigned int _periodMs = 0;
    std::string _resourceRootPath;
};

} // namespace gx
