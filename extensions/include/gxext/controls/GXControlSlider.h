#pragma once
// The slider: a track (background), a progress sprite that grows with the
// value and a thumb the player drags, horizontally or bottom to top. It keeps
// a value in [minimum, maximum], reports every change as ValueChanged and
// runs an optional release invocation once when a drag ends. Keyboard and
// gamepad adjust it through its own focus manager (SliderFocusManager).
//
// Contract:
// - setValue clamps to the value range and always sends ValueChanged.
// - Values from touches are clamped to the allowed range, which the range
//   setters (and both creators) set together with the value range.
// - A drag holds one full-frame-rate lock from touch began until it ends, is
//   cancelled or the slider leaves the stage; a cancelled drag ends like an
//   ended one (thumb colour back, deselected, release invocation run).
// - Without a thumb the slider is inert (no layout, no touch inside).
#include "gxext/layout/GXBInterfaces.h"
#include "gxext/controls/GXControl.h"

#include <memory>

namespace gx {
class FullSpeedFPSLock;
class GXSprite;
namespace extension {

class GXControlSlider : public GXControl, public GXNodeLoaderListener {
public:
    // Child tags of the three sprites in layouts.
    static constexpr int kThumbTag = 1;
    static constexpr int kProgressTag = 2;
    static constexpr int kBackgroundTag = 3;

    GXControlSlider();
    ~GXControlSlider() override;
    static GXControlSlider* create();

    std::string getType() const override { return "GXControlSlider"; }
    void setEnabled(bool enabled) override;
    void needsLayout() override;
    bool isTouchInside(GXTouch* touch) override;
    bool gxTouchBegan(GXTouch* touch, GXEvent* event) override;
    void gxTouchMoved(GXTouch* touch, GXEvent* event) override;
    void gxTouchEnded(GXTouch* touch, GXEvent* event) override;
    void gxTouchCancelled(GXTouch* touch, GXEvent* event) override;
    void onExit() override;
    void onNodeLoaded(GXNode* node, GXNodeLoader* loader) override;

    virtual float getValue() const { return _value; }
    virtual void setValue(float value);
    virtual float getMinimumValue() const { return _minimumValue; }
    virtual void setMinimumValue(float value);
    virtual float getMaximumValue() const { return _maximumValue; }
    virtual void setMaximumValue(float value);
    virtual float getMinimumAllowedValue() const { return _minimumAllowedValue; }
    virtual void setMinimumAllowedValue(float value) { _minimumAllowedValue = value; }
    virtual float getMaximumAllowedValue() const { return _maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value) { _maximumAllowedValue = value; }
    virtual GXInvocation* getReleaseInvocation() const { return _releaseInvocation; }
    virtual void setReleaseInvocation(GXInvocation* invocation);
    virtual GXSprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(GXSprite* sprite);
    virtual GXSprite* getProgressSprite() const { return _progressSprite; }
    virtual void setProgressSprite(GXSprite* sprite);
    virtual GXNode* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(GXNode* sprite);
    virtual bool initWithSprites(GXNode* background, GXSprite* progress, GXSprite* thumb, bool vertical);

    bool isVertical() const { return _isVertical; }
    void setVertical(bool vertical) { _isVertical = vertical; }
    bool getAdjustSlideInsetsToFitThumbInsideBounds() const { return _adjustSlideInsetsToFitThumbInsideBounds; }
    void setAdjustSlideInsetsToFitThumbInsideBounds(bool adjust) { _adjustSlideInsetsToFitThumbInsideBounds = adjust; }
    // Insets as a rectangle: x left, y bottom, width right, height top.
    const GXRect& getSlideInsets() const { return _slideInsets; }
    GXRect slideRect() const;
    void layoutSprites();
    GXPoint locationFromTouch(GXTouch* touch);
    float valueForLocation(const GXPoint& location) const;
    bool holdsFullSpeedLock() const { return _fullSpeedLock != nullptr; }
    // The thumb colour while pressed or adjusted, and at rest.
    static const gxColor3B kPressedThumbColor;
    static const gxColor3B kRestingThumbColor;

private:
    void endDrag();
    float along(const GXPoint& p) const { return _isVertical ? p.y : p.x; }

    float _value = 0;
    float _minimumValue = 0, _maximumValue = 1;
    float _minimumAllowedValue = 0, _maximumAllowedValue = 0;
    GXInvocation* _releaseInvocation = nullptr;
    GXSprite* _thumbSprite = nullptr;
    GXSprite* _progressSprite = nullptr;
    GXNode* _backgroundSprite = nullptr;
    bool _isVertical = false;
    bool _adjustSlideInsetsToFitThumbInsideBounds = false;
    GXRect _slideInsets;
    std::unique_ptr<FullSpeedFPSLock> _fullSpeedLock;
};

} // namespace extension
} // namespace gx
