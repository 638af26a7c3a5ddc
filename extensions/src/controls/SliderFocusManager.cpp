/*
 * Lets gamepad input change a slider's value once the player has chosen to adjust it. Button A
 * switches adjusting on; from then on moveFocus() turns directions along the slider's axis into
 * calls of stepValue(). Button B leaves through clearFocus(), which restores the slider's look,
 * and then takes the focus again. The slider is looked up from the container for each action, so
 * every path has to cope with finding none.
 */
#include "gxext/controls/SliderFocusManager.h"

#include "gxext/controls/GXControlSlider.h"

#include "gx/GXDirector.h"
#include "gx/GXLog.h"
#include "gx/GXSprite.h"
#include "gx/GXScene.h"

#include <algorithm>

namespace gx {
namespace extension {

namespace {
constexpr int kMaxRepeat = 8;
// The engine's assertion wording: logged, then the caller goes on.
void assertionFailed(int line, const char* expression)
{
    GXLog("%s:%d - this expression: [%s] should be TRUE", "extensions/focus/sliderfocusmanager", line, expression);
}
} // namespace

SliderFocusManager::SliderFocusManager(FocusEngineInterface* owner) : FocusManager(owner) {}

GXControlSlider* SliderFocusManager::slider() const { return dynamic_cast<GXControlSlider*>(getContainer()); }

void SliderFocusManager::enterFocus(const Direction&, GXNode* from)
{
    setFocus(getContainer(), from, true, Direction::none());
}

bool SliderFocusManager::handleButtonEvent(const FocusButtonEvent& event)
{
    if (event.button == static_cast<std::uint16_t>(GamepadButton::A)) {
        if (GXControlSlider* s = slider()) {
            _adjusting = true;
            s->setSelected(true);
            if (s->getThumbSprite())
                s->getThumbSprite()->setColor(GXControlSlider::kPressedThumbColor);
        }
        return true;
    }
    // B is taken only while adjusting; otherwise it is reported as unhandled.
    if (event.button == static_cast<std::uint16_t>(GamepadButton::B) && _adjusting) {
        clearFocus();
        // The slider keeps the focus the engine gave it: its ring shows again.
        enterFocus(Direction::none(), nullptr);
        return true;
    }
    return false;
}

bool SliderFocusManager::moveFocus(const Direction& input, GXNode*)
{
    if (!_adjusting)
        return false;
    // A stick near its centre ends the run of repeats, so the next push starts again with the
    // smallest step. The input still counts as handled because adjusting goes on.
    if (input.length < 0.5f) {
        _lastDirection = Direction::none();
        _repeatCount = 0;
        return true;
    }
    GXControlSlider* s = slider();
    const Direction::Code code = input.getDirectionCode();
    const bool vertical = s && s->isVertical();
    const bool onAxis = vertical ? (code == Direction::Up || code == Direction::Down)
                                 : (code == Direction::Left || code == Direction::Right);
    // Input across the slider's axis is neither handled nor counted, so the current run of repeats
    // stays as it was.
    if (!onAxis)
        return false;
    if (code == _lastDirection.getDirectionCode()) {
        ++_repeatCount;
    } else {
        _lastDirection = input;
        _repeatCount = 1;
    }
    stepValue(code == Direction::Right || code == Direction::Up);
    return true;
}

void SliderFocusManager::stepValue(bool increase)
{
    GXControlSlider* s = slider();
    if (!s) {
        assertionFailed(120, "owner != nullptr");
        return;
    }
    const bool vertical = s->isVertical();
    const float track = vertical ? s->getContentSize().height : s->getContentSize().width;
    GXScene* scene = GXDirector::sharedDirector()->getRunningScene();
    // Three scene units are expressed in the slider's own space, because they are divided by its
    // track length below.
    const GXSize step = scene ? GXNode::convertToNodeSpace(s, scene, GXSize(3, 3)) : GXSize(3, 3);
    const float along = vertical ? step.height : step.width;
    const float range = s->getMaximumAllowedValue() - s->getMinimumAllowedValue();
    const int n = std::min(_repeatCount, kMaxRepeat);
    // With a range of 100, a track of 200 and a step of 3, the first repeat changes the value by
    // 1.5, the third by 4.5, and the eighth and later ones by 12.
    const float delta = track != 0 ? range * (along / track) * n : 0;
    const float value = increase ? std::min(s->getValue() + delta, s->getMaximumAllowedValue())
                                 : std::max(s->getValue() - delta, s->getMinimumAllowedValue());
    s->setValue(value);
    if (getOwner())
        getOwner()->refreshFocus(s);
}

void SliderFocusManager::clearFocus()
{
    if (_adjusting) {
        if (GXControlSlider* s = slider()) {
            if (s->getThumbSprite())
                s->getThumbSprite()->setColor(GXControlSlider::kRestingThumbColor);
            s->setSelected(false);
        } else {
            assertionFailed(107, "control != nullptr");
        }
        // Reset even when the slider was not found, or moveFocus() would go on taking input.
        _adjusting = false;
    }
    FocusManager::clearFocus();
}

} // namespace extension
} // namespace gx
