#pragma once
// The application's standard scroll bars: a track along the view's edge whose
// thumb is the root of the layout "HorizontalScrollBar" or
// "VerticalScrollBar", and the factory scroll views make them with.
//
// Contract:
// - The bar spans the whole view along its axis and is as thick as the
//   thumb; the thumb moves inside it by the base bar's rules (length
//   (view ÷ content) × view, offset from the container's position), never
//   shorter than twice its thickness and never outside the track.
// - A thumb layout that cannot be read is logged; the bar then draws nothing
//   of its own and still works as the base bar.
// - The bar never takes keyboard or gamepad focus.
// - Main thread only.
#include "gxext/scroll/GXScrollBar.h"
#include "gxext/scroll/GXScrollView.h"

namespace gx {
namespace extension {

class StdScrollBar : public GXScrollBar {
public:
    static constexpr const char* kHorizontalLayout = "HorizontalScrollBar";
    static constexpr const char* kVerticalLayout = "VerticalScrollBar";

    StdScrollBar(GXScrollView* view, bool horizontal);
    ~StdScrollBar() override;
    static StdScrollBar* create(GXScrollView* view, bool horizontal);
    bool init() override;
    std::string getType() const override { return "StdScrollBar"; }

    void updateFromScrollView() override;
    GXNode* getThumb() override { return _thumb ? _thumb : this; }
    void setThumbLength(float length) override;

private:
    float thickness();
    GXNode* _thumb = nullptr; // retained, a child of the bar
};

class StdScrollBarFactory : public GXScrollBarFactory {
public:
    GXScrollBar* createHorizontalScrollBar(GXScrollView* view) override;
    GXScrollBar* createVerticalScrollBar(GXScrollView* view) override;
};

} // namespace extension
} // namespace gx
