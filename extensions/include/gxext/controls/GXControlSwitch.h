#pragma once
// The on/off switch: a strip (on image, off image, optional labels) that
// slides under a mask with a thumb on top, horizontally or vertically (on
// side at the bottom). A tap toggles, a drag moves the strip and snaps to
// the nearer side on release; every setOn reports ValueChanged.
//
// Contract:
// - The strip never leaves [offPosition, onPosition].
// - A disabled switch is drawn at half opacity and ignores touches and
//   keyboard or gamepad activation.
// - A touch holds one full-frame-rate lock until it ends, is cancelled or
//   the switch leaves the stage; an animated setOn holds one until its
//   slide has finished.
// - The strip is rendered into a texture on every layout and drawn through
//   the mask's alpha with a two-texture shader; the thumb is a normal child.
#include "gxext/controls/GXControl.h"

#include "gx/GXPropertyActions.h"
#include "gx/GXSprite.h"

#include <memory>

namespace gx {
class FullSpeedFPSLock;
class GXLabelTTF;
class GXTexture2D;
namespace extension {

class GXControlSwitchSprite : public GXSprite, public GXActionTweenDelegate {
public:
    GXControlSwitchSprite() = default;
    ~GXControlSwitchSprite() override;

    bool initWithMaskSprite(GXSprite* mask, GXSprite* on, GXSprite* off, GXSprite* thumb, GXLabelTTF* onLabel,
                            GXLabelTTF* offLabel, bool vertical);
    void draw() override;
    bool drawsInsideContentBox() const override { return false; }
    std::string getType() const override { return "GXControlSwitchSprite"; }
    void applyTweenValue(float value, const std::string& key) override { updateTweenAction(value, key); }
    void updateTweenAction(float value, const std::string& key);
    void needsLayout();

    float getSliderPosition() const { return _sliderPosition; }
    void setSliderPosition(float position);
    virtual float getOnPosition() const { return _onPosition; }
    virtual void setOnPosition(float p) { _onPosition = p; }
    virtual float getOffPosition() const { return _offPosition; }
    virtual void setOffPosition(float p) { _offPosition = p; }
    virtual GXTexture2D* getMaskTexture() const { return _maskTexture; }
    virtual void setMaskTexture(GXTexture2D* texture);
    virtual unsigned int getTextureLocation() const { return _textureLocation; }
    virtual void setTextureLocation(unsigned int l) { _textureLocation = l; }
    virtual unsigned int getMaskLocation() const { return _maskLocation; }
    virtual void setMaskLocation(unsigned int l) { _maskLocation = l; }
    virtual GXSprite* getOnSprite() const { return _onSprite; }
    virtual void setOnSprite(GXSprite* s);
    virtual GXSprite* getOffSprite() const { return _offSprite; }
    virtual void setOffSprite(GXSprite* s);
    virtual GXSprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(GXSprite* s);
    virtual GXLabelTTF* getOnLabel() const { return _onLabel; }
    virtual void setOnLabel(GXLabelTTF* l);
    virtual GXLabelTTF* getOffLabel() const { return _offLabel; }
    virtual void setOffLabel(GXLabelTTF* l);
    bool isVertical() const { return _isVertical; }

private:
    bool buildProgram();
    void layoutHorizontal();
    void layoutVertical();
    void renderStrip();

    float _sliderPosition = 0;
    float _onPosition = 0;
    float _offPosition = 0;
    GXTexture2D* _maskTexture = nullptr;
    unsigned int _textureLocation = 0;
    unsigned int _maskLocation = 0;
    GXSprite* _onSprite = nullptr;
    GXSprite* _offSprite = nullptr;
    GXSprite* _thumbSprite = nullptr;
    GXLabelTTF* _onLabel = nullptr;
    GXLabelTTF* _offLabel = nullptr;
    bool _isVertical = false;
};

class GXControlSwitch : public GXControl {
public:
    static constexpr float kSlideDuration = 0.2f;

    GXControlSwitch() = default;
    ~GXControlSwitch() override;
    static GXControlSwitch* create(GXSprite* mask, GXSprite* on, GXSprite* off, GXSprite* thumb, bool vertical);

    bool initWithMaskSprite(GXSprite* mask, GXSprite* on, GXSprite* off, GXSprite* thumb, GXLabelTTF* onLabel,
                            GXLabelTTF* offLabel, bool vertical);
    std::string getType() const override { return "GXControlSwitch"; }
    void setEnabled(bool enabled) override;
    bool gxTouchBegan(GXTouch* touch, GXEvent* event) override;
    void gxTouchMoved(GXTouch* touch, GXEvent* event) override;
    void gxTouchEnded(GXTouch* touch, GXEvent* event) override;
    void gxTouchCancelled(GXTouch* touch, GXEvent* event) override;
    void onExit() override;
    void activate() override;

    void setOn(bool on, bool animated);
    void setOn(bool on) { setOn(on, false); }
    bool isOn() const { return _on; }
    GXControlSwitchSprite* getSwitchSprite() const { return _switchSprite; }
    bool holdsFullSpeedLock() const { return _fullSpeedLock != nullptr; }

private:
    float along(GXTouch* touch);
    void finishTouch(GXTouch* touch);

    GXControlSwitchSprite* _switchSprite = nullptr;
    float _initialTouchOffset = 0;
    bool _moved = false;
    bool _on = false;
    std::unique_ptr<FullSpeedFPSLock> _fullSpeedLock;
};

} // namespace extension
} // namespace gx
