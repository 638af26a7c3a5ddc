#pragma once
// The small clock beside a player (a dock, a row, a participant banner):
// the time a player has left as a duration text ("2h 5min", "1 day"), a
// background telling single-session from turn-based games, and a watch
// hand that turns while the clock runs. It takes part in its host's layout
// load (NodeController::prepareEmbeddedLoading) and binds the host layout's
// members "timerControllerRootNode" (its root), "timerControllerLabel" (a
// label), "timerControllerBackground" (a sprite) and "watchHand" (a node).
//
// Contract:
// - create stores a new unloaded indicator in the caller's reference (the
//   class registry's "TimerIndicatorController" makes one the same way);
//   isLoaded tells whether the host's layout had the root and the label.
// - The root's custom properties "lowRemainingTime" (seconds) and
//   "labelColorWhenRemainingTimeIsLow" ("r,g,b"; black when absent or
//   unreadable) set the low-time threshold and colour. The label is that
//   colour from 0 to the threshold, its own colour while counting, 80 % of it
//   when stopped.
// - setRemainingTime(seconds, running): 0 or less hides the root; running
//   with a time of 0 or more counts down once a second, otherwise stops.
//   setClock does the same from an online player's clock.
// - The low-time callback is called once, the first time the time is at
//   or below the threshold, and then dropped.
// - The countdown stops at the first tick after the root has lost its
//   parent (its screen is gone); a hidden root keeps counting.
// - detach takes the root off its parent and drops the callback.
// - Main thread only.
#include "groundfloor/NodeController.h"

#include "gx/GXTypes.h"

#include <functional>
#include <string>

namespace async {
struct PlayerClock;
}

namespace gx {
namespace extension {

class TimerIndicatorController : public NodeController {
    VRN_DECLARE_DYNCLASS
public:
    using LowTimeCallback = std::function<void(TimerIndicatorController*)>;
    static constexpr int kWatchHandActionTag = 10;

    static void create(GXObjectPtr<TimerIndicatorController>& indicator);
    ~TimerIndicatorController() override;

    bool isLoaded() const { return _rootNode && _label; }
    void setRemainingTime(int seconds, bool running);
    void setClock(const async::PlayerClock& clock);
    // 1: a single-session game's background, anything else a turn-based one's.
    void setTimerMode(int mode);
    void setLowTimeCallback(LowTimeCallback callback) { _lowTimeCallback = std::move(callback); }
    void detach();

    float getRemainingTime() const { return _remaining; }
    bool isCounting() const { return _counting; }
    float getLowTimeThreshold() const { return _lowTimeThreshold; }
    GXNode* getLabel() const { return _label; }
    GXNode* getWatchHand() const { return _watchHand; }
    // The text the label shows ("" while the root is hidden).
    std::string getShownText() const;

protected:
    TimerIndicatorController() = default;
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;
    void _tick(float dt);
    void _startCountdown();
    void _stopCountdown();
    void _refresh();

    GXNode* _label = nullptr;
    GXNode* _background = nullptr;
    GXNode* _watchHand = nullptr;
    float _lowTimeThreshold = 0;
    gxColor3B _normalColor = {0, 0, 0};
    gxColor3B _dimmedColor = {0, 0, 0};
    gxColor3B _lowColor = {0, 0, 0};
    float _remaining = -1;
    bool _counting = false;
    LowTimeCallback _lowTimeCallback;
};

} // namespace extension
} // namespace gx
