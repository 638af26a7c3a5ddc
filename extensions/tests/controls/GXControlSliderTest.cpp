// The slider: value and range rules, dragging through the dispatcher and
// the real mouse, cancel and exit releasing the frame-rate lock, and focus
// adjustment with its accelerating steps.
#include "ControlTestSupport.h"

#include "gxext/controls/GXControlSlider.h"
#include "gxext/controls/SliderFocusManager.h"

#include "gx/GXSprite.h"

#include <map>

using namespace gx;
using namespace gx::extension;
using gxctest::EventRecorder;

namespace {

// The default focus engine, counting indicator refreshes.
struct CountingEngine : FocusEngineInterface {
    // Called when the thumb has moved under the focus, so refreshes grows by one with each handled
    // step of a focused slider.
    void refreshFocus(FocusableObject*) override { ++refreshes; }
    void showFocus(FocusableObject*) override { ++shown; }
    void hideFocus(FocusableObject*) override { --shown; }
    int refreshes = 0;
    // A balance of shows minus hides. It reads 1 while one control's focus shows, and a second
    // show without a hide would make it 2.
    int shown = 0;
};

class SliderTest : public gxctest::ControlTest {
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
    // Draws a plain w x h PNG with ImageMagick and loads it as a sprite. Calling it again with the
    // same name overwrites the file, so a name should keep one size and colour within a test.
    // EXPECT_NE does not stop the caller, so a failed load still returns null.
    GXSprite* sprite(const std::string& name, int w, int h, const std::string& colour)
    {
        const std::string file = root + "/" + name + ".png";
        tool("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'" + colour + "' PNG32:" + file);
        GXSprite* s = GXSprite::create(file.c_str());
        EXPECT_NE(s, nullptr);
        return s;
    }
    // A 200 x 20 slider with a 20 x 20 thumb, its bottom-left corner at (60, 110).
    GXControlSlider* slider(bool vertical = false)
    {
        auto* s = new GXControlSlider();
        s->autorelease();
        const int w = vertical ? 20 : 200, h = vertical ? 200 : 20;
        EXPECT_TRUE(s->initWithSprites(sprite("track", w, h, "#404040"), sprite("progress", w, h, "#0000ff"),
                                       sprite("thumb", 20, 20, "#ffffff"), vertical));
        // With the anchor at the corner, slider-space (x, y) is scene (60 + x, 110 + y). The real
        // mouse test relies on this when it works out its window coordinates.
        s->setAnchorPoint(GXPoint(0, 0));
        s->setPosition(GXPoint(60, 110));
        scene->addChild(s);
        frame();
        return s;
    }
    // Scene point of a slider-space point.
    static GXPoint at(GXControlSlider* s, float x, float y) { return s->convertToWorldSpace(GXPoint(x, y)); }
    // Phases are 0 began, 1 moved, 2 ended and 3 cancelled. The drag stays on y = 10, the middle
    // of the 20-point track, so it suits horizontal sliders only. It makes two moves, the first to
    // the midpoint: 20 to 120 passes through 70. Tests that count value changes depend on that
    // number of touches.
    void drag(GXControlSlider* s, float fromX, float toX, int endPhase = 2)
    {
        const GXPoint a = at(s, fromX, 10), b = at(s, toX, 10);
        touch(0, a.x, a.y);
        touch(1, (a.x + b.x) / 2, b.y);
        touch(1, b.x, b.y);
        touch(endPhase, b.x, b.y);
    }
    // A fixture member rather than a local, so it still exists as a target while TearDown runs.
    EventRecorder recorder;
};

} // namespace

// Values outside the range are clamped, and each setValue reports a change even when the value
// stays the same. Moving one end of the range past the other pushes the other end along, keeping a
// distance of 1.
TEST_F(SliderTest, ValueAndRangeRules)
{
    GXControlSlider* s = slider();
    EXPECT_EQ(s->getType(), "GXControlSlider");
    EXPECT_EQ(s->getContentSize(), GXSize(200, 20));
    EXPECT_EQ(s->getMinimumAllowedValue(), 0);
    EXPECT_EQ(s->getMaximumAllowedValue(), 1); // not [0, 0]: touches can reach every value
    recorder.listenTo(s, toBits(GXControlEvent::ValueChanged));
    s->setValue(5);
    EXPECT_EQ(s->getValue(), 1);
    s->setValue(1); // unchanged, still reported
    EXPECT_EQ(recorder.events.size(), 2u);
    EXPECT_FLOAT_EQ(s->getThumbSprite()->getPositionX(), 200);
    // Progress is shown by cropping the sprite's texture rectangle, not by scaling it: a value of
    // 0.25 leaves 0.25 * 200 = 50 points of its width.
    EXPECT_FLOAT_EQ(s->getProgressSprite()->getTextureRect().size.width, 200);
    s->setValue(0.25f);
    EXPECT_FLOAT_EQ(s->getThumbSprite()->getPositionX(), 50);
    EXPECT_FLOAT_EQ(s->getProgressSprite()->getTextureRect().size.width, 50);
    // The new minimum 3 lies above the maximum 1, so the maximum becomes 3 + 1 = 4 and the value
    // 0.25 is pulled up to 3.
    s->setMinimumValue(3);
    EXPECT_EQ(s->getMinimumValue(), 3);
    EXPECT_EQ(s->getMaximumValue(), 4);
    EXPECT_EQ(s->getValue(), 3);
    // The reverse case: -2 lies below the minimum 3, so the minimum becomes -2 - 1 = -3 and the
    // value 3 drops to the new maximum.
    s->setMaximumValue(-2);
    EXPECT_EQ(s->getMinimumValue(), -3);
    EXPECT_EQ(s->getMaximumValue(), -2);
    EXPECT_EQ(s->getValue(), -2);
}

TEST_F(SliderTest, DragToThreeQuartersGivesTheFormulasValue)
{
    struct Case {
        const char* what;
        bool adjustInsets;
        float minimum, maximum;
        float toX; // slider space
        // The formula is minimum + (toX - track start) / track width * (maximum - minimum). For
        // 10..30 that is 10 + 150 / 200 * 20 = 25. With insets toX is 145, and (145 - 10) / 180 =
        // 0.75, where the full track would give 0.725. The last row works out to 1.3 and is
        // clamped to 1.
        float expected;
    } cases[] = {
        {"plain track 0..200", false, 0, 1, 150, 0.75f},
        {"range 10..30", false, 10, 30, 150, 25},
        {"thumb kept inside: track 10..190", true, 0, 1, 10 + 0.75f * 180, 0.75f},
        {"beyond the end clamps", false, 0, 1, 260, 1},
    };
    for (const auto& c : cases) {
        GXControlSlider* s = slider();
        s->setAdjustSlideInsetsToFitThumbInsideBounds(c.adjustInsets);
        s->layoutSprites();
        s->layoutSprites(); // the new insets apply from the second layout on
        if (c.adjustInsets) {
            // Half of the 20-point thumb is taken off at each end, which leaves 200 - 20 = 180
            // points starting at 10.
            EXPECT_EQ(s->slideRect(), GXRect(10, 0, 180, 20)) << c.what;
        }
        // For the second case the range goes from 0..1 to 0..30 and then to 10..30, so neither
        // call pushes the other end.
        s->setMaximumValue(c.maximum);
        s->setMinimumValue(c.minimum);
        // The thumb rests at the start of the track while the touch begins at 100. The value
        // follows the finger's position, not the distance dragged: 100 to 150 gives 0.75, not
        // 0.25.
        drag(s, 100, c.toX);
        EXPECT_NEAR(s->getValue(), c.expected, 1e-4) << c.what;
        EXPECT_FALSE(s->isSelected()) << c.what;
        // Each case builds its slider at the same place, so one left behind would lie under the
        // next case's touches.
        s->removeFromParentAndCleanup(true);
    }
}

// The touches are sent by hand because drag() moves along x. Slider space has y up, so 150 of 200
// points from the bottom is 0.75, and the thumb keeps to the middle of the 20-point width.
TEST_F(SliderTest, AVerticalSliderRunsBottomToTop)
{
    GXControlSlider* s = slider(true);
    const GXPoint from = at(s, 10, 20), to = at(s, 10, 150);
    touch(0, from.x, from.y);
    touch(1, to.x, to.y);
    touch(2, to.x, to.y);
    EXPECT_NEAR(s->getValue(), 0.75f, 1e-4);
    EXPECT_FLOAT_EQ(s->getThumbSprite()->getPositionY(), 150);
    EXPECT_FLOAT_EQ(s->getThumbSprite()->getPositionX(), 10);
}

TEST_F(SliderTest, AnEndedDragRunsTheReleaseInvocationOnceAfterTheLastValueChange)
{
    GXControlSlider* s = slider();
    recorder.listenTo(s, toBits(GXControlEvent::ValueChanged));
    // Notes how many value changes had been sent when the release ran.
    struct ReleaseProbe : GXObject {
        void onRelease(GXObject* sender, unsigned int) { seen.push_back({sender, changes->size()}); }
        // Points at the recorder's vector itself, not at a copy. The clear() before the drag
        // empties that vector but leaves it in place, so the pointer stays valid and size() counts
        // from the drag on.
        std::vector<GXControlEvent>* changes = nullptr;
        std::vector<std::pair<GXObject*, size_t>> seen;
    } probe;
    probe.changes = &recorder.events;
    // The release invocation is kept apart from the ValueChanged targets. Although it is created
    // with that event, it must not run for the four value changes of the drag, only once when the
    // drag ends.
    s->setReleaseInvocation(
        GXInvocation::create(&probe, gxcontrol_selector(ReleaseProbe::onRelease), GXControlEvent::ValueChanged));
    recorder.events.clear();
    drag(s, 20, 120);
    // began, two moves and the end's own value from the thumb: four changes, then the release once.
    EXPECT_EQ(recorder.events.size(), 4u);
    // ASSERT, not EXPECT, because the next checks read seen[0].
    ASSERT_EQ(probe.seen.size(), 1u);
    EXPECT_EQ(probe.seen[0].first, s);
    // A count of 3 here would mean that the release ran before the end's own value had been
    // reported, and its handler would then read a stale value.
    EXPECT_EQ(probe.seen[0].second, 4u);
    // The drag ends at 120 of 200 points, which is 0.6.
    EXPECT_NEAR(s->getValue(), 0.6f, 1e-4);
    EXPECT_EQ(s->getThumbSprite()->getColor(), GXControlSlider::kRestingThumbColor);
}

TEST_F(SliderTest, CancelledDragEndsLikeAnEndedOneAndReleasesTheLock)
{
    GXControlSlider* s = slider();
    EventRecorder released;
    s->setReleaseInvocation(
        GXInvocation::create(&released, gxcontrol_selector(EventRecorder::onEvent), GXControlEvent::ValueChanged));
    const GXPoint p = at(s, 50, 10);
    touch(0, p.x, p.y);
    EXPECT_TRUE(s->isSelected());
    EXPECT_EQ(s->getThumbSprite()->getColor(), GXControlSlider::kPressedThumbColor);
    // The press takes one full-speed lock on the scene. SetUp must have turned the adaptive frame
    // rate on, or there would be nothing to count.
    EXPECT_EQ(scene->fullSpeedLockCount(), 1);
    // Phase 3 is a cancel. It has to undo all that the press did, since no ended touch will
    // follow: selection, thumb colour and lock, and it still runs the release invocation.
    touch(3, p.x, p.y);
    EXPECT_FALSE(s->isSelected());
    EXPECT_EQ(s->getThumbSprite()->getColor(), GXControlSlider::kRestingThumbColor);
    EXPECT_EQ(scene->fullSpeedLockCount(), 0);
    EXPECT_EQ(released.events.size(), 1u);
    // Leaving the stage mid-drag gives the lock back too.
    touch(0, p.x, p.y);
    EXPECT_EQ(scene->fullSpeedLockCount(), 1);
    // No ended or cancelled touch is sent after this removal, so leaving the scene must itself
    // return the lock. Otherwise the scene would stay at full speed with no slider left to release
    // it.
    s->removeFromParentAndCleanup(true);
    EXPECT_EQ(scene->fullSpeedLockCount(), 0);
}

TEST_F(SliderTest, DisabledSlidersShowAHalfThumbAndIgnoreTouches)
{
    GXControlSlider* s = slider();
    s->setEnabled(false);
    EXPECT_EQ(s->getThumbSprite()->getOpacity(), 128);
    EXPECT_FALSE(s->getProgressSprite()->isVisible());
    // The same kind of drag gives an enabled slider a value of 150 / 200 = 0.75, so the unchanged
    // 0 shows that the touches were ignored.
    drag(s, 20, 150);
    EXPECT_EQ(s->getValue(), 0);
    s->setEnabled(true);
    EXPECT_EQ(s->getThumbSprite()->getOpacity(), 255);
    EXPECT_TRUE(s->getProgressSprite()->isVisible());
    // Without a thumb the slider is inert.
    GXControlSlider* bare = GXControlSlider::create();
    ASSERT_NE(bare, nullptr);
    bare->setContentSize(GXSize(100, 20));
    scene->addChild(bare);
    // There is no thumb or progress sprite to move here, so setValue has to cope with their
    // absence.
    bare->setValue(0.5f);
    tap(bare->getPositionX(), bare->getPositionY());
    EXPECT_FALSE(bare->isSelected());
}

TEST_F(SliderTest, ALoadedSliderTakesItsSpritesByTag)
{
    GXControlSlider* s = GXControlSlider::create();
    ASSERT_NE(s, nullptr);
    s->setContentSize(GXSize(200, 20));
    GXSprite* thumb = sprite("thumb", 20, 20, "#ffffff");
    s->addChild(sprite("track", 200, 20, "#404040"), 0, GXControlSlider::kBackgroundTag);
    s->addChild(sprite("progress", 200, 20, "#0000ff"), 0, GXControlSlider::kProgressTag);
    s->addChild(thumb, 0, GXControlSlider::kThumbTag);
    // The sprites are looked up among the children by tag, so this call must come after all three
    // have been added. It also lays them out: at value 0 the thumb sits at x = 0 and at half the
    // height of 20.
    s->onNodeLoaded(s, nullptr);
    EXPECT_EQ(s->getThumbSprite(), thumb);
    EXPECT_NE(s->getProgressSprite(), nullptr);
    EXPECT_NE(s->getBackgroundSprite(), nullptr);
    EXPECT_EQ(thumb->getPosition(), GXPoint(0, 10));
    s->setValue(0.5f);
    EXPECT_FLOAT_EQ(thumb->getPositionX(), 100);
}

// Keys on a focused 200-point slider of range 0..1, each case from value 0
// and not adjusting: whether the manager handles the input (false lets the
// engine move the focus on), the value and the adjusting state after it.
TEST_F(SliderTest, ConfirmStartsAdjustingAndOnlyThenStepsOnTheAxisAccelerate)
{
    // Confirm and Back are sent as buttons and the rest as directions. Let stands for a stick that
    // has come back to rest.
    enum Input { Confirm, Back, Right, Left, Up, Let };
    struct Step {
        Input input;
        bool handled;
        // The value after the step, not the change it makes. Repeated steps add 1, 2 and 3 units,
        // so three presses to the right reach 1, 3 and 6 times step, or 0.015, 0.045 and 0.09.
        float value;
        bool adjusting;
    };
    const float step = 3.0f / 200; // three scene points over the 200-point track
    const struct {
        const char* what;
        // In the last case Right adds 1 and 2 units, giving 3. Left starts again at one unit and
        // gives 2, Let is handled but changes nothing, and the next Right adds a single unit to
        // reach 3 again.
        std::vector<Step> steps;
    } cases[] = {
        {"Right without confirm moves the focus on", {{Right, false, 0, false}, {Left, false, 0, false}}},
        {"confirm, then Right three times",
         {{Confirm, true, 0, true},
          {Right, true, step, true},
          {Right, true, 3 * step, true},
          {Right, true, 6 * step, true}}},
        {"Up across a horizontal slider is not handled",
         {{Confirm, true, 0, true}, {Right, true, step, true}, {Up, false, step, true}}},
        {"back ends adjusting, the next Right moves the focus",
         {{Confirm, true, 0, true}, {Right, true, step, true}, {Back, true, step, false}, {Right, false, step, false}}},
        {"back while not adjusting is the screen's", {{Back, false, 0, false}}},
        {"a turn of direction or a let-go stick counts again",
         {{Confirm, true, 0, true},
          {Right, true, step, true},
          {Right, true, 3 * step, true},
          {Left, true, 2 * step, true},
          {Let, true, 2 * step, true},
          {Right, true, 3 * step, true}}},
    };
    // Confirm and Back have no entry, and at() would throw for them, so the loop must send them as
    // buttons. Let pushes 0.05, less than the 0.2 passed with it, while the other three push a
    // full 1.
    const std::map<Input, Direction> directions = {{Right, Direction(1, 0, 0.2f)},
                                                   {Left, Direction(-1, 0, 0.2f)},
                                                   {Up, Direction(0, 1, 0.2f)},
                                                   {Let, Direction(0.05f, 0, 0.2f)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing here hands the engine to the manager. The check on shown relies on it being in
        // use just by existing, so it has to be created before the focus is entered. A new one for
        // each case starts the counts at zero.
        CountingEngine engine;
        GXControlSlider* s = slider();
        auto manager = std::dynamic_pointer_cast<SliderFocusManager>(s->getFocusManager());
        ASSERT_TRUE(manager);
        // The slider's own manager has the slider itself as its focusable, so entering with no
        // direction focuses it.
        manager->enterFocus(Direction::none(), scene);
        ASSERT_EQ(manager->getFocused(), s);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& st = c.steps[i];
            // Button 0 is confirm and button 1 is back.
            const bool handled = st.input == Confirm || st.input == Back
                                     ? manager->handleButtonEvent({std::uint16_t(st.input == Confirm ? 0 : 1)})
                                     : manager->moveFocus(directions.at(st.input), s);
            EXPECT_EQ(handled, st.handled) << "step " << i;
            EXPECT_NEAR(s->getValue(), st.value, 1e-5) << "step " << i;
            EXPECT_EQ(manager->isAdjusting(), st.adjusting) << "step " << i;
            // Selection and thumb colour mirror the adjusting state after each step, so a slider
            // being adjusted by keys looks like one being dragged.
            EXPECT_EQ(s->isSelected(), st.adjusting) << "step " << i;
            EXPECT_EQ(s->getThumbSprite()->getColor(),
                      st.adjusting ? GXControlSlider::kPressedThumbColor : GXControlSlider::kRestingThumbColor)
                << "step " << i;
            EXPECT_EQ(manager->getFocused(), s) << "step " << i << ": the slider keeps the focus";
            EXPECT_EQ(engine.shown, 1) << "step " << i << ": its focus shows";
        }
        s->removeFromParentAndCleanup(true);
    }
}

// Held long, the steps stop growing at eight (24 points) and stop at the
// ends; the focus leaving the slider ends adjusting.
TEST_F(SliderTest, HeldStepsStopGrowingAtEightAndLeavingEndsAdjusting)
{
    CountingEngine engine;
    GXControlSlider* s = slider();
    GXControlSlider* other = slider();
    other->setPosition(GXPoint(60, 10));
    recorder.listenTo(s, toBits(GXControlEvent::ValueChanged));
    FocusManager root(&engine);
    root.setContainer(scene);
    ASSERT_TRUE(root.setFocus(s, scene, true, Direction::none()));
    auto manager = std::dynamic_pointer_cast<SliderFocusManager>(s->getFocusManager());
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->getFocused(), s) << "entering the slider focuses it in its own manager";
    EXPECT_TRUE(manager->handleButtonEvent({0}));
    const Direction right(1, 0, 0.2f);
    // The steps grow from 1 to 8 units and then stay at 8. After eleven presses the value is 60 *
    // 0.015 = 0.9, and the twelfth would make it 1.02, so it stops at 1. That press is still
    // handled.
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(manager->moveFocus(right, s));
    // The count keeps rising past eight; only the size of the step is capped.
    EXPECT_EQ(manager->getRepeatCount(), 12);
    EXPECT_EQ(engine.refreshes, 12) << "the indicator follows the thumb";
    const float step = 3.0f / 200;
    // Setting the value from code does not restart the count, so the next press still adds 8 *
    // 0.015 = 0.12 and gives 0.42.
    s->setValue(0.3f);
    manager->moveFocus(right, s);
    EXPECT_NEAR(s->getValue(), 0.3f + 8 * step, 1e-5);
    // 0.95 + 0.12 would be 1.07, so the step is cut off at the end of the range.
    s->setValue(0.95f);
    manager->moveFocus(right, s);
    EXPECT_FLOAT_EQ(s->getValue(), 1.0f);

    // Moving the root's focus to another control must reach the slider's own manager, or that
    // manager would go on taking keys meant for the other control.
    ASSERT_TRUE(root.setFocus(other, scene, true, Direction::none()));
    EXPECT_FALSE(manager->isAdjusting());
    EXPECT_FALSE(s->isSelected());
    EXPECT_EQ(s->getThumbSprite()->getColor(), GXControlSlider::kRestingThumbColor);
    EXPECT_FALSE(manager->moveFocus(right, s));
    // Button 3 is neither confirm nor back, so it is left for others to handle.
    EXPECT_FALSE(manager->handleButtonEvent({3}));
}

// A vertical slider steps up and down while adjusting, not left and right.
TEST_F(SliderTest, AVerticalSliderStepsOnItsOwnAxis)
{
    CountingEngine engine;
    GXControlSlider* s = slider(true);
    auto manager = std::dynamic_pointer_cast<SliderFocusManager>(s->getFocusManager());
    ASSERT_TRUE(manager);
    manager->enterFocus(Direction::none(), scene);
    // Even on the slider's own axis a direction is not handled before confirm, which lets the
    // focus move on.
    EXPECT_FALSE(manager->moveFocus(Direction(0, 1, 0.2f), s));
    EXPECT_TRUE(manager->handleButtonEvent({0}));
    EXPECT_TRUE(manager->moveFocus(Direction(0, 1, 0.2f), s));
    EXPECT_NEAR(s->getValue(), 3.0f / 200, 1e-5);
    EXPECT_FALSE(manager->moveFocus(Direction(1, 0, 0.2f), s));
    // One step up gives 0.015, and one down takes it back to 0.
    EXPECT_TRUE(manager->moveFocus(Direction(0, -1, 0.2f), s));
    EXPECT_NEAR(s->getValue(), 0, 1e-5);
}

// A slider is a focus container of itself: going away while it holds the
// focus (leaving a screen, quitting) must not reach back into it.
TEST_F(SliderTest, ASliderThatHoldsItsOwnFocusGoesAwayCleanly)
{
    CountingEngine engine;
    GXControlSlider* s = slider();
    // A weak pointer, so that the test does not keep the manager alive. Each lock() below lasts
    // only for its own statement, and the manager can expire with the slider.
    std::weak_ptr<FocusManager> manager = s->getFocusManager();
    ASSERT_FALSE(manager.expired());
    manager.lock()->enterFocus(Direction::none(), scene);
    ASSERT_EQ(manager.lock()->getFocused(), s);
    s->removeFromParentAndCleanup(true);
    // Expiry is checked after one more frame, so that objects let go during the frame are gone
    // too.
    frame();
    EXPECT_TRUE(manager.expired());
}

TEST_F(SliderTest, TheRealMouseDragsTheThumb)
{
    GXControlSlider* s = slider();
    // Window coordinates are y down: the slider's middle row is y = 240 - 120.
    const std::string out = xdotool("mousemove --window %1 70 120 mousedown 1 sleep 0.1 mousemove --window %1 140 "
                                    "120 sleep 0.1 mousemove --window %1 210 120 sleep 0.1 mouseup 1",
                                    [&] { return !s->isSelected() && s->getValue() > 0.7f; });
    // The tolerance of 0.01 allows two points of the 200-point track. The tool's output is printed
    // if the check fails.
    EXPECT_NEAR(s->getValue(), 0.75f, 0.01f) << out;
    EXPECT_EQ(scene->fullSpeedLockCount(), 0);
}
