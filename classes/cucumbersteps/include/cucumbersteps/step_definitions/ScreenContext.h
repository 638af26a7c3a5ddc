#pragma once
// The screen steps' scenario contexts: the screen reached last with the
// scenario's output settings, and the table of screen resolutions.
//
// Contract:
// - Context starts with the running screen's name; updateCurrentScreen
//   takes the running screen's name when it changed and says so.
// - waitUntilScreenTransitionBegins returns at once when a scene waits to
//   replace the running one; otherwise it logs
//   "waitUntilScreenTransitionBegins : isSwitchingScenes is still NULL" and
//   sleeps 1 s, once.
// - waitUntilScreenTransitionIsComplete sleeps 1 s and logs
//   "waitUntilScreenTransitionBegins : isSwitchingScenes is not true", again
//   while a scene waits to replace the running one (at most as many seconds
//   as the step limit has), then updates the current screen and logs
//   "waitUntilScreenTransitionIsComplete : screen did NOT switch" when it
//   did not change. Neither fails the step.
// - Both are made on a scenario's first use and dropped at its end.
#include "cucumbersteps/step_definitions/StepContext.h"

#include <map>
#include <string>
#include <utility>

namespace CucumberSteps {
namespace ScreenSteps {

class Context : public StepContext {
public:
    Context();
    bool updateCurrentScreen();
    void waitUntilScreenTransitionBegins();
    void waitUntilScreenTransitionIsComplete();

    std::string currentScreenName;
    std::string outputDirectory;
    std::string outputPrefix;
};

class ScreenResolutions : public StepContext {
public:
    std::map<std::string, std::pair<int, int>> resolutions;
};

} // namespace ScreenSteps
} // namespace CucumberSteps
