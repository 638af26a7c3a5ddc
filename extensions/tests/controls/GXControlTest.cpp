// The control base: states, target-action dispatch, hit tests through the
// real touch dispatcher, mouse over, tooltips, the name overlay and focus.
#include "ControlTestSupport.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXTooltip.h"

using namespace gx;
using namespace gx::extension;
using gxctest::EventRecorder;

namespace {

constexpr GXControlEvent kDown = GXControlEvent::TouchDown;
constexpr GXControlEvent kUpInside = GXControlEvent::TouchUpInside;
constexpr GXControlEvent kValue = GXControlEvent::ValueChanged;

// A control that claims touches that begin inside it, like the buttons do.
class TouchControl : public GXControl {
public:
    // The rectangle's origin becomes the position, which is the bottom-left corner only if the
    // caller also ignores the anchor point.
    static TouchControl* make(const GXRect& rect)
    {
        auto* c = new TouchControl();
        c->init();
        c->autorelease();
        c->setContentSize(rect.size);
        c->setPosition(rect.origin);
        c->setTouchEnabled(true);
        return c;
    }
    // The base method runs for its effects, but its result is dropped: the hit test alone decides
    // the claim. A touch that begins outside is not claimed, so it sends no TouchDown and no end
    // event either.
    bool gxTouchBegan(GXTouch* touch, GXEvent* event) override
    {
        GXControl::gxTouchBegan(touch, event);
        if (!isTouchInside(touch))
            return false;
        sendActions(GXControlEvent::TouchDown);
        return true;
    }
    void gxTouchEnded(GXTouch* touch, GXEvent*) override
    {
        // The hit test runs again at the end of the touch, so a finger that slid off the control
        // reports TouchUpOutside.
        sendActions(isTouchInside(touch) ? GXControlEvent::TouchUpInside : GXControlEvent::TouchUpOutside);
    }
};

class ControlBaseTest : public gxctest::ControlTest {
protected:
    // The control is not put into the scene. Tests that need it visited by a frame add it
    // themselves.
    GXControl* control()
    {
        GXControl* c = GXControl::create();
        EXPECT_NE(c, nullptr);
        return c;
    }
    // A second recorder to tell targets apart.
    EventRecorder other;
    EventRecorder recorder;
};

} // namespace

TEST_F(ControlBaseTest, AfterInitTheControlIsNormalEnabledAndHasOnlyItsSoundAction)
{
    GXControl* c = control();
    EXPECT_EQ(c->getState(), GXControlState::Normal);
    EXPECT_TRUE(c->isEnabled());
    EXPECT_FALSE(c->isSelected());
    EXPECT_FALSE(c->isHighlighted());
    EXPECT_EQ(c->getTouchPriority(), 1);
    // This one target is the sound action, which later counts for TouchDown have to include.
    EXPECT_EQ(c->countTargets(kDown), 1u);
    EXPECT_EQ(c->getType(), "GXControl");
    EXPECT_EQ(c->getFocusType(), FocusableObject::useTouch);
    EXPECT_FALSE(c->isHighlightedOnRollover());
    // The base control refuses the setting and says so by returning false.
    EXPECT_FALSE(c->setHighlightedOnRollover(true));
}

TEST_F(ControlBaseTest, OneRegistrationForTwoEventsIsInvokedOncePerEventInBitOrder)
{
    GXControl* c = control();
    // One call with two bits files the handler under each event. TouchDown then counts 2, with the
    // sound action, and TouchUpInside counts 1.
    recorder.listenTo(c, toBits(kUpInside | kDown));
    EXPECT_EQ(c->countTargets(kDown), 2u);
    EXPECT_EQ(c->countTargets(kUpInside), 1u);
    // The handler receives one event per call, never the combined mask, and the lower bit goes
    // first however the mask was written.
    c->sendActions(kUpInside | kDown);
    EXPECT_EQ(recorder.events, (std::vector<GXControlEvent>{kDown, kUpInside}));
    EXPECT_EQ(recorder.senders, (std::vector<GXObject*>{c, c}));
    // Bits above ValueChanged are ignored everywhere.
    recorder.events.clear();
    recorder.listenTo(c, 512 | 1024);
    c->sendActions(static_cast<GXControlEvent>(512 | 1024));
    EXPECT_TRUE(recorder.events.empty());
    // The same pair twice is invoked twice.
    recorder.listenTo(c, toBits(kValue));
    recorder.listenTo(c, toBits(kValue));
    c->sendActions(kValue);
    EXPECT_EQ(recorder.events, (std::vector<GXControlEvent>{kValue, kValue}));
}

TEST_F(ControlBaseTest, RemoveTargetEmptiesOrFiltersOnlyTheNamedEvents)
{
    // The same handler that both recorders register, so removal by action alone hits both of them.
    const auto handler = gxcontrol_selector(EventRecorder::onEvent);
    struct Case {
        const char* what;
        bool byTarget, byAction;
        GXControlEvent events;
        // Calls expected after the removal. Before it recorder has three entries for ValueChanged
        // and one for TouchUpInside, and other has one for ValueChanged. Entries under an event
        // that was not named stay, which is why recorderUp is 1 wherever only ValueChanged is
        // given.
        unsigned int recorderValue, otherValue, recorderUp;
    } cases[] = {
        {"null target and action empties ValueChanged only", false, false, kValue, 0, 0, 1},
        {"target alone drops every action of it", true, false, kValue | kUpInside, 0, 1, 0},
        {"target and action", true, true, kValue, 0, 1, 1},
        {"action alone drops it for every target", false, true, kValue, 0, 0, 1},
    };
    for (const auto& c : cases) {
        // A new control per case, so registrations do not add up from row to row.
        GXControl* ctl = control();
        for (int i = 0; i < 3; ++i)
            recorder.listenTo(ctl, toBits(kValue)); // removed in one call (the walk uses a copy)
        other.listenTo(ctl, toBits(kValue));
        recorder.listenTo(ctl, toBits(kUpInside));
        ctl->removeTarget(c.byTarget ? &recorder : nullptr, c.byAction ? handler : nullptr, c.events);
        recorder.events.clear();
        other.events.clear();
        ctl->sendActions(kValue);
        EXPECT_EQ(recorder.events.size(), c.recorderValue) << c.what;
        EXPECT_EQ(other.events.size(), c.otherValue) << c.what;
        recorder.events.clear();
        ctl->sendActions(kUpInside);
        EXPECT_EQ(recorder.events.size(), c.recorderUp) << c.what;
        EXPECT_EQ(ctl->countTargets(kDown), 1u) << c.what; // the sound action stays
    }
}

// Only setEnabled touches the state. Enabling again gives Normal even though the control is still
// selected and highlighted, so subclasses cannot count on the state to show those flags.
TEST_F(ControlBaseTest, EnabledSetsTheStateSelectedAndHighlightedDoNot)
{
    GXControl* c = control();
    c->setSelected(true);
    EXPECT_EQ(c->getState(), GXControlState::Normal);
    c->setHighlighted(true);
    EXPECT_EQ(c->getState(), GXControlState::Normal);
    c->setEnabled(false);
    EXPECT_EQ(c->getState(), GXControlState::Disabled);
    c->setEnabled(true);
    EXPECT_EQ(c->getState(), GXControlState::Normal);
    EXPECT_TRUE(c->isSelected());
    EXPECT_TRUE(c->isHighlighted());
}

TEST_F(ControlBaseTest, TouchDownSoundIsCopiedFromTheDefaultAtConstruction)
{
    GXControl* before = control();
    EXPECT_EQ(before->getTouchDownSound(), "");
    // A static shared by all controls, so it is cleared again as soon as the second control
    // exists; later tests would otherwise build controls with this sound.
    GXControl::sDefaultTouchDownSound = "ButtonClick";
    GXControl* after = control();
    GXControl::sDefaultTouchDownSound.clear();
    EXPECT_EQ(after->getTouchDownSound(), "ButtonClick");
    // Changing the default does not reach a control that was already constructed.
    EXPECT_EQ(before->getTouchDownSound(), "");
    // The sound action comes first, then the handlers in registration order.
    recorder.listenTo(after, toBits(kDown));
    after->sendActions(kDown);
    EXPECT_EQ(recorder.events, (std::vector<GXControlEvent>{kDown}));
    after->setTouchDownSound("");
    EXPECT_EQ(after->getTouchDownSound(), "");
}

TEST_F(ControlBaseTest, TouchesThroughTheDispatcherReachTheControlAndItsHitTest)
{
    TouchControl* c = TouchControl::make(GXRect(100, 80, 60, 40));
    c->ignoreAnchorPointForPosition(true);
    GXNode* holder = GXNode::create();
    // The holder's offset makes the control cover 110 to 170 by 90 to 130 in the scene. A hit test
    // that forgot the parent would look at 100 to 160 by 80 to 120 and miss the tap at (169, 129).
    holder->setPosition(GXPoint(10, 10)); // the hit test works in the parent's space
    holder->addChild(c);
    scene->addChild(holder);
    frame();
    recorder.listenTo(c);
    auto* handler = dynamic_cast<GXTargetedTouchHandler*>(dispatcher->findHandler(c));
    // The dynamic cast also gives null if the control is registered with another kind of handler,
    // so the test stops here before using it.
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), 1);
    EXPECT_TRUE(handler->isSwallowsTouches());

    tap(111, 91);  // just inside the bottom-left corner
    tap(169, 129); // just inside the top-right corner
    tap(109, 100); // just left of it: not claimed
    touch(0, 140, 100);
    // Begins inside and ends far outside. The control claimed the touch, so it still gets the end
    // and reports TouchUpOutside.
    touch(2, 300, 200);
    EXPECT_EQ(recorder.events,
              (std::vector<GXControlEvent>{kDown, kUpInside, kDown, kUpInside, kDown, GXControlEvent::TouchUpOutside}));
    // The touch location is in the control's own space.
    GXObjectPtr<GXTouch> t = GXObjectPtr<GXTouch>::adopt(new GXTouch());
    // Touch info has y down, so kHeight - 95 is scene y 95. Less the control's corner at (110,
    // 90), the point (115, 95) becomes (5, 5).
    t->setTouchInfo(2, 115, kHeight - 95);
    const GXPoint local = c->getTouchLocation(t.get());
    EXPECT_NEAR(local.x, 5, 1e-3);
    EXPECT_NEAR(local.y, 5, 1e-3);
}

TEST_F(ControlBaseTest, MouseOverFollowsTheHitTestAndDisabledControlsTakeNone)
{
    GXControl* c = control();
    c->ignoreAnchorPointForPosition(true);
    c->setContentSize(GXSize(50, 50));
    c->setPosition(GXPoint(20, 20));
    scene->addChild(c);
    EXPECT_TRUE(c->canHandleMouseOver());
    EXPECT_TRUE(c->mouseMoved(GXPoint(30, 30)));
    EXPECT_FALSE(c->mouseMoved(GXPoint(80, 30)));
    // Disabling alone turns mouse over off; the control keeps its place and size.
    c->setEnabled(false);
    EXPECT_FALSE(c->canHandleMouseOver());
}

TEST_F(ControlBaseTest, DisabledControlsAreNotFocusableAndIgnoreActivation)
{
    GXControl* c = control();
    int clicks = 0;
    c->setClickCallback([&] { ++clicks; });
    recorder.listenTo(c);
    EXPECT_FALSE(c->isFocusable()); // touches are off: useTouch says no
    c->setTouchEnabled(true);
    EXPECT_TRUE(c->isFocusable());
    // Activation sends TouchUpInside without a TouchDown before it, and runs the click callback
    // once.
    c->activate();
    EXPECT_EQ(recorder.events, (std::vector<GXControlEvent>{kUpInside}));
    EXPECT_EQ(clicks, 1);
    c->setEnabled(false);
    EXPECT_FALSE(c->isFocusable());
    c->activate();
    EXPECT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlBaseTest, RemoveAllTargetsInTreeLeavesNoInvocationBehind)
{
    GXControl* top = control();
    // A plain node between the two controls: the walk has to go through nodes that are not
    // controls to reach the deeper one.
    GXNode* middle = GXNode::create();
    GXControl* deep = control();
    top->addChild(middle);
    middle->addChild(deep);
    recorder.listenTo(top);
    recorder.listenTo(deep);
    GXControl::removeAllTargetsInTree(top);
    // 511 sets the nine lowest bits, so one call sends every event the control knows; bits from
    // 512 up are ignored.
    top->sendActions(static_cast<GXControlEvent>(511));
    deep->sendActions(static_cast<GXControlEvent>(511));
    EXPECT_TRUE(recorder.events.empty());
    // The sound action goes as well, unlike with removeTarget on other events, so the count is 0
    // and not the 1 of a new control.
    EXPECT_EQ(deep->countTargets(kDown), 0u);
    // A null root is accepted and there is nothing to walk.
    GXControl::removeAllTargetsInTree(nullptr);
}

TEST_F(ControlBaseTest, TooltipsAreReplacedAndAnEmptyTextRemovesThem)
{
    GXControl* c = control();
    c->setTooltipText("Ends your turn");
    auto* tip = dynamic_cast<GXTextTooltip*>(c->getTooltip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getText(), "Ends your turn");
    c->setTooltipText("");
    EXPECT_EQ(c->getTooltip(), nullptr);
    c->setTooltipText("Again");
    // A key without text acts like an empty text: it also removes the tooltip set just before
    // instead of leaving the old one.
    c->setTooltipLocalizedStringKey("NoSuchKey"); // no text for it: no tooltip
    EXPECT_EQ(c->getTooltip(), nullptr);
}

TEST_F(ControlBaseTest, ShowButtonNamesLabelsOnlyNamedControlsFromTheNextVisit)
{
    GXControl* named = control();
    named->setAssignedName("okButton");
    GXControl* anonymous = control();
    scene->addChild(named);
    scene->addChild(anonymous);
    // The flag is static and applies to all controls. It only marks the wish; the label is made
    // when a frame visits the control, so it is still null on the next line.
    GXControl::setShowButtonNames(true);
    EXPECT_EQ(named->getNameLabel(), nullptr);
    frame();
    ASSERT_NE(named->getNameLabel(), nullptr);
    EXPECT_STREQ(named->getNameLabel()->getString(), "okButton");
    EXPECT_EQ(named->getNameLabel()->getParent(), named);
    EXPECT_EQ(named->getNameLabel()->getZOrder(), 30);
    EXPECT_EQ(anonymous->getNameLabel(), nullptr);
    // Turned off again for the sake of later tests too. The label is a real child of the control
    // and goes with the next visit, which brings the child count back to 0.
    GXControl::setShowButtonNames(false);
    frame();
    EXPECT_EQ(named->getNameLabel(), nullptr);
    EXPECT_EQ(named->getChildrenCount(), 0u);
}

TEST_F(ControlBaseTest, OpacityModifyRgbReachesColourChildren)
{
    GXControl* c = control();
    GXLabelTTF* label = GXLabelTTF::create("x", "Helvetica", 12);
    c->addChild(label);
    // A child without colour support, which the setter has to pass over without failing.
    c->addChild(GXNode::create());
    // Passed on to the children present at the time of the call, so the label is added first.
    c->setOpacityModifyRGB(true);
    EXPECT_TRUE(c->isOpacityModifyRGB());
    EXPECT_TRUE(label->isOpacityModifyRGB());
}
