// Radio button groups: selection rules, and real clicks and keys (xdotool
// at the rectangles of the UI map) on a group, on a pop-up opened at the
// right edge of the window and on a pop-up opened from a panel.
#include "GroundfloorTestSupport.h"

#include "groundfloor/GXRadioButtonGroup.h"
#include "groundfloor/PanelFocus.h"

#include "gxext/controls/GXControlButton.h"
#include "gxext/focus/FocusEngine.h"

#include "gx/GXScene.h"

using namespace gx;
using namespace gx::extension;
using namespace gftest;

namespace {
// The assigned name is what click() looks up in the UI map, and the tag is what
// selectButtonByTag() and getButtonByTag() go by. Keep names unique within a scene, because
// waitForRect() takes the first match.
GXControlButton* option(const std::string& name, int tag, float width = 100)
{
    GXControlButton* b = GXControlButton::create();
    b->setPreferredSize(GXSize(width, 40));
    b->setTag(tag);
    b->setAssignedName(name);
    return b;
}

// Three options of 100 with two gaps of 10 take 320 of the 400 points of width. The group passed
// in is also returned, so creation can be wrapped in the call; a pop-up group is set up through
// the same base pointer.
GXRadioButtonGroup* row(GXRadioButtonGroup* group)
{
    auto* strategy = new GXBoxLayoutStrategy();
    strategy->setFloatProperty("gap", 10);
    group->setStrategy(strategy);
    group->setContentSize(GXSize(400, 40));
    return group;
}
} // namespace

class RadioGroupTest : public WindowFrameworkTest {
protected:
    // The base class must come first, since it makes the director and the window used here. The
    // two frames let the empty scene be drawn before a test adds its nodes.
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        scene = GXScene::create();
        director->runWithScene(scene);
        view->show();
        pump(2);
    }
    // Waits until the UI map lists the node, then clicks the centre of its rectangle, cut to whole
    // pixels. In the command, %1 stands for the window that xdotool's search found, so the
    // coordinates count from that window and not from the screen.
    void click(const std::string& name)
    {
        UIRect r;
        ASSERT_TRUE(waitForRect(name, &r)) << name;
        xdotool("mousemove --window %1 " + std::to_string(int(r.cx())) + " " + std::to_string(int(r.cy())) +
                " click 1");
    }
    GXScene* scene = nullptr;
};

TEST_F(RadioGroupTest, TheFirstEnabledMemberIsSelectedAndDisablingMovesTheSelection)
{
    GXRadioButtonGroup* group = row(GXRadioButtonGroup::create());
    GXControlButton* a = option("a", 1);
    GXControlButton* b = option("b", 2);
    GXControlButton* c = option("c", 3);
    // The flag is set before b joins the group. By then a, added first, is already the choice, so
    // b has to lose its flag on being added.
    b->setSelected(true); // arriving selected does not steal the choice
    for (GXControlButton* o : {a, b, c})
        group->addChild(o);
    EXPECT_TRUE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    EXPECT_FALSE(c->isSelected());
    // An unknown tag is refused with false and leaves the current choice alone.
    EXPECT_FALSE(group->selectButtonByTag(99));
    EXPECT_EQ(group->getSelectedButton(), a);
    group->setButtonEnabled(a, false);
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(group->getSelectedButton(), b);
    // With a disabled and b removed, c is the one enabled member left, so the choice has to skip a
    // and land on c.
    group->removeChild(b, true);
    EXPECT_EQ(group->getSelectedButton(), c);
    group->setButtonEnabled(c, false);
    EXPECT_EQ(group->getSelectedButton(), nullptr) << "no enabled member left";

    std::vector<std::pair<GXControl*, bool>> told;
    GXRadioButtonGroup* handled = row(GXRadioButtonGroup::create());
    GXControlButton* x = option("x", 1);
    GXControlButton* y = option("y", 2);
    handled->addChild(x);
    handled->addChild(y);
    handled->setSelectionHandler([&](GXRadioButtonGroup*, GXControl* m, bool hit) { told.push_back({m, hit}); });
    // Drops anything reported so far, so that the count below covers selectButton(y) alone.
    told.clear();
    handled->selectButton(y);
    // One selection makes two calls, and the newly chosen member comes last with true. The handler
    // here only records them and sets no flag, which is why x still counts as selected afterwards.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], std::make_pair(static_cast<GXControl*>(y), true));
    EXPECT_TRUE(x->isSelected()) << "the handler decides the flags";
}

TEST_F(RadioGroupTest, ClicksSelectExactlyOneMember)
{
    GXRadioButtonGroup* group = row(GXRadioButtonGroup::create());
    group->setPosition(GXPoint(100, 300));
    std::vector<GXControlButton*> options = {option("optA", 1), option("optB", 2), option("optC", 3)};
    for (GXControlButton* o : options)
        group->addChild(o);
    std::vector<bool> changes;
    // Set after the members are added. The handler runs for each click on a member, and its last
    // argument tells whether the choice moved, so the vector's size counts the clicks handled.
    group->setButtonClickedHandler([&](GXRadioButtonGroup*, GXControl*, bool changed) { changes.push_back(changed); });
    scene->addChild(group);
    click("optB");
    // xdotool() returns when the command has ended and a few more frames have run; the wait covers
    // a click that the window receives later than that.
    ASSERT_TRUE(pumpUntil([&] { return changes.size() == 1; }));
    EXPECT_TRUE(changes[0]);
    EXPECT_FALSE(options[0]->isSelected());
    EXPECT_TRUE(options[1]->isSelected());
    EXPECT_FALSE(options[2]->isSelected());
    click("optB");
    ASSERT_TRUE(pumpUntil([&] { return changes.size() == 2; }));
    EXPECT_FALSE(changes[1]) << "the selected member clicked again changes nothing";
    EXPECT_TRUE(options[1]->isSelected());
}

TEST_F(RadioGroupTest, APopupOpenedAtTheRightEdgeLiesInsideTheWindow)
{
    GXControlButton* anchor = option("anchor", 0, 60);
    // A pop-up 400 wide centred on x 1000 would reach 1200, far past the window's 1024, so it has
    // to be shifted to the left to pass.
    anchor->setPosition(GXPoint(1000, 400)); // its centre 24 points from the right edge
    scene->addChild(anchor);
    GXPopupRadioButtonGroup* popup = GXPopupRadioButtonGroup::create();
    row(popup);
    // The test never adds the pop-up to the scene itself, so this reference keeps it alive through
    // the pumped frames and the checks after it has closed.
    GXObjectPtr<GXPopupRadioButtonGroup> keep(popup);
    for (int i = 0; i < 3; ++i)
        popup->addChild(option("choice" + std::to_string(i), i + 1));
    popup->setAnchorButton(anchor);
    pump(2);
    click("anchor");
    ASSERT_TRUE(pumpUntil([&] { return popup->isOpen(); }));
    // Gives the pop-up time to come to rest, so that the box read next is the final one. The half
    // point allowed at the far edges takes up rounding.
    pump(30);
    GXRect box = popup->boundingBox();
    EXPECT_GE(box.origin.x, 0);
    EXPECT_LE(box.getMaxX(), 1024.5f);
    EXPECT_GE(box.origin.y, 0);
    EXPECT_LE(box.getMaxY(), 768.5f);
    UIRect choice;
    ASSERT_TRUE(waitForRect("choice2", &choice));
    EXPECT_LE(choice.x + choice.w, 1024.5f);
    click("choice2");
    ASSERT_TRUE(pumpUntil([&] { return !popup->isOpen(); }));
    // choice2 was made with i = 2 and so carries tag 3. The choice must outlast the closing.
    EXPECT_EQ(popup->getSelectedButton(), popup->getButtonByTag(3));
}

// Opened by keys from a panel that keeps the focus, the pop-up takes the
// focus on its choice through the panel's manager; Escape closes the pop-up
// alone and the focus is on its anchor again, a second Escape closes the panel.
TEST_F(RadioGroupTest, APopupOpenedByKeysFromAPanelTakesTheFocusAndEscapeClosesItAlone)
{
    // Declared before the panel, so the engine exists when panel.open() runs and, as locals are
    // destroyed in reverse order, outlives the panel.
    FocusEngine engine;
    GXLayout* panelRoot = GXLayout::create();
    panelRoot->setContentSize(GXSize(400, 200));
    panelRoot->setPosition(GXPoint(100, 100));
    GXControlButton* anchor = option("anchor", 0, 80);
    anchor->setPosition(GXPoint(160, 100));
    panelRoot->addChild(anchor);
    scene->addChild(panelRoot);
    bool panelClosed = false;
    PanelFocus panel;
    panel.open(panelRoot, [&] { panelClosed = true; });
    GXPopupRadioButtonGroup* popup = GXPopupRadioButtonGroup::create();
    row(popup);
    GXObjectPtr<GXPopupRadioButtonGroup> keep(popup);
    for (int i = 0; i < 3; ++i)
        popup->addChild(option("choice" + std::to_string(i), i + 1));
    // The middle member is chosen on purpose: focus that simply went to the first member would
    // then fail the check after opening.
    popup->selectButtonByTag(2);
    popup->setAnchorButton(anchor);
    pump(2);
    auto key = [&](const char* name) { xdotool(std::string("key --window %1 ") + name); };

    key("Tab");
    ASSERT_TRUE(pumpUntil([&] { return engine.getFocusedNode() == anchor; })) << "Tab did not reach the anchor";
    key("Return");
    // Being open is not enough here: the wait also lasts until no action with tag 10 runs on the
    // pop-up, and only then is the focus read.
    ASSERT_TRUE(pumpUntil([&] { return popup->isOpen() && !popup->getActionByTag(10); }));
    EXPECT_EQ(engine.getFocusedNode(), popup->getButtonByTag(2)) << "not on the current choice";
    key("Escape");
    ASSERT_TRUE(pumpUntil([&] { return !popup->isOpen(); })) << "Escape left the pop-up open";
    EXPECT_FALSE(panelClosed) << "the panel closed with the pop-up";
    EXPECT_EQ(engine.getFocusedNode(), anchor);
    // Escape closes without choosing, so the member selected before opening is still the selected
    // one.
    EXPECT_EQ(popup->getSelectedButton(), popup->getButtonByTag(2));
    key("Escape");
    EXPECT_TRUE(pumpUntil([&] { return panelClosed; })) << "the second Escape did not close the panel";
}
