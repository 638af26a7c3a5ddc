/*
 * Shows a remaining time in a label and counts it down once a second through the director's
 * scheduler. setRemainingTime() ends any earlier countdown, stores the new time, shows or hides
 * the root node and, if asked to run, schedules _tick(), which stops itself at zero. _seconds is
 * -1 when there is no time to show, and _running tells _stop() whether there is a selector to
 * unschedule.
 */
#include "groundfloor/TimerIndicatorController.h"

#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXScheduler.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"

#include <cstdio>

namespace gx {
namespace extension {

VRN_IMPLEMENT_DYNCLASS(TimerIndicatorController, "TimerIndicatorController")

GXObjectPtr<TimerIndicatorController> TimerIndicatorController::create()
{
    return GXObjectPtr<TimerIndicatorController>::adopt(new TimerIndicatorController());
}

TimerIndicatorController::~TimerIndicatorController()
{
    _stop();
    for (GXNode* node : {_label, _image})
        if (node)
            node->release();
}

void TimerIndicatorController::_fillBindings(GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    // Embedded: the host's node is this indicator's root.
    members->addMember("timerIndicator", &_rootNode);
    members->addMember("timerIndicatorLabel", &_label);
    members->addMember("timerIndicatorImage", &_image);
}

std::string TimerIndicatorController::formatTime(int seconds)
{
    if (seconds < 0)
        return "";
    char text[32];
    // 3725 seconds give "1:02:05", while 125 give "2:05": the leading unit is not padded.
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

std::string TimerIndicatorController::getShownText() const
{
    auto* label = dynamic_cast<GXLabelProtocol*>(_label);
    // Visibility counts because hiding the indicator leaves the last text in the label.
    return label && _rootNode && _rootNode->isVisible() ? std::string(label->getString()) : std::string();
}

void TimerIndicatorController::setRemainingTime(int seconds, bool running)
{
    // Stopping first keeps a repeated call from leaving the old countdown scheduled, and starts a
    // full second afresh.
    _stop();
    _seconds = seconds < 0 ? -1 : seconds;
    if (_rootNode)
        _rootNode->setVisible(_seconds >= 0);
    if (_seconds < 0)
        return;
    _show();
    // Zero is shown as "0:00" but never scheduled; without a director the time just stands still.
    if (running && _seconds > 0 && GXDirector::hasSharedInstance()) {
        _running = true;
        GXDirector::sharedDirector()->getScheduler()->scheduleSelector(
            gxschedule_selector(TimerIndicatorController::_tick), this, 1.0f, false);
    }
}

void TimerIndicatorController::setClockMode(int mode)
{
    auto* sprite = dynamic_cast<GXSprite*>(_image);
    const char* name = mode == 1 ? "avatar-timer-single.png" : "avatar-timer-turn.png";
    // If the image is no sprite or the frame is not in the cache, the picture stays as it is.
    if (GXSpriteFrame* frame = sprite ? GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name) : nullptr)
        sprite->setDisplayFrame(frame);
}

void TimerIndicatorController::_show()
{
    if (auto* label = dynamic_cast<GXLabelProtocol*>(_label))
        label->setString(formatTime(_seconds).c_str());
}

void TimerIndicatorController::_tick(float)
{
    // The guard keeps the count from reaching -1, the value for no time.
    if (_seconds > 0)
        --_seconds;
    _show();
    if (_seconds == 0)
        _stop();
}

void TimerIndicatorController::_stop()
{
    // The director is asked for only if one exists, so a controller that outlives it can still be
    // stopped.
    if (_running && GXDirector::hasSharedInstance())
        GXDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            gxschedule_selector(TimerIndicatorController::_tick), this);
    _running = false;
}

} // namespace extension
} // namespace gx
