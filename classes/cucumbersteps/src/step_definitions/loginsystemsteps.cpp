// Steps of the sign-in flow: whether its panel host shows or has gone,
// typing into its login and password panels, and signing the account out
// of this machine. Everything they read or change is read or changed on the
// main thread; a panel that is not the one asked for fails the step and
// types nothing.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Checks.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/step_definitions/SignInPanels.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "kvsignin/LoginPanel.h"
#include "kvsignin/PasswordPanel.h"

#include "kvapp/ApplicationBase.h"
#include "kvapp/KV2Authentication.h"

#include "webservices/Authentication.h"
#include "webservices/OAuthGate.h"

#include <gmock/gmock.h>

#include <memory>

namespace CucumberSteps {

void linkLoginSystemSteps() {}

using SignInPanels::PanelHost;
using SignInPanels::shownPanel;

// The flow's panel host ("panelHost") is looked for for 10 s, then given
// 2 s to show; a host that is not there counts as not shown.
KV_CUKE_STEP(LoginSystemSteps26, "^the SSO panel pops up$")
{
    const auto panel = std::make_unique<PanelHost>(SignInPanels::waitForPanelHost());
    KV_EXPECT_TRUE(panel->isVisibleOnScreen());
}

KV_CUKE_STEP(LoginSystemSteps27, "^the SSO panel is dismissed$")
{
    const bool visible = PanelHost(SignInPanels::waitForPanelHostToGo()).isVisibleOnScreen();
    KV_EXPECT_FALSE(visible);
}

KV_CUKE_STEP(LoginSystemSteps28, "^I type \"(.+)\" in loginEmailEditBoxHost$")
{
    const std::string text = getInvokeArg<std::string>();
    // Checked and typed on the main thread, in one go.
    MainThread::run([&] {
        gx::extension::LoginPanel* panel = shownPanel<gx::extension::LoginPanel>();
        EXPECT_THAT(panel, ::testing::NotNull());
        panel->setLoginText(text);
    });
    StepContext::waitOneFrame();
}

// The password panel comes once the login panel has found the account.
KV_CUKE_STEP(LoginSystemSteps29, "^I type \"(.+)\" in passwordEditBoxHost$")
{
    const std::string text = getInvokeArg<std::string>();
    // Checked and typed on the main thread, in one go.
    MainThread::run([&] {
        gx::extension::PasswordPanel* panel = shownPanel<gx::extension::PasswordPanel>();
        EXPECT_THAT(panel, ::testing::NotNull());
        panel->setPasswordText(text);
    });
    StepContext::waitOneFrame();
}

// What the flow's own sign-out resets, off screen; waited for (the next step sees it).
KV_CUKE_STEP(LoginSystemSteps30, "^I disconnect from Pellucor Account$")
{
    MainThread::run([] {
        VRN::ApplicationBaseSettings* settings = VRN::ApplicationBaseSettings::sharedSettings();
        kvapp::KV2AccountSettings account(*settings);
        account.setVrnLogin("");
        account.setVrnId(0);
        account.setSessionId(0);
        settings->setBoolForKey("shouldAutologWithPartner", false);
        account.setUserSkippedAskEmailPanel(0);
        if (std::shared_ptr<VRN::OAuthGate> gate = authentication::AuthenticationManager::getOAuthGate())
            gate->removeTokensForScopes({VRN::OAuthToken::Private});
    });
}

} // namespace CucumberSteps
