#pragma once
// Sleeping in step bodies: every pause of a step goes through here, so that
// shutting the automation server down wakes a sleeping step at once.
//
// Contract:
// - sleepFor sleeps the given time; when interrupt() is called before or
//   during the sleep it throws std::runtime_error("the automation server is
//   shutting down"). resume() ends the interruption (a new server).
// - Any thread may call any of these.
// - now() is the steady clock's time.
// - Test seam: while a SleeperForThisThread lives, the sleeps of the thread
//   that made it are handed to its function instead of passing (an
//   interruption still throws first), and that thread's now() is a time of
//   its own that only those sleeps move forward; other threads are left
//   alone.
#include <chrono>
#include <functional>

namespace cucumber {
namespace internal {

class StepClock {
public:
    static void sleepFor(std::chrono::milliseconds duration);
    static std::chrono::steady_clock::time_point now();
    static void interrupt();
    static void resume();
    static bool interrupted();
    // Throws as sleepFor does when interrupted.
    static void checkInterrupted();

    using Sleeper = std::function<void(std::chrono::milliseconds)>;
    class SleeperForThisThread {
    public:
        explicit SleeperForThisThread(Sleeper sleeper);
        ~SleeperForThisThread();
        SleeperForThisThread(const SleeperForThisThread&) = delete;
        SleeperForThisThread& operator=(const SleeperForThisThread&) = delete;

    private:
        Sleeper _previous;
        std::chrono::steady_clock::time_point _previousNow;
    };
};

} // namespace internal
} // namespace cucumber
