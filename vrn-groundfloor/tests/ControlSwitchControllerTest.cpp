// The switch controller bound into a parent's load: the five prefixed names,
// the switch made from the drawn parts (vertical or horizontal from the
// thumb's share of the mask), added to the root, and value changes reported.
#include "GroundfloorTestSupport.h"

#include "groundfloor/ControlSwitchController.h"

#include "gx/GXSprite.h"

using namespace gx;
using namespace gx::extension;
using namespace gftest;

namespace {

// Plays the parent layout's part by hand, so no layout file is read. root is replaced by each
// bind() and refers to the node of the latest one.
class ControlSwitchControllerTest : public WindowFrameworkTest {
protected:
    // Runs the parent's side of an embedded load, assigning each bound name a node.
    GXObjectPtr<ControlSwitchController> bind(const std::string& prefix, const char* maskFile, const char* thumbFile,
                                              std::vector<std::string>* names = nullptr)
    {
        auto controller = ControlSwitchController::create(prefix);
        GXBBindings bindings;
        // This has to come before the assignments, because it registers the prefixed names with
        // the assigner.
        controller->prepareEmbeddedLoading(bindings);
        MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
        if (names)
            *names = members->memberNames();
        root = GXNode::create();
        root->setContentSize(GXSize(100, 40));
        const std::pair<std::string, GXNode*> parts[] = {
            {prefix + "RootNode", root},
            {prefix + "Mask", GXSprite::create(maskFile)},
            {prefix + "OnPart", GXSprite::create("ui-button-primary.png")},
            {prefix + "OffPart", GXSprite::create("ui-button-secondary.png")},
            {prefix + "Thumb", GXSprite::create(thumbFile)}};
        for (const auto& [name, node] : parts) {
            EXPECT_NE(node, nullptr) << name;
            // The root is in the list only to be bound; it must not become its own child.
            if (node != root)
                root->addChild(node); // drawn in the parent's layout
            members->assignMemberVariable(nullptr, name.c_str(), node);
        }
        // Called once all five nodes are assigned, since the switch is made from them here.
        controller->completeEmbeddedLoading();
        return controller;
    }
    GXNode* root = nullptr;
};

} // namespace

TEST_F(ControlSwitchControllerTest, ThePrefixNamesTheFiveBoundNodes)
{
    std::vector<std::string> names;
    bind("sound", "ui-panel.png", "ui-scrollbar-thumb.png", &names);
    // The comparison includes the order: the names are expected alphabetically, not in the order
    // in which bind() assigns them.
    EXPECT_EQ(names,
              (std::vector<std::string>{"soundMask", "soundOffPart", "soundOnPart", "soundRootNode", "soundThumb"}));
}

TEST_F(ControlSwitchControllerTest, TheThumbsShareOfTheMaskPicksTheDirection)
{
    struct Case {
        const char* mask;  // 64 x 64, 4 x 96
        const char* thumb; // 12 x 24
        // In the 64 x 64 mask the thumb takes 12/64 of the width and 24/64 of the height, and the
        // switch is horizontal. In the 4 x 96 mask it takes 12/4 of the width but only 24/96 of
        // the height, and the switch is vertical. In both cases it runs along the axis where the
        // thumb's share is smaller.
        bool vertical;
    } cases[] = {{"ui-panel.png", "ui-scrollbar-thumb.png", false},
                 {"Stat-divide-verti.png", "ui-scrollbar-thumb.png", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        auto controller = bind("music", c.mask, c.thumb);
        GXControlSwitch* sw = controller->getControlSwitch();
        // Stops the test before the null pointer would be used below.
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(sw->getParent(), root);
        // bind() added four sprites to the root, so a count of one means that they have gone and
        // the switch is the only child.
        EXPECT_EQ(root->getChildrenCount(), 1u) << "the drawn parts left the layout for the switch";
        EXPECT_EQ(sw->getSwitchSprite()->isVertical(), c.vertical);
    }
}

TEST_F(ControlSwitchControllerTest, AValueChangeReachesTheCallback)
{
    auto controller = bind("sound", "ui-panel.png", "ui-scrollbar-thumb.png");
    std::vector<bool> seen;
    controller->onValueChanged = [&](ControlSwitchController* c) { seen.push_back(c->isOn()); };
    // Starting from the current value makes both calls below real changes, whatever the initial
    // state is.
    const bool start = controller->isOn();
    controller->getControlSwitch()->setOn(!start, false);
    controller->getControlSwitch()->setOn(start, false);
    // No frames are run in between, so both reports must have arrived during the setOn() calls
    // themselves.
    EXPECT_EQ(seen, (std::vector<bool>{!start, start}));
}

TEST_F(ControlSwitchControllerTest, AMissingPartLeavesNoSwitch)
{
    auto controller = ControlSwitchController::create("sound");
    GXBBindings bindings;
    controller->prepareEmbeddedLoading(bindings);
    GXNode* node = GXNode::create();
    // Only the root is bound; the mask, both parts and the thumb stay unassigned, and completing
    // the load must cope with that.
    bindings.getMemberVariableAssigner()->assignMemberVariable(nullptr, "soundRootNode", node);
    controller->completeEmbeddedLoading();
    EXPECT_EQ(controller->getControlSwitch(), nullptr);
    EXPECT_FALSE(controller->isOn());
}
