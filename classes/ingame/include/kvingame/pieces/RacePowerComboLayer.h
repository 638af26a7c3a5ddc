#pragma once
// The picture of one race-and-power combo: the race's and the power's
// pictures side by side (overlapping by 27 points), each with a shadow,
// switched to their decline pictures when the combo goes into decline, and
// the static helpers that name and picture combos for the rest of the UI.
//
// Contract:
// - create answers none for a combo in state 4 (declined for good).
// - A race or power picture that cannot be loaded is skipped: the layer is
//   sized from the picture that exists, and the missing file is logged once
//   per path for the whole program.
// - Taps reach the owner through one callback: (held, stillPressed) is
//   (true, true) after 0.15 s of pressing, (true, false) at the release of
//   such a press, (false, false) for a plain tap; a release outside calls
//   nothing. Nodes added with addTouchArea (a name written beside the
//   picture) take touches and the pointer as the picture does.
// - The combo is not owned: the rules keep it alive as long as the game.
// - Main thread only.
#include "gxext/controls/GXControl.h"

#include "gx/GXObject.h"
#include "gx/GXTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gx {
class GXSprite;
}

namespace kvdm {
class ComboComponent;
class RacePowerCombo;
struct RacePowerComboID;
} // namespace kvdm

namespace kvapp {

extern gx::gxColor4B kComboShadowColor;
extern gx::GXPoint kComboShadowOffset;
constexpr int kComboShadowTag = 10;

class RacePowerComboLayer : public gx::extension::GXControl {
public:
    using TapCallback = std::function<void(RacePowerComboLayer*, bool held, bool stillPressed)>;

    static gx::GXObjectPtr<RacePowerComboLayer> create(const kvdm::RacePowerCombo* combo);
    ~RacePowerComboLayer() override;
    std::string getType() const override { return "RacePowerComboLayer"; }

    bool init() override;
    void onExit() override;
    bool gxTouchBegan(gx::GXTouch* touch, gx::GXEvent* event) override;
    void gxTouchEnded(gx::GXTouch* touch, gx::GXEvent* event) override;
    void gxTouchCancelled(gx::GXTouch* touch, gx::GXEvent* event) override;
    // Enter on the focused combo: a tap (touch-down, then touch-up-inside).
    void activate() override;
    void setColor(const gx::gxColor3B& color) override;

    const kvdm::RacePowerCombo* getCombo() const { return _combo; }
    std::string getName() const;
    bool isInDecline() const { return _inDecline; }
    void setTapCallback(TapCallback callback) { _tapCallback = std::move(callback); }
    // The node's box counts as the layer's own for touches (the node is retained).
    void addTouchArea(gx::GXNode* node);
    bool isTouchInside(gx::GXTouch* touch) override;
    void zoomOnTouch() { _touchFlags |= kZoomOnTouch; }
    void refreshDeclineLook();
    void setShadowColor(const gx::gxColor4B& color);
    void setShadowOffset(const gx::GXPoint& offset);
    gx::GXPoint getComponentCenter(const kvdm::ComboComponent* component) const;
    gx::GXSprite* getRaceSprite() const { return _raceSprite; }
    gx::GXSprite* getPowerSprite() const { return _powerSprite; }

    static bool isPowerThenRace(bool inDecline);
    static std::string getComponentImagePath(const kvdm::ComboComponent& component, bool inDecline);
    static gx::GXObjectPtr<gx::GXSprite> createComponentSprite(const kvdm::ComboComponent& component, bool inDecline);
    static std::string getComponentName(const kvdm::ComboComponent& component);
    static std::string getComboName(const kvdm::RacePowerCombo& combo);
    static std::string getComboIdName(const kvdm::RacePowerComboID& id);
    static void setSpriteShadowColor(gx::GXNode* picture, const gx::gxColor4B& color);
    static void setSpriteShadowOffset(gx::GXNode* picture, const gx::GXPoint& offset);

private:
    static constexpr uint32_t kZoomOnTouch = 1;
    static constexpr uint32_t kHoldFired = 2;

    explicit RacePowerComboLayer(const kvdm::RacePowerCombo* combo) : _combo(combo) {}
    void _buildPictures();
    void _removePictures();
    void _onHoldTimer(float);
    void _scaleBack();

    const kvdm::RacePowerCombo* _combo;
    bool _inDecline = false;
    gx::GXSprite* _raceSprite = nullptr;
    gx::GXSprite* _powerSprite = nullptr;
    TapCallback _tapCallback;
    std::vector<gx::GXObjectPtr<gx::GXNode>> _touchAreas;
    uint32_t _touchFlags = 0;
    float _savedScale = 1.0f;
};

} // namespace kvapp
