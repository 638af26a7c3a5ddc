#pragma once
// How many times a second a call runs, measured over at least 300 ms in
// batches of `batch` calls (the clock is read once a batch).
#include <chrono>

namespace benchrates {

template <class F>
double perSecond(F&& f, int batch)
{
    using Clock = std::chrono::steady_clock;
    long n = 0;
    const auto start = Clock::now();
    auto elapsed = Clock::now() - start;
    while (elapsed < std::chrono::milliseconds(300)) {
        for (int i = 0; i < batch; ++i)
            f();
        n += batch;
        elapsed = Clock::now() - start;
    }
    return static_cast<double>(n) / std::chrono::duration<double>(elapsed).count();
}

} // namespace benchrates
