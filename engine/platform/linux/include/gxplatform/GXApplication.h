#pragma once
// The application's frame timer and event loop on SDL. One application per
// process: constructing it makes it the shared application (also for the
// core's GXApplicationProtocol), and caps the process's heap arenas at
// GXApplication::kHeapArenas, so that the threads started after it share
// them. run() calls applicationDidFinishLaunching,
// then one timer callback and one director turn per period, paced by the
// turns' starts (GXTurnPacer; a frame is drawn only when the director wants
// one), handling window events between turns, and returns 0 once the director has been
// purged.

#include "gx/GXEGLViewProtocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gx {

// When the loop's next turn is due, in milliseconds of a wrapping tick
// count. A turn is due one period after the previous turn started (not
// ended: a turn's own work is inside its period), kIdleTurns periods after
// one that drew nothing and wants nothing (input brings that back to one),
// and at once after a turn that ran past its period: a late turn is
// followed by no sleep and by no burst of turns to catch up.
class GXTurnPacer {
public:
    static constexpr std::uint32_t kIdleTurns = 3;
    explicit GXTurnPacer(std::uint32_t now) : _start(now), _due(now) {}
    void turnStarted(std::uint32_t now) { _start = now; }
    void turnEnded(std::uint32_t period, bool busy) { _due = _start + (busy ? period : period * kIdleTurns); }
    void inputArrived(std::uint32_t period)
    {
        if (reached(_due, _start + period))
            _due = _start + period;
    }
    bool due(std::uint32_t now) const { return reached(now, _due); }
    int timeoutMs(std::uint32_t now) const { return due(now) ? 0 : static_cast<int>(_due - now); }

private:
    static bool reached(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(b - a) <= 0; }
    std::uint32_t _start;
    std::uint32_t _due;
};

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
    static constexpr unsigned int kIdleTurnPeriods = GXTurnPacer::kIdleTurns;
    // Heap arenas the threads share once an application was made.
    static constexpr int kHeapArenas = 2;

    void setResourceRootPath(const std::string& path);
    const std::string& getResourceRootPath() const { return _resourceRootPath; }

private:
    double _animationInterval = 0;
    unsigned int _periodMs = 0;
    std::string _resourceRootPath;
};

} // namespace gx
