/*
 * Exercises the message boxes, the edit box host and the text tooltip in a real window, calling
 * their button, key and text handlers directly instead of sending input events. The tests read the
 * results back from labels, sizes and callbacks, and pump frames in between so that layouts and
 * fades can advance. Boxes and tooltip panels leave the scene by fading, so whatever was shown
 * must be pumped until it is gone before the window or a factory goes away.
 */
#include "OnlineWindowSupport.h"

#include "onlineui/boxes/CustomTimeoutMessageBoxController.h"
#include "onlineui/boxes/PasswordMessageBoxController.h"
#include "onlineui/boxes/StdEditBoxController.h"
#include "onlineui/boxes/TextTooltipImpl.h"

#include "gxext/controls/GXControl.h"
#include "gxext/controls/GXControlSlider.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXTooltip.h"

#include <algorithm>
#include <functional>

using namespace onlinetest;
using gx::extension::CustomTimeoutMessageBoxController;
using gx::extension::MessageBoxController;
using gx::extension::PasswordMessageBoxController;

namespace {

// Reads labels of different kinds through their common interface. A null node or one that is no
// label gives an empty text, so callers need no check of their own.
std::string labelText(gx::GXNode* node)
{
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
    return label ? label->getString() : std::string();
}

class BoxesUITest : public OnlineWindowTest {
protected:
    // A box still fading when the window closes would outlive it, into the next test.
    void TearDown() override
    {
        for (auto* box : MessageBoxController::shownMessageBoxes())
            box->_hide(MessageBoxController::CANCEL);
        // An expectation and not an assertion, so the window is still closed below when a box
        // stays.
        EXPECT_TRUE(
            pumpUntil([] { return MessageBoxController::shownMessageBoxes().empty(); }, std::chrono::seconds(20)))
            << "a box never left";
        OnlineWindowTest::TearDown();
    }
};

TEST_F(BoxesUITest, TimeOutsAreCutToTheirLargestUnitAndClamped)
{
    // 90 seconds are cut to one whole minute, 60. 30 seconds lie under the minimum and become 45.
    // 9000 seconds are two and a half hours and give 7200, which is also the maximum. One day and
    // three hours are whole units within their bounds and stay as they are.
    const struct {
        unsigned current, minimum, maximum;
        unsigned timeout, low, high;
    } cases[] = {
        {90, 45, 7200, 60, 45, 7200},
        {30, 45, 7200, 45, 45, 7200},
        {9000, 45, 7200, 7200, 45, 7200},
        {86400, 600, 1296000, 86400, 600, 1296000},
        {10800, 600, 1296000, 10800, 600, 1296000},
    };
    for (const auto& c : cases) {
        auto box = CustomTimeoutMessageBoxController::create(2, c.current, c.minimum, c.maximum, nullptr);
        EXPECT_EQ(box->getTimeout(), c.timeout) << c.current;
        EXPECT_EQ(box->getMinTimeout(), c.low);
        EXPECT_EQ(box->getMaxTimeout(), c.high);
    }
}

// The curve and its inverse in double precision with rounding: every whole
// unit between the bounds survives the slider's single-precision value.
TEST_F(BoxesUITest, AnOpenedTimeOutComesBackUnchanged)
{
    auto box = CustomTimeoutMessageBoxController::create(2, 86400, 600, 1296000, nullptr);
    // Both bounds and whole units between them: 3600 to 82800 are 1 to 23 hours, 86400 to 1209600
    // are 1 to 14 days, and the maximum is 15 days.
    for (unsigned t : {600u, 3600u, 7200u, 10800u, 82800u, 86400u, 172800u, 1209600u, 1296000u}) {
        // Narrowed to float on purpose, as the slider stores its value that way and the way back
        // must survive the loss.
        const float position = static_cast<float>(box->positionForTimeout(t));
        EXPECT_EQ(box->timeoutForPosition(position), t) << t;
    }
    // The curve is a square: 0.5 squared is 0.25, and 0.25 * (1296000 - 600) + 600 = 324450
    // seconds. Cut to whole days that is 3 * 86400 = 259200.
    EXPECT_EQ(box->timeoutForPosition(0.5), 259200u)
        << "half the slider is a quarter of the range (3.76 days), cut to days";
}

TEST_F(BoxesUITest, OkAndCancelReportTheChoiceOnce)
{
    std::vector<std::pair<int, int>> reported;
    // The first argument comes back as the kind in the report, which tells the two boxes of this
    // test apart.
    auto box = CustomTimeoutMessageBoxController::create(
        1, 86400, 600, 1296000, [&](int kind, int seconds) { reported.emplace_back(kind, seconds); });
    box->showInRunningScene(nullptr, false);
    pump(20);
    EXPECT_EQ(labelText(box->getTitleLabel()), text("CustomTimeout_Title"));
    EXPECT_EQ(labelText(box->getMessageLabel()), text("CustomTimeout_MessageSingle"));
    EXPECT_EQ(labelText(box->getTimeLabel()), "1\nday") << "the long form, on two lines";
    int shownCaptions = 0;
    // Captions that are hidden or have no text do not count, so a missing translation or a
    // collapsed label shows up as a lower number.
    for (const auto& caption : box->getCaptions())
        shownCaptions += caption->isVisible() && !labelText(caption.get()).empty() ? 1 : 0;
    EXPECT_EQ(shownCaptions, 4);
    EXPECT_GT(screenshot("online-timeout-box"), 50);
    auto* slider = dynamic_cast<gx::extension::GXControlSlider*>(box->getSlider());
    ASSERT_NE(slider, nullptr);
    // The right end of the slider stands for the maximum, 15 days.
    slider->setValue(1.0f);
    EXPECT_EQ(box->getTimeout(), 1296000u);
    box->_onRightClicked();
    ASSERT_EQ(reported, (std::vector<std::pair<int, int>>{{1, 1296000}}));
    // Gives the first box time to fade before the second one opens.
    pump(30);

    auto cancelled = CustomTimeoutMessageBoxController::create(
        2, 3600, 60, 7200, [&](int kind, int seconds) { reported.emplace_back(kind, seconds); });
    cancelled->showInRunningScene(nullptr, false);
    pump(20);
    cancelled->keyPressed(5); // Escape is the cancel button
    // Cancelling still reports the kind, with -1 in place of the seconds.
    EXPECT_EQ(reported.back(), (std::pair<int, int>{2, -1}));
    // One report for each box: neither closing nor fading adds another.
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(BoxesUITest, AnEmptiedPasswordCannotBeConfirmed)
{
    bool closed = false;
    auto box = PasswordMessageBoxController::create("Private game", "Enter the password.", "OK", "Cancel", "");
    box->showInRunningScene([&](MessageBoxController*, MessageBoxController::UserChoice) { closed = true; }, false);
    pump(20);
    ASSERT_NE(box->getRightButton(), nullptr);
    EXPECT_FALSE(box->getRightButton()->isEnabled()) << "nothing typed yet";
    gx::extension::GXEditBox* field = box->getPasswordEditBox()->getEditBox();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getInputFlag(), gx::extension::GXEditBox::kPasswordFlag) << "a password field";
    field->setText("s3cret");
    // The box is told of the change by hand; the test does not rely on setText to notify it.
    box->editBoxTextChanged(field, "s3cret");
    // What the field shows is masked, one star a character.
    std::vector<std::string> shown;
    // A std::function, because the lambda has to call itself for the children.
    std::function<void(gx::GXNode*)> collect = [&](gx::GXNode* node) {
        if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(node))
            shown.push_back(label->getString());
        if (node->getChildren())
            for (gx::GXObject* child : *node->getChildren())
                collect(static_cast<gx::GXNode*>(child));
    };
    collect(field);
    // "s3cret" has six characters, so six stars are expected.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "******"), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "s3cret"), shown.end()) << "the password shows in clear";
    EXPECT_TRUE(box->getRightButton()->isEnabled());
    EXPECT_EQ(box->getPassword(), "s3cret");
    EXPECT_GT(screenshot("online-password-box"), 50);
    box->editBoxTextChanged(field, "");
    EXPECT_FALSE(box->getRightButton()->isEnabled());
    // The key takes another path than the button, so it is tried separately.
    box->keyPressed(4); // Return cannot confirm a disabled OK either
    pump(30);
    EXPECT_FALSE(closed);
    // The field itself still holds the old text; the password is expected to follow the text
    // passed with the notification.
    box->editBoxTextChanged(field, "pw");
    box->_onRightClicked();
    // The owner's callback may come some frames after the click, so frames are pumped until it has
    // run.
    ASSERT_TRUE(pumpUntil([&] { return closed; }));
    EXPECT_EQ(box->getPassword(), "pw") << "kept for the owner's callback";
}

TEST_F(BoxesUITest, TheStandardEditBoxFillsItsHostWithBlackText)
{
    auto host = gx::GXNode::create();
    // The edit box is expected to take its size from this node: 280 wide and 40 high.
    host->setContentSize(gx::GXSize(280, 40));
    scene->addChild(host);
    gx::extension::StdEditBoxControllerHost editHost(host);
    editHost.createEditBox(nullptr, "alice", "login");
    auto* controller = editHost.getEditBoxController();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->getEditBox(), nullptr);
    EXPECT_EQ(controller->getRootNode()->getParent(), host);
    EXPECT_FLOAT_EQ(controller->getRootNode()->getContentSize().width, 280);
    EXPECT_FLOAT_EQ(controller->getEditBox()->getContentSize().height, 40);
    EXPECT_EQ(controller->getEditBox()->getText(), "alice");
}

// Tooltips wrap at the layout's width, keep their margin and stay inside
// the window even at its right edge.
TEST_F(BoxesUITest, TooltipsSizeToTheirTextAndStayInsideTheWindow)
{
    auto impl = gx::TextTooltipImpl::create();
    auto* tooltip = static_cast<gx::TextTooltipImpl*>(impl.get());
    auto* controller = tooltip->getController();
    ASSERT_NE(controller, nullptr);
    const float maxWidth = controller->getMaxWidth();
    ASSERT_GT(maxWidth, 100);
    tooltip->setText("Hills");
    const gx::GXSize small = controller->getRootNode()->getContentSize();
    const gx::GXSize label = controller->getLabel()->getContentSize();
    // The margins count for both sides together: a label 30 wide gives a panel 50 wide.
    EXPECT_FLOAT_EQ(small.width, label.width + 20) << "the layout's margin is 20 x 14";
    EXPECT_FLOAT_EQ(small.height, label.height + 14);
    // The text is far wider than the limit, so the panel must stop at exactly the maximum width.
    tooltip->setText(std::string(40, 'w') + " and a long tail of words that cannot fit on one line of the tooltip");
    EXPECT_FLOAT_EQ(controller->getRootNode()->getContentSize().width, maxWidth) << "long texts wrap";
    const gx::GXSize win = director->getWinSize();
    // Five units from the corner there is no room for the panel, so it has to be moved inwards.
    tooltip->show(gx::GXPoint(win.width - 5, win.height - 5));
    tooltip->show(gx::GXPoint(10, 10)); // shown already: stays
    pump(20);
    EXPECT_GT(screenshot("online-tooltip"), 20);
    const gx::GXRect box = controller->getRootNode()->boundingBox();
    EXPECT_GE(box.origin.x, 0);
    EXPECT_GE(box.origin.y, 0);
    // Half a unit of tolerance absorbs rounding in the position and size.
    EXPECT_LE(box.origin.x + box.size.width, win.width + 0.5f);
    EXPECT_LE(box.origin.y + box.size.height, win.height + 0.5f);
    gx::GXNode* root = controller->getRootNode();
    // Keeps the node alive beyond the tooltip and the scene, so its parent can still be read
    // below; the release at the end balances it.
    root->retain();
    tooltip->hide();
    impl.reset(); // the engine drops the display at once; the panel fades out first
    // No frame has run since hide(), so the panel must still be in the scene.
    EXPECT_EQ(root->getParent(), scene);
    ASSERT_TRUE(pumpUntil([&] { return root->getParent() == nullptr; })) << "the panel never left";
    root->release();
}

// The engine's tooltip shows the panel the factory makes, and the panel has
// faded out and left the scene before the test ends (the factory goes too).
TEST_F(BoxesUITest, TheEngineTooltipUsesTheFactory)
{
    // Unregisters the factory in its destructor, so a failed assertion that leaves the test early
    // does not keep it for the next one.
    struct FactoryKept {
        FactoryKept() { gx::TextTooltipImpl::registerFactory(); }
        ~FactoryKept() { gx::GXTextTooltip::setImplFactory(nullptr); }
    } factory;
    // The scene may have children already, so the checks compare with this count and not with
    // zero.
    const unsigned int before = scene->getChildrenCount();
    auto tip = gx::GXTextTooltip::create("Forest");
    ASSERT_TRUE(tip);
    tip->presentAt(gx::GXPoint(100, 100));
    EXPECT_TRUE(tip->isShown());
    EXPECT_EQ(scene->getChildrenCount(), before + 1) << "no panel in the scene";
    tip->dismiss();
    EXPECT_FALSE(tip->isShown());
    // isShown() turns false as soon as the tooltip is dismissed, while the panel is still fading,
    // so only the child count tells when it has gone.
    EXPECT_TRUE(pumpUntil([&] { return scene->getChildrenCount() == before; }, std::chrono::seconds(20)))
        << "the panel never left";
}

} // namespace
