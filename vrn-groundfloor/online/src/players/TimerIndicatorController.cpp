/*
 * Shows a player's remaining time as a label with a turning watch hand. setRemainingTime stores
 * the seconds and starts or stops a one-second scheduler tick, which lowers _remaining; _refresh
 * then derives visibility, text and colour from _remaining and _counting. The same refresh fires
 * the low-time callback, so it can come from a tick as well as from a newly set time.
 */
#include "onlineui/players/TimerIndicatorController.h"

#include "onlineui/players/Durations.h"

#include "common/Frames.h"
#include "common/Properties.h"
#include "common/Scheduler.h"

#include "asyncclient/ValueTypes.h"

#include "gx/GXActionInterval.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXRGBAProtocol.h"

#include <exception>

namespace gx {
namespace extension {

VRN_IMPLEMENT_DYNCLASS(TimerIndicatorController, "TimerIndicatorController")

namespace {
constexpr float kTickInterval = 1.0f;
// Seconds for one full turn of the hand, which makes 36 degrees per second.
constexpr float kWatchHandTurn = 10.0f;

// Reads a number from a layout property that may be stored as a number or as text. A missing
// property or text that does not parse gives 0.
float customNumber(GXNode* node, const std::string& name)
{
    GXBValue* value = customProperty(node, name);
    if (!value)
        return 0;
    if (value->getType() != GXBValue::kStringValue)
        return value->getFloatValue();
    try {
        return std::stof(value->getStringValue());
    } catch (const std::exception&) {
        return 0;
    }
}

// Black when the layout names no colour or one that does not read; an empty text is not reported.
gxColor3B colourText(const std::string& text)
{
    if (text.empty())
        return {0, 0, 0};
    try {
        return decodeColor3B(text);
    } catch (const std::exception&) {
        return {0, 0, 0};
    }
}
} // namespace

void TimerIndicatorController::create(GXObjectPtr<TimerIndicatorController>& indicator)
{
    indicator = GXObjectPtr<TimerIndicatorController>::adopt(new TimerIndicatorController());
}

TimerIndicatorController::~TimerIndicatorController()
{
    // Has to precede the releases, because stopping still uses the watch hand and, through
    // _refresh, the label.
    _stopCountdown();
    for (GXNode* node : {_label, _background, _watchHand})
        if (node)
            node->release();
}

void TimerIndicatorController::_fillBindings(GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("timerControllerRootNode", &_rootNode);
    members->addMember("timerControllerLabel", &_label);
    members->addMember("timerControllerBackground", &_background);
    members->addMember("watchHand", &_watchHand);
}

void TimerIndicatorController::_didLoad()
{
    if (!isLoaded())
        return;
    _lowTimeThreshold = customNumber(_rootNode, "lowRemainingTime");
    _lowColor = colourText(customString(_rootNode, "labelColorWhenRemainingTimeIsLow"));
    // The colour set in the layout is taken as the normal one, so it must be read before the first
    // _refresh recolours the label.
    if (auto* label = dynamic_cast<GXRGBAProtocol*>(_label))
        _normalColor = label->getColor();
    // Takes 80 percent of each channel, so 200 becomes 160. This colour marks a clock that stands
    // still.
    auto dimmed = [](unsigned char c) { return static_cast<unsigned char>(c * 0.8f); };
    _dimmedColor = {dimmed(_normalColor.r), dimmed(_normalColor.g), dimmed(_normalColor.b)};
    // A negative time means none to show: the root is hidden, and the low-time test, which needs
    // at least 0, does not fire.
    _remaining = -1;
    _refresh();
    _stopCountdown();
}

void TimerIndicatorController::setRemainingTime(int seconds, bool running)
{
    _remaining = static_cast<float>(seconds);
    // Refreshed here because _startCountdown and _stopCountdown return early when the state does
    // not change. When it does change, they refresh again for the new colour.
    _refresh();
    if (running && seconds >= 0)
        _startCountdown();
    else
        _stopCountdown();
}

// The clock runs only when it is armed and not paused; otherwise its time is shown standing still.
void TimerIndicatorController::setClock(const async::PlayerClock& clock)
{
    setRemainingTime(static_cast<int>(clock.getRemainingSeconds()), clock.armed && !clock.paused);
}

void TimerIndicatorController::setTimerMode(int mode)
{
    showFrame(_background, mode == 1 ? "avatar-timer-single.png" : "avatar-timer-turn.png");
}

// Takes the timer off its screen and drops the callback. A running countdown ends at the next
// tick, which finds no parent.
void TimerIndicatorController::detach()
{
    if (_rootNode)
        _rootNode->removeFromParentAndCleanup(true);
    _lowTimeCallback = nullptr;
}

// Gives an empty text while the root is hidden, although the label itself keeps its last string.
std::string TimerIndicatorController::getShownText() const
{
    auto* label = dynamic_cast<GXLabelProtocol*>(_label);
    return label && _rootNode && _rootNode->isVisible() ? std::string(label->getString()) : std::string();
}

void TimerIndicatorController::_startCountdown()
{
    if (_counting)
        return;
    _counting = true;
    if (GXScheduler* scheduler = onlineScheduler())
        scheduler->scheduleSelector(gxschedule_selector(TimerIndicatorController::_tick), this, kTickInterval, false);
    // The tag check prevents a second rotation from being added to one still running, which would
    // make the hand turn faster.
    if (_watchHand && !_watchHand->getActionByTag(kWatchHandActionTag)) {
        GXAction* turning = GXRepeatForever::create(GXRotateBy::create(kWatchHandTurn, 360));
        turning->setTag(kWatchHandActionTag);
        _watchHand->runAction(turning);
    }
    _refresh();
}

void TimerIndicatorController::_stopCountdown()
{
    if (!_counting)
        return;
    _counting = false;
    if (_watchHand)
        _watchHand->stopActionByTag(kWatchHandActionTag);
    if (GXScheduler* scheduler = onlineScheduler())
        scheduler->unscheduleSelector(gxschedule_selector(TimerIndicatorController::_tick), this);
    _refresh();
}

void TimerIndicatorController::_tick(float dt)
{
    // Taken off its screen (or the screen is gone): nobody sees it count.
    if (!_rootNode || !_rootNode->getParent()) {
        _stopCountdown();
        return;
    }
    // Uses the time really elapsed rather than a fixed second, so a late tick does not make the
    // countdown lag.
    _remaining -= dt;
    _refresh();
}

void TimerIndicatorController::_refresh()
{
    const bool shown = _remaining > 0;
    if (_rootNode)
        _rootNode->setVisible(shown);
    // Style 1 with two units: 3725 seconds shows hours and minutes in short form, while 45 seconds
    // uses the long form.
    if (shown)
        if (auto* label = dynamic_cast<GXLabelProtocol*>(_label))
            label->setString(formatDuration(static_cast<std::int64_t>(_remaining), 1, 2).c_str());
    // Both ends count: with a threshold of 10, the times 10 and 0 are low, 10.5 is not. Low time
    // takes precedence over the normal and dimmed colours.
    const bool low = _remaining >= 0 && _remaining <= _lowTimeThreshold;
    if (auto* label = dynamic_cast<GXRGBAProtocol*>(_label))
        label->setColor(low ? _lowColor : _counting ? _normalColor : _dimmedColor);
    if (low && _lowTimeCallback) {
        // Moved out before the call, so it fires once per assignment and may set a successor from
        // inside. The extra reference keeps the controller alive should the callback drop the last
        // other one.
        LowTimeCallback callback = std::move(_lowTimeCallback);
        _lowTimeCallback = nullptr;
        GXObjectPtr<TimerIndicatorController> keep(this);
        callback(this);
    }
}

} // namespace extension
} // namespace gx
