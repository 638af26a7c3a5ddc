// The step that clears every saved game: the saved-game kinds 0 to 4 are
// removed (kinds 0 to 3 delete their file and flush the virtual files; the
// others have none), then the user defaults are written out at once.
// The removal is waited for, so that a scenario's next step sees no saved
// game; the step never fails.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "kvingame/controllers/SavedGamesManager.h"

#include "gx/GXUserDefault.h"

namespace CucumberSteps {

void linkSavedGamesSteps() {}

namespace {

constexpr int kLastSavedGameKind = 4;

} // namespace

KV_CUKE_STEP(SavedGamesSteps9, "^I reset the saved games$")
{
    MainThread::run([] {
        for (int kind = 0; kind <= kLastSavedGameKind; ++kind)
            kvapp::SavedGamesManager::getInstance().removeSavedGame(kind);
        gx::GXUserDefault::sharedUserDefault()->forceFlush();
    });
}

} // namespace CucumberSteps
