// Steps that prepare single-device games before they start: the seats,
// names and first player the set-up screens remember, seat buttons, bots by
// colour and the expansions; and the check of a sprite's shown frame.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/step_definitions/StepContext.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "gxext/controls/GXControl.h"

#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXUserDefault.h"

#include <gtest/gtest.h>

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

// Finds the node; presses it when it shows, as a control; a hidden one is left alone.
void pressIfShown(const std::string& name)
{
    const NodeRef ref = StepContext::waitForNodeByName(name, StepContext::kNamedTimeoutMs);
    const bool shown = MainThread::call([&] {
        gx::GXNode* node = StepContext::resolve(ref);
        EXPECT_TRUE(node != nullptr);
        if (!node->isVisibleOnScreen())
            return false;
        auto* button = dynamic_cast<gx::extension::GXControl*>(node);
        EXPECT_TRUE(button != nullptr);
        return true;
    });
    if (shown)
        StepContext::pressButton(ref);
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
    pressIfShown("disabledButton_" + getInvokeArg<std::string>());
}

KV_CUKE_STEP(GameSetupScreenSteps1, "^I disable from UI the expansion (Ashgrove|Tamsvel|Dunmarrow|Quillspire)$")
{
    pressIfShown("enabledButton_" + getInvokeArg<std::string>());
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
    pressIfShown("disabledBanner_" + getInvokeArg<std::string>());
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

KV_CUKE_STEP(GameSetupScreenSteps15, "^I type \"(.+)\" in the game name$")
{
    const std::string name = getInvokeArg<std::string>();
    MainThread::run([&] {
        defaults()->setStringForKey("OnlineArenaCreate_GameName", name);
        defaults()->forceFlush();
    });
}

KV_CUKE_STEP(GameSetupScreenSteps17, "^spriteFrameName of (.*) is (.*)$")
{
    const std::string name = getInvokeArg<std::string>();
    const std::string frameName = getInvokeArg<std::string>();
    const NodeRef ref = StepContext::waitForNodeByName(name, StepContext::kNamedTimeoutMs);
    MainThread::run([&] {
        gx::GXNode* node = StepContext::resolve(ref);
        EXPECT_TRUE(node != nullptr);
        EXPECT_TRUE(node->isVisibleOnScreen() == true);
        auto* sprite = dynamic_cast<gx::GXSprite*>(node);
        EXPECT_TRUE(sprite != nullptr);
        gx::GXSpriteFrame* spriteFrame = gx::GXSpriteFrame::spriteFrameWithName(frameName);
        EXPECT_TRUE(spriteFrame != nullptr);
        EXPECT_TRUE(sprite->isFrameDisplayed(spriteFrame)) << name << " does not show " << frameName;
    });
}

} // namespace CucumberSteps
