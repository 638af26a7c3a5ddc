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

// On the main thread.
bool isSwitchingScenes() { return gx::GXDirector::sharedDirector()->isSwitchingScenes(); }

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
    const std::string before = currentScreenName;
    if (!MainThread::pollUntil([&] { return isSwitchingScenes() || runningScreenName() != before; }, 1s, 20ms))
        BOOST_LOG_TRIVIAL(debug) << "waitUntilScreenTransitionBegins : no scene switched in within a second";
}

void Context::waitUntilScreenTransitionIsComplete()
{
    if (!MainThread::pollUntil([] { return screenStands(); }, MainThread::stepLimit(), 20ms))
        BOOST_LOG_TRIVIAL(debug) << "waitUntilScreenTransitionIsComplete : a scene is still switching in";
    if (!updateCurrentScreen())
        BOOST_LOG_TRIVIAL(debug) << "waitUntilScreenTransitionIsComplete : screen did NOT switch";
}

} // namespace ScreenSteps
} // namespace CucumberSteps
