/*
 * Lets a player pick a time-out with a slider and reports the choice through one callback. create
 * limits the starting value, loads the layout, then fills in texts, frames and the slider; from
 * then on each slider event recomputes the time-out and redraws the label. The two conversions
 * between thumb position and seconds are inverses apart from rounding and cutting to a largest
 * unit, so a time-out sent through the slider may come back changed. The chosen value lives in
 * _timeout, which the right button hands to the callback.
 */
#include "onlineui/boxes/CustomTimeoutMessageBoxController.h"

#include "onlineui/players/Durations.h"

#include "common/Frames.h"
#include "common/Properties.h"
#include "common/Texts.h"

#include "gxext/controls/GXControl.h"
#include "gxext/controls/GXControlSlider.h"

#include "gx/GXLabelTTF.h"

#include "VRN/StringUtils.h"

#include <algorithm>
#include <cmath>

namespace gx {
namespace extension {

namespace {
const int kMaxCaptions = 8;

unsigned cut(double seconds)
{
    // Rounding comes before the cut because the power curve yields fractions: 7199.6 goes on as
    // 7200, where a plain cast would give 7199. The floor at zero keeps a negative out of the
    // unsigned result.
    const double rounded = std::max(0.0, std::round(seconds));
    return static_cast<unsigned>(truncateDurationToLargestUnit(static_cast<std::int64_t>(rounded)));
}
} // namespace

GXObjectPtr<CustomTimeoutMessageBoxController> CustomTimeoutMessageBoxController::create(int gameKind, unsigned current,
                                                                                         unsigned minimum,
                                                                                         unsigned maximum,
                                                                                         TimeoutCallback completion)
{
    auto box = GXObjectPtr<CustomTimeoutMessageBoxController>::adopt(new CustomTimeoutMessageBoxController());
    box->_gameKind = gameKind;
    // All three values are cut the same way before they are compared, so the limits applied below
    // are the ones the slider can really show.
    box->_timeout = static_cast<unsigned>(truncateDurationToLargestUnit(current));
    box->_minTimeout = static_cast<unsigned>(truncateDurationToLargestUnit(minimum));
    box->_maxTimeout = static_cast<unsigned>(truncateDurationToLargestUnit(maximum));
    box->_completion = std::move(completion);
    if (box->_timeout < box->_minTimeout)
        box->_timeout = box->_minTimeout;
    else if (box->_timeout > box->_maxTimeout)
        box->_timeout = box->_maxTimeout;
    // The limits must be set by now, since _didLoad turns caption positions into durations with
    // them. _prepareTimeout follows the load because it needs the bound nodes and their custom
    // properties.
    box->load("CustomTimeoutMessageBoxController");
    box->_prepareTimeout();
    return box;
}

CustomTimeoutMessageBoxController::~CustomTimeoutMessageBoxController()
{
    // Gives back one reference for each bound node; members the layout lacked are still null and
    // are skipped. The captions are held by smart pointers and need no release here.
    for (GXNode* node : {_sliderBackground, _slider, _timeLabelSupport, _timeLabel, _sliderThumbShadow})
        if (node)
            node->release();
}

unsigned CustomTimeoutMessageBoxController::timeoutForPosition(double position) const
{
    const double range = static_cast<double>(_maxTimeout) - static_cast<double>(_minTimeout);
    // Position 0 gives the minimum and 1 the maximum, with the exponent bending the scale in
    // between. Positions outside 0 to 1 are clamped first.
    return cut(_minTimeout + range * std::pow(std::clamp(position, 0.0, 1.0), kSliderExponent));
}

double CustomTimeoutMessageBoxController::positionForTimeout(unsigned timeout) const
{
    if (_maxTimeout <= _minTimeout)
        return 0.0; // no range: the slider rests at its start
    // With limits 100 and 500, a time-out of 200 is a share of 0.25, and the inverse exponent
    // turns that into the thumb position. Working in double avoids unsigned wrap-around when the
    // time-out is below the minimum.
    const double share =
        (static_cast<double>(timeout) - _minTimeout) / (static_cast<double>(_maxTimeout) - _minTimeout);
    return std::pow(std::clamp(share, 0.0, 1.0), 1.0 / kSliderExponent);
}

void CustomTimeoutMessageBoxController::_fillBindings(GXBBindings& bindings)
{
    MessageBoxController::_fillBindings(bindings);
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("sliderBackground", &_sliderBackground);
    members->addMember("slider", &_slider);
    members->addMember("timeLabelSupport", &_timeLabelSupport);
    members->addMember("timeLabel", &_timeLabel);
    members->addMember("sliderThumbShadow", &_sliderThumbShadow);
    // Emptied first so that binding again doesn't leave earlier captions in the array.
    _captions.clear();
    for (int i = 0; i < kMaxCaptions; ++i)
        members->addArrayMember("sliderCaption_" + std::to_string(i), &_captions);
}

void CustomTimeoutMessageBoxController::_didLoad()
{
    MessageBoxController::_didLoad();
    if (auto* slider = dynamic_cast<GXControl*>(_slider))
        slider->addTarget(this, gxcontrol_selector(CustomTimeoutMessageBoxController::_onSliderValueChanged),
                          GXControlEvent::ValueChanged);
    for (const auto& caption : _captions) {
        GXBValue* value = customProperty(caption.get(), "value");
        if (!value) {
            caption->setVisible(false);
            continue;
        }
        // The property holds a slider position, not seconds, so each caption shows what the thumb
        // would select at that point and follows the limits given to create.
        const unsigned seconds = timeoutForPosition(value->getFloatValue());
        if (auto* label = dynamic_cast<GXLabelProtocol*>(caption.get()))
            label->setString(formatDurationInLargestUnit(seconds, false).c_str());
    }
    if (GXBValue* flag = customProperty(_timeLabel, "useShortFormatter"))
        _useShortFormat = flag->getBoolValue();
}

void CustomTimeoutMessageBoxController::_prepareTimeout()
{
    // Changing the slider's range or value sends its value-changed event,
    // which recomputes the time-out from the thumb: the value asked for is
    // the one kept.
    const unsigned asked = _timeout;
    // Kind 1 takes the single-game message and frames; any other value takes the multiple ones.
    const bool single = _gameKind == 1;
    const std::string message = customString(_rootNode, single ? "messageSingle" : "messageMultiple");
    const std::string title = customString(_rootNode, "title");
    _prepare(onlineText(title), onlineText(message), onlineText("MessageBox_OK"), onlineText("MessageBox_Cancel"));
    showFrame(_timeLabelSupport,
              customString(_rootNode, single ? "labelSupportFrameNameSingle" : "labelSupportFrameNameMultiple"));
    showFrame(_sliderBackground, customString(_rootNode, single ? "sliderBackgroundFrameNameSingle"
                                                                : "sliderBackgroundFrameNameMultiple"));
    if (auto* slider = dynamic_cast<GXControlSlider*>(_slider)) {
        slider->setMinimumValue(0);
        slider->setMaximumValue(1);
        slider->setValue(static_cast<float>(positionForTimeout(asked)));
        _timeout = asked;
    }
    // Needed even after the slider events have drawn the label, because they drew the recomputed
    // value and not the restored one. It also covers a layout without a slider.
    _updateTimeLabel();
}

void CustomTimeoutMessageBoxController::_onSliderValueChanged(GXObject*, unsigned int)
{
    auto* slider = dynamic_cast<GXControlSlider*>(_slider);
    if (!slider)
        return;
    _timeout = timeoutForPosition(slider->getValue());
    _updateTimeLabel();
    // The shadow is a separate node, so it has to be moved along with the thumb at each change.
    if (_sliderThumbShadow && slider->getThumbSprite())
        _sliderThumbShadow->setPosition(slider->getThumbSprite()->getPosition());
}

void CustomTimeoutMessageBoxController::_updateTimeLabel()
{
    const auto [unit, value] = largestDurationUnit(_timeout);
    std::string text = formatDurationUnit(unit, value, _useShortFormat);
    // The long form is broken at its spaces to stack number and unit on separate lines; the short
    // form stays on one.
    if (!_useShortFormat)
        text = StringUtils::replaceAll(text, " ", "\n");
    if (auto* label = dynamic_cast<GXLabelProtocol*>(_timeLabel))
        label->setString(text.c_str());
}

void CustomTimeoutMessageBoxController::_onRightClicked(GXObject* sender, unsigned int event)
{
    // The callback runs before the base class handles the click, so it still sees the box as it
    // was.
    if (_completion)
        _completion(_gameKind, static_cast<int>(_timeout));
    if (_rootNode)
        _rootNode->stopAllActions();
    MessageBoxController::_onRightClicked(sender, event);
}

void CustomTimeoutMessageBoxController::_onLeftClicked(GXObject* sender, unsigned int event)
{
    // The same callback reports a cancel, with -1 in place of the seconds.
    if (_completion)
        _completion(_gameKind, -1);
    if (_rootNode)
        _rootNode->stopAllActions();
    MessageBoxController::_onLeftClicked(sender, event);
}

} // namespace extension
} // namespace gx
