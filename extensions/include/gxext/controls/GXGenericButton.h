#pragma once
// A button whose look is drawn by the layout: up to five child nodes, one
// per visual state, identified by tag (0 disabled, 1 normal, 2 selected,
// 3 highlighted, 4 selected and highlighted), exactly one shown at a time.
// It zooms while pressed, can highlight under the mouse, can slide the new
// state node in from the old one's place, and offers hooks for hit testing,
// roll-over handling and a rate-limited touch-down callback.
//
// Contract:
// - needsLayout shows the first existing node of the candidates of the
//   current flags (disabled: 0, 1; normal: 1; selected: 2, 1; highlighted:
//   3, 2, 1; both: 4, 3, 2, 1); with none, nothing is shown.
// - A touch is claimed only when it begins inside an enabled, visible
//   button whose ancestors are all visible; events follow the control
//   button's rules (no drag events while selected).
// - The rest scale is what the zoom returns to; scales set while a zoom
//   runs are not remembered; leaving the stage restores it.
#include "gxext/controls/GXButtonProtocol.h"
#include "gxext/controls/GXControl.h"

#include <cstdint>
#include <functional>

namespace gx {
namespace extension {

// A rate-limited touch-down callback.
class SmartTouch {
public:
    virtual ~SmartTouch() = default;
    // Ticks of 100 ns of the system clock.
    static std::int64_t now();

    std::function<void()> touchDownCallback;
    std::int64_t lastTouchDownTime = 0;
    std::int64_t touchDownInterval = 0; // whole seconds
    std::int64_t timeSinceLastTouchDown = 0;

protected:
    void runTouchDownCallback();
};

class GXGenericButton : public GXControl, public GXButtonProtocol, public SmartTouch {
public:
    enum StateIndex { kDisabled = 0, kNormal = 1, kSelected = 2, kHighlighted = 3, kSelectedHighlighted = 4 };
    enum Flag : std::uint32_t {
        kPushed = 1u << 0,
        kZoomOnTouch = 1u << 1,
        kHighlightOnRollover = 1u << 2,
        kZoomRunning = 1u << 3,
        kAnimateStateTransitions = 1u << 4
    };
    enum RolloverKind { kRolloverEnter = 0, kRolloverOver = 1, kRolloverExit = 2 };
    static constexpr int kZoomActionTag = static_cast<int>(3435855873u);
    using RolloverHandler = std::function<bool(GXGenericButton*, int kind, const GXPoint&)>;
    using HitTestHandler = std::function<bool(GXGenericButton*, GXTouch*)>;

    GXGenericButton() = default;
    ~GXGenericButton() override;
    static GXGenericButton* create();

    bool init() override;
    void setScaleX(float s) override;
    void setScaleY(float s) override;
    void onExit() override;
    std::string getType() const override { return "GXGenericButton"; }
    void registerWithTouchDispatcher() override;
    void needsLayout() override;
    bool isHighlightedOnRollover() const override { return (_buttonFlags & kHighlightOnRollover) != 0; }
    bool setHighlightedOnRollover(bool on) override;
    bool isTouchInside(GXTouch* touch) override;
    bool gxTouchBegan(GXTouch* touch, GXEvent* event) override;
    void gxTouchMoved(GXTouch* touch, GXEvent* event) override;
    void gxTouchEnded(GXTouch* touch, GXEvent* event) override;
    void gxTouchCancelled(GXTouch* touch, GXEvent* event) override;
    void onMouseEnter(const GXPoint& point) override;
    void onMouseOver(const GXPoint& point) override;
    void onMouseExit(const GXPoint& point) override;
    void prepareForSelection() override {}

    virtual void refreshStates() { collectStateNodes(); }
    virtual void collectStateNodes();

    GXNode* getStateNode(int index) const { return index >= 0 && index < 5 ? _stateNodes[index] : nullptr; }
    void setStateNode(int index, GXNode* node);
    const GXPoint& getStatePosition(int index) const { return _statePositions[index]; }
    void setStatePosition(int index, const GXPoint& position)
    {
        if (index >= 0 && index < 5)
            _statePositions[index] = position;
    }
    std::uint32_t getButtonFlags() const { return _buttonFlags; }
    void setButtonFlag(Flag flag, bool on);
    void setZoomOnTouch(bool on) { setButtonFlag(kZoomOnTouch, on); }
    void setAnimateStateTransitions(bool on) { setButtonFlag(kAnimateStateTransitions, on); }
    const GXPoint& getRestScale() const { return _restScale; }
    void setRolloverHandler(RolloverHandler handler) { _rolloverHandler = std::move(handler); }
    void setHitTestHandler(HitTestHandler handler) { _hitTestHandler = std::move(handler); }
    // The index shown now, or -1.
    int shownStateIndex() const;

private:
    void zoom(bool on);
    void rollover(int kind, const GXPoint& point);
    void finishTouch(GXTouch* touch, GXControlEvent outsideOrCancel, bool cancelled);
    void showOnly(int index);

    GXNode* _stateNodes[5] = {};
    GXPoint _statePositions[5];
    std::uint32_t _buttonFlags = 0;
    GXPoint _restScale{0, 0};
    RolloverHandler _rolloverHandler;
    HitTestHandler _hitTestHandler;
};

} // namespace extension
} // namespace gx
