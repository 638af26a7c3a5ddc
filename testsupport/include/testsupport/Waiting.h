#pragma once
// Bounded waits for tests: a condition polled until it holds or a time limit
// passes, a wait that gives up only when progress stops (not when a clock
// runs out), and a thread-safe list of what listeners saw, with a wait for
// its size. Nothing here waits without a limit.
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Waits until pred holds, at most `limit`; the last answer of pred.
bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// Tells a loop that drives a program whether it still gets anywhere: moving
// answers false once the progress text (the turn reached, the screen shown...)
// has not changed for the stall time. report says what was awaited, how far
// it got and how long it took.
class ProgressWatch {
public:
    ProgressWatch(std::string what, std::chrono::milliseconds stall);
    bool moving(const std::string& progress);
    std::string report() const;

private:
    using Clock = std::chrono::steady_clock;
    std::string _what, _reached;
    std::chrono::milliseconds _stall;
    Clock::time_point _start, _moved;
    bool _seen = false;
};

// Waits until done holds for as long as progress keeps changing: a slow
// machine slows a program down, a stuck program stops its progress. Gives up
// once progress (a text: the turn reached, the screen shown...) has not
// changed for `stall`. On giving up, *report (when given) says what was
// awaited, how far it got and how long it took.
bool waitForProgress(const std::string& what, const std::function<bool()>& done,
                     const std::function<std::string()>& progress, std::chrono::milliseconds stall,
                     std::string* report = nullptr);

// The program's UI map (KV_TEST_UI_MAP) as the screen checks read it: the
// window events the program has taken in (-1 before its first map), and
// whether it says its screen has settled, and whether nothing on it moves
// but the focused control's endless pulse.
long uiMapInputs(const std::string& map);
bool uiMapSettled(const std::string& map);
bool uiMapStillButFocus(const std::string& map);

// Events seen by listeners on any thread, in the order they arrived.
template <typename T>
class Events {
public:
    void push(T v)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _items.push_back(std::move(v));
    }
    std::vector<T> items()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _items;
    }
    std::size_t size()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _items.size();
    }
    bool waitSize(std::size_t n, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
    {
        return waitFor([&] { return size() >= n; }, limit);
    }

private:
    std::mutex _mutex;
    std::vector<T> _items;
};

} // namespace testsupport
