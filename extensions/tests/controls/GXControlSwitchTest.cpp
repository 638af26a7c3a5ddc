// The switch: drawing through the mask, taps and drags, snapping, the
// frame-rate lock, disabled behaviour and the vertical variant.
#include "ControlTestSupport.h"

#include "gxext/controls/GXControlSwitch.h"

using namespace gx;
using namespace gx::extension;
using gxctest::EventRecorder;

namespace {

using E = GXControlEvent;

class SwitchTest : public gxctest::ControlTest {
protected:
    void SetUp() override
    {
        gxctest::ControlTest::SetUp();
        GXScene::enableAdaptativeFPS(true); // so full-speed locks are counted
    }
    void TearDown() override
    {
        GXScene::enableAdaptativeFPS(false);
        gxctest::ControlTest::TearDown();
    }
    // The drawing is passed to ImageMagick's convert as it stands, so a caller can compose shapes
    // as well as plain fills. The file name comes from name alone, and a second image of that name
    // replaces the first.
    GXSprite* image(const std::string& name, const std::string& drawing)
    {
        const std::string file = root + "/" + name + ".png";
        tool("convert " + drawing + " PNG32:" + file);
        GXSprite* s = GXSprite::create(file.c_str());
        EXPECT_NE(s, nullptr);
        return s;
    }
    // A 90 x 30 switch whose mask hides its right third, centred at (160, 120).
    GXControlSwitch* makeSwitch(bool vertical = false)
    {
        const std::string w = vertical ? "30" : "90", h = vertical ? "90" : "30";
        const std::string size = "-size " + w + "x" + h + " ";
        // White parts of the mask show the strip and transparent ones hide it. The vertical mask's
        // offset of 30 counts down from the top of the image, so its top third is hidden. The
        // backslashes keep the shell from reading the parentheses.
        const std::string shown =
            vertical ? "\\( -size 30x60 xc:white \\) -geometry +0+30" : "\\( -size 60x30 xc:white \\)";
        GXSprite* mask = image("mask", size + "xc:none " + shown + " -composite");
        GXSprite* on = image("on", size + "xc:'#00ff00'");
        GXSprite* off = image("off", size + "xc:'#ff0000'");
        GXSprite* thumb = image("thumb", "-size 30x30 xc:white");
        GXControlSwitch* s = GXControlSwitch::create(mask, on, off, thumb, vertical);
        EXPECT_NE(s, nullptr);
        s->setPosition(GXPoint(160, 120));
        scene->addChild(s);
        frame();
        return s;
    }
    // Scene point of a switch-space point.
    static GXPoint at(GXControlSwitch* s, float x, float y) { return s->convertToWorldSpace(GXPoint(x, y)); }
    // Scene y runs up and image rows run down from 0, hence kHeight - 1 - y: with a height of 240,
    // scene y 120 is row 119. Fractions are cut off.
    std::string colourAt(const std::string& file, GXPoint p)
    {
        return tool("convert " + file + " -format '%[pixel:p{" + std::to_string(int(p.x)) + "," +
                    std::to_string(kHeight - 1 - int(p.y)) + "}]' info:");
    }
    // Touch toggles slide the strip with an action, so its position can be checked only after this
    // wait. isOn() changes at once and needs none.
    void settle(GXControlSwitch* s)
    {
        EXPECT_TRUE(pumpUntil([&] { return s->getSwitchSprite()->numberOfRunningActions() == 0; }));
    }
    EventRecorder recorder;
};

} // namespace

TEST_F(SwitchTest, TheStripShowsThroughTheMaskOnEitherSide)
{
    GXControlSwitch* s = makeSwitch();
    EXPECT_TRUE(s->isOn());
    EXPECT_EQ(s->getContentSize(), GXSize(90, 30));
    // The strip travels from 0 when on to half the thumb minus the width when off: 15 - 90 = -75.
    EXPECT_FLOAT_EQ(s->getSwitchSprite()->getOffPosition(), 15 - 90);
    std::string frameFile = renderScene("on.png");
    EXPECT_EQ(colourAt(frameFile, at(s, 40, 15)), "srgba(0,255,0,1)");
    EXPECT_EQ(colourAt(frameFile, at(s, 85, 15)), "srgba(255,255,255,1)"); // the thumb, not masked
    // Without the animated argument the strip jumps straight to its place, so the scene can be
    // rendered without settling.
    s->setOn(false);
    frameFile = renderScene("off.png");
    EXPECT_EQ(colourAt(frameFile, at(s, 40, 15)), "srgba(255,0,0,1)");
    EXPECT_EQ(colourAt(frameFile, at(s, 10, 15)), "srgba(255,255,255,1)"); // thumb at the left end
    EXPECT_EQ(colourAt(frameFile, at(s, 75, 15)), "srgba(0,0,0,0)");       // red strip, masked away
}

TEST_F(SwitchTest, TapsToggleAndEverySetOnReportsAValueChange)
{
    GXControlSwitch* s = makeSwitch();
    recorder.listenTo(s);
    const GXPoint p = at(s, 45, 15);
    tap(p.x, p.y);
    EXPECT_FALSE(s->isOn());
    EXPECT_EQ(recorder.events, (std::vector<E>{E::TouchDown, E::ValueChanged})); // no TouchUpInside
    settle(s);
    EXPECT_FLOAT_EQ(s->getSwitchSprite()->getSliderPosition(), -75);
    tap(p.x, p.y);
    EXPECT_TRUE(s->isOn());
    settle(s);
    EXPECT_FLOAT_EQ(s->getSwitchSprite()->getSliderPosition(), 0);
    recorder.events.clear();
    // The switch is already on, yet both the plain and the animated call report a change. Handlers
    // must not take ValueChanged as proof that the value differs.
    s->setOn(true);
    s->setOn(true, true);
    EXPECT_EQ(recorder.events, (std::vector<E>{E::ValueChanged, E::ValueChanged}));
    // A cancelled touch toggles like an ended one.
    touch(0, p.x, p.y);
    touch(3, p.x, p.y);
    EXPECT_FALSE(s->isOn());
}

TEST_F(SwitchTest, DragsSnapToTheSideTheyEndOnAndStayInsideTheStrip)
{
    GXControlSwitch* s = makeSwitch();
    struct Case {
        const char* what;
        bool startOn;
        // The side is chosen by where the finger ends, split at the middle, 45, and not by how far
        // it moved. From on, the thumb at 90 moved by 20 - 45 = -25 would still be in the on half,
        // but the switch goes off.
        float toX;
        bool endsOn;
    } cases[] = {
        {"on, dragged to the off half", true, 20, false},
        {"on, dragged within the on half", true, 70, true},
        {"off, dragged to the on half", false, 60, true},
        {"off, dragged to the off half", false, 10, false},
    };
    for (const auto& c : cases) {
        s->setOn(c.startOn);
        const GXPoint a = at(s, 45, 15), b = at(s, c.toX, 15);
        touch(0, a.x, a.y);
        touch(1, b.x, b.y);
        touch(2, b.x, b.y);
        EXPECT_EQ(s->isOn(), c.endsOn) << c.what;
        // Lets the slide finish, so that the next case does not start while the strip is still
        // moving.
        settle(s);
    }
    // Far beyond either end the strip stops at its positions.
    s->setOn(true);
    const GXPoint a = at(s, 45, 15);
    touch(0, a.x, a.y);
    // The touch stays with the switch far outside its bounds, and the strip is held between -75
    // and 0.
    touch(1, a.x + 400, a.y);
    EXPECT_FLOAT_EQ(s->getSwitchSprite()->getSliderPosition(), 0);
    touch(1, a.x - 400, a.y);
    EXPECT_FLOAT_EQ(s->getSwitchSprite()->getSliderPosition(), -75);
    touch(2, a.x - 400, a.y);
}

TEST_F(SwitchTest, TheFrameRateLockLastsUntilTheSlideEndsOrTheSwitchLeaves)
{
    GXControlSwitch* s = makeSwitch();
    const GXPoint p = at(s, 45, 15);
    touch(0, p.x, p.y);
    EXPECT_EQ(scene->fullSpeedLockCount(), 1);
    // Ending the touch gives back the switch's own lock, but the slide it starts holds another, so
    // the scene's count stays at 1 and the animation runs at full speed.
    touch(2, p.x, p.y);
    EXPECT_FALSE(s->holdsFullSpeedLock());
    EXPECT_EQ(scene->fullSpeedLockCount(), 1); // the slide's own
    settle(s);
    // Polled rather than checked once, because the slide's lock need not be gone at the moment its
    // action stops counting as running.
    EXPECT_TRUE(pumpUntil([&] { return scene->fullSpeedLockCount() == 0; }));
    touch(0, p.x, p.y);
    // Removed while still pressed, with no ended touch to follow, so leaving the scene has to
    // release the lock.
    s->removeFromParentAndCleanup(true);
    EXPECT_EQ(scene->fullSpeedLockCount(), 0);
}

TEST_F(SwitchTest, DisabledSwitchesAreDimAndIgnoreTouchesAndActivation)
{
    GXControlSwitch* s = makeSwitch();
    recorder.listenTo(s);
    s->setEnabled(false);
    EXPECT_EQ(s->getSwitchSprite()->getOpacity(), 128);
    EXPECT_EQ(s->getState(), GXControlState::Normal); // no state change
    const GXPoint p = at(s, 45, 15);
    tap(p.x, p.y);
    // Activation from code is refused just like a tap, and neither leaves an event behind.
    s->activate();
    EXPECT_TRUE(s->isOn());
    EXPECT_TRUE(recorder.events.empty());
    s->setEnabled(true);
    EXPECT_EQ(s->getSwitchSprite()->getOpacity(), 255);
    int clicks = 0;
    s->setClickCallback([&] { ++clicks; });
    s->activate(); // toggles, animated, without the click callback
    EXPECT_FALSE(s->isOn());
    EXPECT_EQ(clicks, 0);
    // Activating a plain control sends TouchUpInside and runs the click callback. The switch
    // replaces both with its toggle, so code that wants to know must listen for ValueChanged.
    EXPECT_EQ(recorder.events, (std::vector<E>{E::ValueChanged}));
}

TEST_F(SwitchTest, AVerticalSwitchUsesHeights)
{
    GXControlSwitch* s = makeSwitch(true);
    EXPECT_EQ(s->getContentSize(), GXSize(30, 90));
    EXPECT_FLOAT_EQ(s->getSwitchSprite()->getOffPosition(), 15 - 90);
    // The thumb's centre is at the strip's end when on, so it covers 75 to 105 and reaches past
    // the 90-point height. When off it moves down by 75, to 15.
    EXPECT_EQ(s->getSwitchSprite()->getThumbSprite()->getPosition(), GXPoint(15, 90));
    // Ends at y = 10, below the middle at 45, which is the off half.
    const GXPoint a = at(s, 15, 45), b = at(s, 15, 10);
    touch(0, a.x, a.y);
    touch(1, b.x, b.y);
    touch(2, b.x, b.y);
    EXPECT_FALSE(s->isOn());
    settle(s);
    EXPECT_EQ(s->getSwitchSprite()->getThumbSprite()->getPosition(), GXPoint(15, 15));
}

TEST_F(SwitchTest, ARealClickToggles)
{
    GXControlSwitch* s = makeSwitch();
    // The switch is centred at scene (160, 120). In a 240-point window y = 120 is the same row
    // counted from either edge, so no flip is needed.
    const std::string out = xdotool("mousemove --window %1 160 120 click 1", [&] { return !s->isOn(); });
    EXPECT_FALSE(s->isOn()) << out;
}
