// The generic button: state nodes by tag, sliding transitions, zoom with its
// rest scale, touches, roll-over and the rate-limited touch-down callback.
#include "ControlTestSupport.h"

#include "gxext/controls/GXGenericButton.h"

#include <cmath>

using namespace gx;
using namespace gx::extension;
using gxctest::EventRecorder;

namespace {

using E = GXControlEvent;

// Checks a button whose look comes from child nodes, one per state, found by their tags 0 to 4.
// The tests set flags or send touches and mouse moves, then read which node shows, where it
// stands, how large the button is and which control events were sent. Slides and zooms run as
// actions, so those tests pump frames until the action is gone before they compare the end values.
class GenericButtonTest : public gxctest::ControlTest {
protected:
    // A 100 x 40 button centred at (160, 120) with state nodes for the given tags.
    GXGenericButton* button(std::vector<int> tags, bool animate = false)
    {
        GXGenericButton* b = GXGenericButton::create();
        EXPECT_NE(b, nullptr);
        b->setContentSize(GXSize(100, 40));
        // With the anchor respected and set to the middle, (160, 120) is the button's centre; it
        // covers x 110 to 210 and y 100 to 140.
        b->ignoreAnchorPointForPosition(false);
        b->setAnchorPoint(GXPoint(0.5f, 0.5f));
        b->setPosition(GXPoint(160, 120));
        for (int tag : tags) {
            GXNode* n = GXNode::create();
            // Each tag gets a place of its own, such as (10, 5) for 1 and (30, 15) for 3, so a
            // position tells which node it belongs to.
            n->setPosition(GXPoint(10.0f * tag, 5.0f * tag));
            b->addChild(n, 0, tag);
        }
        b->setAnimateStateTransitions(animate);
        // Called once the tagged children are in place, since it gathers the nodes present at that
        // moment and their positions.
        b->collectStateNodes();
        scene->addChild(b);
        frame();
        return b;
    }
    EventRecorder recorder;
};

} // namespace

TEST_F(GenericButtonTest, TheFirstExistingCandidateOfTheFlagsIsShown)
{
    // With all five nodes, 0 is disabled, 1 normal, 2 selected, 3 highlighted and 4 both. When the
    // wanted node is absent another stands in: both falls back to 3, highlighted to 2, selected
    // and disabled to 1. Disabled wins over the other two flags, and with no nodes the index is
    // -1.
    struct Case {
        const char* what;
        std::vector<int> tags;
        bool enabled, highlighted, selected;
        int shown;
    } cases[] = {
        {"disabled, tags 1 and 3", {1, 3}, false, false, false, 1},
        {"selected, tags 1 and 3", {1, 3}, true, false, true, 1},
        {"highlighted, tags 1 and 3", {1, 3}, true, true, false, 3},
        {"both, tags 1 and 3", {1, 3}, true, true, true, 3},
        {"disabled, all", {0, 1, 2, 3, 4}, false, true, true, 0},
        {"normal, all", {0, 1, 2, 3, 4}, true, false, false, 1},
        {"selected, all", {0, 1, 2, 3, 4}, true, false, true, 2},
        {"highlighted, all", {0, 1, 2, 3, 4}, true, true, false, 3},
        {"both, all", {0, 1, 2, 3, 4}, true, true, true, 4},
        {"highlighted, tags 0 and 2", {0, 2}, true, true, false, 2},
        {"no nodes", {}, true, true, true, -1},
    };
    for (const auto& c : cases) {
        GXGenericButton* b = button(c.tags);
        b->setEnabled(c.enabled);
        b->setSelected(c.selected);
        b->setHighlighted(c.highlighted);
        EXPECT_EQ(b->shownStateIndex(), c.shown) << c.what;
        // The index alone could be right while an old node stays visible, so the visible nodes are
        // counted too: exactly one, or none if there are no nodes.
        int visible = 0;
        for (int i = 0; i < 5; ++i)
            visible += b->getStateNode(i) && b->getStateNode(i)->isVisible();
        EXPECT_EQ(visible, c.shown < 0 ? 0 : 1) << c.what;
        // Every case builds a button at the same spot, so the old one is removed before the next.
        b->removeFromParentAndCleanup(true);
    }
}

TEST_F(GenericButtonTest, StateTransitionsSlideFromThePreviousNodesPlace)
{
    GXGenericButton* b = button({1, 3}, true);
    EXPECT_EQ(b->getStatePosition(3), GXPoint(30, 15));
    b->setHighlighted(true);
    GXNode* highlighted = b->getStateNode(3);
    EXPECT_EQ(highlighted->getPosition(), GXPoint(10, 5)); // starts where the normal node was
    // The slide is over when the node has no running action; only then does it stand at its own
    // place again.
    EXPECT_TRUE(pumpUntil([&] { return highlighted->numberOfRunningActions() == 0; }));
    EXPECT_EQ(highlighted->getPosition(), GXPoint(30, 15));
    // Without animation the node is at its place at once and no action is started.
    GXGenericButton* still = button({1, 3}, false);
    still->setHighlighted(true);
    EXPECT_EQ(still->getStateNode(3)->getPosition(), GXPoint(30, 15));
    EXPECT_EQ(still->getStateNode(3)->numberOfRunningActions(), 0u);
}

TEST_F(GenericButtonTest, TouchesFollowTheControlRulesAndStartOnlyOnVisibleButtons)
{
    GXGenericButton* b = button({1, 3});
    recorder.listenTo(b);
    // The phases are 0 for down, 1 for move, 2 for up and 3 for cancel. In the second gesture
    // (162, 120) is still inside, the move to (300, 20) crosses the edge and gives the exit, and
    // (301, 20) is a drag outside. In the last, a touch that did not start on the button is not
    // followed, so releasing over it sends nothing.
    struct Gesture {
        const char* what;
        std::vector<std::pair<int, GXPoint>> phases;
        std::vector<E> events;
    } gestures[] = {
        {"tap", {{0, {160, 120}}, {2, {160, 120}}}, {E::TouchDown, E::TouchUpInside}},
        {"out and released outside",
         {{0, {160, 120}}, {1, {162, 120}}, {1, {300, 20}}, {1, {301, 20}}, {2, {300, 20}}},
         {E::TouchDown, E::TouchDragInside, E::TouchDragExit, E::TouchDragOutside, E::TouchUpOutside}},
        {"out and back",
         {{0, {160, 120}}, {1, {300, 20}}, {1, {160, 120}}, {2, {160, 120}}},
         {E::TouchDown, E::TouchDragExit, E::TouchDragEnter, E::TouchUpInside}},
        {"cancelled", {{0, {160, 120}}, {3, {160, 120}}}, {E::TouchDown, E::TouchCancel}},
        {"starts outside", {{0, {10, 10}}, {2, {160, 120}}}, {}},
    };
    for (const auto& g : gestures) {
        recorder.events.clear();
        for (const auto& [phase, p] : g.phases)
            touch(phase, p.x, p.y);
        EXPECT_EQ(recorder.events, g.events) << g.what;
        EXPECT_FALSE(b->isHighlighted()) << g.what;
    }
    recorder.events.clear();
    b->setVisible(false);
    tap(160, 120);
    b->setVisible(true);
    GXNode* hidden = GXNode::create();
    scene->addChild(hidden);
    // Holds a reference while the button has no parent; removal from the scene could otherwise
    // free it before it is added to the hidden node.
    GXObjectPtr<GXGenericButton> keep(b);
    b->removeFromParentAndCleanup(false);
    hidden->addChild(b);
    // The button's own visible flag is on here, so this tap shows that a hidden parent is enough
    // to refuse a touch.
    hidden->setVisible(false);
    tap(160, 120);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(GenericButtonTest, ZoomReturnsToTheRestScale)
{
    GXGenericButton* b = button({1, 3});
    b->setZoomOnTouch(true);
    // A rest scale other than 1 shows that the zoom multiplies: 2 times 1.1 gives the 2.2 expected
    // below.
    b->setScale(2);
    touch(0, 160, 120);
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_TRUE(pumpUntil([&] { return !b->getActionByTag(GXGenericButton::kZoomActionTag); }));
    EXPECT_NEAR(b->getScaleX(), 2.2f, 1e-4);
    EXPECT_EQ(b->getRestScale(), GXPoint(2, 2)); // the zoom's own scales are not remembered
    touch(2, 160, 120);
    // Pressing again during the way back snaps to the rest scale first.
    ASSERT_NE(b->getActionByTag(GXGenericButton::kZoomActionTag), nullptr);
    touch(0, 160, 120);
    EXPECT_TRUE(pumpUntil([&] { return !b->getActionByTag(GXGenericButton::kZoomActionTag); }));
    // Had the second press taken the still enlarged scale as its rest scale, the zoom would have
    // ended above 2.2, up to 2.42.
    EXPECT_NEAR(b->getScaleX(), 2.2f, 1e-4);
    // Leaving the stage mid-zoom leaves no enlarged button.
    b->retain();
    // The extra reference taken just before keeps the button alive after its removal, so its scale
    // can still be read.
    b->removeFromParentAndCleanup(true);
    EXPECT_FLOAT_EQ(b->getScaleX(), 2);
    EXPECT_FLOAT_EQ(b->getScaleY(), 2);
    b->release();
}

TEST_F(GenericButtonTest, RolloverHighlightsUnlessTheHandlerTakesIt)
{
    GXGenericButton* b = button({1, 3});
    b->onMouseEnter(GXPoint(160, 120));
    EXPECT_FALSE(b->isHighlighted()); // the option is off
    EXPECT_TRUE(b->setHighlightedOnRollover(true));
    EXPECT_TRUE(b->isHighlightedOnRollover());
    b->onMouseEnter(GXPoint(160, 120));
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_EQ(b->shownStateIndex(), 3);
    b->onMouseExit(GXPoint(10, 10));
    EXPECT_FALSE(b->isHighlighted());
    std::vector<int> kinds;
    // Returning true tells the button that the handler has dealt with the move, so it does not
    // highlight itself. The kinds are 0 for enter, 1 for over and 2 for exit.
    b->setRolloverHandler([&](GXGenericButton*, int kind, const GXPoint&) {
        kinds.push_back(kind);
        return true;
    });
    b->onMouseEnter(GXPoint(160, 120));
    b->onMouseOver(GXPoint(161, 120));
    b->onMouseExit(GXPoint(10, 10));
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(b->isHighlighted());
}

TEST_F(GenericButtonTest, HitTestHandlerAndTheRateLimitedTouchDownCallback)
{
    GXGenericButton* b = button({1});
    int calls = 0;
    b->touchDownCallback = [&] { ++calls; };
    // The first tap always gets through and the second falls within the interval, so the count
    // stays at 1. An interval of 0, set later, lifts the limit.
    b->touchDownInterval = 3600; // once an hour at most
    tap(160, 120);
    tap(160, 120);
    EXPECT_EQ(calls, 1);
    b->touchDownInterval = 0;
    tap(160, 120);
    EXPECT_EQ(calls, 2);
    tap(10, 10); // outside: no call
    EXPECT_EQ(calls, 2);
    // Only TouchDown is recorded, so one accepted tap adds one event and the release does not
    // count.
    recorder.listenTo(b, toBits(E::TouchDown));
    // The handler replaces the test against the button's bounds: the tap at (160, 120) is refused
    // although it is on the button, and the one at (20, 20) is accepted although it is outside.
    b->setHitTestHandler([](GXGenericButton*, GXTouch* t) { return t->getLocation().x < 40; });
    tap(160, 120);
    tap(20, 20);
    EXPECT_EQ(recorder.events.size(), 1u);
}
