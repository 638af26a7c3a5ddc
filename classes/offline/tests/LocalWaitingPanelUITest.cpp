// The local-network waiting panel laid over a game, in a window over its
// real layout: its one button reads the same title in every state it can
// take, whether the keys' focus was on it when the game opened the panel
// or not.
#include "../../app/tests/ProgramWindowTest.h"

#include "kvoffline/LocalPlayWaitingPanel.h"

#include "gxext/controls/ControlFocusHandlers.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/focus/FocusEngine.h"

#include <VRN/PlayerColor.h>
#include <VRN/PlayerColorRGB.h>

#include <functional>
#include <string>

using gftest::firstNamed;
using gx::extension::GXControlButton;

namespace {

class LocalWaitingPanelUITest : public apptest::ProgramWindowTest {
protected:
    void SetUp() override
    {
        startEnglishWindow();
        if (HasFatalFailure())
            return;
        if (!VRN::PlayerColors::getInstance())
            VRN::PlayerColors::setInstance(VRN::createUSPlayerColors());
        gx::GXOperationPool::createInstance();
        showScene();
    }
};

// What the button shows: its current title and the text of its title label.
std::string shownTitle(GXControlButton* button)
{
    const std::string current = button->getCurrentTitle() ? button->getCurrentTitle()->getCString() : "(none)";
    const std::string label = apptest::shownText(button->getTitleLabel());
    return current == label ? current : current + " / label " + label;
}

} // namespace

TEST_F(LocalWaitingPanelUITest, InAGameTheButtonReadsLeaveFocusedOrNotPressedOrNot)
{
    const std::string leave = gx::GXStringPool::sharedInstance()->stdStringForKey("LocalPlayWaitingPanel_Leave", "");
    ASSERT_FALSE(leave.empty());
    gx::extension::FocusEngine engine;
    gx::extension::addControlFocusHandlers(engine);
    pump(1);
    for (const bool keys : {false, true}) {
        SCOPED_TRACE(keys ? "keys in use" : "no keys used");
        if (keys)
            engine.onDirectionalInput(gx::extension::Direction(0, -1, 0.2f)); // the keys wake the focus
        auto panel = kvapp::LocalPlayWaitingPanel::create(false, nullptr, nullptr, scene);
        panel->setInGame();
        auto* button = dynamic_cast<GXControlButton*>(firstNamed(panel->getRootNode(), "cancelButton"));
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(button->isHighlighted(), keys) << "the panel focuses its button when the keys are in use";
        const struct {
            const char* what;
            std::function<void()> apply;
        } states[] = {
            {"as opened", [] {}},
            {"pressed", [&] { button->setHighlighted(true); }},
            {"released", [&] { button->setHighlighted(false); }},
            {"focused", [&] { engine.focusNode(button); }},
            {"pressed while focused", [&] { button->setHighlighted(true); }},
            {"the focus gone", [&] { engine.dropFocus(); }},
        };
        for (const auto& state : states) {
            state.apply();
            EXPECT_EQ(shownTitle(button), leave) << state.what;
        }
        panel->close();
        ASSERT_TRUE(pumpUntil([&] { return !panel->getRootNode()->getParent(); })) << "the panel never went";
    }
}
