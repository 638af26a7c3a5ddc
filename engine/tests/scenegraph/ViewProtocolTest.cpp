#include "gx/GXEGLViewProtocol.h"
#include "gx/GXSet.h"
#include "gx/GXTouchDispatcher.h"

#include <gtest/gtest.h>

using namespace gx;

namespace {
struct HeadlessView : GXEGLViewProtocol {
    void end() override {}
    bool isOpenGLReady() override { return false; }
    void swapBuffers() override {}
};
} // namespace

TEST(ViewProtocol, DesignResolutionPolicies) {
    struct Case {
        ResolutionPolicy policy;
        float scaleX, scaleY;
        GXSize design;
        GXRect viewport;
        GXRect visible;
    } cases[] = {
        {kResolutionExactFit, 2.0f, 1.5f, GXSize(480, 320), GXRect(0, 0, 960, 480), GXRect()},
        {kResolutionNoBorder, 2.0f, 2.0f, GXSize(480, 320), GXRect(0, -80, 960, 640), GXRect(0, 40, 480, 240)},
        {kResolutionShowAll, 1.5f, 1.5f, GXSize(480, 320), GXRect(120, 0, 720, 480), GXRect(0, 0, 480, 320)},
        {kResolutionFixedHeight, 1.5f, 1.5f, GXSize(640, 320), GXRect(0, 0, 960, 480), GXRect()},
        {kResolutionFixedWidth, 2.0f, 2.0f, GXSize(480, 240), GXRect(0, 0, 960, 480), GXRect()},
    };
    for (const Case& c : cases) {
        HeadlessView view;
        view.setFrameSize(960, 480);
        view.setDesignResolutionSize(480, 320, c.policy);
        EXPECT_FLOAT_EQ(view.getScaleX(), c.scaleX) << c.policy;
        EXPECT_FLOAT_EQ(view.getScaleY(), c.scaleY) << c.policy;
        EXPECT_EQ(view.getDesignResolutionSize(), c.design) << c.policy;
        EXPECT_EQ(view.getViewPortRect(), c.viewport) << c.policy;
        if (c.visible.size.width > 0) EXPECT_EQ(view.getVisibleRect(), c.visible) << c.policy;
        else EXPECT_TRUE(view.getVisibleRect().equals(GXRect(), 1e-6f)) << c.policy;
    }
    HeadlessView view;
    view.setFrameSize(100, 100);
    view.setDesignResolutionSize(0, 50, kResolutionShowAll);  // refused
    EXPECT_EQ(view.getResolutionPolicy(), kResolutionUnKnown);
}

TEST(ViewProtocol, ScissorStackIntersectsAndZoomIsClamped) {
    HeadlessView view;
    view.setFrameSize(100, 100);
    view.pushScissorInPoints(GXRect(0, 0, 50, 50));
    view.pushScissorInPoints(GXRect(25, 25, 50, 50));
    EXPECT_EQ(view.getScissorRect(), GXRect(25, 25, 25, 25));
    view.pushScissorInPoints(GXRect(80, 80, 10, 10));
    EXPECT_EQ(view.getScissorRect().size, GXSize(0, 0));
    view.popScissorInPoints();
    view.popScissorInPoints();
    view.popScissorInPoints();
    EXPECT_FALSE(view.isScissorEnabled());
    view.setViewPortInPoints(0, 0, 100, 100);
    view.setGlobalViewportZoomFactor(5);
    EXPECT_FLOAT_EQ(view.getGlobalViewportZoomFactor(), 2);
    view.setGlobalViewportZoomFactor(0);
    EXPECT_FLOAT_EQ(view.getGlobalViewportZoomFactor(), 0.1f);
    EXPECT_EQ(view.getLastViewport(), GXRect(0, 0, 100, 100));
}

TEST(ViewProtocol, ReplacingScissorIgnoresTheEnclosingRectangle) {
    HeadlessView view;
    view.setFrameSize(100, 100);
    view.pushScissorInPoints(0, 0, 100, 100);
    view.pushScissorInPoints(50, 50, 100, 100, true);
    EXPECT_EQ(view.getScissorRect(), GXRect(50, 50, 100, 100));
    view.pushScissorInPoints(0, 0, 60, 60);
    EXPECT_EQ(view.getScissorRect(), GXRect(50, 50, 10, 10));
    view.popScissorInPoints();
    view.popScissorInPoints();
    EXPECT_EQ(view.getScissorRect(), GXRect(0, 0, 100, 100));
    view.popScissorInPoints();
    EXPECT_FALSE(view.isScissorEnabled());
}

namespace {
struct MouseRecorder : EGLTouchDelegate {
    std::vector<std::string> events;
    void touchesBegan(GXSet*, GXEvent*) override {}
    void touchesMoved(GXSet*, GXEvent*) override {}
    void touchesEnded(GXSet*, GXEvent*) override {}
    void touchesCancelled(GXSet*, GXEvent*) override {}
    static std::string at(const GXPoint& p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }
    void wheel(const GXPoint& p, float a, float b, float c) override {
        events.push_back("wheel " + at(p) + " " + std::to_string(int(a)) + std::to_string(int(b)) + std::to_string(int(c)));
    }
    void mouseMoved(const GXPoint& p) override { events.push_back("move " + at(p)); }
    void secondaryButtonDown(const GXPoint& p, int b) override { events.push_back("down " + at(p) + " " + std::to_string(b)); }
    void secondaryButtonUp(const GXPoint& p, int b) override { events.push_back("up " + at(p) + " " + std::to_string(b)); }
};
} // namespace

TEST(ViewProtocol, MouseEventsReachTheDelegateInDesignPoints) {
    HeadlessView view;
    MouseRecorder recorder;
    view.setTouchDelegate(&recorder);
    view.setFrameSize(960, 480);
    view.setDesignResolutionSize(480, 320, kResolutionShowAll);  // scale 1.5, viewport x 120
    view.handleMouseMoved(270, 30);
    view.handleSecondaryButtonDown(420, 150, 0);
    view.handleSecondaryButtonUp(420, 150, 0);
    view.handleWheel(120, 0, 0, 10, 0);
    // Half zoom about the centre of the viewport: the centre stays, the rest moves outwards.
    view.setViewPortInPoints(0, 0, 480, 320);
    view.setGlobalViewportZoomFactor(0.5f);
    view.handleMouseMoved(480, 240);
    view.handleMouseMoved(420, 240);
    EXPECT_EQ(recorder.events, std::vector<std::string>({"move 100,20", "down 200,100 0", "up 200,100 0",
                                                         "wheel 0,0 0100", "move 240,160", "move 160,160"}));
}

TEST(ViewProtocol, ViewNameAndFrameSizeUpdate) {
    HeadlessView view;
    EXPECT_STREQ(view.getViewName(), "");
    view.setViewName("main");
    view.setViewName("");
    view.setViewName(nullptr);
    EXPECT_STREQ(view.getViewName(), "main");
    view.setViewName(std::string(80, 'x').c_str());
    EXPECT_EQ(std::string(view.getViewName()), std::string(50, 'x'));

    view.setFrameSize(960, 480);
    view.setDesignResolutionSize(480, 320, kResolutionShowAll);
    view.updateFrameSize(800, 600);
    EXPECT_EQ(view.getFrameSize(), GXSize(800, 600));
    EXPECT_EQ(view.getViewPortRect(), GXRect(0, 0, 800, 600));
    EXPECT_EQ(view.getDesignResolutionSize(), GXSize(480, 320));
    EXPECT_FLOAT_EQ(view.getScaleX(), 1.5f);
    EXPECT_FALSE(view.isWindowedModeSupported());
    EXPECT_FLOAT_EQ(view.frameBufferScale(), 1.0f);
}

namespace {
struct TouchCounter : MouseRecorder {
    void touchesBegan(GXSet* s, GXEvent*) override { events.push_back("began " + std::to_string(s->count())); }
    void touchesMoved(GXSet* s, GXEvent*) override { events.push_back("moved " + std::to_string(s->count())); }
    void touchesEnded(GXSet* s, GXEvent*) override { events.push_back("ended " + std::to_string(s->count())); }
};
} // namespace

TEST(ViewProtocol, MovesThatGoNowhereAreNotSentAndEndsAlwaysAre) {
    HeadlessView view;
    TouchCounter counter;
    view.setTouchDelegate(&counter);
    view.setFrameSize(100, 100);
    view.setDesignResolutionSize(100, 100, kResolutionShowAll);
    int id = 7;
    float x = 10, y = 20;
    view.handleTouchesBegin(1, &id, &x, &y);
    view.handleTouchesMove(1, &id, &x, &y);  // same place as the begin
    x = 15;
    view.handleTouchesMove(1, &id, &x, &y);
    view.handleTouchesEnd(1, &id, &x, &y);
    view.handleTouchesEnd(1, &id, &x, &y);  // already ended: an empty set
    EXPECT_EQ(counter.events, std::vector<std::string>({"began 1", "moved 1", "ended 1", "ended 0"}));
}
