// The sign-in step that needs no panel: signing the account out of this
// machine. The steps that watch and type into the sign-in panels come with
// those panels.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "kvapp/ApplicationBase.h"
#include "kvapp/KV2Authentication.h"

#include "webservices/Authentication.h"
#include "webservices/OAuthGate.h"

namespace CucumberSteps {

void linkLoginSystemSteps() {}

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
