/*
 * Packs into one object the function that creates the step server and the one that links the
 * groups of step definitions, so nothing is created or linked until they are called.
 */
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/server/CucumberServerImpl.h"

namespace CucumberSteps {

void linkStepDefinitions()
{
    linkSettingsSteps();
    linkScreenSteps();
    linkInGameSteps();
    linkGameSetupScreenSteps();
    linkSavedGamesSteps();
    linkLocalizationSteps();
    linkLoginSystemSteps();
}

cucumber::CucumberAutomation automation()
{
    cucumber::CucumberAutomation result;
    result.createServer = []() -> std::unique_ptr<cucumber::CucumberServer> {
        // This comes before the server, whose steps run through MainThread.
        MainThread::configure();
        return cucumber::CucumberServerImpl::create();
    };
    result.linkStepDefinitions = linkStepDefinitions;
    return result;
}

} // namespace CucumberSteps
