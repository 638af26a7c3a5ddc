// Steps that act on controls found by their layout names, run by step text
// through the step engine on a thread of their own while this thread draws
// the frames of a real window: the online creation panel's choices (radio
// groups, pop-up choices, the custom time-out slider, the password box), a
// participant's banner, a sprite's shown frame, and the sign-in typing
// steps when no sign-in flow runs.
#include "GroundfloorTestSupport.h"
#include "StepDriving.h"

#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/CukeEngine.h"
#include "cucumbersteps/kit/ScenarioScope.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "groundfloor/GXRadioButtonGroup.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXControlSlider.h"
#include "gxext/controls/GXEditBox.h"
#include "gxext/controls/GXScale9Sprite.h"

#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"

#include "testsupport/Processes.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <future>

namespace {

using namespace std::chrono_literals;
using cucumber::internal::InvokeResult;
using cucumbertest::CountingButton;
using gx::extension::GXControlButton;
using gx::extension::GXPopupRadioButtonGroup;
using gx::extension::GXRadioButtonGroup;

// Steps find nodes by this name. The size replaces whatever the node was created with, so a node
// that needs another one must set it after this call.
void nameNode(gx::GXNode* node, const std::string& name)
{
    node->setAssignedName(name);
    node->setContentSize(gx::GXSize(80, 40));
}

// Hands back the same pointer with its own type, so that a node can be created, named and passed
// on in one expression.
template <class T>
T* named(T* node, const std::string& name)
{
    nameNode(node, name);
    return node;
}

class SceneSteps : public cucumbertest::StepWindowTest {
protected:
    void SetUp() override
    {
        // The base goes first: it prepares the window, the operation pool and the step definitions
        // that the scene and the steps rely on.
        StepWindowTest::SetUp();
        scene = gx::GXScene::create();
        director->runWithScene(scene);
        view->show();
        pump(2);
    }

    // Invokes the text on a step thread while frames are drawn.
    InvokeResult step(const std::string& text)
    {
        // The async policy matters: a deferred task would never report ready to a zero wait, and
        // the loop below would spin forever. Capturing text by reference is fine because get()
        // waits for the task before this method returns.
        auto result = std::async(std::launch::async, [&] { return cucumbertest::invokeText(engine, text); });
        // Polling instead of blocking keeps the main thread drawing frames, which is where the
        // step's queued work gets done.
        while (result.wait_for(0ms) != std::future_status::ready)
            pump(1);
        return result.get();
    }

    // A step that fails: its one googletest failure, on whichever thread, names `report`.
    InvokeResult failingStep(const std::string& text, const std::string& report)
    {
        InvokeResult result = InvokeResult::success();
        // The all-threads form is needed because step() runs the text on another thread, and the
        // plain macro sees only failures of the calling one. It also fails if there is no failure
        // or more than one.
        EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(result = step(text), report);
        EXPECT_FALSE(result.isSuccess()) << text;
        EXPECT_NE(result.description().find(report), std::string::npos) << result.description();
        return result;
    }

    // Each button carries its tag both as the child tag, by which getButtonByTag finds it, and in
    // its name: tag 2 becomes "choice2".
    GXRadioButtonGroup* radioGroup(const std::string& name, std::vector<int> tags)
    {
        GXRadioButtonGroup* group = named(GXRadioButtonGroup::create(), name);
        for (int tag : tags)
            group->addChild(named(CountingButton::create(), "choice" + std::to_string(tag)), 0, tag);
        scene->addChild(group);
        return group;
    }
    // A trigger button opening a pop-up choice of those tags inside "settingsSupport".
    GXPopupRadioButtonGroup* popupChoice(const std::string& trigger, std::vector<int> tags)
    {
        // Created on first use and shared by later pop-ups of the same test; googletest builds a
        // new fixture for each test, so it starts out null again.
        if (!support) {
            support = named(gx::GXNode::create(), "settingsSupport");
            // Set after named(), which would otherwise leave the host at 80 by 40.
            support->setContentSize(gx::GXSize(400, 300));
            scene->addChild(support);
        }
        GXControlButton* anchor = named(GXControlButton::create(), trigger);
        scene->addChild(anchor);
        GXPopupRadioButtonGroup* popup = GXPopupRadioButtonGroup::create();
        // The pop-up is not added to the scene here, so the fixture takes a reference of its own;
        // the unique_ptr gives it back when the fixture is destroyed, after TearDown.
        popup->retain();
        popups.emplace_back(popup);
        for (int tag : tags)
            popup->addChild(named(GXControlButton::create(), "option" + std::to_string(tag)), 0, tag);
        popup->setAnchorButton(anchor);
        popup->setHostNode(support);
        return popup;
    }
    // Gives -1 when nothing is selected, which no tag in these tests uses.
    static int selectedTag(GXRadioButtonGroup* group)
    {
        return group->getSelectedButton() ? group->getSelectedButton()->getTag() : -1;
    }

    // Reference-counted objects must be given up with release(), not with the delete that
    // unique_ptr would use by default.
    struct Released {
        void operator()(gx::GXObject* o) const { o->release(); }
    };

    cucumber::internal::CukeEngine engine;
    gx::GXScene* scene = nullptr;
    gx::GXNode* support = nullptr;
    std::vector<std::unique_ptr<GXPopupRadioButtonGroup, Released>> popups;
};

TEST_F(SceneSteps, TheGameModeAndTimeOutStepsPressTheButtonsOfTheirTags)
{
    GXRadioButtonGroup* mode = radioGroup("gameModeRadioButtonGroup", {0, 1});
    GXRadioButtonGroup* timeouts = radioGroup("turnBasedTimeoutButtons", {0, 1, 2});
    pump(2);
    ASSERT_TRUE(step("I select TurnBased game mode").isSuccess());
    EXPECT_EQ(selectedTag(mode), 1);
    // Presses add up on each button, but every tag comes up once, so the expected count is that of
    // a single step: after "timeout 2" button 2 is selected with 2 presses.
    struct Case {
        int tag;
        int presses;
    };
    // The last choice is pressed twice, the others once.
    for (const Case& c : {Case{2, 2}, Case{1, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.tag);
        const InvokeResult result = step("I select timeout " + std::to_string(c.tag) + " for a TurnBased game mode");
        ASSERT_TRUE(result.isSuccess()) << result.description();
        EXPECT_EQ(selectedTag(timeouts), c.tag);
        // The cast holds because radioGroup() fills its groups with CountingButton only.
        EXPECT_EQ(static_cast<CountingButton*>(timeouts->getButtonByTag(c.tag))->presses, c.presses);
    }
}

TEST_F(SceneSteps, AGroupThatIsNotShownIsLeftAloneAndAMissingTagFailsThePress)
{
    GXRadioButtonGroup* hidden = radioGroup("singleSessionTimeoutButtons", {0, 1, 2});
    hidden->setVisible(false);
    // Only tag 0 exists here, while the TurnBased step presses tag 1, so the lookup comes back
    // without a button.
    radioGroup("gameModeRadioButtonGroup", {0});
    pump(2);
    EXPECT_TRUE(step("I select timeout 1 for a SingleSession game mode").isSuccess());
    // The step reports success although nothing was pressed, so the count is what shows that the
    // hidden group was skipped.
    EXPECT_EQ(static_cast<CountingButton*>(hidden->getButtonByTag(1))->presses, 0);
    const InvokeResult missing = failingStep("I select TurnBased game mode", "Value of: button");
    EXPECT_NE(missing.description().find("isn't NULL"), std::string::npos) << missing.description();
}

TEST_F(SceneSteps, APopupChoiceIsOpenedByItsTriggerAndTheValuesTagIsPressed)
{
    // The value in the text is the tag itself, not a position: "min karma to 60" must select tag
    // 60, the fourth option. Player 0 covers a zero value.
    struct Case {
        std::string trigger;
        std::vector<int> tags;
        std::string text;
        int chosen;
    };
    const std::vector<Case> cases = {
        {"nbPlayersTriggerButton", {2, 3, 4, 5}, "I setup 4 players", 4},
        {"firstPlayerTriggerButton", {0, 1, 2, 3, 4, 5}, "I setup player 0 as first player", 0},
        {"minKarmaTriggerButton", {0, 20, 40, 60, 80}, "I setup min karma to 60", 60},
        {"rankedTriggerButton", {0, 1}, "I setup ranked to 1", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GXPopupRadioButtonGroup* popup = popupChoice(c.trigger, c.tags);
        pump(2);
        const InvokeResult result = step(c.text);
        ASSERT_TRUE(result.isSuccess()) << result.description();
        EXPECT_EQ(selectedTag(popup), c.chosen);
        // Closed again, so that the next choice's pop-up is the first one found.
        ASSERT_TRUE(pumpUntil([&] { return !popup->isOpen(); })) << "the pop-up stayed open";
    }
}

TEST_F(SceneSteps, AHiddenTriggerOpensNothingAndAValueWithoutAButtonFails)
{
    GXPopupRadioButtonGroup* ranked = popupChoice("rankedTriggerButton", {0, 1});
    ranked->getAnchorButton()->setVisible(false);
    popupChoice("minKarmaTriggerButton", {0, 20});
    pump(2);
    EXPECT_TRUE(step("I setup ranked to 1").isSuccess());
    EXPECT_FALSE(ranked->isOpen());
    // Option 0 is selected without any press, so a step that had gone through would show 1 here.
    EXPECT_EQ(selectedTag(ranked), 0);
    // This trigger is visible, so the step gets as far as looking for tag 80, which the options 0
    // and 20 do not include.
    failingStep("I setup min karma to 80", "Value of: button");
}

TEST_F(SceneSteps, TheCustomTimeOutSliderTakesTheValueWithinItsBoundsAndThePasswordBoxTheText)
{
    auto* slider = named(gx::extension::GXControlSlider::create(), "slider");
    // With the maximum at 0.8, the value 0.5 is taken as it is and 1 ends at 0.8.
    slider->setMaximumValue(0.8f);
    scene->addChild(slider);
    auto* box = named(gx::extension::GXEditBox::create(gx::GXSize(200, 40), gx::extension::GXScale9Sprite::create()),
                      "password_EditBoxLabel");
    scene->addChild(box);
    // The field's owner, such as the password box, hears of the text as of a keystroke.
    struct Owner : gx::extension::GXEditBoxDelegate {
        std::vector<std::string> heard;
        void editBoxTextChanged(gx::extension::GXEditBox*, const std::string& text) override { heard.push_back(text); }
    } owner;
    box->setDelegate(&owner);
    pump(2);
    ASSERT_TRUE(step("I custom timeout to value 0.5").isSuccess());
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    ASSERT_TRUE(step("I custom timeout to value 1").isSuccess());
    EXPECT_FLOAT_EQ(slider->getValue(), 0.8f) << "kept within the slider's maximum";
    ASSERT_TRUE(step("I type \"s3cret Élodie\" in the game password").isSuccess());
    EXPECT_EQ(box->getText(), "s3cret Élodie");
    // Exactly one entry: the whole text arrives in a single notification, not one per character.
    EXPECT_EQ(owner.heard, std::vector<std::string>{"s3cret Élodie"});
    // The owner is a local that dies with this test body while the box stays in the scene, so the
    // box must let go of it first.
    box->setDelegate(nullptr);
}

TEST_F(SceneSteps, TheParticipantBannerStepCountsTheElementsNameInDepthFirstOrder)
{
    gx::GXNode* container = named(gx::GXNode::create(), "participantBannerContainer");
    scene->addChild(container);
    // All three banners use the same names, so only their order tells the players apart. Player 2
    // gets the second readyMark, which is visible; player 3 gets the hidden third one and fails on
    // visibility; player 4 finds none and fails on the null check.
    for (int player = 1; player <= 3; ++player) {
        gx::GXNode* banner = named(gx::GXNode::create(), "banner");
        gx::GXNode* mark = named(gx::GXNode::create(), "readyMark");
        mark->setVisible(player != 3);
        banner->addChild(mark);
        container->addChild(banner);
    }
    pump(2);
    EXPECT_TRUE(step("participantBannerContainer of player 2 have readyMark visible").isSuccess());
    struct Case {
        std::string text;
        std::string failure;
    };
    for (const Case& c :
         {Case{"participantBannerContainer of player 3 have readyMark visible",
               "elementNode->isVisibleOnScreen() == true"},
          Case{"participantBannerContainer of player 4 have readyMark visible", "elementNode != NULL"}}) {
        failingStep(c.text, c.failure);
    }
}

TEST_F(SceneSteps, TheSpriteFrameStepComparesTheFrameTheSpriteShows)
{
    const std::string red = root + "/red.png";
    const std::string blue = root + "/blue.png";
    // Both images must exist, so that the blue step fails on the comparison and not on a frame
    // that cannot be loaded.
    ASSERT_EQ(testsupport::runCommand("convert -size 8x8 xc:red " + red + " && convert -size 8x8 xc:blue " + blue), 0);
    gx::GXSprite* sprite = gx::GXSprite::createWithSpriteFrame(gx::GXSpriteFrame::spriteFrameWithName(red));
    ASSERT_NE(sprite, nullptr);
    // Named directly instead of through named(), which would also change the sprite's size.
    sprite->setAssignedName("flagSprite");
    scene->addChild(sprite);
    pump(2);
    EXPECT_TRUE(step("spriteFrameName of flagSprite is " + red).isSuccess());
    // A frame that exists but is not the one shown.
    failingStep("spriteFrameName of flagSprite is " + blue, "does not show");
}

TEST_F(SceneSteps, TheTypingStepsFailWithoutASignInFlowAndTheProgramGoesOn)
{
    for (const std::string box : {"loginEmailEditBoxHost", "passwordEditBoxHost"}) {
        const InvokeResult result = failingStep("I type \"someone@example.test\" in " + box, "Value of: panel");
        // The number tells the two steps apart by where each one failed: a name starting with 'l'
        // expects 52, the password box 65. Moving those checks in loginsystemsteps.cpp means
        // changing the numbers here.
        EXPECT_NE(result.description().find("loginsystemsteps.cpp:" + std::string(box[0] == 'l' ? "52" : "65")),
                  std::string::npos)
            << result.description();
    }
    pump(2);
    // A further step can only succeed if the failures before it left both the engine and the frame
    // loop working.
    EXPECT_TRUE(step("I wait 2 frames").isSuccess()) << "the main thread still draws";
}

} // namespace
