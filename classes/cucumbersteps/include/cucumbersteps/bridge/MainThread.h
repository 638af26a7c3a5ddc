#pragma once
// How step bodies, which run on the automation server's thread, reach what
// the main thread owns (scene graph, director, settings, string pool, game
// state): each read or action runs on the main thread through the engine's
// operation pool while the step thread waits for it.
//
// Contract:
// - call/run hand the work over and wait until it has run, at most the step
//   limit; what the work returns is returned, what it throws (a failed
//   googletest check included) is thrown again on the step thread. Work
//   that has not started when the limit passes never runs, and the step
//   fails with "the main thread did not run the step's work within N s".
// - pollUntil runs a test on the main thread every interval until it holds;
//   false once the limit has passed. pollTimes runs it at most `polls`
//   times, sleeping the interval after each time it fails, and stops once
//   polls times the interval have passed (StepClock's time: a test run on
//   the main thread takes time too); false when it never held (0 polls: it
//   never runs). waitUntil does the same with the step
//   limit and fails the step (std::runtime_error naming what it waited for).
// - Every wait ends at once, failing, when the server shuts down (StepClock).
// - The step limit is the user default "cucumberStepTimeLimit" in seconds
//   (600 when unset, kept within 1 to 850: below the runner's invoke
//   time-out of 900 s); configure() reads it on the main thread.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

namespace CucumberSteps {

class MainThread {
public:
    template <class F>
    static auto call(F work) -> decltype(work())
    {
        using R = decltype(work());
        if constexpr (std::is_void_v<R>) {
            run(std::function<void()>(std::move(work)));
        } else {
            std::optional<R> result;
            run([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }
    static void run(const std::function<void()>& work);
    // Hands work over without waiting (it runs at a later frame).
    static void post(std::function<void()> work);

    static bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                          std::chrono::milliseconds interval = std::chrono::milliseconds(10));
    static bool pollTimes(const std::function<bool()>& done, long long polls,
                          std::chrono::milliseconds interval = std::chrono::milliseconds(10));
    static void waitUntil(const std::string& what, const std::function<bool()>& done,
                          std::chrono::milliseconds interval = std::chrono::milliseconds(10));

    static std::chrono::milliseconds stepLimit();
    static void setStepLimit(std::chrono::milliseconds limit);
    // Main thread: takes the step limit from the settings.
    static void configure();

    static constexpr int kDefaultStepLimitSeconds = 600;
    static constexpr int kMaxStepLimitSeconds = 850;
};

} // namespace CucumberSteps
