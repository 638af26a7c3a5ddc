#pragma once
// The push button of the GUI controls: a title label over a nine-slice
// background, both chosen per control state, sized around the title (or a
// preferred size), zooming slightly while pressed and turning touches into
// control events.
//
// Contract:
// - Per-state lookups fall back to the Normal entry, then to null (title,
//   label, background) or white (colour); a button without a title table
//   answers a new empty title.
// - Per-state setters re-lay out only when they touch what the current state
//   shows (its own entry, or the Normal one it falls back on); null labels
//   and sprites are ignored (nothing is changed).
// - All title labels are children (z-order 1), only the current one shown;
//   a background is a child only while it is the current one.
// - Touch events: began inside an enabled, visible button (with visible
//   parents) → TouchDown; moves → DragEnter / DragInside / DragExit /
//   DragOutside (none while selected); end → TouchUpInside or
//   TouchUpOutside; cancel → TouchCancel.
// - With zoomOnTouchDown the button scales to 1.1 in 0.05 s while pressed
//   (enabled and not selected) and back to 1.0 otherwise.
#include "gxext/controls/GXButtonProtocol.h"
#include "gxext/controls/GXControl.h"
#include "gxext/controls/GXScale9Sprite.h"

#include "gx/GXString.h"

namespace gx {
class GXDictionary;
class GXSpriteFrame;
namespace extension {

// One colour as an object, for the per-state colour table.
class GXColor3bObject : public GXObject {
public:
    static GXColor3bObject* create(const gxColor3B& colour);
    gxColor3B value{255, 255, 255};
};

class GXControlButton : public GXControl, public GXButtonProtocol {
public:
    static constexpr int kZoomActionTag = static_cast<int>(0xCCCB0001u);

    GXControlButton() = default;
    ~GXControlButton() override;
    static GXControlButton* create();

    bool init() override;
    std::string getType() const override { return "GXControlButton"; }
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;
    bool gxTouchBegan(GXTouch* touch, GXEvent* event) override;
    void gxTouchMoved(GXTouch* touch, GXEvent* event) override;
    void gxTouchEnded(GXTouch* touch, GXEvent* event) override;
    void gxTouchCancelled(GXTouch* touch, GXEvent* event) override;
    void setColor(const gxColor3B& colour) override;
    void setOpacity(unsigned char opacity) override;
    void prepareForSelection() override;

    virtual GXString* getCurrentTitle() const { return _currentTitle; }
    virtual gxColor3B getCurrentTitleColor() const { return _currentTitleColor; }
    virtual GXSize contentSizeForRects(const GXRect& titleRect, const GXRect& backgroundRect);
    virtual void positionTitleLabel();
    virtual GXNode* getTitleLabel() const { return _titleLabel; }
    virtual void setTitleLabel(GXNode* label);
    virtual GXScale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(GXScale9Sprite* sprite);
    virtual GXSize getPreferredSize() const { return _preferredSize; }
    virtual void setPreferredSize(const GXSize& size);
    virtual bool getZoomOnTouchDown() const { return _zoomOnTouchDown; }
    virtual void setZoomOnTouchDown(bool zoom) { _zoomOnTouchDown = zoom; }
    virtual GXPoint getLabelAnchorPoint() const { return _labelAnchorPoint; }
    virtual void setLabelAnchorPoint(const GXPoint& anchor);
    virtual GXDictionary* getTitleDispatchTable() const { return _titleDispatchTable; }
    virtual void setTitleDispatchTable(GXDictionary* table);
    virtual GXDictionary* getTitleColorDispatchTable() const { return _titleColorDispatchTable; }
    virtual void setTitleColorDispatchTable(GXDictionary* table);
    virtual GXDictionary* getTitleLabelDispatchTable() const { return _titleLabelDispatchTable; }
    virtual void setTitleLabelDispatchTable(GXDictionary* table);
    virtual GXDictionary* getBackgroundSpriteDispatchTable() const { return _backgroundSpriteDispatchTable; }
    virtual void setBackgroundSpriteDispatchTable(GXDictionary* table);
    virtual int getVerticalMargin() const { return _verticalMargin; }
    virtual int getHorizontalMargin() const { return _horizontalMargin; }
    virtual void setMargins(int horizontal, int vertical);
    virtual bool initWithLabelAndBackgroundSprite(GXNode* label, GXScale9Sprite* background);
    virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title, const char* fontName, float size);
    virtual bool initWithBackgroundSprite(GXScale9Sprite* background);
    virtual GXString* getTitleForState(GXControlState state);
    virtual void setTitleForState(GXString* title, GXControlState state);
    virtual gxColor3B getTitleColorForState(GXControlState state);
    virtual void setTitleColorForState(const gxColor3B& colour, GXControlState state);
    virtual GXNode* getTitleLabelForState(GXControlState state);
    virtual void setTitleLabelForState(GXNode* label, GXControlState state);
    virtual void setTitleTTFForState(const char* fontName, GXControlState state);
    virtual std::string getTitleTTFForState(GXControlState state);
    virtual void setTitleTTFSizeForState(float size, GXControlState state);
    virtual float getTitleTTFSizeForState(GXControlState state);
    virtual void setTitleBMFontForState(const char* fntFile, GXControlState state);
    virtual std::string getTitleBMFontForState(GXControlState state);
    virtual GXScale9Sprite* getBackgroundSpriteForState(GXControlState state);
    virtual void setBackgroundSpriteForState(GXScale9Sprite* sprite, GXControlState state);
    virtual void setBackgroundSpriteFrameForState(GXSpriteFrame* frame, GXControlState state);

    void setTitleForAllStates(const std::string& title);
    void setBackgroundSpriteFrameForAllStates(GXSpriteFrame* frame);
    void setBackgroundSpriteFrameNameForAllStates(const std::string& name);
    bool isPushed() const { return _pushed; }
    int getTitleLineBreakMode() const { return _titleLineBreakMode; }
    void setTitleLineBreakMode(int mode) { _titleLineBreakMode = mode; }
    bool isAdjustBackgroundImage() const { return _adjustBackgroundImage; }

protected:
    static int key(GXControlState state) { return static_cast<int>(state); }
    void setDispatchTable(GXDictionary*& member, GXDictionary* table);
    // Whether the current state shows the table's entry for `state`.
    bool showsEntryOf(GXDictionary* table, GXControlState state);
    void runZoom();
    bool _layoutReady = false;

private:
    GXString* _currentTitle = nullptr;
    gxColor3B _currentTitleColor{255, 255, 255};
    bool _adjustBackgroundImage = false;
    GXNode* _titleLabel = nullptr;
    GXScale9Sprite* _backgroundSprite = nullptr;
    int _titleLineBreakMode = 1;
    GXSize _preferredSize;
    bool _zoomOnTouchDown = false;
    GXPoint _labelAnchorPoint;
    bool _pushed = false;
    GXDictionary* _titleDispatchTable = nullptr;
    GXDictionary* _titleColorDispatchTable = nullptr;
    GXDictionary* _titleLabelDispatchTable = nullptr;
    GXDictionary* _backgroundSpriteDispatchTable = nullptr;
    int _verticalMargin = 2;
    int _horizontalMargin = 8;
};

} // namespace extension
} // namespace gx
