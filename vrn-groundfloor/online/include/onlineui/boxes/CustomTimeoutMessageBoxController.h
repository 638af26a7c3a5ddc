#pragma once
// The box with a slider that picks a time-out (the time a player has to
// play) between a lowest and a highest value, with the texts and pictures
// of single-session (game kind 1) or multi-session games. Layout
// "CustomTimeoutMessageBoxController": the message box's members and
// "sliderBackground", "slider", "timeLabelSupport", "timeLabel",
// "sliderThumbShadow", "sliderCaption_0", "sliderCaption_1", ...; custom
// properties of the root ("title", "messageSingle", "messageMultiple",
// "labelSupportFrameNameSingle"/"Multiple",
// "sliderBackgroundFrameNameSingle"/"Multiple"), of the time label
// ("useShortFormatter") and of each caption ("value", 0 to 1).
//
// Contract:
// - A slider position v gives min + (max - min) x v^2, cut to its largest
//   unit (whole days, hours, minutes, or seconds below a minute); captions
//   use the same curve. Values are computed in double precision and
//   rounded before the cut, so an opened and confirmed time-out comes back
//   unchanged. create clamps the current value into [min, max] after
//   cutting all three.
// - OK calls the callback with (game kind, seconds), Cancel with (game
//   kind, -1), once, before the box fades out; Return and Escape count as
//   the buttons.
// - Captions without custom properties are hidden.
// - Main thread only.
#include "groundfloor/MessageBoxController.h"

#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace extension {

class CustomTimeoutMessageBoxController : public MessageBoxController {
public:
    using TimeoutCallback = std::function<void(int gameKind, int seconds)>;
    static constexpr double kSliderExponent = 2.0;

    static GXObjectPtr<CustomTimeoutMessageBoxController> create(int gameKind, unsigned current, unsigned minimum,
                                                                 unsigned maximum, TimeoutCallback completion);
    ~CustomTimeoutMessageBoxController() override;

    unsigned getTimeout() const { return _timeout; }
    unsigned getMinTimeout() const { return _minTimeout; }
    unsigned getMaxTimeout() const { return _maxTimeout; }
    GXNode* getSlider() const { return _slider; }
    GXNode* getTimeLabel() const { return _timeLabel; }
    const std::vector<GXObjectPtr<GXNode>>& getCaptions() const { return _captions; }
    // The time-out of a slider position (the curve and the cut).
    unsigned timeoutForPosition(double position) const;
    double positionForTimeout(unsigned timeout) const;

    void _onRightClicked(GXObject* sender = nullptr, unsigned int event = 0) override;
    void _onLeftClicked(GXObject* sender = nullptr, unsigned int event = 0) override;
    void _onSliderValueChanged(GXObject* sender = nullptr, unsigned int event = 0);

protected:
    CustomTimeoutMessageBoxController() = default;
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _prepareTimeout();
    void _updateTimeLabel();

    GXNode* _sliderBackground = nullptr;
    GXNode* _slider = nullptr;
    GXNode* _timeLabelSupport = nullptr;
    GXNode* _timeLabel = nullptr;
    bool _useShortFormat = false;
    GXNode* _sliderThumbShadow = nullptr;
    std::vector<GXObjectPtr<GXNode>> _captions;
    int _gameKind = 0;
    unsigned _timeout = 0;
    unsigned _minTimeout = 0;
    unsigned _maxTimeout = 0;
    TimeoutCallback _completion;
};

} // namespace extension
} // namespace gx
