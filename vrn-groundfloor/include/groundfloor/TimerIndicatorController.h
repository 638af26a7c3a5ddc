#pragma once
// The small clock beside a player (a dock, a table row): a label showing a
// time in seconds, counting down once a second while it runs. It takes part
// in its host's layout load (NodeController::prepareEmbeddedLoading) and
// binds the host layout's members "timerIndicator" (its root),
// "timerIndicatorLabel" (a label) and "timerIndicatorImage" (a sprite).
//
// Contract:
// - create makes an unloaded indicator; isLoaded tells whether the host's
//   layout had a "timerIndicator".
// - setRemainingTime(seconds, running): a negative time hides the root and
//   stops counting; otherwise the root shows "m:ss" ("h:mm:ss" from one
//   hour), counting down to 0 when running.
// - setClockMode(1) shows "avatar-timer-single.png", any other mode
//   "avatar-timer-turn.png", on the image when there is one.
// - Registered by class name "TimerIndicatorController" (its record makes a
//   new unloaded indicator).
// - Main thread only; the countdown stops with the controller.
#include "groundfloor/NodeController.h"

#include <string>

namespace gx {
namespace extension {

class TimerIndicatorController : public NodeController {
    VRN_DECLARE_DYNCLASS
public:
    static GXObjectPtr<TimerIndicatorController> create();
    ~TimerIndicatorController() override;

    bool isLoaded() const { return _rootNode != nullptr; }
    void setRemainingTime(int seconds, bool running);
    void setClockMode(int mode);
    int getRemainingTime() const { return _seconds; }
    bool isRunning() const { return _running; }
    // The text the label shows ("" while hidden).
    std::string getShownText() const;

    static std::string formatTime(int seconds);

protected:
    TimerIndicatorController() = default;
    void _fillBindings(GXBBindings& bindings) override;
    void _tick(float dt);
    void _show();
    void _stop();

    GXNode* _label = nullptr;
    GXNode* _image = nullptr;
    int _seconds = -1;
    bool _running = false;
};

} // namespace extension
} // namespace gx
