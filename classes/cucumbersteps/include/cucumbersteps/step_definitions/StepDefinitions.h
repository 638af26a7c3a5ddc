#pragma once
// The program's step definitions as a whole: what the application is handed
// to start the automation server, and the calls that keep every step file
// (and so its registrations) in the program.
//
// Contract:
// - automation() gives the server factory and linkStepDefinitions; the
//   factory, run on the main thread, also reads the step limit from the
//   settings (MainThread::configure).
// - Each link* function does nothing but keep its file linked.
#include "kvapp/CucumberServer.h"

namespace CucumberSteps {

cucumber::CucumberAutomation automation();
void linkStepDefinitions();

void linkSettingsSteps();
void linkScreenSteps();
void linkInGameSteps();
void linkGameSetupScreenSteps();
void linkSavedGamesSteps();
void linkLocalizationSteps();
void linkLoginSystemSteps();

} // namespace CucumberSteps
