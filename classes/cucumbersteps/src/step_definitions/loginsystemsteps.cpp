// Sign-in steps that need no panel class: whether the sign-in flow's panel
// host shows, and signing the account out of this machine. The steps that
// type into the sign-in panels come with those panels.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/step_definitions/StepContext.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "kvapp/ApplicationBase.h"
#include "kvapp/KV2Authentication.h"

#include "webservices/Authentication.h"
#include "webservices/OAuthGate.h"

#include <gtest/gtest.h>

namespace CucumberSteps {

void linkLoginSystemSteps() {}

namespace {

// A host that is not there counts as not shown.
bool shownOnScreen(const NodeRef& host)
{
    return MainThread::call([&] {
        gx::GXNode* node = StepContext::resolve(host);
        return node != nullptr && node->isVisibleOnScreen();
    });
}

} // namespace

KV_CUKE_STEP(LoginSystemSteps26, "^the SSO panel pops up$")
{
    const NodeRef panel = StepContext::waitForNodeByName("panelHost", StepContext::kNamedTimeoutMs);
    StepContext::waitUntilVisible(panel, 2000);
    EXPECT_TRUE(shownOnScreen(panel)) << "panel->isVisibleOnScreen()";
}

KV_CUKE_STEP(LoginSystemSteps27, "^the SSO panel is dismissed$")
{
    const NodeRef panel = MainThread::call([] { return StepContext::refOf(StepContext::findNodeByName("panelHost")); });
    const bool visible = shownOnScreen(panel);
    EXPECT_FALSE(visible);
}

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
