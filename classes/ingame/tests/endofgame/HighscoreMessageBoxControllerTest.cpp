// The high-score question on a real window: its texts, and the name field
// driven by xdotool (emptied, typed and confirmed, typed and left).
#include "kvingame/endofgame/HighscoreMessageBoxController.h"

#include "GroundfloorTestSupport.h"
#include "LayoutBindingsCheck.h"

#include "kvdm/EndOfGameOutcome.h"
#include "kvdm/Player.h"

#include "gx/GXScene.h"
#include "gx/GXStringPool.h"
#include "gxext/controls/GXControlButton.h"

#include <optional>

namespace {

using gx::extension::MessageBoxController;
using kvapp::HighscoreMessageBoxController;

// Shows the high-score question in a real window and works it with xdotool, so that focus, typing
// and clicks reach the name field through the X server as a person's would. The fixture loads the
// English texts and prepares a winner named Ann with 42 coins. click turns a node's place into a
// mouse click, and retype builds on it to replace the field's content, with or without Return. The
// tests then compare the text in the field with the name the box would record.
std::string labelText(gx::GXNode* node)
{
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
    return label ? label->getString() : "<no label>";
}

// The result points at ann, so ann is declared first and is destroyed after it.
class HighscoreMessageBoxTest : public gftest::WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        // The string pool is shared by the process: it is emptied before loading and again in
        // TearDown, so that neither this test nor the next one reads left-over texts.
        gx::GXStringPool::flushSharedInstance();
        ASSERT_TRUE(gx::GXStringPool::sharedInstance()->loadFromFile(std::string(KV_GENERATED_RESOURCES_DIR) +
                                                                     "/en.lproj/localizedStrings.xml"));
        scene = gx::GXScene::create();
        director->runWithScene(scene);
        // xdotool needs a window that is on the screen.
        view->show();
        pump(2);
        ann.setName("Ann");
        result.player = &ann;
        result.score = 42;
        result.ranking = 1;
    }
    void TearDown() override
    {
        gx::GXStringPool::flushSharedInstance();
        WindowFrameworkTest::TearDown();
    }
    // Clicks the middle of a node through the X server.
    std::string click(gx::GXNode* node)
    {
        // The rectangle is worked out at the time of the click, in window coordinates: one at
        // (100, 50) of size 40 by 20 is clicked at (120, 60).
        gx::GXRect r = gx::GXUITestMap::windowRect(node);
        return xdotool("mousemove --window %1 " + std::to_string(int(r.origin.x + r.size.width / 2)) + " " +
                       std::to_string(int(r.origin.y + r.size.height / 2)) + " click 1");
    }
    // Returns the tool's output for use in failure messages. The text is put between single
    // quotes, so it must not contain one. Without confirm the field is still being edited on
    // return.
    std::string retype(HighscoreMessageBoxController& box, const std::string& text, bool confirm)
    {
        std::string out = click(box.getEditBox());
        // Keys sent before the field is editing would be lost, so the click has to take effect
        // first.
        EXPECT_TRUE(pumpUntil([&] { return box.getEditBox()->getImpl()->isEditing(); })) << out;
        // Five BackSpaces from the end empty a name of up to five letters, enough for the
        // three-letter names used here.
        out += xdotool("windowfocus --sync %1 key --delay 20 End BackSpace BackSpace BackSpace BackSpace BackSpace");
        if (!text.empty())
            out += xdotool("windowfocus --sync %1 type --delay 30 '" + text + "'");
        if (confirm) {
            out += xdotool("windowfocus --sync %1 key Return");
            EXPECT_TRUE(pumpUntil([&] { return !box.getEditBox()->getImpl()->isEditing(); })) << out;
        }
        return out;
    }

    gx::GXScene* scene = nullptr;
    kvdm::Player ann;
    kvdm::PlayerOutcome result;
};

TEST_F(HighscoreMessageBoxTest, AsksWithTheScoreAndTheWinnersName)
{
    auto box = HighscoreMessageBoxController::create();
    box->setup(result);
    EXPECT_EQ(labelText(box->getTitleLabel()), "New high score!");
    EXPECT_EQ(labelText(box->getMessageLabel()),
              "42 coins: a place on this machine's leaderboard. Record it under this name?");
    auto* yes = dynamic_cast<gx::extension::GXControlButton*>(box->getRightButton());
    auto* no = dynamic_cast<gx::extension::GXControlButton*>(box->getLeftButton());
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(labelText(yes->getTitleLabel()), "Yes");
    EXPECT_EQ(labelText(no->getTitleLabel()), "No");
    // Yes and No sit on the outer buttons, so the layout has no centre button.
    EXPECT_EQ(box->getCenterButton(), nullptr);
    ASSERT_NE(box->getEditBox(), nullptr);
    EXPECT_EQ(box->getEditBox()->getText(), "Ann");
    EXPECT_EQ(box->getPlayerName(), "Ann");
    EXPECT_EQ(groundfloortest::bindingMismatches(
                  *box, std::string(KV_GENERATED_RESOURCES_DIR) + "/HighscoreMessageBoxController.gxbi", GXBDUMP),
              "");
}

TEST_F(HighscoreMessageBoxTest, NameTakesEffectWhenEditingEndsAndCannotBeEmptied)
{
    auto box = HighscoreMessageBoxController::create();
    box->setup(result);
    // Stays empty until the callback runs, which tells "not answered yet" from any answer.
    std::optional<MessageBoxController::UserChoice> choice;
    std::string nameAtChoice;
    box->showInRunningScene(
        [&](MessageBoxController* b, MessageBoxController::UserChoice c) {
            choice = c;
            nameAtChoice = static_cast<HighscoreMessageBoxController*>(b)->getPlayerName();
        },
        false);
    // Frames for the box to appear before the first click is aimed at the field.
    pump(30);

    // An emptied name is not accepted: on Return the field goes back to the name it had.
    std::string out = retype(*box, "", true);
    EXPECT_EQ(box->getEditBox()->getText(), "Ann") << out;
    EXPECT_EQ(box->getPlayerName(), "Ann");

    out = retype(*box, "Zed", true);
    EXPECT_EQ(box->getPlayerName(), "Zed") << out;

    // Typing alone changes the field, not the recorded name; Zed stays until editing ends.
    out = retype(*box, "Bob", false);
    EXPECT_EQ(box->getPlayerName(), "Zed") << "typed but not confirmed: " << out;

    // The field is still being edited here, and one click on Yes must be enough to answer.
    out = click(box->getRightButton());
    ASSERT_TRUE(pumpUntil([&] { return choice.has_value(); })) << out;
    EXPECT_EQ(*choice, MessageBoxController::OK);
}

} // namespace
