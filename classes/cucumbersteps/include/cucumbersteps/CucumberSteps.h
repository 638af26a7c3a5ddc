#pragma once
// The automation steps: the step definitions an external test runner calls
// over the Cucumber wire protocol to drive screens, games, settings, sign-in
// and saved games.
//
// Contract: classes live in namespace CucumberSteps. This library may use
// every library of the program (the application, the in-game interface, the
// offline and online screens, sign-in); nothing but the program uses it.
// Nothing lives here yet: the steps come once there are screens to drive.
