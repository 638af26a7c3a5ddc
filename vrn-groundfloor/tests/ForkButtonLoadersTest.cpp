// Layouts holding the fork's buttons and the multi-line text box, compiled by
// gxbc and read through the framework's registered loaders: duplicated
// states, flags, handlers resolved on the owner, title styles, the text
// box's text, font and colours; a malformed colour costs only its property.
#include "GroundfloorTestSupport.h"

#include "groundfloor/GXMultilineTextBox.h"
#include "groundfloor/NodeController.h"

#include "gxext/layout/GXBReader.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"
#include "gxext/controls/GXEnhancedControlButton.h"
#include "gxext/controls/GXGenericButton.h"

using namespace gx;
using namespace gx::extension;
using namespace gftest;

namespace {
// Reads one compiled layout, ForkButtons, and checks what its loaders made of it. The controller
// hands the loader the addresses of its node pointers and the names of its handlers, so after a
// load the tests reach the nodes through those pointers and see fired handlers in the calls list.
// Most tests go through the fixture's load(), then cast the bound node to its concrete class and
// compare its properties. One test also reads the layout with a bare reader and no owner.
struct ButtonsController : NodeController {
    GXNode *generic = nullptr, *enhanced = nullptr, *textBox = nullptr;
    std::vector<std::string> calls;
    ~ButtonsController() override
    {
        // Each bound pointer holds a reference that this controller must give back. A member that
        // no node was bound to is still null and is skipped.
        for (GXNode* n : {generic, enhanced, textBox})
            if (n)
                n->release();
    }
    void _fillBindings(GXBBindings& b) override
    {
        auto* m = b.getMemberVariableAssigner();
        // The address of the member is passed, not its value, so that loading can fill it in
        // later.
        m->addMember("generic", &generic);
        m->addMember("enhanced", &enhanced);
        m->addMember("textBox", &textBox);
        b.getSelectorResolver()->addSelector("_onClick", gxcontrol_selector(ButtonsController::onClick));
        b.getSelectorResolver()->addSelector("_onDown", gxcontrol_selector(ButtonsController::onDown));
    }
    void onClick(GXObject*, unsigned int) { calls.push_back("click"); }
    void onDown(GXObject*, unsigned int) { calls.push_back("down"); }
};

class ForkButtonLoadersTest : public WindowFrameworkTest {
protected:
    // The bound members are meaningful only after load() has run, so tests take the controller
    // from here and not from the constructor.
    GXObjectPtr<ButtonsController> load()
    {
        auto controller = GXObjectPtr<ButtonsController>::adopt(new ButtonsController());
        controller->load("ForkButtons");
        return controller;
    }
};
} // namespace

TEST_F(ForkButtonLoadersTest, AGenericButtonTakesItsStatesFlagsAndHandlersFromTheLayout)
{
    // Created before the load, so that messages written while the layout is read are counted.
    Logs logs;
    auto controller = load();
    EXPECT_EQ(logs.count("Unexpected property"), 0);
    auto* button = dynamic_cast<GXGenericButton*>(controller->generic);
    ASSERT_NE(button, nullptr);
    // The flags are a bit mask, so each is tested with & and other bits may be set as well.
    EXPECT_TRUE(button->getButtonFlags() & GXGenericButton::kZoomOnTouch);
    EXPECT_TRUE(button->getButtonFlags() & GXGenericButton::kAnimateStateTransitions);
    EXPECT_TRUE(button->isHighlightedOnRollover());
    ASSERT_NE(button->getStateNode(GXGenericButton::kNormal), nullptr);
    ASSERT_NE(button->getStateNode(GXGenericButton::kHighlighted), nullptr);
    // These compare pointers: the duplicated states share one node, not two that look alike.
    EXPECT_EQ(button->getStateNode(GXGenericButton::kSelected), button->getStateNode(GXGenericButton::kNormal))
        << "selected shows the normal node";
    EXPECT_EQ(button->getStateNode(GXGenericButton::kSelectedHighlighted),
              button->getStateNode(GXGenericButton::kHighlighted));
    EXPECT_EQ(button->getStatePosition(GXGenericButton::kSelected), button->getStatePosition(GXGenericButton::kNormal))
        << "an animated button takes the copied state's position too";
    button->sendActions(GXControlEvent::TouchDown);
    button->sendActions(GXControlEvent::TouchUpInside);
    // The whole list is compared, so a handler that ran twice, or in the wrong order, fails too.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"down", "click"}));
}

TEST_F(ForkButtonLoadersTest, AGenericButtonLoadedWithoutAnOwnerRegistersNoHandler)
{
    auto controller = load();
    // The same layout read again with no owner: the reader has nothing to resolve on.
    SelectorResolver resolver; // resolves the name, but there is no owner to call
    resolver.addSelector("_onClick", gxcontrol_selector(ButtonsController::onClick));
    GXBReader* reader = new GXBReader(GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary(), nullptr, &resolver);
    reader->autorelease();
    GXNode* root = reader->readNodeGraphFromFile("ForkButtons.gxbi", nullptr, GXSize(400, 300));
    ASSERT_NE(root, nullptr);
    GXNode* loose = nullptr;
    // Only direct children of the root are searched, and with no break the last generic button
    // found is kept.
    for (GXObject* o : *root->getChildren())
        if (dynamic_cast<GXGenericButton*>(o))
            loose = static_cast<GXNode*>(o);
    ASSERT_NE(loose, nullptr);
    // Had the handler been bound to the first controller, its list would now hold "click".
    static_cast<GXGenericButton*>(loose)->sendActions(GXControlEvent::TouchUpInside);
    EXPECT_TRUE(controller->calls.empty());
}

TEST_F(ForkButtonLoadersTest, AnEnhancedButtonsTitleStylesComeFromTheLayoutAndABadColourIsSkipped)
{
    Logs logs;
    auto controller = load();
    auto* button = dynamic_cast<GXEnhancedControlButton*>(controller->enhanced);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->getTitleInsets().equals(GXRect(1, 2, 3, 4), 1e-6f));
    EXPECT_TRUE(button->isTitleWrapping());
    int labels = 0;
    button->forEachTTFTitle([&](GXLabelTTF* label) {
        ++labels;
        EXPECT_EQ(label->getHorizontalAlignment(), kGXTextAlignmentLeft);
        EXPECT_EQ(label->getVerticalAlignment(), kGXVerticalTextAlignmentTop);
        return false;
    });
    // Without this count, a button with no TTF titles would pass, since the checks inside the
    // callback would never run.
    EXPECT_GT(labels, 0);
    // "1,2" gives two components where a 4B colour has four. The insets, wrapping and alignments
    // checked above still arrive from the same layout.
    EXPECT_EQ(logs.count("titleShadowColor: Wrong format for color 4B: 1,2"), 1);
}

// The offset a group moves an unselected enhanced button by comes from its layout; a new button has none.
TEST_F(ForkButtonLoadersTest, AnEnhancedButtonTakesItsVerticalOffsetFromTheLayout)
{
    Logs logs;
    auto controller = load();
    auto* button = dynamic_cast<GXEnhancedControlButton*>(controller->enhanced);
    ASSERT_NE(button, nullptr);
    // 6.5 differs from the 0 of a new button, so a loader that dropped the property would be
    // noticed.
    EXPECT_FLOAT_EQ(button->getVerticalOffset(), 6.5f);
    EXPECT_EQ(logs.count("verticalOffset"), 0) << "the property is the enhanced button's own";
    EXPECT_FLOAT_EQ(GXEnhancedControlButton::create()->getVerticalOffset(), 0.0f);
}

TEST_F(ForkButtonLoadersTest, AMultilineTextBoxTakesTextFontAndColoursAndSkipsABadColour)
{
    Logs logs;
    auto controller = load();
    auto* box = dynamic_cast<GXMultilineTextBox*>(controller->textBox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getText(), "first line");
    // This cast is unchecked, so the test holds only where the box is backed by the Linux
    // implementation.
    auto* impl = static_cast<GXMultilineTextBoxImplLinux*>(box->getImpl().get());
    EXPECT_EQ(impl->getFontName(), "DejaVuSans.ttf");
    EXPECT_FLOAT_EQ(impl->getFontSize(), 18);
    // The well-formed background colour is applied although the text colour beside it is
    // malformed.
    EXPECT_EQ(impl->getPage()->getStyleProperty("background-color"), "rgb(10,20,30)");
    EXPECT_EQ(impl->getPage()->getStyleProperty("color"), "rgb(0,0,0)") << "the bad colour left the default";
    EXPECT_EQ(logs.count("GXMultilineTextBox textColor: Wrong format for color 4B: bad"), 1);
}
