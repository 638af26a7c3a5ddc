#pragma once
// The control button with styled titles (outline, shadow) and options that
// layouts switch on: the title wraps inside the background instead of
// widening the button, the title keeps inside insets, touches must land on
// an opaque pixel, and the button lights up under the mouse.
//
// Contract:
// - With wrapping or non-zero insets the title is centred in the title area
//   (content size minus insets) and a TTF title wraps to that area.
// - The alpha hit test draws the button once into an offscreen texture and
//   keeps its alpha until the option is switched off; alpha ≥ 128 hits.
// - Roll-over highlighting changes nothing on a disabled or selected button;
//   a distinct Highlighted background frame switches it on by itself.
// - The vertical offset (0 unless a layout gives "verticalOffset") is only
//   kept for whoever places the button.
#include "gxext/controls/GXControlButton.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace gx {
class GXLabelTTF;
class GXStylesProtocol;
namespace extension {

class GXEnhancedControlButton : public GXControlButton {
public:
    enum Flag : std::uint32_t { kTitleWrapping = 1u << 0, kAlphaHitTest = 1u << 1, kHighlightOnRollover = 1u << 2 };

    GXEnhancedControlButton() = default;
    ~GXEnhancedControlButton() override;
    static GXEnhancedControlButton* create();

    bool init() override;
    std::string getType() const override { return "GXEnhancedControlButton"; }
    bool isHighlightedOnRollover() const override { return (_enhancedFlags & kHighlightOnRollover) != 0; }
    bool setHighlightedOnRollover(bool on) override;
    bool isTouchInside(GXTouch* touch) override;
    GXSize contentSizeForRects(const GXRect& titleRect, const GXRect& backgroundRect) override;
    void positionTitleLabel() override;
    void setTitleTTFForState(const char* fontName, GXControlState state) override;
    void setBackgroundSpriteFrameForState(GXSpriteFrame* frame, GXControlState state) override;
    void onMouseEnter(const GXPoint& point) override;
    void onMouseOver(const GXPoint& point) override;
    void onMouseExit(const GXPoint& point) override;

    bool isTitleWrapping() const { return (_enhancedFlags & kTitleWrapping) != 0; }
    void setTitleWrapping(bool on);
    bool isAlphaHitTest() const { return (_enhancedFlags & kAlphaHitTest) != 0; }
    void setAlphaHitTest(bool on);
    const GXRect& getTitleInsets() const { return _titleInsets; }
    // x left, y bottom, width right, height top.
    void setTitleInsets(const GXRect& insets);
    bool hasAlphaMask() const { return _alphaMask != nullptr; }
    // How far a button stands lower than its place when the group that
    // holds it shows it unselected (the group's own button-state function
    // reads it; the button itself never moves by it).
    float getVerticalOffset() const { return _verticalOffset; }
    void setVerticalOffset(float offset) { _verticalOffset = offset; }

    // Run fn on each title label of the per-state table, in key order, until one answers true.
    bool forEachTTFTitle(const std::function<bool(GXLabelTTF*)>& fn);
    bool forEachStyledTitle(const std::function<bool(GXStylesProtocol*)>& fn);

private:
    struct AlphaMask {
        std::uint32_t width = 0, height = 0;
        std::vector<unsigned char> alpha; // rows from the top
    };
    void buildAlphaMask();
    void rolloverHighlight(bool on);

    GXRect _titleInsets;
    std::uint32_t _enhancedFlags = 0;
    float _verticalOffset = 0;
    std::unique_ptr<AlphaMask> _alphaMask;
};

} // namespace extension
} // namespace gx
