#pragma once
// The bar a scroll view shows along one axis: its thumb shows which part of
// the content is in view and can be dragged to scroll it. Scroll views make
// their bars through a GXScrollBarFactory and ask them to update after every
// movement.
//
// Contract:
// - Hidden while the view has no container or the content fits on the bar's
//   axis, unless the view's flags make the bar always visible (the thumb
//   then fills the bar).
// - The thumb's length is (view ÷ content) × view; its offset follows the
//   container's position; subclasses may draw the thumb as another node and
//   return it from getThumb.
// - A drag holds one full-frame-rate lock from its start to its end or
//   cancel; the container stays within the content's first and last
//   positions.
// - The bar does not retain its view (the view owns the bar).
#include "gxext/controls/GXControl.h"

#include "gx/GXScene.h"

namespace gx {
namespace extension {

class GXScrollView;

class GXScrollBar : public GXControl {
public:
    // Thickness of a new bar, in points.
    static constexpr float kDefaultThickness = 8;
    GXScrollBar(GXScrollView* view, bool horizontal);
    ~GXScrollBar() override;
    static GXScrollBar* create(GXScrollView* view, bool horizontal);
    bool init() override;
    std::string getType() const override { return "GXScrollBar"; }

    virtual void updateFromScrollView();
    virtual GXNode* getThumb() { return this; }
    virtual void setThumbPosition(float position);
    virtual void setThumbLength(float length);

    bool isTouchInside(GXTouch* touch) override;
    bool gxTouchBegan(GXTouch* touch, GXEvent* event) override;
    void gxTouchMoved(GXTouch* touch, GXEvent* event) override;
    void gxTouchEnded(GXTouch* touch, GXEvent* event) override;
    void gxTouchCancelled(GXTouch* touch, GXEvent* event) override;
    void onExit() override;

    GXScrollView* getScrollView() const { return _scrollView; }
    bool isHorizontal() const { return _horizontal; }
    bool isDragging() const { return _dragLock != nullptr; }

private:
    float axis(const GXPoint& p) const { return _horizontal ? p.x : p.y; }
    float axis(const GXSize& s) const { return _horizontal ? s.width : s.height; }
    void endDrag();

    GXScrollView* _scrollView;
    bool _horizontal;
    float _dragStart = 0;
    float _dragStartContainer = 0;
    FullSpeedFPSLock* _dragLock = nullptr;
};

} // namespace extension
} // namespace gx
