// Steps that prepare games before they start: the seats, names and first
// player the single-device set-up screens remember, seat buttons, bots by
// colour and the expansions; the choices of the online game creation panel
// (mode, time-outs, custom time-out, pop-up choices, name and password); and
// the checks of a sprite's shown frame and of a participant's banner.
//
// A control that exists but is not shown on screen is left alone and the
// step passes; every read and change is made on the main thread.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Checks.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/step_definitions/StepContext.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "groundfloor/GXRadioButtonGroup.h"
#include "gxext/controls/GXControl.h"
#include "gxext/controls/GXControlSlider.h"
#include "gxext/controls/GXEditBox.h"

#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXUserDefault.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace CucumberSteps {

void linkGameSetupScreenSteps() {}

namespace {

gx::GXUserDefault* defaults() { return gx::GXUserDefault::sharedUserDefault(); }

std::string setupKey(const std::string& kind, const std::string& rest) { return kind + "GameSetupScreen_" + rest; }

void setInteger(const std::string& key, int value)
{
    MainThread::run([&] { defaults()->setIntegerForKey(key.c_str(), value); });
}

// Main thread: the node found (checked); null when it is not shown on screen.
gx::GXNode* shownNode(const NodeRef& ref)
{
    gx::GXNode* node = StepContext::resolve(ref);
    KV_EXPECT_TRUE(node != nullptr);
    return node->isVisibleOnScreen() ? node : nullptr;
}

// Finds the node (10 s); when it shows, `pick` (main thread) gives what to
// press, which is pressed. False when the node was not shown.
bool pressIfShown(const std::string& name, const std::function<NodeRef(gx::GXNode*)>& pick)
{
    const NodeRef ref = StepContext::waitForNodeByName(name, StepContext::kNamedTimeoutMs);
    const std::optional<NodeRef> target = MainThread::call([&]() -> std::optional<NodeRef> {
        gx::GXNode* node = shownNode(ref);
        if (!node)
            return std::nullopt;
        return pick(node);
    });
    if (!target)
        return false;
    StepContext::pressButton(*target);
    return true;
}

bool pressControlIfShown(const std::string& name)
{
    return pressIfShown(name, [](gx::GXNode* node) {
        auto* button = dynamic_cast<gx::extension::GXControl*>(node);
        KV_EXPECT_TRUE(button != nullptr);
        return StepContext::refOf(button);
    });
}

// Presses the group's button of that tag when the group shows (a missing tag fails the press).
void pressRadioButtonIfShown(const std::string& name, int tag, int times = 1)
{
    auto pick = [tag](gx::GXNode* node) {
        auto* radioButton = dynamic_cast<gx::extension::GXRadioButtonGroup*>(node);
        KV_EXPECT_TRUE(radioButton != nullptr);
        return StepContext::refOf(radioButton->getButtonByTag(tag));
    };
    for (int i = 0; i < times; ++i)
        if (!pressIfShown(name, pick))
            break;
}

using PopupCheck = void (*)(gx::extension::GXPopupRadioButtonGroup*);

// Opens the trigger's pop-up, when the trigger shows, and presses its button of that value's tag.
void choosePopupValue(const std::string& trigger, int value, PopupCheck check)
{
    if (!pressControlIfShown(trigger))
        return;
    const NodeRef support = StepContext::waitForNodeByName("settingsSupport", StepContext::kNamedTimeoutMs);
    const NodeRef choice = MainThread::call([&] {
        gx::GXNode* settingsSupport = StepContext::resolve(support);
        KV_EXPECT_TRUE(settingsSupport != nullptr);
        gx::extension::GXPopupRadioButtonGroup* popup = StepContext::findFirstPopupRadioButtonGroup(settingsSupport);
        check(popup);
        return StepContext::refOf(popup->getButtonByTag(value));
    });
    StepContext::pressButton(choice);
}

// Finds the node (10 s); when it shows, `act` runs on it, as a T, on the main thread.
template <class T>
void actIfShown(const std::string& name, const std::function<void(T*)>& act)
{
    const NodeRef ref = StepContext::waitForNodeByName(name, StepContext::kNamedTimeoutMs);
    MainThread::run([&] {
        if (gx::GXNode* node = shownNode(ref))
            act(dynamic_cast<T*>(node));
    });
}

void cleanPlayers(const std::string& kind)
{
    gx::GXUserDefault* ud = defaults();
    ud->removeKey(setupKey(kind, "FirstPlayerToPlayIndex").c_str());
    ud->removeKey(setupKey(kind, "PlayerName_1").c_str());
    ud->removeKey(setupKey(kind, "PlayerName_2").c_str());
    ud->setIntegerForKey(setupKey(kind, "PlayerState_2").c_str(), kind == "Solo" ? 2 : 1);
    for (int seat = 3; seat <= 5; ++seat) {
        ud->setIntegerForKey(setupKey(kind, "PlayerState_" + std::to_string(seat)).c_str(), 0);
        ud->removeKey(setupKey(kind, "PlayerName_" + std::to_string(seat)).c_str());
    }
}

} // namespace

KV_CUKE_STEP(GameSetupScreenSteps0, "^I enable from UI the expansion (Ashgrove|Tamsvel|Dunmarrow|Quillspire)$")
{
    pressControlIfShown("disabledButton_" + getInvokeArg<std::string>());
}

KV_CUKE_STEP(GameSetupScreenSteps1, "^I disable from UI the expansion (Ashgrove|Tamsvel|Dunmarrow|Quillspire)$")
{
    pressControlIfShown("enabledButton_" + getInvokeArg<std::string>());
}

KV_CUKE_STEP(GameSetupScreenSteps2, "^I set player (0|1|2|3|4) as the first player for a (Solo|F2F|PnP) game$")
{
    const int index = getInvokeArg<int>();
    setInteger(setupKey(getInvokeArg<std::string>(), "FirstPlayerToPlayIndex"), index);
}

KV_CUKE_STEP(GameSetupScreenSteps3, "^I set the player ([1-5]{1}) as first player$")
{
    const NodeRef host = StepContext::waitForNodeByName("avatarControllerHost_" + getInvokeArg<std::string>(),
                                                        StepContext::kNamedTimeoutMs);
    NodeRef button;
    if (host)
        button = StepContext::waitForNodeByName("firstToPlayButton", StepContext::kNamedTimeoutMs, host);
    StepContext::pressButton(button);
}

KV_CUKE_STEP(GameSetupScreenSteps4, "^I clean players for a (Solo|F2F|PnP) game$")
{
    const std::string kind = getInvokeArg<std::string>();
    MainThread::run([&] { cleanPlayers(kind); });
}

KV_CUKE_STEP(GameSetupScreenSteps5, "^I add bot with color (Green|Red|Yellow|Blue|Purple)$")
{
    pressControlIfShown("disabledBanner_" + getInvokeArg<std::string>());
}

KV_CUKE_STEP(GameSetupScreenSteps6, "^I add player (2|3|4|5) as a bot Opponent for a (Solo|F2F|PnP) game$")
{
    const std::string seat = getInvokeArg<std::string>();
    setInteger(setupKey(getInvokeArg<std::string>(), "PlayerState_" + seat), 2);
}

KV_CUKE_STEP(GameSetupScreenSteps7, "^I type \"(.+)\" in player ([1-5]{1}) name for a (Solo|F2F|PnP) game$")
{
    const std::string name = getInvokeArg<std::string>();
    const std::string seat = getInvokeArg<std::string>();
    const std::string key = setupKey(getInvokeArg<std::string>(), "PlayerName_" + seat);
    MainThread::run([&] { defaults()->setStringForKey(key.c_str(), name); });
}

KV_CUKE_STEP(GameSetupScreenSteps8, "^I select (SingleSession|TurnBased) game mode$")
{
    const std::string mode = getInvokeArg<std::string>();
    const int tag = mode == "SingleSession" ? 0 : mode == "TurnBased" ? 1 : -1;
    KV_EXPECT_TRUE(tag != -1);
    pressRadioButtonIfShown("gameModeRadioButtonGroup", tag);
}

// The last choice is pressed twice.
KV_CUKE_STEP(GameSetupScreenSteps9, "^I select timeout (0|1|2) for a (SingleSession|TurnBased) game mode$")
{
    const int timeout = getInvokeArg<int>();
    const std::string mode = getInvokeArg<std::string>();
    const std::string radioButtonName = mode == "SingleSession" ? "singleSessionTimeoutButtons"
                                        : mode == "TurnBased"   ? "turnBasedTimeoutButtons"
                                                                : "";
    KV_EXPECT_TRUE(radioButtonName != "");
    pressRadioButtonIfShown(radioButtonName, timeout, timeout == 2 ? 2 : 1);
}

// The slider keeps the value within its bounds and tells its targets; waited for.
KV_CUKE_STEP(GameSetupScreenSteps10, "^I custom timeout to value (0|0.[0-9]|1)$")
{
    const float value = getInvokeArg<float>();
    actIfShown<gx::extension::GXControlSlider>("slider", [value](gx::extension::GXControlSlider* slider) {
        KV_EXPECT_TRUE(slider != nullptr);
        slider->setValue(value);
    });
}

KV_CUKE_STEP(GameSetupScreenSteps11, "^I setup (2|3|4|5) players$")
{
    choosePopupValue("nbPlayersTriggerButton", getInvokeArg<int>(),
                     [](gx::extension::GXPopupRadioButtonGroup* nbPlayersPopupRadioButtonGroup) {
                         KV_EXPECT_TRUE(nbPlayersPopupRadioButtonGroup != nullptr);
                     });
}

KV_CUKE_STEP(GameSetupScreenSteps12, "^I setup player (0|1|2|3|4|5) as first player$")
{
    choosePopupValue("firstPlayerTriggerButton", getInvokeArg<int>(),
                     [](gx::extension::GXPopupRadioButtonGroup* firstPlayerPopupRadioButtonGroup) {
                         KV_EXPECT_TRUE(firstPlayerPopupRadioButtonGroup != nullptr);
                     });
}

KV_CUKE_STEP(GameSetupScreenSteps13, "^I setup min karma to (0|20|40|60|80)$")
{
    choosePopupValue("minKarmaTriggerButton", getInvokeArg<int>(),
                     [](gx::extension::GXPopupRadioButtonGroup* minKarmaPopupRadioButtonGroup) {
                         KV_EXPECT_TRUE(minKarmaPopupRadioButtonGroup != nullptr);
                     });
}

KV_CUKE_STEP(GameSetupScreenSteps14, "^I setup ranked to (0|1)$")
{
    choosePopupValue("rankedTriggerButton", getInvokeArg<int>(),
                     [](gx::extension::GXPopupRadioButtonGroup* rankedPopupRadioButtonGroup) {
                         KV_EXPECT_TRUE(rankedPopupRadioButtonGroup != nullptr);
                     });
}

KV_CUKE_STEP(GameSetupScreenSteps15, "^I type \"(.+)\" in the game name$")
{
    const std::string name = getInvokeArg<std::string>();
    MainThread::run([&] {
        defaults()->setStringForKey("OnlineArenaCreate_GameName", name);
        defaults()->forceFlush();
    });
}

KV_CUKE_STEP(GameSetupScreenSteps16, "^I type \"(.+)\" in the game password$")
{
    const std::string text = getInvokeArg<std::string>();
    actIfShown<gx::extension::GXEditBox>("password_EditBoxLabel", [&text](gx::extension::GXEditBox* editBox) {
        KV_EXPECT_TRUE(editBox != nullptr);
        editBox->setText(text.c_str());
        // setText tells no one; the box's owner learns of typed text as a keystroke tells it.
        if (gx::extension::GXEditBoxDelegate* owner = editBox->getDelegate())
            owner->editBoxTextChanged(editBox, text);
    });
}

KV_CUKE_STEP(GameSetupScreenSteps17, "^spriteFrameName of (.*) is (.*)$")
{
    const std::string name = getInvokeArg<std::string>();
    const std::string frameName = getInvokeArg<std::string>();
    const NodeRef ref = StepContext::waitForNodeByName(name, StepContext::kNamedTimeoutMs);
    MainThread::run([&] {
        gx::GXNode* node = StepContext::resolve(ref);
        KV_EXPECT_TRUE(node != nullptr);
        KV_EXPECT_TRUE(node->isVisibleOnScreen() == true);
        auto* sprite = dynamic_cast<gx::GXSprite*>(node);
        KV_EXPECT_TRUE(sprite != nullptr);
        gx::GXSpriteFrame* spriteFrame = gx::GXSpriteFrame::spriteFrameWithName(frameName);
        KV_EXPECT_TRUE(spriteFrame != nullptr);
        KV_EXPECT_TRUE(sprite->isFrameDisplayed(spriteFrame)) << name << " does not show " << frameName;
    });
}

// One depth-first search below the container, counting the element's name.
KV_CUKE_STEP(GameSetupScreenSteps18, "^participantBannerContainer of player (1|2|3|4|5) have (.*) visible$")
{
    const int player = getInvokeArg<int>();
    const std::string element = getInvokeArg<std::string>();
    const NodeRef container =
        StepContext::waitForNodeByName("participantBannerContainer", StepContext::kNamedTimeoutMs);
    MainThread::run([&] {
        gx::GXNode* banners = StepContext::resolve(container);
        KV_EXPECT_TRUE(banners != NULL);
        int counter = player;
        gx::GXNode* elementNode = StepContext::findNthNodeByName(element, banners, counter);
        KV_EXPECT_TRUE(elementNode != NULL);
        KV_EXPECT_TRUE(elementNode->isVisibleOnScreen() == true);
    });
}

} // namespace CucumberSteps
