#pragma once
// The waiting indicator placed in layouts: while it is visible it shows the
// layout "BigSpinner" and plays its timeline "SpinningAnimation"; hidden, it
// drops the content (and with it the animation).
//
// Contract:
// - setVisible(true) on a visible spinner loads nothing more; hiding and
//   showing again loads a fresh "BigSpinner" and restarts the timeline.
// - A spinner whose "BigSpinner" cannot be read stays idle and logs it.
// - autoAnimatesWhenVisible false: the spinner never starts by itself;
//   startAnimating / stopAnimating run it explicitly.
#include "groundfloor/GXSmartLayer.h"
#include "groundfloor/NodeController.h"

namespace gx {
namespace extension {

class GXSpinner : public GXSmartLayer {
public:
    // Owns the loaded "BigSpinner" root.
    class Content : public NodeController {};

    ~GXSpinner() override;
    static GXSpinner* create();
    std::string getType() const override { return "GXSpinner"; }
    void setVisible(bool visible) override;
    void onNodeLoaded(GXNode* node, GXNodeLoader* loader) override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return _content != nullptr; }
    NodeController* getContent() const { return _content; }
    void setAutoAnimatesWhenVisible(bool value) { _autoAnimatesWhenVisible = value; }
    bool getAutoAnimatesWhenVisible() const { return _autoAnimatesWhenVisible; }

    static const char* const kLayoutName;
    static const char* const kTimelineName;

private:
    Content* _content = nullptr;
    bool _autoAnimatesWhenVisible = true;
};

} // namespace extension
} // namespace gx
