/*
 * Keeps the name of the current screen and waits for the app to change screens. The constructor
 * stores the first name; waitUntilScreenTransitionIsComplete sleeps while a scene waits to run,
 * then compares the running screen's name with the stored one and logs when it has not changed.
 */
#include "cucumbersteps/step_definitions/ScreenContext.h"

#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/StepClock.h"

#include "VRN/Logging.h"

namespace CucumberSteps {
namespace ScreenSteps {

using cucumber::internal::StepClock;

Context::Context() { updateCurrentScreen(); }

bool Context::updateCurrentScreen()
{
    const std::string name = MainThread::call([] { return runningScreenName(); });
    // An empty name means that no named screen is running, and the stored name is kept.
    if (name.empty() || name == currentScreenName)
        return false;
    currentScreenName = name;
    return true;
}

void Context::waitUntilScreenTransitionBegins()
{
    if (MainThread::call(sceneIsWaitingToRun))
        return;
    BOOST_LOG_TRIVIAL(debug) << "waitUntilScreenTransitionBegins : isSwitchingScenes is still NULL";
    StepClock::sleepFor(kTransitionSleep);
}

void Context::waitUntilScreenTransitionIsComplete()
{
    // A program whose frames stopped would keep a scene waiting for ever.
    long long seconds = std::chrono::duration_cast<std::chrono::seconds>(MainThread::stepLimit()).count();
    // A step limit of 3 s allows at most 3 sleeps.
    do {
        StepClock::sleepFor(kTransitionSleep);
        BOOST_LOG_TRIVIAL(debug) << "waitUntilScreenTransitionBegins : isSwitchingScenes is not true";
    } while (--seconds > 0 && MainThread::call(sceneIsWaitingToRun));
    if (!updateCurrentScreen())
        BOOST_LOG_TRIVIAL(debug) << "waitUntilScreenTransitionIsComplete : screen did NOT switch";
}

} // namespace ScreenSteps
} // namespace CucumberSteps
