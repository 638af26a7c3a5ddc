// The edit-box controller and its host: the drawn field of a layout (a
// background and a label) becomes a working edit box in a real window.
#include "ControlTestSupport.h"

#include "groundfloor/EditBoxController.h"

#include "gx/GXLabelTTF.h"

using namespace gx;
using namespace gx::extension;

namespace {

// The host test also uses its address to check which delegate the edit box has.
struct Recorder : GXEditBoxDelegate {
    std::vector<std::string> events;
    void editBoxReturnPressed(GXEditBox* box) override { events.push_back("return:" + box->getText()); }
};

// The fixture's controllers vector holds a reference to each controller made, so the plain
// pointers from makeController() stay valid until TearDown().
class EditBoxControllerTest : public gxctest::ControlTest {
public:
    // A root of 200 x 40 holding a background and a label of the given size.
    EditBoxController* makeController(const GXSize& labelSize)
    {
        GXNode* root = GXNode::create();
        root->setContentSize(GXSize(200, 40));
        GXScale9Sprite* background = GXScale9Sprite::create();
        background->setContentSize(GXSize(200, 40));
        root->addChild(background);
        GXLabelTTF* label = GXLabelTTF::create("", "", 14);
        label->setDimensions(labelSize);
        label->setContentSize(labelSize); // as the layout reader sizes it
        // With the anchor at the lower left corner, the position (8, 4) is also the origin
        // expected of the text area.
        label->setAnchorPoint(GXPoint(0, 0));
        label->setPosition(GXPoint(8, 4));
        label->setAssignedName("field_EditBoxLabel");
        root->addChild(label);
        auto* controller = new EditBoxController();
        controller->setNodes(root, background, label);
        // adopt() takes over the reference that came with new, so no release is needed here.
        controllers.push_back(GXObjectPtr<EditBoxController>::adopt(controller));
        return controller;
    }
    void TearDown() override
    {
        // The controllers go before the base class takes down what it set up for the test.
        controllers.clear();
        ControlTest::TearDown();
    }
    std::vector<GXObjectPtr<EditBoxController>> controllers;
};

TEST_F(EditBoxControllerTest, TheLayoutsFieldBecomesAnEditBoxOverTheLabelsArea)
{
    EditBoxController* c = makeController(GXSize(150, 30));
    GXEditBox* box = c->getEditBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getParent(), c->getRootNode());
    EXPECT_FALSE(box->getAdjustsForKeyboard());
    EXPECT_EQ(box->getContentSize().width, 200);
    const GXRect layout = box->getTextAreaLayout();
    EXPECT_FLOAT_EQ(layout.origin.x, 8);
    EXPECT_FLOAT_EQ(layout.origin.y, 4);
    // The layout's size holds what the label leaves of the root, not the label's own size: 200 -
    // 150 = 50 across and 40 - 30 = 10 down.
    EXPECT_FLOAT_EQ(layout.size.width, 50);
    EXPECT_FLOAT_EQ(layout.size.height, 10);
    EXPECT_EQ(box->getImpl()->getTextLabel()->getParent(), box) << "the layout's label shows the text";
    EXPECT_EQ(box->getAssignedName(), "field_EditBoxLabel") << "a search by the layout's name finds the field";
}

TEST_F(EditBoxControllerTest, ALabelTallerThanTheRootGivesATextAreaHeightOfZero)
{
    const GXRect layout = makeController(GXSize(250, 60))->getEditBox()->getTextAreaLayout();
    // 40 - 60 would be -20 and is raised to zero, whereas 200 - 250 stays at -50.
    EXPECT_FLOAT_EQ(layout.size.height, 0);
    EXPECT_FLOAT_EQ(layout.size.width, -50) << "the width is not clamped";
}

TEST_F(EditBoxControllerTest, TheHostKeepsOneControllerAndFillsItsEditBox)
{
    struct Host : EditBoxControllerHost {
        Host(GXNode* node, EditBoxControllerTest* test) : EditBoxControllerHost(node), test(test) {}
        GXObjectPtr<EditBoxController> createEditBoxController(const GXSize& size) override
        {
            // The size is only recorded, to show what the host asks for; the controller made has
            // the fixture's fixed 200 x 40 root.
            sizes.push_back(size);
            return test->makeController(GXSize(150, 30));
        }
        EditBoxControllerTest* test;
        std::vector<GXSize> sizes;
    };
    GXNode* hostNode = GXNode::create();
    hostNode->setContentSize(GXSize(220, 44));
    Recorder recorder;
    {
        Host host(hostNode, this);
        host.createEditBox(&recorder, "Ann", "Name");
        ASSERT_EQ(host.sizes.size(), 1u);
        // The requested size is that of the host's node, 220 x 44.
        EXPECT_EQ(host.sizes[0].width, 220);
        EditBoxController* first = host.getEditBoxController();
        EXPECT_EQ(first->getRootNode()->getParent(), hostNode);
        EXPECT_EQ(first->getEditBox()->getText(), "Ann");
        EXPECT_EQ(first->getEditBox()->getPlaceHolder(), "Name");
        EXPECT_EQ(first->getEditBox()->getDelegate(), &recorder);
        host.createEditBox(&recorder, "Bo", "");
        // The fixture still holds the first controller, so its address cannot have been reused and
        // different pointers prove that a new one was made.
        EXPECT_NE(host.getEditBoxController(), first);
        EXPECT_EQ(host.getEditBoxController()->getEditBox()->getText(), "Bo");
    }
    // The host has been destroyed at the end of the block above, but the fixture keeps its second
    // controller alive, so the edit box can still be asked for its delegate.
    EXPECT_EQ(controllers.back()->getEditBox()->getDelegate(), nullptr) << "the host clears the delegate";
}

} // namespace
