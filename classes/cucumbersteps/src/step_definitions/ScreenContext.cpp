#include "cucumbersteps/step_definitions/ScreenContext.h"

#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/StepClock.h"

#include "gx/GXDirector.h"

#include "VRN/Logging.h"

namespace CucumberSteps {
namespace ScreenSteps {

namespace {

using namespace std::chrono_literals;
using cucumber::internal::StepClock;

bool isSwitchingScenes()
{
    return MainThread::call([] { return gx::GXDirector::sharedDirector()->isSwitchingScenes(); });
}

} // namespace

Context::Context() { updateCurrentScreen(); }

bool Context::updateCurrentScreen()
{
    const std::string name = MainThread::call([] { return runningScreenName(); });
    if (name.empty() || name == currentScreenName)
        return false;
    currentScreenName = name;
    return true;
}

void Context::waitUntilScreenTransitionBegins()
{
    if (isSwitchingScenes())
        return;
    BOOST_LOG_TRIVIAL(debug) << "waitUntilScreenTransitionBegins : isSwitchingScenes is still NULL";
    StepClock::sleepFor(1s);
}

void Context::waitUntilScreenTransitionIsComplete()
{
    const auto deadline = std::chrono::steady_clock::now() + MainThread::stepLimit();
    do {
        StepClock::sleepFor(1s);
        BOOST_LOG_TRIVIAL(debug) << "waitUntilScreenTransitionBegins : isSwitchingScenes is not true";
    } while (isSwitchingScenes() && std::chrono::steady_clock::now() < deadline);
    if (!updateCurrentScreen())
        BOOST_LOG_TRIVIAL(debug) << "waitUntilScreenTransitionIsComplete : screen did NOT switch";
}

} // namespace ScreenSteps
} // namespace CucumberSteps
