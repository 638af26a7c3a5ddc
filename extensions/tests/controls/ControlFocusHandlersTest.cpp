// The focus handlers the controls add to a focus engine: a focused control
// with a button bit among its focus handler flags shows its highlighted
// state, and drops it when the focus moves on.
#include "ControlTestSupport.h"

#include "gxext/controls/ControlFocusHandlers.h"

using namespace gx;
using namespace gx::extension;

namespace {

class ControlFocusHandlersTest : public gxctest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        engine = std::make_unique<FocusEngine>();
        for (float x : {20.0f, 140.0f}) {
            GXControl* control = GXControl::create();
            control->setContentSize(GXSize(80, 40));
            control->setPosition(GXPoint(x, 100));
            control->setTouchEnabled(true); // a control takes the focus as it takes touches
            scene->addChild(control);
            controls.push_back(control);
        }
        frame();
    }
    void TearDown() override
    {
        engine.reset();
        ControlTest::TearDown();
    }
    void focus(GXControl* control)
    {
        ASSERT_TRUE(engine->getRootManager()->setFocus(control, nullptr, true, Direction::none()));
    }

    std::unique_ptr<FocusEngine> engine;
    std::vector<GXControl*> controls;
};

TEST_F(ControlFocusHandlersTest, TheButtonBitsShowTheHighlightedStateWhileFocused)
{
    addControlFocusHandlers(*engine);
    struct Case {
        unsigned char flags;
        bool highlighted;
    } cases[] = {
        {FocusableObject::GenericButton, true},
        {FocusableObject::EnhancedControlButton, true},
        {FocusableObject::GenericButton | FocusableObject::Highlight, true},
        {FocusableObject::Highlight, false},
        {FocusableObject::Pulse, false},
    };
    for (const auto& c : cases) {
        controls[0]->setFocusHandlerFlags(c.flags);
        focus(controls[0]);
        EXPECT_EQ(controls[0]->isHighlighted(), c.highlighted) << "flags " << int(c.flags);
        focus(controls[1]);
        EXPECT_FALSE(controls[0]->isHighlighted()) << "flags " << int(c.flags) << " after the focus moved on";
    }
}

TEST_F(ControlFocusHandlersTest, AnEngineWithoutTheControlHandlersLeavesTheStateAlone)
{
    controls[0]->setFocusHandlerFlags(FocusableObject::GenericButton | FocusableObject::EnhancedControlButton);
    focus(controls[0]);
    EXPECT_FALSE(controls[0]->isHighlighted());
}

} // namespace
