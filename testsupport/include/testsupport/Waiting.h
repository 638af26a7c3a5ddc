#pragma once
// Bounded waits for tests: a condition polled until it holds or a time limit
// passes, and a thread-safe list of what listeners saw, with a wait for its
// size. Nothing here waits without a limit.
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace testsupport {

// Waits until pred holds, at most `limit`; the last answer of pred.
bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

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
