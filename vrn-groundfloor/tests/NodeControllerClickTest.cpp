// A controller loads its layout, gets its button and handler bound by name,
// and a real click on the window (xdotool) runs the handler once.
#include "ControlTestSupport.h"
#include "LayoutBindingsCheck.h"

#include "groundfloor/NodeController.h"

#include "gxext/GXControlButton.h"
#include "gxext/GXNodeLoader.h"

using namespace gx;
using namespace gx::extension;

namespace {

struct PanelController : NodeController {
    GXNode* playButton = nullptr;
    int touchUps = 0;
    int touchDowns = 0;
    void onPlay(GXObject*, unsigned int event)
    {
        if (event == static_cast<unsigned int>(GXControlEvent::TouchUpInside))
            ++touchUps;
        if (event == static_cast<unsigned int>(GXControlEvent::TouchDown))
            ++touchDowns;
    }
    ~PanelController() override
    {
        if (playButton)
            playButton->release();
    }

protected:
    void _fillBindings(GXBBindings& b) override
    {
        b.getMemberVariableAssigner()->addMember("playButton", &playButton);
        b.getSelectorResolver()->addSelector("onPlay", gxcontrol_selector(PanelController::onPlay));
    }
};

class NodeControllerClickTest : public gxctest::ControlTest {
protected:
    void SetUp() override
    {
        gxctest::ControlTest::SetUp();
        GXFileUtils::sharedFileUtils()->setSearchPaths({root + "/", std::string(GXEXT_CONTROL_LAYOUTS) + "/"});
        for (const char* picture : {"red", "green", "blocks", "wide", "track"})
            testsupport::runTool("convert -size 30x30 xc:'#ff0000' PNG32:" + root + "/" + picture + ".png");
    }
    void TearDown() override
    {
        GXNodeLoaderLibrary::purgeSharedGXNodeLoaderLibrary();
        gxctest::ControlTest::TearDown();
    }
};

TEST_F(NodeControllerClickTest, AClickOnTheBoundButtonRunsItsHandlerOnce)
{
    auto controller = GXObjectPtr<PanelController>::adopt(new PanelController());
    controller->load("ControlsPanel");
    ASSERT_NE(controller->getRootNode(), nullptr);
    ASSERT_NE(dynamic_cast<GXControlButton*>(controller->playButton), nullptr);
    scene->addChild(controller->getRootNode());
    frame();
    const std::string out = xdotool("mousemove --window %1 160 120 click 1", [&] { return controller->touchUps >= 1; });
    EXPECT_EQ(controller->touchDowns, 1) << out;
    EXPECT_EQ(controller->touchUps, 1) << out;
    // A click beside the button runs nothing.
    xdotool("mousemove --window %1 10 230 click 1");
    EXPECT_EQ(controller->touchUps, 1);
}

} // namespace

namespace {

struct FullPanelController : PanelController {
    GXNode* offButton = nullptr;
    std::vector<GXObjectPtr<GXNode>> others;
    void onMissing(GXObject*, unsigned int) {}
    ~FullPanelController() override
    {
        if (offButton)
            offButton->release();
    }

protected:
    void _fillBindings(GXBBindings& b) override
    {
        PanelController::_fillBindings(b);
        b.getMemberVariableAssigner()->addMember("offButton", &offButton);
        b.getMemberVariableAssigner()->addArrayMember("panel", &others);
        b.getMemberVariableAssigner()->addArrayMember("volume", &others);
    }
};

struct OverboundPanelController : FullPanelController {
protected:
    void _fillBindings(GXBBindings& b) override
    {
        FullPanelController::_fillBindings(b);
        b.getSelectorResolver()->addSelector("onMissing", gxcontrol_selector(OverboundPanelController::onMissing));
    }
};

} // namespace

TEST(LayoutBindingsCheck, NamesOnlyOneSideKnowsAreListed)
{
    const std::string layout = std::string(GXEXT_CONTROL_LAYOUTS) + "/ControlsPanel.gxbi";
    struct Case {
        std::unique_ptr<NodeController> controller;
        std::string expected;
    };
    Case cases[] = {
        {std::make_unique<PanelController>(),
         "layout only: member offButton\nlayout only: member panel\nlayout only: member volume\n"},
        {std::make_unique<FullPanelController>(), ""},
        {std::make_unique<OverboundPanelController>(), "class only: callback onMissing\n"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(groundfloortest::bindingMismatches(*c.controller, layout, GXBDUMP), c.expected);
        c.controller.release()->release();
    }
}
