#pragma once
// The screen steps' scenario contexts: the screen reached last with the
// scenario's output settings, and the table of screen resolutions.
//
// Contract:
// - Context starts with the running screen's name; updateCurrentScreen
//   takes the running screen's name when it changed and says so.
// - waitUntilScreenTransitionBegins waits, at most a second, until a scene
//   switches in or another screen runs; waitUntilScreenTransitionIsComplete
//   waits, at most the step limit, until a screen runs with nothing
//   switching in (a transition is no screen), then updates the current
//   screen. Neither fails the step.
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
