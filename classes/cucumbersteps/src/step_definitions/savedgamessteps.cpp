// The step that clears every saved game.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "kvingame/controllers/SavedGamesManager.h"

#include "gx/GXUserDefault.h"

namespace CucumberSteps {

void linkSavedGamesSteps() {}

KV_CUKE_STEP(SavedGamesSteps9, "^I reset the saved games$")
{
    // Waited for, so that a scenario's next step sees no saved game.
    MainThread::run([] {
        for (int kind = 0; kind <= 4; ++kind)
            kvapp::SavedGamesManager::getInstance().removeSavedGame(kind);
        gx::GXUserDefault::sharedUserDefault()->forceFlush();
    });
}

} // namespace CucumberSteps
