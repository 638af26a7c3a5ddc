#pragma once
// Sleeping in step bodies: every pause of a step goes through here, so that
// shutting the automation server down wakes a sleeping step at once.
//
// Contract:
// - sleepFor sleeps the given time; when interrupt() is called before or
//   during the sleep it throws std::runtime_error("the automation server is
//   shutting down"). resume() ends the interruption (a new server).
// - Any thread may call any of these.
#include <chrono>

namespace cucumber {
namespace internal {

class StepClock {
public:
    static void sleepFor(std::chrono::milliseconds duration);
    static void interrupt();
    static void resume();
    static bool interrupted();
    // Throws as sleepFor does when interrupted.
    static void checkInterrupted();
};

} // namespace internal
} // namespace cucumber
