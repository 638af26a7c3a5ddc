// Bounded waits of tests.
#include "testsupport/Waiting.h"

#include <algorithm>
#include <regex>
#include <thread>

namespace testsupport {

namespace {
// Looks come quickly at first, then every 20 ms: a program under test
// rewrites its map at most ten times a second, and a test that reads and
// parses it every few milliseconds takes a core from it on a small machine.
class Pace {
public:
    void rest()
    {
        std::this_thread::sleep_for(_next);
        _next = std::min(_next * 2, std::chrono::milliseconds(20));
    }

private:
    std::chrono::milliseconds _next{1};
};
} // namespace

bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    Pace pace;
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        pace.rest();
    }
    return pred();
}

ProgressWatch::ProgressWatch(std::string what, std::chrono::milliseconds stall)
    : _what(std::move(what)), _stall(stall), _start(Clock::now()), _moved(_start)
{}

bool ProgressWatch::moving(const std::string& progress)
{
    if (!_seen || progress != _reached) {
        _seen = true;
        _reached = progress;
        _moved = Clock::now();
        return true;
    }
    return Clock::now() - _moved < _stall;
}

std::string ProgressWatch::report() const
{
    const auto seconds = [](Clock::duration d) {
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d).count()) + " s";
    };
    const auto now = Clock::now();
    return "waited for " + _what + ": reached " + (_seen ? _reached : std::string("nothing")) + " after " +
           seconds(now - _start) + ", the last progress " + seconds(now - _moved) + " ago";
}

bool waitForProgress(const std::string& what, const std::function<bool()>& done,
                     const std::function<std::string()>& progress, std::chrono::milliseconds stall, std::string* report)
{
    ProgressWatch watch(what, stall);
    Pace pace;
    while (!done()) {
        if (!watch.moving(progress())) {
            if (report)
                *report = watch.report();
            return false;
        }
        pace.rest();
    }
    return true;
}

long uiMapInputs(const std::string& map)
{
    std::smatch m;
    return std::regex_search(map, m, std::regex("\"inputs\":([0-9]+)")) ? std::stol(m[1]) : -1;
}

bool uiMapSettled(const std::string& map) { return map.find("\"settled\":true") != std::string::npos; }

bool uiMapStillButFocus(const std::string& map) { return map.find("\"stillButFocus\":true") != std::string::npos; }

} // namespace testsupport
