#pragma once
// The base of every GUI control: a colour layer that keeps a control state,
// sends target-action events, hit-tests touches and the mouse pointer, shows
// a tooltip, plays a touch-down sound, can print its layout name for
// debugging, and takes part in keyboard and gamepad focus.
//
// Contract:
// - Events are a bit set of the nine GXControlEvent values; every loop over
//   a set visits 1, 2, 4 ... 256 in that order and ignores higher bits.
// - addTarget registers one invocation per bit, in registration order; the
//   same pair registered twice is invoked twice. sendActions invokes them in
//   that order. The control's own touch-down sound action is registered
//   first, so it plays before any other TouchDown handler.
// - Targets are not retained: whoever registers one removes it (or calls
//   removeAllTargetsInTree on the tree) before the target dies.
// - A disabled control is neither focusable nor activatable and takes no
//   mouse-over.
// - Main thread only.
#include "gxext/focus/FocusableObject.h"
#include "gxext/layout/GXBInterfaces.h"

#include "gx/GXRGBAProtocol.h"
#include "gx/GXTooltip.h"

#include <string>

namespace gx {
class GXDictionary;
class GXLabelTTF;
class GXArray;
namespace extension {

enum class GXControlEvent : unsigned int {
    TouchDown = 1,
    TouchDragInside = 2,
    TouchDragOutside = 4,
    TouchDragEnter = 8,
    TouchDragExit = 16,
    TouchUpInside = 32,
    TouchUpOutside = 64,
    TouchCancel = 128,
    ValueChanged = 256
};
inline constexpr unsigned int kGXControlEventCount = 9;
inline constexpr GXControlEvent operator|(GXControlEvent a, GXControlEvent b)
{
    return static_cast<GXControlEvent>(static_cast<unsigned int>(a) | static_cast<unsigned int>(b));
}
inline constexpr unsigned int toBits(GXControlEvent e) { return static_cast<unsigned int>(e); }

enum class GXControlState : unsigned int { Normal = 1, Highlighted = 2, Disabled = 4, Selected = 8 };

// Handlers take the sender and one event bit.
using GXControlHandler = SEL_GXControlHandler;

class GXInvocation : public GXObject {
public:
    static GXInvocation* create(GXObject* target, GXControlHandler action, GXControlEvent event);
    virtual GXControlHandler getAction() const { return _action; }
    virtual GXObject* getTarget() const { return _target; }
    virtual GXControlEvent getControlEvent() const { return _event; }
    void invoke(GXObject* sender);

private:
    GXInvocation(GXObject* target, GXControlHandler action, GXControlEvent event);
    GXControlHandler _action;
    GXObject* _target;
    GXControlEvent _event;
};

class GXControl : public GXLayerRGBA, public FocusableObject {
public:
    GXControl();
    ~GXControl() override;
    static GXControl* create();
    bool init() override;
    std::string getType() const override { return "GXControl"; }
    void onEnter() override;
    void onExit() override;
    void visit() override;
    void registerWithTouchDispatcher() override;
    bool gxTouchBegan(GXTouch* touch, GXEvent* event) override;

    virtual GXControlState getState() const { return _state; }
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return _highlighted; }
    virtual void needsLayout() {}
    virtual bool isHighlightedOnRollover() const { return false; }
    virtual bool setHighlightedOnRollover(bool) { return false; }
    virtual void updateNameLabel();
    virtual void sendActions(GXControlEvent events);
    virtual void addTarget(GXObject* target, GXControlHandler action, GXControlEvent events);
    virtual void removeTarget(GXObject* target, GXControlHandler action, GXControlEvent events);
    virtual GXPoint getTouchLocation(GXTouch* touch);
    virtual bool isTouchInside(GXTouch* touch);

    void addTargetForEvent(GXObject* target, GXControlHandler action, GXControlEvent event);
    // The number of invocations registered for one event bit.
    unsigned int countTargets(GXControlEvent event) const;

    // Mouse over (desktop pointer).
    bool canHandleMouseOver() override { return isEnabled(); }
    bool mouseMoved(const GXPoint& point) override;
    bool isMouseOver(const GXPoint& point) override { return mouseMoved(point); }
    void onMouseEnter(const GXPoint& point) override;
    void onMouseOver(const GXPoint& point) override;
    void onMouseExit(const GXPoint& point) override;

    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override { return _opacityModifyRGB; }

    // Focus navigation.
    bool isFocusable() override;
    void activate() override;

    void setTooltipText(const std::string& text);
    void setTooltipLocalizedStringKey(const std::string& key);
    GXTooltip* getTooltip() const { return _tooltip.get(); }
    void setTouchDownSound(const std::string& sound) { _touchDownSound = sound; }
    const std::string& getTouchDownSound() const { return _touchDownSound; }
    GXLabelTTF* getNameLabel() const { return _nameLabel; }

    static void setShowButtonNames(bool show);
    static bool getShowButtonNames();
    static void removeAllTargetsInTree(GXNode* root);

    static std::string sDefaultTouchDownSound;

protected:
    void hideTooltips();
    bool hasVisibleParents() const;
    void playTouchDownSound(GXObject* sender, unsigned int event);
    GXArray* dispatchListForEvent(unsigned int bit);
    void setState(GXControlState state) { _state = state; }
    void storeEnabled(bool enabled) { _enabled = enabled; }
    void storeSelected(bool selected) { _selected = selected; }
    void storeHighlighted(bool highlighted) { _highlighted = highlighted; }

private:
    void replaceTooltip(GXObjectPtr<GXTextTooltip> tooltip);

    GXControlState _state = GXControlState::Normal;
    bool _opacityModifyRGB = false;
    bool _enabled = false;
    bool _selected = false;
    bool _highlighted = false;
    GXDictionary* _dispatchTable = nullptr;
    GXObjectPtr<GXTooltip> _tooltip;
    GXLabelTTF* _nameLabel = nullptr;
    bool _nameLabelShown = false;
    std::string _touchDownSound;
};

} // namespace extension
} // namespace gx
